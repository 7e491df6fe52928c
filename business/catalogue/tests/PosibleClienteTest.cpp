/*
 * Checks prospective customers (TPosibleCliente) and prospective suppliers (TPosibleProveedor)
 * side by side: defaults, reset, copy, loading, new codes, saving, updating and deleting.
 * LlenarComun and ExpectComunVacio fill and check the fields the two classes share, and
 * PosibleClienteDbTest stores one full and one nearly empty row for each. Typical tests write with
 * an SQL object from db and read back through a second object or the raw columns. The classes look
 * alike but differ in key type, date stamping, the source of the province and country names, and
 * the reaction to a missing column.
 */
#include "business/catalogue/PosibleCliente.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// A template, so that it works on either class through the member names they share. The texts
// "Prov" and "Pais" differ from the names "Alava" and "Francia" in the objects, which lets the
// save tests tell which of the two was stored.
template <typename T>
void LlenarComun(T& p) {
  p.Nombre = "Nombre";
  p.Nif = "X1";
  p.Direccion = "Dir";
  p.Poblacion = "Pob";
  p.NomProvincia = "Prov";
  p.CPostal = "01001";
  p.NomPais = "Pais";
  p.Email = "e@e";
  p.TlfFijo = "1";
  p.TlfMovil = "2";
  p.Fax = "3";
  p.Observaciones = "obs";
  p.Vendedor->SetVendedor("V1");
  p.FechaAlta = 45000;
  p.Provincia.SetCodigo(1);
  p.Provincia.Nombre = "Alava";
  p.Pais.SetCodigo(250);
  p.Pais.Nombre = "Francia";
}

// Leaves out FechaAlta, because the expected value differs: a new object has 0 and a reset one has
// the current time. The country counts as empty at 724, the default of TPais, not at 0.
template <typename T>
void ExpectComunVacio(const T& p) {
  for (const std::string* t : {&p.Nombre, &p.Nif, &p.Direccion, &p.Poblacion, &p.NomProvincia,
                               &p.CPostal, &p.NomPais, &p.Email, &p.TlfFijo, &p.TlfMovil, &p.Fax,
                               &p.Observaciones}) {
    EXPECT_EQ(*t, "");
  }
  // Ends just this helper when it fails; the calling test goes on.
  ASSERT_NE(p.Vendedor, nullptr);
  EXPECT_EQ(p.Vendedor->Vendedor, "");
  EXPECT_EQ(p.Provincia.Codigo, 0);
  EXPECT_EQ(p.Pais.Codigo, 724);
}

// The key settings separate the two classes: the customer has a numeric key with length 0, the
// supplier a text key with length 8. Both begin without a date, unlike after Limpiar.
TEST(PosibleClienteTest, NewLeadsCarryTheirSettings) {
  TPosibleCliente c;
  EXPECT_EQ(c.NombreObjeto, "Posible Cliente");
  EXPECT_EQ(c.CodigoObjeto, "POSCLI");
  EXPECT_EQ(c.Tabla, "POSIBLECLIENTE");
  EXPECT_EQ(c.CamposClave, "POSIBLECLIENTE_");
  EXPECT_EQ(c.ClaveNumerica, 1);
  EXPECT_EQ(c.LongitudCodigo, 0);
  EXPECT_EQ(c.Codigo, 0);
  EXPECT_EQ(c.NomComercial, "");
  EXPECT_EQ(c.FechaAlta, 0);
  ASSERT_NE(c.Cliente, nullptr);
  EXPECT_EQ(c.Cliente->CLIENTE_, 0);
  EXPECT_EQ(c.Nuevo, 1);
  ExpectComunVacio(c);

  TPosibleProveedor p;
  EXPECT_EQ(p.NombreObjeto, "Posible Proveedor");
  EXPECT_EQ(p.CodigoObjeto, "POSPRV");
  EXPECT_EQ(p.Tabla, "POSIBLEPROVEEDOR");
  EXPECT_EQ(p.CamposClave, "POSIBLEPROVEEDOR_");
  EXPECT_EQ(p.ClaveNumerica, 0);
  EXPECT_EQ(p.LongitudCodigo, 8);
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.FechaAlta, 0);
  ASSERT_NE(p.Proveedor, nullptr);
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "");
  ExpectComunVacio(p);
}

TEST(PosibleClienteTest, LimpiarResetsEverythingAndStampsTheDate) {
  TPosibleCliente c;
  LlenarComun(c);
  c.SetCodigo(5);
  c.NomComercial = "Comercial";
  c.Cliente->SetCliente(40);
  c.SetNuevo(0);
  c.SetActualizado(1);
  // Taken before the reset, so the stamped date must be equal or later. An exact comparison would
  // depend on how fast the test runs.
  const TDateTime antes = qv::Now();
  c.Limpiar();
  EXPECT_EQ(c.Codigo, 0);
  EXPECT_EQ(c.NomComercial, "");
  EXPECT_EQ(c.Cliente->CLIENTE_, 0);
  EXPECT_GE(c.FechaAlta, antes);
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Actualizado, 0);
  ExpectComunVacio(c);

  TPosibleProveedor p;
  LlenarComun(p);
  p.SetCodigo("P1");
  p.Proveedor->SetCodigo("PRV");
  p.Limpiar();
  EXPECT_EQ(p.Codigo, "");
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "");
  EXPECT_GE(p.FechaAlta, antes);
  ExpectComunVacio(p);
}

TEST(PosibleClienteTest, KeysDescriptionsAndCopies) {
  TPosibleCliente c;
  LlenarComun(c);
  c.SetCodigo(12);
  c.NomComercial = "Comercial";
  c.Cliente->SetCliente(40);
  Variant clave = c.GetClave();
  EXPECT_TRUE(clave.IsInteger());
  EXPECT_EQ(clave.ToInt(), 12);
  EXPECT_EQ(c.GetDescripcion(), "Nombre");
  // The customer's key reads back as an integer, but a text such as "13" is accepted too and
  // converted to the code 13.
  c.SetClave(Variant("13"));
  EXPECT_EQ(c.Codigo, 13);

  TPosibleCliente cc;
  // The copy is deep: seller and customer account have equal codes but live in separate objects,
  // so changing one lead's seller does not alter the other.
  cc = c;
  EXPECT_EQ(cc.Codigo, 13);
  EXPECT_EQ(cc.NomComercial, "Comercial");
  EXPECT_EQ(cc.Observaciones, "obs");
  EXPECT_EQ(cc.FechaAlta, 45000);
  EXPECT_EQ(cc.Vendedor->Vendedor, "V1");
  EXPECT_NE(cc.Vendedor.get(), c.Vendedor.get());
  EXPECT_EQ(cc.Cliente->CLIENTE_, 40);
  EXPECT_NE(cc.Cliente.get(), c.Cliente.get());
  EXPECT_EQ(cc.Provincia.Codigo, 1);
  EXPECT_EQ(cc.Provincia.Nombre, "Alava");
  EXPECT_EQ(cc.Pais.Codigo, 250);

  TPosibleProveedor p;
  LlenarComun(p);
  p.SetCodigo("P1");
  p.Proveedor->SetCodigo("PRV");
  EXPECT_TRUE(p.GetClave().IsString());
  EXPECT_EQ(p.GetClave().ToString(), "P1");
  TPosibleProveedor pc;
  pc = p;
  EXPECT_EQ(pc.Codigo, "P1");
  EXPECT_EQ(pc.Nif, "X1");
  EXPECT_EQ(pc.Proveedor->PROVEEDOR_, "PRV");
  EXPECT_EQ(pc.Vendedor->Vendedor, "V1");
  EXPECT_EQ(pc.Pais.Nombre, "Francia");
}

// Row 3 and row PP1 give a value to each column their tests read, while 4 and PP2 have just a code
// and a name and so exercise the NULL rules. Tests that count rows or choose new codes must allow
// for these two per table.
class PosibleClienteDbTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec(
        "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, "
        "PROVINCIA, CPOSTAL, PAIS, EMAIL, NOMCOMERCIAL, TLFFIJO, TLFMOVIL, FAX, OBSERVACIONES, "
        "VENDEDOR_CLI, FECHAALTA, CLIENTE_, PROVINCIA_, PAIS_) VALUES (3, 'Ana', '111A', 'Sol 1', "
        "'Vigo', 'Pontevedra', '36201', 'España', 'ana@x.es', 'Ana SL', '986', '600', '987', "
        "'Llamar', 'V7', '2025-02-03', 40, 36, 7)");
    db.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (4, 'Sin datos')");
    db.Exec(
        "INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE, NIF, DIRECCION, POBLACION, "
        "PROVINCIA, CPOSTAL, PAIS, EMAIL, OBSERVACIONES, VENDEDOR_PRO, TLFFIJO, TLFMOVIL, FAX, "
        "FECHAALTA, PROVEEDOR_, PROVINCIA_, PAIS_) VALUES ('PP1', 'Fab', '222B', 'Luna 2', "
        "'Lugo', 'Lugo', '27001', 'España', 'f@x.es', 'Nota', 'V8', '982', '601', '983', "
        "'2025-02-04', 'PRV1', 27, 7)");
    db.Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE) VALUES ('PP2', 'Nada')");
  }
};

TEST_F(PosibleClienteDbTest, ClienteLeerCamposReadsTheRowAndTheNullRules) {
  TPosibleCliente c;
  c.LeerCampos(&Abrir("SELECT * FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 3"));
  EXPECT_EQ(c.Codigo, 3);
  EXPECT_EQ(c.Nombre, "Ana");
  EXPECT_EQ(c.Nif, "111A");
  EXPECT_EQ(c.Direccion, "Sol 1");
  EXPECT_EQ(c.Poblacion, "Vigo");
  EXPECT_EQ(c.NomProvincia, "Pontevedra");
  EXPECT_EQ(c.CPostal, "36201");
  EXPECT_EQ(c.NomPais, "España");
  EXPECT_EQ(c.Email, "ana@x.es");
  EXPECT_EQ(c.NomComercial, "Ana SL");
  EXPECT_EQ(c.TlfFijo, "986");
  EXPECT_EQ(c.TlfMovil, "600");
  EXPECT_EQ(c.Fax, "987");
  EXPECT_EQ(c.Observaciones, "Llamar");
  EXPECT_EQ(c.Vendedor->Vendedor, "V7");
  EXPECT_EQ(c.FechaAlta, qv::EncodeDate(2025, 2, 3));
  EXPECT_EQ(c.Cliente->CLIENTE_, 40);
  EXPECT_EQ(c.Provincia.Codigo, 36);
  // PAIS_ is read into two places, the lead's own country and the country owned by its province.
  EXPECT_EQ(c.Provincia.Pais->Codigo, 7);
  EXPECT_EQ(c.Pais.Codigo, 7);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Actualizado, 1);

  // NULL columns: empty texts, code 0, and a NULL CLIENTE_ keeps the account.
  c.LeerCampos(&Abrir("SELECT * FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 4"));
  EXPECT_EQ(c.Codigo, 4);
  EXPECT_EQ(c.Nif, "");
  EXPECT_EQ(c.Observaciones, "");
  EXPECT_EQ(c.Vendedor->Vendedor, "");
  EXPECT_EQ(c.FechaAlta, 0);
  // A NULL country gives 0 here, not the 724 that a newly built lead starts with.
  EXPECT_EQ(c.Pais.Codigo, 0);
  EXPECT_EQ(c.Cliente->CLIENTE_, 40);
}

// TLFMOVIL is absent from this query. The load ends there without an exception: what it read
// before stays, such as TlfFijo with "986", and what comes later is untouched, so Fax keeps
// "previo" although the row does contain FAX.
TEST_F(PosibleClienteDbTest, ClienteLeerCamposStopsQuietlyAtAMissingColumn) {
  TPosibleCliente c;
  c.Fax = "previo";
  c.SetNuevo(1);
  EXPECT_NO_THROW(c.LeerCampos(&Abrir(
      "SELECT POSIBLECLIENTE_, NIF, NOMBRE, DIRECCION, POBLACION, CPOSTAL, PROVINCIA, PAIS, "
      "PROVINCIA_, PAIS_, EMAIL, NOMCOMERCIAL, TLFFIJO, FAX FROM POSIBLECLIENTE "
      "WHERE POSIBLECLIENTE_ = 3")));
  EXPECT_EQ(c.Codigo, 3);
  EXPECT_EQ(c.Nif, "111A");
  EXPECT_EQ(c.TlfFijo, "986");
  EXPECT_EQ(c.TlfMovil, "");
  EXPECT_EQ(c.Fax, "previo");
  // The flags are not reached either. Nuevo 1 with Actualizado 0 after LeerCampos is how a caller
  // can recognise a load that broke off.
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Actualizado, 0);
}

TEST_F(PosibleClienteDbTest, ProveedorLeerCamposReadsTheRowAndLetsFailuresPass) {
  TPosibleProveedor p;
  p.LeerCampos(&Abrir("SELECT * FROM POSIBLEPROVEEDOR WHERE POSIBLEPROVEEDOR_ = 'PP1'"));
  EXPECT_EQ(p.Codigo, "PP1");
  EXPECT_EQ(p.Nombre, "Fab");
  EXPECT_EQ(p.Nif, "222B");
  EXPECT_EQ(p.Direccion, "Luna 2");
  EXPECT_EQ(p.Poblacion, "Lugo");
  EXPECT_EQ(p.NomProvincia, "Lugo");
  EXPECT_EQ(p.CPostal, "27001");
  EXPECT_EQ(p.NomPais, "España");
  EXPECT_EQ(p.Email, "f@x.es");
  EXPECT_EQ(p.Observaciones, "Nota");
  EXPECT_EQ(p.Vendedor->Vendedor, "V8");
  EXPECT_EQ(p.TlfFijo, "982");
  EXPECT_EQ(p.TlfMovil, "601");
  EXPECT_EQ(p.Fax, "983");
  EXPECT_EQ(p.FechaAlta, qv::EncodeDate(2025, 2, 4));
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "PRV1");
  EXPECT_EQ(p.Provincia.Codigo, 27);
  EXPECT_EQ(p.Provincia.Pais->Codigo, 7);
  EXPECT_EQ(p.Pais.Codigo, 7);
  EXPECT_EQ(p.Actualizado, 1);

  p.LeerCampos(&Abrir("SELECT * FROM POSIBLEPROVEEDOR WHERE POSIBLEPROVEEDOR_ = 'PP2'"));
  EXPECT_EQ(p.Codigo, "PP2");
  EXPECT_EQ(p.Nif, "");
  // The same object is read twice, and the NULL PROVEEDOR_ of PP2 leaves the account PRV1 from the
  // previous row. Whoever reuses an object with LeerCampos has to clear the account first.
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "PRV1");

  // For the supplier a missing column is an exception, not the quiet stop seen with the customer.
  EXPECT_THROW(p.LeerCampos(&Abrir("SELECT POSIBLEPROVEEDOR_, NOMBRE FROM POSIBLEPROVEEDOR")),
               qv::Exception);
}


// Fills POSIBLECLIENTE with the codes from..to in one statement.
void LlenarCodigos(qv::testing::ErpTestDb& db, int desde, int hasta) {
  // D holds the digits 0 to 9, and joining five copies of it yields the numbers 0 to 99999; 9998,
  // for example, is 0, 9, 9, 9, 8. BETWEEN includes both ends, so desde and hasta are inserted
  // too. Codes above 99999 would simply not be produced.
  db.Exec(
      "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_) "
      "WITH D AS (SELECT 0 AS N FROM RDB$DATABASE UNION ALL SELECT 1 FROM RDB$DATABASE "
      "UNION ALL SELECT 2 FROM RDB$DATABASE UNION ALL SELECT 3 FROM RDB$DATABASE "
      "UNION ALL SELECT 4 FROM RDB$DATABASE UNION ALL SELECT 5 FROM RDB$DATABASE "
      "UNION ALL SELECT 6 FROM RDB$DATABASE UNION ALL SELECT 7 FROM RDB$DATABASE "
      "UNION ALL SELECT 8 FROM RDB$DATABASE UNION ALL SELECT 9 FROM RDB$DATABASE), "
      "C AS (SELECT A.N * 10000 + B.N * 1000 + E.N * 100 + F.N * 10 + G.N AS V "
      "FROM D A, D B, D E, D F, D G) "
      "SELECT V FROM C WHERE V BETWEEN " +
      std::to_string(desde) + " AND " + std::to_string(hasta));
}

// Separate from PosibleClienteDbTest because the rows 3 and 4 stored there would occupy codes in
// the scans below.
class PosibleNuevoCodigoTest : public CatalogueDbTest {};

// The scan starts at 1 and returns the first number not stored: with 2 and 3 taken it gives 1,
// with 1, 2, 5 and 6 it gives 3, and with an empty table 1.
TEST_F(PosibleNuevoCodigoTest, ClienteTakesTheFirstGap) {
  struct Caso {
    std::vector<int> codigos;
    int esperado;
  };
  const std::vector<Caso> casos = {
      {{}, 1}, {{1, 2, 3}, 4}, {{2, 3}, 1}, {{1, 3}, 2}, {{1, 2, 5, 6}, 3}};
  auto q = db.NewQuery();
  for (const Caso& caso : casos) {
    db.Exec("DELETE FROM POSIBLECLIENTE");
    std::string traza;
    for (int c : caso.codigos) {
      db.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_) VALUES (" + std::to_string(c) + ")");
      traza += std::to_string(c) + " ";
    }
    SCOPED_TRACE(traza);
    TPosibleCliente c;
    // NuevoCodigo just returns the code. The 77 must still be there afterwards, so the caller has
    // to pass the result to SetCodigo itself.
    c.SetCodigo(77);
    const Variant v = c.NuevoCodigo(q.get());
    EXPECT_TRUE(v.IsInteger());
    EXPECT_EQ(v.ToInt(), caso.esperado);
    EXPECT_EQ(c.Codigo, 77);
    EXPECT_FALSE(q->Active());
  }
}

TEST_F(PosibleNuevoCodigoTest, ClienteStopsAtTheLastCodeOnlyWhenItIsFree) {
  auto q = db.NewQuery();
  TPosibleCliente c;
  // With 1 to 9998 taken, the last code of the range, 9999, is still free and is returned.
  LlenarCodigos(db, 1, 9998);
  EXPECT_EQ(c.NuevoCodigo(q.get()).ToInt(), 9999);

  // Every code up to 9999 taken: the scan must not hand out 9999 again.
  LlenarCodigos(db, 9999, 10000);
  // Written out instead of using EXPECT_THROW because the message is checked as well. Code 10001
  // would be free at this point, so the exception also shows that the scan does not go beyond
  // 9999.
  try {
    c.NuevoCodigo(q.get());
    FAIL() << "a taken code was handed out";
  } catch (const qv::Exception& e) {
    EXPECT_STREQ(e.what(), "No hay ningún código libre en POSIBLECLIENTE");
  }
}

TEST_F(PosibleNuevoCodigoTest, ProveedorUsesTheTextKeyScan) {
  db.Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_) VALUES ('PP1')");
  db.Exec("INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_) VALUES ('PP2')");
  auto q = db.NewQuery();
  TPosibleProveedor p;
  p.SetCodigo("PP1");
  const Variant v = p.NuevoCodigo(q.get());
  EXPECT_TRUE(v.IsString());
  // PP1 and PP2 are stored, so the answer is PP3: the letters are kept and the number moves on.
  EXPECT_EQ(v.ToString(), "PP3");
}

TEST_F(PosibleClienteDbTest, ClienteSaveStoresEveryFieldAndStampsAMissingDate) {
  TPosibleCliente c;
  LlenarComun(c);
  c.SetCodigo(10);
  c.NomComercial = "Comercial";
  c.Cliente->SetCliente(40);
  // A date of 0 counts as missing, and Save fills it with the current time in the object as well
  // as in the row.
  c.FechaAlta = 0;
  const TDateTime antes = qv::Now();
  auto sql = db.NewSQL();
  EXPECT_EQ(c.Save(sql.get()), 1);
  EXPECT_GE(c.FechaAlta, antes);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Actualizado, 0);
  EXPECT_FALSE(sql->Open());

  TPosibleCliente l;
  l.SetCodigo(10);
  auto q = db.NewQuery();
  ASSERT_EQ(l.Consulta(q.get()), 1);
  EXPECT_FALSE(q->Active());
  EXPECT_EQ(l.Nombre, "Nombre");
  EXPECT_EQ(l.Nif, "X1");
  EXPECT_EQ(l.Direccion, "Dir");
  EXPECT_EQ(l.Poblacion, "Pob");
  // The names come from the province and country objects, not the texts.
  EXPECT_EQ(l.NomProvincia, "Alava");
  EXPECT_EQ(l.NomPais, "Francia");
  EXPECT_EQ(l.CPostal, "01001");
  EXPECT_EQ(l.Email, "e@e");
  EXPECT_EQ(l.NomComercial, "Comercial");
  EXPECT_EQ(l.TlfFijo, "1");
  EXPECT_EQ(l.TlfMovil, "2");
  EXPECT_EQ(l.Fax, "3");
  EXPECT_EQ(l.Observaciones, "obs");
  EXPECT_EQ(l.Vendedor->Vendedor, "V1");
  // The object keeps the time of day in the fraction of the date value, but the column gives back
  // the day alone. A value of 45000.75 would return as 45000, hence the floor.
  EXPECT_EQ(l.FechaAlta, std::floor(c.FechaAlta));
  EXPECT_EQ(l.Cliente->CLIENTE_, 40);
  EXPECT_EQ(l.Provincia.Codigo, 1);
  EXPECT_EQ(l.Pais.Codigo, 250);
  EXPECT_EQ(l.Nuevo, 0);
  EXPECT_EQ(l.Actualizado, 1);

  // A date already set is stored as it is; a taken code reaches the caller.
  TPosibleCliente d;
  d.SetCodigo(11);
  d.FechaAlta = qv::EncodeDate(2024, 5, 6);
  EXPECT_EQ(d.Save(sql.get()), 1);
  EXPECT_EQ(d.FechaAlta, qv::EncodeDate(2024, 5, 6));
  EXPECT_EQ(Abrir("SELECT FECHAALTA FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 11")
                .FieldByName("FECHAALTA")
                .AsDateTime(),
            qv::EncodeDate(2024, 5, 6));
  // The first save used code 11, and Save inserts, so repeating it is a duplicate key.
  EXPECT_THROW(d.Save(sql.get()), qv::Exception);
}

// The supplier's Save replaces a date that is already set: 2020 goes in and the current time comes
// out. The customer's Save stamps the date when it is 0 and otherwise respects it.
TEST_F(PosibleClienteDbTest, ProveedorSaveAlwaysStampsTheDate) {
  TPosibleProveedor p;
  LlenarComun(p);
  p.SetCodigo("PP9");
  p.Proveedor->SetCodigo("PRV9");
  p.FechaAlta = qv::EncodeDate(2020, 1, 1);
  const TDateTime antes = qv::Now();
  auto sql = db.NewSQL();
  EXPECT_EQ(p.Save(sql.get()), 1);
  EXPECT_GE(p.FechaAlta, antes);
  EXPECT_EQ(p.Nuevo, 0);

  TPosibleProveedor l;
  l.SetCodigo("PP9");
  auto q = db.NewQuery();
  ASSERT_EQ(l.Consulta(q.get()), 1);
  EXPECT_EQ(l.Nombre, "Nombre");
  // The supplier stores its own texts.
  EXPECT_EQ(l.NomProvincia, "Prov");
  EXPECT_EQ(l.NomPais, "Pais");
  EXPECT_EQ(l.Observaciones, "obs");
  EXPECT_EQ(l.Vendedor->Vendedor, "V1");
  EXPECT_EQ(l.Email, "e@e");
  EXPECT_EQ(l.TlfMovil, "2");
  EXPECT_EQ(l.FechaAlta, std::floor(p.FechaAlta));
  EXPECT_EQ(l.Proveedor->PROVEEDOR_, "PRV9");
  EXPECT_EQ(l.Provincia.Codigo, 1);
  EXPECT_EQ(l.Pais.Codigo, 250);
  EXPECT_THROW(p.Save(sql.get()), qv::Exception);
}

// A code that points to nothing is written as NULL, not as 0 or an empty text. For the seller that
// covers "", "0" and a zero with blanks around it, while "V2" is stored; for province, country and
// customer account it is the number 0, and for the supplier account the empty text.
TEST_F(PosibleClienteDbTest, WritesStoreCodesThatNameNothingAsNull) {
  struct Caso {
    std::string vendedor;
    bool vendedorNulo;
  };
  const std::vector<Caso> casos = {{"", true}, {"0", true}, {" 0 ", true}, {"V2", false}};
  auto sql = db.NewSQL();
  int n = 20;
  for (const Caso& caso : casos) {
    SCOPED_TRACE("vendedor '" + caso.vendedor + "'");
    // Runs from 21 to 24, clear of the fixture's 3 and 4. A repeated code would make Save throw.
    ++n;
    TPosibleCliente c;
    c.SetCodigo(n);
    c.Vendedor->SetVendedor(caso.vendedor);
    c.Provincia.SetCodigo(0);
    // Needed because a new lead starts with country 724, which names a country and would not test
    // the NULL rule.
    c.Pais.SetCodigo(0);
    ASSERT_EQ(c.Save(sql.get()), 1);
    auto& fila = Abrir(
        "SELECT VENDEDOR_CLI, CLIENTE_, PROVINCIA_, PAIS_ FROM POSIBLECLIENTE "
        "WHERE POSIBLECLIENTE_ = " + std::to_string(n));
    EXPECT_EQ(fila.FieldByName("VENDEDOR_CLI").IsNull(), caso.vendedorNulo);
    EXPECT_TRUE(fila.FieldByName("CLIENTE_").IsNull());
    EXPECT_TRUE(fila.FieldByName("PROVINCIA_").IsNull());
    EXPECT_TRUE(fila.FieldByName("PAIS_").IsNull());

    TPosibleProveedor p;
    p.SetCodigo("N" + std::to_string(n));
    p.Vendedor->SetVendedor(caso.vendedor);
    p.Provincia.SetCodigo(0);
    p.Pais.SetCodigo(0);
    ASSERT_EQ(p.Save(sql.get()), 1);
    auto& filaP = Abrir(
        "SELECT VENDEDOR_PRO, PROVEEDOR_, PROVINCIA_, PAIS_ FROM POSIBLEPROVEEDOR "
        "WHERE POSIBLEPROVEEDOR_ = 'N" + std::to_string(n) + "'");
    EXPECT_EQ(filaP.FieldByName("VENDEDOR_PRO").IsNull(), caso.vendedorNulo);
    EXPECT_TRUE(filaP.FieldByName("PROVEEDOR_").IsNull());
    EXPECT_TRUE(filaP.FieldByName("PROVINCIA_").IsNull());
    EXPECT_TRUE(filaP.FieldByName("PAIS_").IsNull());
  }
}

// Save takes the province and country names from the objects, but a load keeps them as texts in
// NomProvincia and NomPais. An update straight after the load must still write "Pontevedra" and
// "España" back; a name that the caller puts into the Provincia or Pais object afterwards takes
// precedence.
TEST_F(PosibleClienteDbTest, ClienteUpdateAfterALoadKeepsTheStoredNames) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TPosibleCliente c;
  c.SetCodigo(3);
  ASSERT_EQ(c.Consulta(q.get()), 1);
  // The conversion into a customer: only the account changes.
  c.Cliente->SetCliente(77);
  EXPECT_EQ(c.Update(sql.get()), 1);
  EXPECT_EQ(c.Actualizado, 1);
  EXPECT_EQ(c.Nuevo, 0);
  auto& fila = Abrir(
      "SELECT PROVINCIA, PAIS, CLIENTE_, FECHAALTA, VENDEDOR_CLI, OBSERVACIONES FROM "
      "POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 3");
  EXPECT_EQ(fila.FieldByName("PROVINCIA").AsString(), "Pontevedra");
  EXPECT_EQ(fila.FieldByName("PAIS").AsString(), "España");
  EXPECT_EQ(fila.FieldByName("CLIENTE_").AsInteger(), 77);
  EXPECT_EQ(fila.FieldByName("FECHAALTA").AsDateTime(), qv::EncodeDate(2025, 2, 3));
  EXPECT_EQ(fila.FieldByName("VENDEDOR_CLI").AsString(), "V7");
  EXPECT_EQ(fila.FieldByName("OBSERVACIONES").AsString(), "Llamar");

  // A province or country named by the caller since the load is stored.
  c.Provincia.Nombre = "Ourense";
  c.Pais.SetNombre("Portugal");
  EXPECT_EQ(c.Update(sql.get()), 1);
  auto& otra = Abrir("SELECT PROVINCIA, PAIS FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 3");
  EXPECT_EQ(otra.FieldByName("PROVINCIA").AsString(), "Ourense");
  EXPECT_EQ(otra.FieldByName("PAIS").AsString(), "Portugal");

  // A load of a row without a date and an update keep the date absent.
  TPosibleCliente s;
  s.SetCodigo(4);
  ASSERT_EQ(s.Consulta(q.get()), 1);
  // The loaded date is 0, and Update writes it as NULL. Save would have stamped the current time,
  // so the two must not share that step.
  EXPECT_EQ(s.Update(sql.get()), 1);
  EXPECT_TRUE(Abrir("SELECT FECHAALTA FROM POSIBLECLIENTE WHERE POSIBLECLIENTE_ = 4")
                  .FieldByName("FECHAALTA")
                  .IsNull());

  TPosibleCliente nadie;
  nadie.SetCodigo(999);
  EXPECT_EQ(nadie.Update(sql.get()), 0);
}

TEST_F(PosibleClienteDbTest, ProveedorUpdateRewritesTheRow) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TPosibleProveedor p;
  p.SetCodigo("PP1");
  ASSERT_EQ(p.Consulta(q.get()), 1);
  p.Proveedor->SetCodigo("PRV7");
  p.Nombre = "Fabrica";
  EXPECT_EQ(p.Update(sql.get()), 1);
  EXPECT_EQ(p.Actualizado, 1);
  TPosibleProveedor l;
  l.SetCodigo("PP1");
  ASSERT_EQ(l.Consulta(q.get()), 1);
  EXPECT_EQ(l.Nombre, "Fabrica");
  EXPECT_EQ(l.NomProvincia, "Lugo");
  EXPECT_EQ(l.NomPais, "España");
  EXPECT_EQ(l.Proveedor->PROVEEDOR_, "PRV7");
  // Update keeps the loaded date, in contrast to the supplier's Save, which would have overwritten
  // it.
  EXPECT_EQ(l.FechaAlta, qv::EncodeDate(2025, 2, 4));
  EXPECT_EQ(l.Pais.Codigo, 7);

  TPosibleProveedor nadie;
  nadie.SetCodigo("NADIE");
  EXPECT_EQ(nadie.Update(sql.get()), 0);
}

// Consulta clears the account before it reads, so the 40 set here becomes 0 when CLIENTE_ is NULL.
// LeerCampos called directly would have kept it. When no row is found the result is 0 and the name
// stays "previo".
TEST_F(PosibleClienteDbTest, ConsultaResetsTheAccountAndMissesChangeNothing) {
  auto q = db.NewQuery();
  TPosibleCliente c;
  c.Cliente->SetCliente(40);
  c.SetCodigo(4);  // its row has no CLIENTE_
  ASSERT_EQ(c.Consulta(q.get()), 1);
  EXPECT_EQ(c.Cliente->CLIENTE_, 0);
  EXPECT_EQ(c.Nombre, "Sin datos");

  TPosibleCliente falta;
  falta.SetCodigo(99);
  falta.Nombre = "previo";
  EXPECT_EQ(falta.Consulta(q.get()), 0);
  EXPECT_EQ(falta.Nombre, "previo");
  EXPECT_EQ(falta.Nuevo, 1);
  EXPECT_FALSE(q->Active());

  TPosibleProveedor p;
  p.Proveedor->SetCodigo("X");
  p.SetCodigo("PP2");
  ASSERT_EQ(p.Consulta(q.get()), 1);
  EXPECT_EQ(p.Proveedor->PROVEEDOR_, "");
  TPosibleProveedor pf;
  pf.SetCodigo("NO");
  pf.Nombre = "previo";
  EXPECT_EQ(pf.Consulta(q.get()), 0);
  EXPECT_EQ(pf.Nombre, "previo");
}

TEST_F(PosibleClienteDbTest, ExisteAndEliminar) {
  auto q = db.NewQuery();
  auto sql = db.NewSQL();
  TPosibleCliente c;
  c.SetCodigo(3);
  c.SetModificado(1);
  // Existe leaves the object alone: Nuevo and Modificado are both still 1 after the call.
  EXPECT_TRUE(c.Existe(q.get()));
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Modificado, 1);
  EXPECT_EQ(c.Eliminar(sql.get()), 1);
  EXPECT_FALSE(c.Existe(q.get()));
  // Set again so that the second delete has something to clear. It finds no row and answers 0, but
  // the flags still drop to 0, unlike after a delete that fails with an error.
  c.SetNuevo(1);
  c.SetActualizado(1);
  EXPECT_EQ(c.Eliminar(sql.get()), 0);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 0);
  // The row with code 4 remains, so the delete was limited to the object's own code.
  EXPECT_EQ(db.Count("POSIBLECLIENTE"), 1);

  TPosibleProveedor p;
  p.SetCodigo("PP1");
  EXPECT_TRUE(p.Existe(q.get()));
  EXPECT_EQ(p.Eliminar(sql.get()), 1);
  EXPECT_FALSE(p.Existe(q.get()));
  EXPECT_EQ(p.Eliminar(sql.get()), 0);
  EXPECT_EQ(db.Count("POSIBLEPROVEEDOR"), 1);
}

}  // namespace
}  // namespace qv::business::testing

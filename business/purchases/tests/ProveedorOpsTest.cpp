// The supplier against the stand-in database: the wide insert and update
// column by column with their NULL rules, the load with its contacts,
// accounts and bank, and an update after a load that loses nothing, also
// when the contacts or the row could not be read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Pais.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Contacto.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "standins/erp/testing/ColumnRoundTrip.h"

namespace qv::business::testing {
namespace {

// Drives a supplier through Save, Consulta and Update against the test database and reads the rows
// back with separate SQL, so a fault in the load cannot hide one in the write. Province, country,
// salesperson, payment method, banks and accounts hang off the supplier as objects, and their
// codes end up in columns of its row. Contacts go to CONTACTOPROV, and ContactosCargados decides
// whether an update may touch them. The tests share one filled supplier, a query for loads and a
// statement for writes.
class ProveedorOpsTest : public CatalogueDbTest {
 protected:
  // A supplier with a distinct value in every member the row stores.
  static void Rellenar(TProveedor& p) {
    p.Limpiar();
    p.SetCodigo("TEXSUR");
    p.NOMBRE = "Textiles del Sur";
    p.NIF = "A41000001";
    p.DIRECCION = "Pol. Ind. 4";
    p.POBLACION = "Dos Hermanas";
    p.Provincia->Codigo = 41;
    p.Provincia->Nombre = "Sevilla";
    p.CPOSTAL = "41700";
    p.Pais->Codigo = 724;
    p.Pais->Nombre = "España";
    p.EMAIL = "pedidos@texsur.example";
    p.TIPOIVA = 2;
    // Not active, which lets OBS_ESTADO below reach the row; InsertNullRules shows an active
    // supplier storing it empty.
    p.ACTIVO = 'N';
    p.OBSERVACIONES = "Entrega lunes";
    p.CTACON = "400000010";
    p.CEE = 'S';
    p.TIPOOPER = "03";
    p.TLFFIJO = "955000001";
    p.TLFMOVIL = "655000001";
    p.FAX = "955000002";
    p.DTO = 2.5;
    p.WWW = "www.texsur.example";
    // Given out of order, 20, 0, 5, so that the sort done by the insert can be seen.
    p.DIAPAGO1 = 20;
    p.DIAPAGO2 = 0;
    p.DIAPAGO3 = 5;
    p.FormaPago->SetCodigo(4);
    p.BancoCuenta->Entidad = 2100;
    p.BancoCuenta->Sucursal = 38;
    // The fraction tells cutting from rounding: the column must hold 1234567890, where rounding
    // would give 1234567891.
    p.CuentaBancaria->Cuenta = 1234567890.9;
    p.SALDO = -50.5;
    p.DEBE = 1000;
    p.HABER = 949.5;
    p.RECFINANCIERO = 1.75;
    p.Vendedor->SetVendedor("V02");
    p.BancoCuentaPago->Entidad = 182;
    p.BancoCuentaPago->Sucursal = 11;
    p.CuentaBancariaPago->Cuenta = 2222222222;
    p.OBS_ESTADO = "Bloqueado";
    p.PORRETENCION = 15;
    p.TIPORETENCION = 3;
    p.LIMITECOMPRA = 30000;
    p.PORIMPESPECIAL = 1.5;
    p.CTACONANTICIPOS = "407000010";
    p.ANTICIPOS = 25;
    p.PRVVALIDADO = true;
    p.PATH_CARPETA_DOCUMENTACION = "/prov/texsur";
    p.INTST_CONDICIONES_ = "EXW";
    p.INTST_NATURALEZA_ = 11;
    p.INTST_TRANSPORTE_ = 3;
    p.INTST_PUERTO_ = 4101;
    p.INTST_REG_ = 1;
    p.CONTROL_RIESGO = 'S';
    p.CONTROL_RIESGO_EN = 'P';
    p.CRITERIOCAJA = 'S';
  }

  // Returns a bare new object; the tests pass it to Contactos.Add and do not delete it themselves.
  // Province 0 goes with an empty province name, which gives a contact without a province.
  static TContactoProveedor* Contacto(const std::string& nombre, int numero, int provincia) {
    auto* c = new TContactoProveedor();
    c->NUMEROCONT_ = numero;
    c->CONTACTO_NOMBRE = nombre;
    c->CONTACTO_EMAIL = nombre + "@texsur.example";
    c->CONTACTO_TELEFONO1 = "600" + std::to_string(numero);
    c->Provincia->Codigo = provincia;
    c->Provincia->Nombre = provincia == 0 ? "" : "Sevilla";
    return c;
  }

  // The test framework builds a new fixture for each test, so no query or statement is carried
  // over from one test to the next.
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
};

// Save on a new supplier inserts it and then clears Nuevo. Actualizado stays 0 here, while a later
// test sees it become 1 after an update.
TEST_F(ProveedorOpsTest, InsertWritesEveryColumnSortsThePaymentDaysAndStampsTheDate) {
  TProveedor p;
  Rellenar(p);
  // This old date must not survive: the insert puts the current one in its place.
  p.SetFechaAlta(qv::EncodeDate(2001, 1, 1));
  // Taken before Save, so the later comparison holds even if midnight passes between the two.
  const qv::TDateTime antes = qv::Date();
  ASSERT_EQ(p.Save(sql.get()), 1);
  EXPECT_EQ(p.Nuevo, 0);
  EXPECT_EQ(p.Actualizado, 0);
  // The sorted days are put back into the object as well as the row: 20, 0, 5 becomes 0, 5, 20,
  // with the zero in front.
  EXPECT_EQ(p.DIAPAGO1, 0);
  EXPECT_EQ(p.DIAPAGO2, 5);
  EXPECT_EQ(p.DIAPAGO3, 20);
  EXPECT_GE(p.FECHAALTA, antes);

  auto& r = Abrir("SELECT * FROM PROVEEDOR WHERE PROVEEDOR_ = 'TEXSUR'");
  const std::vector<std::pair<const char*, std::string>> textos = {
      {"NOMBRE", "Textiles del Sur"},
      {"NIF", "A41000001"},
      {"DIRECCION", "Pol. Ind. 4"},
      {"POBLACION", "Dos Hermanas"},
      {"PROVINCIA", "Sevilla"},
      {"CPOSTAL", "41700"},
      {"PAIS", "España"},
      {"EMAIL", "pedidos@texsur.example"},
      {"ACTIVO", "N"},
      {"OBSERVACIONES", "Entrega lunes"},
      {"CTACON", "400000010"},
      {"CEE", "S"},
      {"TIPOOPER", "03"},
      {"TLFFIJO", "955000001"},
      {"TLFMOVIL", "655000001"},
      {"FAX", "955000002"},
      {"WWW", "www.texsur.example"},
      {"VENDEDOR_PRO", "V02"},
      {"OBS_ESTADO", "Bloqueado"},
      {"CTACONANTICIPOS", "407000010"},
      {"PRVVALIDADO", "S"},
      {"PATH_CARPETA_DOCUMENTACION", "/prov/texsur"},
      {"INTST_CONDICIONES_", "EXW"},
      {"INTST_TIPO", "I"},
      {"CONTROL_RIESGO", "S"},
      {"CONTROL_RIESGO_EN", "P"},
      {"CRITERIOCAJA", "S"}};
  for (const auto& [col, valor] : textos) EXPECT_EQ(r.FieldByName(col).AsString(), valor) << col;
  // Read as 64-bit because CUENTA_PAGO, 2222222222, is above the 32-bit limit of 2147483647.
  const std::vector<std::pair<const char*, int64_t>> enteros = {{"PAIS_", 724},
                                                                {"PROVINCIA_", 41},
                                                                {"TIPOIVA", 2},
                                                                {"DIAPAGO1", 0},
                                                                {"DIAPAGO2", 5},
                                                                {"DIAPAGO3", 20},
                                                                {"FORMAPAGO_", 4},
                                                                {"ENTIDAD", 2100},
                                                                {"SUCURSAL", 38},
                                                                {"CUENTA_", 1234567890},
                                                                {"ENTIDAD_PAGO", 182},
                                                                {"SUCURSAL_PAGO", 11},
                                                                {"CUENTA_PAGO", 2222222222LL},
                                                                {"TIPORETENCION", 3},
                                                                {"INTST_NATURALEZA_", 11},
                                                                {"INTST_TRANSPORTE_", 3},
                                                                {"INTST_PUERTO_", 4101},
                                                                {"INTST_REG_", 1}};
  for (const auto& [col, valor] : enteros) EXPECT_EQ(r.FieldByName(col).AsInt64(), valor) << col;
  // These amounts are whole numbers or end in halves and quarters, which a double holds exactly,
  // so plain equality is enough.
  const std::vector<std::pair<const char*, double>> importes = {{"DTO", 2.5},
                                                                {"SALDO", -50.5},
                                                                {"DEBE", 1000},
                                                                {"HABER", 949.5},
                                                                {"RECFINANCIERO", 1.75},
                                                                {"PORRETENCION", 15},
                                                                {"LIMITECOMPRA", 30000},
                                                                {"PORIMPESPECIAL", 1.5},
                                                                {"ANTICIPOS", 25}};
  for (const auto& [col, valor] : importes) EXPECT_EQ(r.FieldByName(col).AsDouble(), valor) << col;
  // The column is compared with the day alone; DateOf drops any time of day the member carries.
  EXPECT_EQ(r.FieldByName("FECHAALTA").AsDateTime(), qv::DateOf(p.FECHAALTA));
  // Bank and account codes only fill columns of the supplier's row: the insert creates no
  // CUENTABANCARIA record, and with an empty contact list no contact either.
  EXPECT_EQ(db.Count("CONTACTOPROV"), 0);
  EXPECT_EQ(db.Count("CUENTABANCARIA"), 0);
}

// Saves suppliers with hardly any data and checks which columns become NULL. A code of zero or an
// empty delivery term is stored as NULL, while OBS_ESTADO is stored as empty text.
TEST_F(ProveedorOpsTest, InsertNullRules) {
  struct Caso {
    const char* nombre;
    std::string vendedor;
    bool vendedorNulo;
  };
  // The salesperson is a text code: only the empty string and exactly 0 mean none. The code 00 is
  // kept, so a test on its numeric value would wrongly drop it.
  const std::vector<Caso> casos = {{"empty salesperson", "", true},
                                   {"salesperson 0", "0", true},
                                   {"salesperson 00", "00", false}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    TProveedor p;
    p.Limpiar();
    // Yields P1, P2 and P3, so each case reads back its own row.
    p.SetCodigo("P" + std::to_string(++n));
    // A reset supplier already has Spain as its country, so the zero must be set by hand to get a
    // NULL in PAIS_.
    p.Pais->Codigo = 0;
    p.Vendedor->SetVendedor(c.vendedor);
    p.OBS_ESTADO = "nota";  // active: stored empty
    ASSERT_EQ(p.Save(sql.get()), 1);
    auto& r = Abrir("SELECT * FROM PROVEEDOR WHERE PROVEEDOR_ = '" + p.PROVEEDOR_ + "'");
    EXPECT_EQ(r.FieldByName("VENDEDOR_PRO").IsNull(), c.vendedorNulo);
    for (const char* nula :
         {"PAIS_", "PROVINCIA_", "FORMAPAGO_", "ENTIDAD", "SUCURSAL", "CUENTA_", "ENTIDAD_PAGO",
          "SUCURSAL_PAGO", "CUENTA_PAGO", "INTST_CONDICIONES_", "INTST_NATURALEZA_",
          "INTST_TRANSPORTE_", "INTST_PUERTO_", "INTST_REG_"}) {
      EXPECT_TRUE(r.FieldByName(nula).IsNull()) << nula;
    }
    EXPECT_EQ(r.FieldByName("OBS_ESTADO").AsString(), "");
    // A NULL could also read as an empty string, so the check above would not tell the two apart.
    EXPECT_FALSE(r.FieldByName("OBS_ESTADO").IsNull());
    // Nothing in this test sets TIPOOPER; a supplier left as reset is stored with 01.
    EXPECT_EQ(r.FieldByName("TIPOOPER").AsString(), "01");
  }
}

// A country given by its code alone is written under the name PAIS gives
// it, on the insert and on the update of a supplier moved abroad by code;
// Spain, the reset country, keeps its name, and a code PAIS does not hold
// writes no name; the same for the supplier's contacts.
TEST_F(ProveedorOpsTest, ACountryGivenOnlyByItsCodeIsWrittenUnderItsOwnName) {
  // PAIS gets 724 and 250 but not 999, so the last case below looks up a code that finds nothing.
  db.Exec("INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (724, 'ESP', 'ES', 'España')");
  db.Exec("INSERT INTO PAIS (PAIS_, ISO3166_3, ISO3166_2, PAIS) VALUES (250, 'FRA', 'FR', 'Francia')");
  // Joins code and name into one string. In SQL a NULL on either side makes the whole result NULL,
  // so reading "999 " also shows that the missing name is stored as empty text.
  const auto pais = [this](const std::string& codigo) {
    return Abrir("SELECT PAIS_ || ' ' || PAIS FROM PROVEEDOR WHERE PROVEEDOR_ = '" + codigo + "'").Fields(0).AsString();
  };
  struct Caso {
    const char* codigo;
    int32_t pais;  // 0: the reset country
    const char* escrito;
  };
  for (const Caso& c : {Caso{"FR1", 250, "250 Francia"}, Caso{"ES1", 0, "724 España"}, Caso{"XX1", 999, "999 "}}) {
    SCOPED_TRACE(c.codigo);
    TProveedor p;
    p.Limpiar();
    p.SetCodigo(c.codigo);
    // Only the code is set, never the name, so a write that trusted the object's name would pair
    // 250 with the name left by the reset.
    if (c.pais != 0) p.Pais->SetCodigo(c.pais);
    ASSERT_EQ(p.Save(sql.get()), 1);
    EXPECT_EQ(pais(c.codigo), c.escrito);
  }
  // A stored Spanish supplier moved to France by the code.
  TProveedor p;
  p.SetCodigo("ES1");
  ASSERT_EQ(p.Consulta(q.get()), 1);
  // The load has filled in the name España, so the update has to replace a stale name here and not
  // just fill an empty one.
  p.Pais->SetCodigo(250);
  TContactoProveedor* contacto = Contacto("Luc", 1, 0);
  contacto->Pais->SetCodigo(250);
  p.Contactos.Add(contacto);
  // One Update writes both the supplier and its contact list, so the contact added after the load
  // gets its row, and its own country name, in this call.
  ASSERT_EQ(p.Update(sql.get()), 1);
  EXPECT_EQ(pais("ES1"), "250 Francia");
  EXPECT_EQ(Abrir("SELECT PAIS_ || ' ' || CONTACTO_PAIS FROM CONTACTOPROV WHERE PROVEEDOR_ = 'ES1'").Fields(0).AsString(),
            "250 Francia");
}

// Follows one supplier through an insert, an update that adds contacts, a load into a second
// object and an update from that object. Anything the load misses would be blanked by the last
// update and show up in the final checks.
TEST_F(ProveedorOpsTest, StoredSupplierReloadsWithContactsAccountAndBankAndUpdatesWithoutLoss) {
  // Rellenar sets no payment description, bank name or IBAN, so finding them on the loaded
  // supplier proves that the load reads these tables too.
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, TIPOPAGO) VALUES (4, 'Giro 60', 'RE')");
  db.Exec(
      "INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD, BIC) VALUES (2100, 38, 'Caixa', "
      "'OLDBICXX')");
  db.Exec(
      "INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, DC, PROPIA, IBAN) "
      "VALUES (2100, 38, 1234567890, 11, 'N', 'ES-OLD')");
  db.Exec("INSERT INTO PROVINCIA (PROVINCIA_, PROVINCIA, PAIS_) VALUES (41, 'Sevilla', 724)");
  TProveedor p;
  Rellenar(p);
  ASSERT_EQ(p.Save(sql.get()), 1);
  // The contacts carry the numbers 2, 5 and 9, but the update numbers them by their place in the
  // list, so they are stored as 1, 2 and 3.
  p.Contactos.Add(Contacto("Ana", 2, 41));
  p.Contactos.Add(Contacto("Luis", 5, 0));
  p.Contactos.Add(Contacto("Eva", 9, 41));
  ASSERT_EQ(p.Update(sql.get()), 1);
  auto& numeros =
      Abrir("SELECT NUMEROCONT_, CONTACTO_NOMBRE FROM CONTACTOPROV ORDER BY NUMEROCONT_");
  std::vector<std::pair<int, std::string>> guardados;
  for (; !numeros.Eof(); numeros.Next()) {
    guardados.emplace_back(numeros.Fields(0).AsInteger(), numeros.Fields(1).AsString());
  }
  const std::vector<std::pair<int, std::string>> esperados = {{1, "Ana"}, {2, "Luis"}, {3, "Eva"}};
  EXPECT_EQ(guardados, esperados);

  // A fresh object with nothing but its code set, so no value left over from p can stand in for a
  // column the load skips.
  TProveedor leido;
  leido.SetCodigo("TEXSUR");
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_TRUE(leido.ContactosCargados);
  EXPECT_EQ(leido.Nuevo, 0);
  EXPECT_EQ(leido.NOMBRE, "Textiles del Sur");
  EXPECT_EQ(leido.FormaPago->Codigo, 4);
  EXPECT_EQ(leido.FormaPago->Descripcion, "Giro 60");
  EXPECT_EQ(leido.BancoCuenta->Entidad, 2100);
  EXPECT_EQ(leido.BancoCuenta->NombreEntidad, "Caixa");
  EXPECT_EQ(leido.CuentaBancaria->Cuenta, 1234567890);
  EXPECT_EQ(leido.CuentaBancaria->IBAN, "ES-OLD");
  // The test adds no BANCO or CUENTABANCARIA row for 182/11, so these codes must come from the
  // supplier's own row.
  EXPECT_EQ(leido.BancoCuentaPago->Entidad, 182);
  EXPECT_EQ(leido.CuentaBancariaPago->Cuenta, 2222222222);
  EXPECT_EQ(leido.Vendedor->Vendedor, "V02");
  ASSERT_EQ(leido.Contactos.Count(), 3);
  EXPECT_EQ(leido.Contactos[2]->CONTACTO_NOMBRE, "Eva");
  EXPECT_EQ(leido.Contactos[2]->Provincia->Nombre, "Sevilla");

  // Changed IBAN and BIC are written; nothing else is lost on the way.
  leido.CuentaBancaria->IBAN = "ES-NEW";
  // Account and bank are stored in their own tables and each has its own change mark, set here
  // together with the new value.
  leido.CuentaBancaria->SetModificado(1);
  leido.BancoCuenta->BIC = "NEWBICXX";
  leido.BancoCuenta->SetModificado(1);
  leido.DIAPAGO1 = 30;  // the update keeps the order it is given
  leido.DIAPAGO2 = 10;
  ASSERT_EQ(leido.Update(sql.get()), 1);
  EXPECT_EQ(leido.Actualizado, 1);
  auto& r = Abrir("SELECT * FROM PROVEEDOR WHERE PROVEEDOR_ = 'TEXSUR'");
  // The insert's sort would turn the days 30, 10 and the loaded 20 into 10, 20, 30; the row shows
  // 30 and 10 still in the first two places.
  EXPECT_EQ(r.FieldByName("DIAPAGO1").AsInteger(), 30);
  EXPECT_EQ(r.FieldByName("DIAPAGO2").AsInteger(), 10);
  // None of these was touched after the load, so they show that load and update together carry the
  // whole row and not just the edited members.
  EXPECT_EQ(r.FieldByName("PROVINCIA").AsString(), "Sevilla");
  EXPECT_EQ(r.FieldByName("PAIS").AsString(), "España");
  EXPECT_EQ(r.FieldByName("FECHAALTA").AsDateTime(), qv::DateOf(leido.FECHAALTA));
  EXPECT_EQ(r.FieldByName("INTST_TIPO").AsString(), "I");
  EXPECT_EQ(r.FieldByName("CUENTA_").AsInt64(), 1234567890);
  // The checks on the supplier's row are finished before the next Abrir, so no check needs two
  // results open at once.
  auto& c = Abrir("SELECT IBAN FROM CUENTABANCARIA");
  EXPECT_EQ(c.Fields(0).AsString(), "ES-NEW");
  auto& b = Abrir("SELECT BIC FROM BANCO");
  EXPECT_EQ(b.Fields(0).AsString(), "NEWBICXX");
  auto& contactos = Abrir(
      "SELECT CONTACTO_NOMBRE, CONTACTO_PROVINCIA, PROVINCIA_ FROM CONTACTOPROV "
      "ORDER BY NUMEROCONT_");
  // Still three rows: updating after a load does not add the loaded contacts a second time. The
  // first row is Ana, one of the two with province 41.
  ASSERT_EQ(contactos.RecordCount(), 3);
  EXPECT_EQ(contactos.FieldByName("CONTACTO_PROVINCIA").AsString(), "Sevilla");
  EXPECT_EQ(contactos.FieldByName("PROVINCIA_").AsInteger(), 41);

  TProveedor ausente;
  ausente.Limpiar();
  ausente.SetCodigo("NOHAY");
  ausente.NOMBRE = "sigue";
  // With no row found, Consulta returns 0 and leaves the members as they were; Nuevo stays 1, so
  // the supplier still counts as not stored.
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.NOMBRE, "sigue");
  EXPECT_EQ(ausente.Nuevo, 1);
}

// An update makes the stored contacts match the list. After a load that broke off, the list is
// incomplete, so ContactosCargados stays false and Update leaves CONTACTOPROV alone; otherwise
// saving a new name would delete contacts.
TEST_F(ProveedorOpsTest, AFailedContactLoadDoesNotCostTheStoredContacts) {
  // A province code too wide for the contact's 32-bit field makes the
  // second contact unreadable.
  db.Exec("ALTER TABLE CONTACTOPROV ALTER PROVINCIA_ TYPE BIGINT");
  // The wider column type is committed before the rows that depend on it are inserted.
  db.Tr().Commit();
  db.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('TEXSUR', 'Textiles')");
  db.Exec(
      "INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES ('TEXSUR', 1, "
      "'Ana')");
  db.Exec(
      "INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_, CONTACTO_NOMBRE, PROVINCIA_) "
      "VALUES ('TEXSUR', 2, 'Luis', 99999999999)");
  TProveedor p;
  p.SetCodigo("TEXSUR");
  // The supplier itself loads and the call returns 1, so the flag checked below is what tells the
  // caller that the contacts failed.
  ASSERT_EQ(p.Consulta(q.get()), 1);
  EXPECT_EQ(p.NOMBRE, "Textiles");
  EXPECT_FALSE(p.ContactosCargados);
  p.NOMBRE = "Textiles SA";
  ASSERT_EQ(p.Update(sql.get()), 1);
  // Both contacts remain, even the unreadable one with its wide code intact, while the new name is
  // written: the update skips the contacts, not the whole supplier.
  auto& r = Abrir("SELECT CONTACTO_NOMBRE, PROVINCIA_ FROM CONTACTOPROV ORDER BY NUMEROCONT_");
  ASSERT_EQ(r.RecordCount(), 2);
  EXPECT_EQ(r.Fields(0).AsString(), "Ana");
  r.Next();
  EXPECT_EQ(r.Fields(0).AsString(), "Luis");
  EXPECT_EQ(r.Fields(1).AsInt64(), 99999999999LL);
  auto& n = Abrir("SELECT NOMBRE FROM PROVEEDOR");
  EXPECT_EQ(n.Fields(0).AsString(), "Textiles SA");

  // A clean load makes the list the stored contacts again.
  db.Exec("DELETE FROM CONTACTOPROV WHERE NUMEROCONT_ = 2");
  // The same object is loaded again, so the flag must recover from false and not stay stuck after
  // one failure.
  ASSERT_EQ(p.Consulta(q.get()), 1);
  EXPECT_TRUE(p.ContactosCargados);
  // Once the list has been fully loaded, emptying it counts as a real deletion, and the next
  // update removes Ana's row.
  p.LimpiarContactos();
  ASSERT_EQ(p.Update(sql.get()), 1);
  EXPECT_EQ(db.Count("CONTACTOPROV"), 0);
}

// Here the value that does not fit 32 bits sits in the supplier's own row, so the load as a whole
// fails: it returns 0 and sends one report that names the supplier's code.
TEST_F(ProveedorOpsTest, AnUnreadableRowIsReportedNotLoaded) {
  db.Exec("ALTER TABLE PROVEEDOR ALTER TIPOIVA TYPE BIGINT");
  db.Tr().Commit();
  db.Exec(
      "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, TIPOIVA) VALUES ('MALO', 'Roto', 99999999999)");
  auto avisos = std::make_shared<qv::RecordingErrorSink>();
  // Must be in place before Consulta, since it routes error reports to avisos only while it is in
  // scope.
  qv::ScopedErrorSink scope(avisos);
  TProveedor p;
  p.SetCodigo("MALO");
  EXPECT_EQ(p.Consulta(q.get()), 0);
  // Has to stop the test on failure, because the next lines read the first entry.
  ASSERT_EQ(avisos->Count(), 1u);
  EXPECT_EQ(avisos->Entries()[0].caption, "Error");
  EXPECT_NE(avisos->Entries()[0].text.find("MALO"), std::string::npos);
}

// ActualizarDebeHaber writes its arguments and leaves the members alone, so the object keeps 1000
// and 949.5 while the row holds 10 and 25. ActualizarSaldo takes no amount and writes what
// SetSaldo put in the object.
TEST_F(ProveedorOpsTest, BalanceWritesTakeTheirOwnValues) {
  TProveedor p;
  Rellenar(p);
  ASSERT_EQ(p.Save(sql.get()), 1);
  EXPECT_EQ(p.ActualizarDebeHaber(sql.get(), 10, 25), 1);
  EXPECT_EQ(p.DEBE, 1000);
  EXPECT_EQ(p.HABER, 949.5);
  p.SetSaldo(15);
  EXPECT_EQ(p.ActualizarSaldo(sql.get()), 1);
  auto& r = Abrir("SELECT DEBE, HABER, SALDO FROM PROVEEDOR");
  // Still 10 and 25 after the balance write, so ActualizarSaldo does not push the object's older
  // DEBE and HABER into the row.
  EXPECT_EQ(r.FieldByName("DEBE").AsDouble(), 10);
  EXPECT_EQ(r.FieldByName("HABER").AsDouble(), 25);
  EXPECT_EQ(r.FieldByName("SALDO").AsDouble(), 15);
  db.Exec("INSERT INTO CONTACTOPROV (PROVEEDOR_, NUMEROCONT_) VALUES ('TEXSUR', 1)");
  // The qualified name calls the base class version directly, bypassing any override; it reports 1
  // and leaves the contact row in place.
  EXPECT_EQ(p.TObjetoGestion::Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("CONTACTOPROV"), 1);
}

// Pairs each column with an insert value, a different update value and a setter for the member
// behind it, so that a column missing from either statement, or bound to the wrong member, shows
// up.
TEST_F(ProveedorOpsTest, WideRowRoundTrip) {
  using V = qv::Variant;
  TProveedor p;
  p.Limpiar();
  p.SetCodigo("TEXSUR");
  // Gives the first letter for the single-character members, or a zero character when the text is
  // empty.
  auto letra = [](const V& v) {
    const std::string s = v.ToString();
    return s.empty() ? '\0' : s[0];
  };
  // The fourth entry matches the values InsertNullRules finds stored as NULL, such as 0 for a code
  // or "0" for the salesperson, and is left blank for other columns. ACTIVO goes in as N, without
  // which the insert would empty OBS_ESTADO. The setters hold p by reference, so p must outlive
  // the run.
  std::vector<qv::testing::RoundTripColumn> columnas = {
      {"PROVINCIA",
       "Sevilla",
       "Cádiz",
       {},
       [&](const V& v) { p.Provincia->Nombre = v.ToString(); }},
      {"PAIS", "España", "Francia", {}, [&](const V& v) { p.Pais->Nombre = v.ToString(); }},
      {"PAIS_", 724, 250, 0, [&](const V& v) { p.Pais->Codigo = v.ToInt(); }},
      {"PROVINCIA_", 41, 11, 0, [&](const V& v) { p.Provincia->Codigo = v.ToInt(); }},
      {"TIPOIVA", 2, 3, {}, [&](const V& v) { p.TIPOIVA = v.ToInt(); }},
      {"ACTIVO", "N", "X", {}, [&](const V& v) { p.ACTIVO = letra(v); }},
      {"CEE", "S", "T", {}, [&](const V& v) { p.CEE = letra(v); }},
      {"DTO", 2.5, 3.5, {}, [&](const V& v) { p.DTO = v.ToDouble(); }},
      // The insert sorts the days; the update keeps them as given.
      {"DIAPAGO1", 1, 30, {}, [&](const V& v) { p.DIAPAGO1 = static_cast<int16_t>(v.ToInt()); }},
      {"DIAPAGO2", 2, 10, {}, [&](const V& v) { p.DIAPAGO2 = static_cast<int16_t>(v.ToInt()); }},
      {"DIAPAGO3", 3, 20, {}, [&](const V& v) { p.DIAPAGO3 = static_cast<int16_t>(v.ToInt()); }},
      {"FORMAPAGO_", 4, 5, 0,
       [&](const V& v) { p.FormaPago->SetCodigo(static_cast<int16_t>(v.ToInt())); }},
      {"ENTIDAD", 2100, 2101, 0, [&](const V& v) { p.BancoCuenta->Entidad = v.ToInt(); }},
      {"SUCURSAL", 38, 39, 0, [&](const V& v) { p.BancoCuenta->Sucursal = v.ToInt(); }},
      {"CUENTA_", int64_t{1234567890}, int64_t{1234567891}, 0,
       [&](const V& v) { p.CuentaBancaria->Cuenta = v.ToDouble(); }},
      {"SALDO", -50.5, 60.5, {}, [&](const V& v) { p.SALDO = v.ToDouble(); }},
      {"DEBE", 1000, 1001, {}, [&](const V& v) { p.DEBE = v.ToDouble(); }},
      {"HABER", 949.5, 950.5, {}, [&](const V& v) { p.HABER = v.ToDouble(); }},
      {"RECFINANCIERO", 1.75, 2.75, {}, [&](const V& v) { p.RECFINANCIERO = v.ToDouble(); }},
      {"VENDEDOR_PRO", "V02", "V03", "0",
       [&](const V& v) { p.Vendedor->SetVendedor(v.ToString()); }},
      {"ENTIDAD_PAGO", 182, 183, 0, [&](const V& v) { p.BancoCuentaPago->Entidad = v.ToInt(); }},
      {"SUCURSAL_PAGO", 11, 12, 0, [&](const V& v) { p.BancoCuentaPago->Sucursal = v.ToInt(); }},
      {"CUENTA_PAGO", int64_t{2222222222}, int64_t{2222222223}, 0,
       [&](const V& v) { p.CuentaBancariaPago->Cuenta = v.ToDouble(); }},
      {"OBS_ESTADO", "Bloqueado", "Baja", {}, [&](const V& v) { p.OBS_ESTADO = v.ToString(); }},
      {"PORRETENCION", 15, 19, {}, [&](const V& v) { p.PORRETENCION = v.ToDouble(); }},
      {"TIPORETENCION", 3, 4, {}, [&](const V& v) { p.TIPORETENCION = v.ToInt(); }},
      {"LIMITECOMPRA", 30000, 40000, {}, [&](const V& v) { p.LIMITECOMPRA = v.ToDouble(); }},
      {"PORIMPESPECIAL", 1.5, 2.5, {}, [&](const V& v) { p.PORIMPESPECIAL = v.ToDouble(); }},
      {"ANTICIPOS", 25, 26, {}, [&](const V& v) { p.ANTICIPOS = v.ToDouble(); }},
      {"PRVVALIDADO", "S", "N", {}, [&](const V& v) { p.PRVVALIDADO = v.ToString() == "S"; }},
      {"INTST_CONDICIONES_", "EXW", "FOB", "",
       [&](const V& v) { p.INTST_CONDICIONES_ = v.ToString(); }},
      {"INTST_NATURALEZA_", 11, 12, 0, [&](const V& v) { p.INTST_NATURALEZA_ = v.ToInt(); }},
      {"INTST_TRANSPORTE_", 3, 4, 0, [&](const V& v) { p.INTST_TRANSPORTE_ = v.ToInt(); }},
      {"INTST_PUERTO_", 4101, 4102, 0, [&](const V& v) { p.INTST_PUERTO_ = v.ToInt(); }},
      {"INTST_REG_", 1, 2, 0, [&](const V& v) { p.INTST_REG_ = v.ToInt(); }},
      {"CONTROL_RIESGO", "S", "R", {}, [&](const V& v) { p.CONTROL_RIESGO = letra(v); }},
      {"CONTROL_RIESGO_EN", "P", "Q", {}, [&](const V& v) { p.CONTROL_RIESGO_EN = letra(v); }},
      {"CRITERIOCAJA", "S", "U", {}, [&](const V& v) { p.CRITERIOCAJA = letra(v); }},
  };
  // Text members that need no conversion are reached by address; the pointers stay valid because p
  // lives to the end of the test.
  const std::vector<std::pair<const char*, std::string*>> textos = {
      {"NOMBRE", &p.NOMBRE},
      {"NIF", &p.NIF},
      {"DIRECCION", &p.DIRECCION},
      {"POBLACION", &p.POBLACION},
      {"CPOSTAL", &p.CPOSTAL},
      {"EMAIL", &p.EMAIL},
      {"OBSERVACIONES", &p.OBSERVACIONES},
      {"CTACON", &p.CTACON},
      {"TIPOOPER", &p.TIPOOPER},
      {"TLFFIJO", &p.TLFFIJO},
      {"TLFMOVIL", &p.TLFMOVIL},
      {"FAX", &p.FAX},
      {"WWW", &p.WWW},
      {"CTACONANTICIPOS", &p.CTACONANTICIPOS},
      {"PATH_CARPETA_DOCUMENTACION", &p.PATH_CARPETA_DOCUMENTACION}};
  // Numbers the values so that two swapped text columns cannot pass: NOMBRE gets a1 and b1, NIF a2
  // and b2, up to a15 and b15.
  int n = 0;
  for (const auto& [col, campo] : textos) {
    ++n;
    // A plain copy, because C++17 does not let a lambda capture a structured binding. The setter
    // keeps it by value, as the loop variable is gone by the time it runs.
    std::string* destino = campo;
    columnas.push_back(
        {col, "a" + std::to_string(n), "b" + std::to_string(n), {}, [destino](const V& v) {
           *destino = v.ToString();
         }});
  }
  qv::testing::ColumnRoundTrip trip(db.Db(), db.Tr(), "PROVEEDOR", {{"PROVEEDOR_", "TEXSUR"}});
  // Save comes first because the row must exist before Update can change it; both act on the same
  // p, whose members the setters fill.
  trip.Run(
      columnas, [&] { p.Save(sql.get()); }, [&] { p.Update(sql.get()); });
  auto& r = Abrir("SELECT INTST_TIPO FROM PROVEEDOR");
  EXPECT_EQ(r.Fields(0).AsString(), "I");
}

}  // namespace
}  // namespace qv::business::testing

/*
 * Exercises TBono in two roles: a voucher type, which is a pack of component articles with a
 * validity in days, and one customer's sold voucher with its number, dates and sales document. The
 * first tests work on objects in memory. The later ones run against a test database, reading rows
 * into the object and then numbering, inserting, consuming, loading and deleting. Voucher types
 * live in BONO and ARTBONO, sold vouchers in CLIBONO, ARTCLIBONO and CONSUMO_ARTCLIBONO. The
 * operation tests lend one statement to call after call, so they also check that it comes back
 * closed.
 */
#include "business/catalogue/Bono.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Holds the blank state expected both after construction and after Limpiar. Observaciones and
// Delegacion are left out because Limpiar keeps them, so each caller checks those two itself.
void ExpectBonoNuevo(TBono& b) {
  EXPECT_EQ(b.Codigo, "");
  EXPECT_EQ(b.Nombre, "");
  EXPECT_EQ(b.Precio, 0);
  EXPECT_EQ(b.NumComponentes(), 0);
  EXPECT_EQ(b.DiasCaducidad, 0);
  EXPECT_EQ(b.IdCliBono, 0);
  EXPECT_EQ(b.FechaCaducidad, 0);
  EXPECT_EQ(b.Fecha, 0);
  EXPECT_FALSE(b.Consumido);
  EXPECT_EQ(b.CampoDocumento, "");
  EXPECT_EQ(b.Serie, 0);
  EXPECT_EQ(b.NumeroDocumento, 0);
  TArticulo* a = b.GetArticulo();
  EXPECT_EQ(a->Codigo, "");
  EXPECT_EQ(a->Familia->Codigo, "");
  EXPECT_EQ(a->SubFamilia->Codigo, "");
  // Blank does not mean zero here: the inner article starts with VAT code 21 for both sale and
  // purchase, and with unit "U".
  EXPECT_EQ(a->Iva->Codigo, 21);
  EXPECT_EQ(a->IvaCompra->Codigo, 21);
  EXPECT_EQ(a->Magnitud->Codigo, "U");
  // These three flags mark an object that does not come from a row. After LeerCampos, Nuevo is 0
  // and Actualizado is 1 instead.
  EXPECT_EQ(b.Nuevo, 1);
  EXPECT_EQ(b.Modificado, 0);
  EXPECT_EQ(b.Actualizado, 0);
}

// Gives each field a value other than its default, so that a reset or a copy which misses one
// shows up. A new field of the customer's voucher should be added here and, if Limpiar resets it,
// in ExpectBonoNuevo.
void LlenarClienteBono(TBono& b) {
  b.SetDiasCaducidad(30);
  b.SetIdCliBono(7);
  b.SetFechaCaducidad(46000);
  b.Fecha = 45000;
  b.Consumido = true;
  b.SetCampoDocumento("ticket_");
  b.SetSerie(2);
  b.SetNumeroDocumento(99);
  b.SetObservaciones("Ticket 2/99");
  b.SetDelegacion(5);
}

TEST(BonoTest, NewVoucherHasItsSettingsAndDefaults) {
  TBono b;
  EXPECT_EQ(b.Tabla, "BONO");
  EXPECT_EQ(b.CamposClave, "BONO_");
  EXPECT_EQ(b.ClaveNumerica, 0);
  EXPECT_EQ(b.LongitudCodigo, 14);
  EXPECT_EQ(b.NombreObjeto, "Bono");
  EXPECT_EQ(b.CodigoObjeto, "BONO");
  EXPECT_EQ(b.Observaciones, "");
  EXPECT_EQ(b.Delegacion, 0);
  ExpectBonoNuevo(b);
}

TEST(BonoTest, LimpiarResetsAllButRemarksAndDelegation) {
  TBono b;
  b.SetCodigo("B1");
  b.SetNombre("Bono");
  // Changes objects nested inside the article, because the reset has to reach them too: VAT code 4
  // must go back to 21 and the family code to empty.
  b.GetArticulo()->Familia->SetCodigo("FAM");
  b.GetArticulo()->Iva->SetCodigo(4);
  b.NuevoComponente()->SetCodigo("C1");
  LlenarClienteBono(b);
  // Nuevo already starts at 1, so it is lowered first; otherwise the check for 1 after Limpiar
  // would prove nothing.
  b.SetNuevo(0);
  b.Limpiar();
  ExpectBonoNuevo(b);
  EXPECT_EQ(b.Observaciones, "Ticket 2/99");
  EXPECT_EQ(b.Delegacion, 5);
}

TEST(BonoTest, CopyTakesThePackAndDaysButNotTheCustomerVoucher) {
  TBono copia;
  // Presetting the target tells "left alone" apart from "reset": the number must stay 3, neither
  // the source's 7 nor 0.
  copia.SetIdCliBono(3);
  copia.SetObservaciones("propias");
  {
    // The source lives in an inner block and is destroyed before the values are checked, so the
    // copy must hold components of its own.
    TBono o;
    o.SetCodigo("B9");
    o.SetNombre("Diez sesiones");
    o.SetPrecio(50);
    for (const char* cod : {"A", "B", "C"}) {
      TArticulo* c = o.NuevoComponente();
      c->SetCodigo(cod);
      c->SetFactor(10);
    }
    LlenarClienteBono(o);
    copia = o;
    ASSERT_EQ(copia.NumComponentes(), 3);
    // Addresses are compared while both objects are alive, since memory freed by one could be
    // reused by the other.
    for (int i = 0; i < 3; ++i) EXPECT_NE(copia.GetComponente(i), o.GetComponente(i));
  }
  EXPECT_EQ(copia.Codigo, "B9");
  EXPECT_EQ(copia.Nombre, "Diez sesiones");
  EXPECT_EQ(copia.GetPrecio(), 50);
  EXPECT_EQ(copia.DiasCaducidad, 30);
  EXPECT_EQ(copia.GetComponente(2)->Codigo, "C");
  EXPECT_EQ(copia.GetComponente(2)->Factor, 10);
  EXPECT_EQ(copia.IdCliBono, 3);
  EXPECT_EQ(copia.Observaciones, "propias");
  // The source had series 2, and the target never set one, so 0 shows that the sales document was
  // not copied.
  EXPECT_EQ(copia.Serie, 0);
}

class BonoDbTest : public CatalogueDbTest {};

// LeerCampos is given two row shapes, a plain BONO row and a joined header with aliased columns,
// and has to cope with columns that one of them lacks.
TEST_F(BonoDbTest, LeerCamposReadsTheVoucherTypeAndTheCustomerVoucher) {
  db.Exec("INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('B1', 'Bono sol', 60)");
  db.Exec(
      "INSERT INTO CLIBONO (IDCLIBONO_, CLIENTE_, BONO_, NOMBRE, FECHA, FECHACADUCIDAD, CONSUMIDO, "
      "SERIE_, TICKET_, DELEGACION, OBSERVACIONES) VALUES (12, 1, 'B1', 'Bono vendido', "
      "'2025-03-01 10:30:00', '2025-04-30 00:00:00', 1, 3, 77, 5, 'Ticket 3/77')");
  // Row 13 leaves the dates, document, series and remarks unset, for the NULL case at the end of
  // the test.
  db.Exec(
      "INSERT INTO CLIBONO (IDCLIBONO_, BONO_, NOMBRE, CONSUMIDO) VALUES (13, 'B1', 'Sin datos', 0)");

  {
    TBono b;
    // The address stays valid for the whole test because the fixture owns the queries opened by
    // Abrir.
    b.LeerCampos(&Abrir("SELECT * FROM BONO"));
    EXPECT_EQ(b.Codigo, "B1");
    EXPECT_EQ(b.GetArticulo()->Codigo, "B1");
    EXPECT_EQ(b.Nombre, "Bono sol");
    EXPECT_EQ(b.DiasCaducidad, 60);
    EXPECT_EQ(b.CampoDocumento, "");
    EXPECT_EQ(b.Nuevo, 0);
    EXPECT_EQ(b.Actualizado, 1);
  }

  // The aliases BBONO_ and BNOMBRE carry the voucher's own code and name, while plain BONO_ and
  // NOMBRE hold the decoy 'otro'. Reading the plain names when the aliases exist would therefore
  // fail the test. DOCVENTA says which document column is filled and NUMDOC gives its number: row
  // 12 yields 'TICKET' and 77.
  const std::string cabecera =
      "SELECT B.IDCLIBONO_, B.BONO_ AS BBONO_, B.NOMBRE AS BNOMBRE, B.FECHACADUCIDAD, B.CONSUMIDO, "
      "B.FECHA, TRIM(CASE WHEN B.TICKET_ IS NOT NULL THEN 'TICKET' WHEN B.FACTURA_ IS NOT NULL "
      "THEN 'FACTURA' ELSE '' END) AS DOCVENTA, B.SERIE_, COALESCE(B.TICKET_,B.FACTURA_) AS NUMDOC, "
      "B.DELEGACION, B.OBSERVACIONES, 'otro' AS BONO_, 'otro' AS NOMBRE FROM CLIBONO B "
      "WHERE B.IDCLIBONO_ = ";
  {
    TBono b;
    b.SetDiasCaducidad(8);
    b.LeerCampos(&Abrir(cabecera + "12"));
    EXPECT_EQ(b.Codigo, "B1");
    EXPECT_EQ(b.Nombre, "Bono vendido");
    EXPECT_EQ(b.DiasCaducidad, 8);  // no such column: kept
    EXPECT_EQ(b.FechaCaducidad, qv::EncodeDate(2025, 4, 30));
    // A TDateTime counts days, with the time as a fraction: 10:30 is 10.5 / 24 = 0.4375. The
    // comparison is approximate because that sum is floating point.
    EXPECT_NEAR(b.Fecha, qv::EncodeDate(2025, 3, 1) + 10.5 / 24, 1e-6);
    EXPECT_TRUE(b.Consumido);
    EXPECT_EQ(b.CampoDocumento, "TICKET");
    EXPECT_EQ(b.Serie, 3);
    EXPECT_EQ(b.NumeroDocumento, 77);
    EXPECT_EQ(b.Delegacion, 5);
    EXPECT_EQ(b.Observaciones, "Ticket 3/77");
  }
  {
    // NULL columns read as 0, false and empty.
    TBono b;
    // Filling the object first proves that NULL overwrites old values: Fecha must drop from 45000
    // to 0 rather than stay.
    LlenarClienteBono(b);
    b.LeerCampos(&Abrir(cabecera + "13"));
    EXPECT_EQ(b.FechaCaducidad, 0);
    EXPECT_EQ(b.Fecha, 0);
    EXPECT_FALSE(b.Consumido);
    EXPECT_EQ(b.CampoDocumento, "");
    EXPECT_EQ(b.NumeroDocumento, 0);
    EXPECT_EQ(b.Observaciones, "");
  }
}

// Creates one query and one statement per test. Both are destroyed before the database, which
// belongs to the base class.
class BonoOpsTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    query = db.NewQuery();
    sql = db.NewSQL();
  }
  // Inserts rows that carry nothing but their number, which is all that the numbering and deletion
  // tests need.
  void CliBonos(const std::vector<int64_t>& numeros) {
    for (int64_t n : numeros) {
      db.Exec("INSERT INTO CLIBONO (IDCLIBONO_) VALUES (" + std::to_string(n) + ")");
    }
  }
  std::unique_ptr<qv::db::TIBQuery> query;
  std::unique_ptr<qv::db::TIBSQL> sql;
};

// The number given is the lowest free one in the range. With delegation 0 or -1 the range starts
// at 1 and the block is ignored; with delegation 5 it starts at block * 1000000 + 1.
TEST_F(BonoOpsTest, GenerarIdCliBonoFindsTheFirstGapOfItsRange) {
  struct Caso {
    std::vector<int64_t> filas;
    int32_t bloque, delegacion, esperado;
  };
  // For example, rows 1, 2 and 4 leave 3 free, and block 2 with 2000001 and 2000003 taken gives
  // 2000002. Rows outside the block do not count, so 1, 2 and 3000001 still give 2000001. Block
  // 2147 starts at 2147000001, below the 32-bit limit of 2147483647.
  const std::vector<Caso> casos = {
      {{}, 0, -1, 1},
      {{1, 2, 4}, 0, -1, 3},
      {{1, 2, 3}, 7, -1, 4},
      {{-5, 0, 1}, 0, -1, 2},  // numbers below 1 never count
      {{2000001, 2000002}, 2, 5, 2000003},
      {{1, 2, 3000001}, 2, 5, 2000001},  // only higher blocks hold rows
      {{2000001, 2000003}, 2, 5, 2000002},
      {{1, 2000001}, 2, 0, 2},  // delegation 0: global numbering
      {{}, 2147, 5, 2147000001},  // the last block reaching the 32-bit end
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.esperado);
    // The cases share one database, so rows of the previous case would otherwise shift the first
    // gap.
    db.Exec("DELETE FROM CLIBONO");
    CliBonos(caso.filas);
    TBono b;
    EXPECT_EQ(b.GenerarIdCliBono(sql.get(), caso.bloque, caso.delegacion), caso.esperado);
    EXPECT_EQ(b.IdCliBono, caso.esperado);
    EXPECT_FALSE(sql->Open());
  }
}

// The using-declaration makes the range search public, so a full range can be tested with a
// handful of rows instead of a whole block.
class TBonoRango : public TBono {
 public:
  using TBono::GenerarIdCliBonoEnRango;
};

TEST_F(BonoOpsTest, AFullNumberingRangeRaisesInsteadOfGivingATakenNumber) {
  // Leaves 4 and 8 as the lowest free numbers, with a full stretch on either side of 4.
  CliBonos({1, 2, 3, 5, 6, 7});
  struct Caso {
    int64_t primero, ultimo;
    bool enBloque;
    int32_t esperado;  // 0: no free number
  };
  // Both bounds are inclusive: 1..3 is full, while 1..4 gives 4. The reversed range 8..7 contains
  // nothing and raises as well, even though 8 itself is free.
  const std::vector<Caso> casos = {
      {1, 3, false, 0}, {1, 4, false, 4}, {5, 7, true, 0}, {5, 8, true, 8},
      {4, 7, true, 4},  {7, 7, true, 0},  {8, 7, true, 0},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(std::to_string(caso.primero) + ".." + std::to_string(caso.ultimo));
    TBonoRango b;
    // The preset 42 shows that a failed search leaves the voucher's number as it was.
    b.SetIdCliBono(42);
    if (caso.esperado == 0) {
      try {
        b.GenerarIdCliBonoEnRango(sql.get(), caso.primero, caso.ultimo, caso.enBloque);
        ADD_FAILURE() << "a full range gave a number";
      } catch (const qv::Exception& e) {
        EXPECT_EQ(e.Message(), "No hay ningún código libre en CLIBONO");
      }
      EXPECT_EQ(b.IdCliBono, 42);
    } else {
      EXPECT_EQ(b.GenerarIdCliBonoEnRango(sql.get(), caso.primero, caso.ultimo, caso.enBloque),
                caso.esperado);
      EXPECT_EQ(b.IdCliBono, caso.esperado);
    }
    EXPECT_FALSE(sql->Open());
  }
}

// Builds a voucher ready to be sold, with two components. The document column is left unset
// because the insertion tests choose it, and the customer is passed to InsertarCliBono as an
// argument.
void LlenarBonoVendido(TBono& b) {
  b.SetCodigo("B1");
  b.SetNombre("Diez sesiones");
  TArticulo* c = b.NuevoComponente();
  c->SetCodigo("SESION");
  c->SetFactor(10);
  c = b.NuevoComponente();
  c->SetCodigo("TOALLA");
  c->SetFactor(1.5);
  b.SetIdCliBono(21);
  b.SetSerie(2);
  b.SetNumeroDocumento(99);
  b.SetDelegacion(4);
  b.SetObservaciones("Ticket 2/99");
}

// One call writes the CLIBONO row and one ARTCLIBONO row per component, whose UDS is the
// component's Factor.
TEST_F(BonoOpsTest, InsertarCliBonoWritesTheDocumentColumnDatesAndUnits) {
  // The fractions stand for 18:00 and 06:00. They must be gone from the stored dates, which are
  // compared with plain midnight values.
  const qv::TDateTime emision = qv::EncodeDate(2025, 3, 1) + 0.75;
  const qv::TDateTime caducidad = qv::EncodeDate(2025, 4, 30) + 0.25;
  struct Caso {
    std::string campo;
    qv::TDateTime fecha, fechaCaducidad;
    bool enTicket;
  };
  // A date whose day part is 0 counts as not set, so 0.5 behaves like 0: FECHA takes the current
  // time and FECHACADUCIDAD becomes NULL. The last case also shows that the column name is
  // accepted in upper case.
  const std::vector<Caso> casos = {
      {"ticket_", emision, caducidad, true},
      {"factura_", 0, 0, false},
      {"FACTURA_", 0.5, 0.3, false},  // only a time: no day part
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.campo);
    db.Exec("DELETE FROM CLIBONO");
    db.Exec("DELETE FROM ARTCLIBONO");
    TBono b;
    LlenarBonoVendido(b);
    b.SetCampoDocumento(caso.campo);
    b.Fecha = caso.fecha;
    b.SetFechaCaducidad(caso.fechaCaducidad);
    // The clock is read before and after the insertion, because the stored time can only be
    // checked as lying between the two.
    const qv::TDateTime antes = qv::Now();
    EXPECT_EQ(b.InsertarCliBono(sql.get(), 8), 2);
    const qv::TDateTime despues = qv::Now();
    EXPECT_FALSE(sql->Open());

    auto& r = Abrir("SELECT * FROM CLIBONO");
    ASSERT_EQ(r.RecordCount(), 1);
    EXPECT_EQ(r.FieldByName("IDCLIBONO_").AsInteger(), 21);
    EXPECT_EQ(r.FieldByName("CLIENTE_").AsInteger(), 8);
    EXPECT_EQ(r.FieldByName("BONO_").AsString(), "B1");
    EXPECT_EQ(r.FieldByName("NOMBRE").AsString(), "Diez sesiones");
    EXPECT_EQ(r.FieldByName("SERIE_").AsInteger(), 2);
    EXPECT_EQ(r.FieldByName("DELEGACION").AsInteger(), 4);
    EXPECT_EQ(r.FieldByName("OBSERVACIONES").AsString(), "Ticket 2/99");
    EXPECT_EQ(r.FieldByName("CONSUMIDO").AsInteger(), 0);
    // The document number goes to the column named by CampoDocumento and the other stays NULL,
    // which is how a reader can tell tickets from invoices.
    EXPECT_EQ(r.FieldByName(caso.enTicket ? "TICKET_" : "FACTURA_").AsInteger(), 99);
    EXPECT_TRUE(r.FieldByName(caso.enTicket ? "FACTURA_" : "TICKET_").IsNull());
    if (std::trunc(caso.fecha) != 0) {
      EXPECT_EQ(r.FieldByName("FECHA").AsDateTime(), qv::EncodeDate(2025, 3, 1));
      EXPECT_EQ(r.FieldByName("FECHACADUCIDAD").AsDateTime(), qv::EncodeDate(2025, 4, 30));
    } else {
      const qv::TDateTime fecha = r.FieldByName("FECHA").AsDateTime();
      // One second, expressed as a fraction of a day, allows for small differences between the
      // clock readings and the stored value.
      const double segundo = 1.0 / 86400;
      EXPECT_GE(fecha, antes - segundo);
      EXPECT_LE(fecha, despues + segundo);
      EXPECT_TRUE(r.FieldByName("FECHACADUCIDAD").IsNull());
    }

    auto& l = Abrir("SELECT * FROM ARTCLIBONO ORDER BY ARTICULO_");
    ASSERT_EQ(l.RecordCount(), 2);
    EXPECT_EQ(l.FieldByName("IDCLIBONO_").AsInteger(), 21);
    EXPECT_EQ(l.FieldByName("ARTICULO_").AsString(), "SESION");
    EXPECT_EQ(l.FieldByName("UDS").AsFloat(), 10);
    l.Next();
    EXPECT_EQ(l.FieldByName("ARTICULO_").AsString(), "TOALLA");
    EXPECT_EQ(l.FieldByName("UDS").AsFloat(), 1.5);
  }
}

// A column name cannot be bound as a parameter, so just the ticket and invoice names are accepted
// and other text raises. The match is exact apart from case: "ticket_ " with a trailing space is
// refused.
TEST_F(BonoOpsTest, InsertarCliBonoTakesNoOtherDocumentColumn) {
  for (const std::string campo :
       {"consumido", "", "serie_", "ticket_, cliente_", "ticket_ ", "factura_) --"}) {
    SCOPED_TRACE(campo);
    TBono b;
    LlenarBonoVendido(b);
    b.SetCampoDocumento(campo);
    EXPECT_THROW(b.InsertarCliBono(sql.get(), 8), qv::Exception);
  }
  // The refusal must come before the first write, so neither table may hold even a partial
  // voucher.
  EXPECT_EQ(db.Count("CLIBONO"), 0);
  EXPECT_EQ(db.Count("ARTCLIBONO"), 0);
}

// InsertarConsumo writes one row per component with its UdsConsumidas. A last argument of 0 stands
// for the object's own number, here 21, while 30 replaces it.
TEST_F(BonoOpsTest, InsertarConsumoAndEliminarCliBono) {
  TBono b;
  LlenarBonoVendido(b);
  b.GetComponente(0)->UdsConsumidas = 2;
  b.GetComponente(1)->UdsConsumidas = 0.5;
  b.InsertarConsumo(sql.get(), "V01", 0);
  b.InsertarConsumo(sql.get(), "V02", 30);
  EXPECT_FALSE(sql->Open());
  struct Fila {
    int32_t id;
    std::string vendedor, articulo;
    double uds;
  };
  const std::vector<Fila> esperadas = {
      {21, "V01", "SESION", 2}, {21, "V01", "TOALLA", 0.5},
      {30, "V02", "SESION", 2}, {30, "V02", "TOALLA", 0.5}};
  auto& r = Abrir("SELECT * FROM CONSUMO_ARTCLIBONO ORDER BY IDCLIBONO_, ARTICULO_");
  ASSERT_EQ(r.RecordCount(), 4);
  for (const Fila& f : esperadas) {
    SCOPED_TRACE(f.id);
    EXPECT_EQ(r.FieldByName("IDCLIBONO_").AsInteger(), f.id);
    EXPECT_EQ(r.FieldByName("VENDEDOR_").AsString(), f.vendedor);
    EXPECT_EQ(r.FieldByName("ARTICULO_").AsString(), f.articulo);
    EXPECT_EQ(r.FieldByName("UDS").AsFloat(), f.uds);
    r.Next();
  }

  CliBonos({21, 22});
  db.Exec("INSERT INTO ARTCLIBONO (IDCLIBONO_, ARTICULO_, UDS) VALUES (21, 'SESION', 10)");
  b.SetNuevo(0);
  // Here too 0 means the object's own number, so row 21 goes and 22 stays. Afterwards the object
  // is blank again, with Nuevo back at 1.
  EXPECT_EQ(b.EliminarCliBono(sql.get(), 0), 1);
  EXPECT_FALSE(sql->Open());
  EXPECT_EQ(db.Count("CLIBONO"), 1);
  EXPECT_EQ(db.Count("ARTCLIBONO"), 1);  // its units and consumptions stay
  EXPECT_EQ(db.Count("CONSUMO_ARTCLIBONO"), 4);
  EXPECT_EQ(b.Codigo, "");
  EXPECT_EQ(b.IdCliBono, 0);
  EXPECT_EQ(b.NumComponentes(), 0);
  EXPECT_EQ(b.Nuevo, 1);
  EXPECT_EQ(b.EliminarCliBono(sql.get(), 99), 0);
  // The object no longer has a number, so the row to delete is chosen by the argument alone.
  EXPECT_EQ(b.EliminarCliBono(sql.get(), 22), 1);
  EXPECT_EQ(db.Count("CLIBONO"), 0);
}

// CargarComponentes replaces the component list with the ARTBONO rows whose article exists,
// ordered here by article code and not by insertion.
TEST_F(BonoOpsTest, EliminarAndCargarComponentesOfTheVoucherType) {
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('B1', 'Bono')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, AFECTA_STOCK) VALUES ('SESION', 's', 'N')");
  db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('TOALLA', 't')");
  db.Exec("INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('B1', 'Bono sol', 60)");
  db.Exec("INSERT INTO BONO (BONO_, NOMBRE, DIASCADUCIDAD) VALUES ('B2', 'Sin nada', 5)");
  db.Exec("INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('B1', 'TOALLA', 1)");
  db.Exec("INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('B1', 'SESION', 10)");
  // This component has no ARTICULO row, so it is skipped and the load yields two components
  // instead of three.
  db.Exec("INSERT INTO ARTBONO (BONO_, ARTICULO_, FACTOR) VALUES ('B1', 'NOEXISTE', 1)");

  TBono b;
  b.SetCodigo("B1");
  // An old component that must be gone after loading, or the count would be 3.
  b.NuevoComponente()->SetCodigo("VIEJO");
  b.CargarComponentes(query.get());
  EXPECT_FALSE(query->Active());
  EXPECT_EQ(b.Nombre, "Bono sol");
  // The name comes from the BONO row and replaces the article's too; the ARTICULO row says 'Bono'.
  EXPECT_EQ(b.GetArticulo()->Nombre, "Bono sol");
  EXPECT_EQ(b.DiasCaducidad, 60);
  ASSERT_EQ(b.NumComponentes(), 2);
  EXPECT_EQ(b.GetComponente(0)->Codigo, "SESION");
  EXPECT_EQ(b.GetComponente(0)->Factor, 10);
  EXPECT_FALSE(b.GetComponente(0)->AfectaStock);
  EXPECT_EQ(b.GetComponente(1)->Codigo, "TOALLA");
  EXPECT_TRUE(b.GetComponente(1)->AfectaStock);

  // B2 exists but has no components. The load still empties the list, yet keeps the name and days
  // already held, so "Propio" and 3 survive instead of 'Sin nada' and 5.
  TBono vacio;
  vacio.SetCodigo("B2");
  vacio.SetNombre("Propio");
  vacio.SetDiasCaducidad(3);
  vacio.NuevoComponente();
  vacio.CargarComponentes(query.get());
  EXPECT_EQ(vacio.NumComponentes(), 0);
  EXPECT_EQ(vacio.Nombre, "Propio");
  EXPECT_EQ(vacio.DiasCaducidad, 3);

  // Deletes just the BONO row: the three ARTBONO rows and the articles stay. Unlike after
  // EliminarCliBono, the object ends with Nuevo 0 and Actualizado 1.
  EXPECT_EQ(b.Eliminar(sql.get()), 1);
  EXPECT_FALSE(sql->Open());
  EXPECT_EQ(b.NumComponentes(), 0);
  EXPECT_EQ(b.Nuevo, 0);
  EXPECT_EQ(b.Modificado, 0);
  EXPECT_EQ(b.Actualizado, 1);
  EXPECT_EQ(db.Count("BONO"), 1);
  EXPECT_EQ(db.Count("ARTBONO"), 3);
  EXPECT_EQ(db.Count("ARTICULO"), 3);
  EXPECT_EQ(b.Eliminar(sql.get()), 0);
}

}  // namespace
}  // namespace qv::business::testing

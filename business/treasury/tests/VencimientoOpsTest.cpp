// Portfolio concepts, movements, due dates of every kind and portfolios
// against the stand-in database: numbering, storage with the NULL rules,
// the refusals, settlement, advance usage and the portfolio loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/FacturaSalidaRectificativa.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/Cartera.h"
#include "business/treasury/Comun.h"
#include "business/treasury/ConceptoCartera.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VencimientoTPV.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/NumberText.h"

namespace qv::business::testing {
namespace {

// The invoice a due date points to; the test frees it.
void FacturaProveedorDe(TVencimientoPago& p) {
  // Series 3 with number 0 stands for an invoice that has no number yet; the link row then stores
  // the series and leaves FACTURA_ NULL.
  auto* f = new TFacturaEntradaAlmacen();
  f->Serie->SetSerie(3);
  f->SetNumero(0);
  p.Factura = f;
}

// Adds to the catalogue fixture a query, a statement and a recording error sink. Refusals don't
// throw: the operation returns 0 and reports a caption and a text, which the tests read back from
// avisos.
class VencimientoDbTest : public CatalogueDbTest {
 protected:
  // Runs in the constructor's body, after the members have been initialised, because the scoped
  // sink needs avisos to exist.
  VencimientoDbTest() { ScopedSinkSetUp(); }

  void ScopedSinkSetUp() { scope_ = std::make_unique<qv::ScopedErrorSink>(avisos); }

  // Tables other areas define, created here with the columns these tests
  // read when the stand-in schema does not hold them yet.
  void AsegurarTabla(const std::string& tabla, const std::string& ddl) {
    // Looks the table up in the system catalogue, where unquoted names are kept in upper case, so
    // the name has to be passed that way.
    auto& r = Abrir("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = '" + tabla + "'");
    if (r.Fields(0).AsInteger() > 0) return;
    db.Exec(ddl);
    // A new table can be used by other statements only once its creation is committed.
    db.Tr().Commit();
  }

  // Stores a movement directly in SQL, so none of the rules of Save apply. The type is fixed to C
  // and the date to 2024-01-01; tests that need a supplier movement write their own insert. The
  // last argument is the subtype, and leaving it empty keeps SUBTIPO NULL.
  void Movimiento(int vto, int numero, double debe, double haber, const std::string& resto = "") {
    db.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, DEBE, HABER" +
            std::string(resto.empty() ? "" : ", SUBTIPO") + ") VALUES (" + std::to_string(vto) +
            ", " + std::to_string(numero) + ", 'C', '2024-01-01', " + qv::RealToText(debe) + ", " +
            qv::RealToText(haber) + (resto.empty() ? "" : ", '" + resto + "'") + ")");
  }

  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::shared_ptr<qv::RecordingErrorSink> avisos = std::make_shared<qv::RecordingErrorSink>();

 private:
  // Declared last and so destroyed first: the sink is withdrawn while avisos is still there.
  std::unique_ptr<qv::ScopedErrorSink> scope_;
};

// ---- portfolio concepts ----

TEST_F(VencimientoDbTest, ConceptNextNumberWalksItsOwnKind) {
  struct Caso {
    const char* nombre;
    std::string cliente;    // customer numbers stored, comma separated
    std::string proveedor;  // supplier numbers stored
    int esperado;
  };
  // The answer is the first gap in the numbers of the same kind, or the one after the last. A
  // stored 0 takes up a step as if it were a number in use, so 0, 1 and 2 give 4 although 3 is
  // free.
  const std::vector<Caso> casos = {
      {"none", "", "", 1},
      {"1,2,3", "1,2,3", "", 4},
      {"gap at 2", "1,3", "", 2},
      {"gap at 1", "2,3", "", 1},
      {"zero counts one step", "0,1,2", "", 4},
      {"other kind ignored", "", "1,2", 1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // All cases share one database, so the rows of the previous case have to go first.
    db.Exec("DELETE FROM CONCEPTOCARTERA");
    // Splits the list at the commas and inserts one concept per number. For "1,3" the first pass
    // finds the comma at 1 and inserts 1, the second finds none, takes the rest up to the end,
    // inserts 3 and leaves the loop. An empty list inserts nothing.
    auto insertar = [&](const std::string& lista, const char* tipo) {
      size_t i = 0;
      while (i < lista.size()) {
        size_t j = lista.find(',', i);
        if (j == std::string::npos) j = lista.size();
        db.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_) VALUES (" + lista.substr(i, j - i) +
                ", '" + tipo + "')");
        i = j + 1;
      }
    };
    insertar(c.cliente, "C");
    insertar(c.proveedor, "P");
    TConceptoCarteraCliente concepto;
    EXPECT_EQ(concepto.NuevoCodigo(q.get()).ToInt(), c.esperado);
  }
}

TEST_F(VencimientoDbTest, ConceptNextNumberStopsAtTheKeyLimit) {
  // Builds a derived table with the digits 0 to 9. Joined with itself four times, as thousands,
  // hundreds, tens and units, it yields every number from 0 to 9999 in a single insert.
  std::string digitos = "(SELECT 0 AS N FROM RDB$DATABASE";
  for (int d = 1; d <= 9; ++d)
    digitos += " UNION ALL SELECT " + std::to_string(d) + " FROM RDB$DATABASE";
  digitos += ")";
  // The range stops at 9998, which leaves 9999 as the one free number below the limit.
  db.Exec(
      "INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_) SELECT A.N * 1000 + B.N * 100 + C.N * 10 + "
      "D.N, 'P' FROM " +
      digitos + " A, " + digitos + " B, " + digitos + " C, " + digitos +
      " D WHERE A.N * 1000 + B.N * 100 + C.N * 10 + D.N BETWEEN 1 AND 9998");
  TConceptoCarteraProveedor concepto;
  EXPECT_EQ(concepto.NuevoCodigo(q.get()).ToInt(), 9999);
  // With 9999 taken too the scan has no number left to answer: a number in
  // use would make the next insert fail on the key.
  db.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_) VALUES (9999, 'P')");
  EXPECT_THROW(concepto.NuevoCodigo(q.get()), ESinNumeroLibre);
  // The limit applies to each kind on its own: with the supplier numbers used up, the first
  // customer concept still gets 1.
  TConceptoCarteraCliente cliente;
  EXPECT_EQ(cliente.NuevoCodigo(q.get()).ToInt(), 1);
}

TEST_F(VencimientoDbTest, ConceptStoredReloadedRewrittenAndDeletedWithinItsKind) {
  // Customer and supplier concepts share a table, and both take number 3 here. That works only
  // because the kind is part of each statement; a statement that used the number alone would hit
  // the other concept as well.
  TConceptoCarteraCliente c;
  c.Limpiar();
  c.SetCodigo(3);
  c.SetDescripcion("Cobro efectivo");
  c.Contrapartida = "570";
  ASSERT_EQ(c.Save(sql.get()), 1);
  TConceptoCarteraProveedor p;
  p.Limpiar();
  p.SetCodigo(3);
  p.SetDescripcion("Pago");
  ASSERT_EQ(p.Save(sql.get()), 1);
  auto& r = Abrir("SELECT * FROM CONCEPTOCARTERA WHERE TIPO_ = 'C'");
  EXPECT_EQ(r.FieldByName("CONCEPTO_").AsInteger(), 3);
  EXPECT_EQ(r.FieldByName("DESCRIPCION").AsString(), "Cobro efectivo");
  // The test never sets this side: a customer concept starts on H and a supplier concept on D.
  EXPECT_EQ(r.FieldByName("PARTIDA").AsString(), "H");
  EXPECT_EQ(r.FieldByName("CONTRAPARTIDA").AsString(), "570");

  TConceptoCarteraProveedor leido;
  leido.SetCodigo(3);
  // Must find the supplier row, not the customer row with the same number that was stored first.
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Descripcion, "Pago");
  EXPECT_EQ(leido.Partida, 'D');
  leido.SetPartida('H');
  EXPECT_EQ(leido.Update(sql.get()), 1);

  // Number 5 exists only as a supplier concept, so the customer lookup returns 0. A failed lookup
  // leaves the object's fields as they were, and callers have to check the result rather than the
  // contents.
  TConceptoCarteraCliente otro;
  otro.SetCodigo(5);
  otro.SetDescripcion("sin tocar");
  db.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION) VALUES (5, 'P', 'x')");
  EXPECT_EQ(otro.Consulta(q.get()), 0);
  EXPECT_EQ(otro.Descripcion, "sin tocar");

  // Removes one row although two have number 3. The survivor is the supplier concept, with the H
  // written by the update above.
  EXPECT_EQ(c.Eliminar(sql.get()), 1);
  auto& quedan = Abrir("SELECT TIPO_, PARTIDA FROM CONCEPTOCARTERA WHERE CONCEPTO_ = 3");
  ASSERT_EQ(quedan.RecordCount(), 1);
  EXPECT_EQ(quedan.Fields(0).AsString(), "P");
  EXPECT_EQ(quedan.Fields(1).AsString(), "H");
}

// ---- movements ----

TEST_F(VencimientoDbTest, MovementNextNumberOfItsDueDate) {
  // Numbers are counted within one due date. With 1 and 3 stored for due date 8, the gap at 2 is
  // offered even though due date 9 has a movement 2. Once the gap is filled the next number is 4.
  TVencimientoCobro v;
  v.Codigo = 8;
  TMvtoCarteraCobro m;
  m.Vencimiento = &v;
  EXPECT_EQ(m.NuevoNumero(q.get()), 1);
  Movimiento(8, 1, 10, 0);
  Movimiento(8, 3, 0, 5);
  Movimiento(9, 2, 0, 5);
  EXPECT_EQ(m.NuevoNumero(q.get()), 2);
  Movimiento(8, 2, 0, 5);
  EXPECT_EQ(m.NuevoNumero(q.get()), 4);
}

TEST_F(VencimientoDbTest, MovementInsertWritesEveryColumnWithItsNullRules) {
  // The subtype expected for a movement follows from three things: the class of its due date, the
  // side of the movement and the letter the movement already carries.
  struct Caso {
    const char* nombre;
    std::unique_ptr<TVencimiento> vto;
    bool proveedor;
    char subtipoPropio;
    const char* subtipo;  // nullptr: NULL
  };
  // Filled with push_back because an initialiser list copies its elements, and a case that owns
  // its due date through a unique_ptr can't be copied.
  std::vector<Caso> casos;
  casos.push_back({"sales invoice", std::make_unique<TVencimientoCobro>(), false, '\0', nullptr});
  casos.push_back(
      {"settlement letter kept", std::make_unique<TVencimientoCobro>(), false, 'F', "F"});
  casos.push_back(
      {"point of sale wins over F", std::make_unique<TVencimientoTPV>(), false, 'F', "T"});
  // An advance gives the letter A only to a movement of its own side. The last case pairs a
  // customer movement with an advance paid to a supplier, and there the subtype stays NULL.
  casos.push_back({"advance received", std::make_unique<TVtoAnticipoCobro>(), false, '\0', "A"});
  casos.push_back({"advance paid", std::make_unique<TVtoAnticipoPago>(), true, '\0', "A"});
  casos.push_back({"customer movement on a paid advance", std::make_unique<TVtoAnticipoPago>(),
                   false, '\0', nullptr});
  int codigo = 100;
  for (auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The rows of earlier cases are not deleted; a new code for each case, starting at 101, is
    // what makes the select below find just one.
    c.vto->Codigo = ++codigo;
    std::unique_ptr<TMovimientoCartera> m;
    if (c.proveedor) {
      m = std::make_unique<TMvtoCarteraPago>();
    } else {
      m = std::make_unique<TMvtoCarteraCobro>();
    }
    m->Vencimiento = c.vto.get();
    m->Subtipo = c.subtipoPropio;
    m->Numero = 1;
    ASSERT_EQ(m->Save(sql.get()), 1);
    auto& r = Abrir(
        "SELECT SUBTIPO, TIPO_, CONCEPTO_, CONTRAPARTIDA, VTO_REF, NUM_REF, VENDEDOR_, "
        "SERIE_MOV_, MOVIMIENTOCAJA_, REMESA_ FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = " +
        std::to_string(codigo));
    if (c.subtipo == nullptr) {
      EXPECT_TRUE(r.FieldByName("SUBTIPO").IsNull());
    } else {
      EXPECT_EQ(r.FieldByName("SUBTIPO").AsString(), c.subtipo);
    }
    EXPECT_EQ(r.FieldByName("TIPO_").AsString(), c.proveedor ? "P" : "C");
    // None of these fields was given a value. Zero codes and empty texts have to be written as
    // NULL, not as 0 or an empty string.
    for (const char* nula : {"CONCEPTO_", "CONTRAPARTIDA", "VTO_REF", "NUM_REF", "VENDEDOR_",
                             "SERIE_MOV_", "MOVIMIENTOCAJA_", "REMESA_"}) {
      EXPECT_TRUE(r.FieldByName(nula).IsNull()) << nula;
    }
  }

  // A movement with every value set, read back by name.
  TVencimientoCobro v;
  v.Codigo = 500;
  // The salesperson is set on the due date and not on the movement, so that the insert has to fall
  // back on it.
  v.Vendedor->SetVendedor("V9");
  TMvtoCarteraCobro m;
  m.Vencimiento = &v;
  m.Numero = 4;
  // The time of day is there to be dropped: the column is expected to hold just 5 March 2024.
  m.Fecha = qv::EncodeDateTime(2024, 3, 5, 13, 30, 0);
  m.ConceptoCartera->SetCodigo(7);
  m.Concepto = "Cobro parcial";
  m.Debe = 1.25;
  m.Haber = 99.5;
  m.Contabilizado = true;
  m.Contrapartida = "430";
  m.Usado = 12.5;
  m.VtoRef = 321;
  m.NumRef = 2;
  m.Remesa = 17;
  ASSERT_EQ(m.Save(sql.get()), 1);
  auto& r = Abrir("SELECT * FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 500");
  EXPECT_EQ(r.FieldByName("NUMERO").AsInteger(), 4);
  EXPECT_EQ(r.FieldByName("FECHA").AsDateTime(), qv::EncodeDate(2024, 3, 5));
  EXPECT_EQ(r.FieldByName("CONCEPTO_").AsInteger(), 7);
  EXPECT_EQ(r.FieldByName("CONCEPTO").AsString(), "Cobro parcial");
  EXPECT_EQ(r.FieldByName("DEBE").AsDouble(), 1.25);
  EXPECT_EQ(r.FieldByName("HABER").AsDouble(), 99.5);
  EXPECT_EQ(r.FieldByName("CONTABILIZADO").AsString(), "S");
  EXPECT_EQ(r.FieldByName("CONTRAPARTIDA").AsString(), "430");
  EXPECT_EQ(r.FieldByName("USADO").AsDouble(), 12.5);
  EXPECT_EQ(r.FieldByName("VTO_REF").AsInteger(), 321);
  EXPECT_EQ(r.FieldByName("NUM_REF").AsInteger(), 2);
  EXPECT_EQ(r.FieldByName("VENDEDOR_").AsString(), "V9");  // the due date's salesperson
  EXPECT_EQ(r.FieldByName("REMESA_").AsInteger(), 17);

  // The rewrite takes the movement's own salesperson only.
  m.Haber = 50;
  // Saving and then updating the same movement can therefore clear the salesperson, as the NULL
  // below shows. A caller that wants to keep it has to set it on the movement.
  EXPECT_EQ(m.Update(sql.get()), 1);
  auto& u = Abrir("SELECT HABER, VENDEDOR_ FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 500");
  EXPECT_EQ(u.FieldByName("HABER").AsDouble(), 50);
  EXPECT_TRUE(u.FieldByName("VENDEDOR_").IsNull());

  // A movement is looked up by its due date's code and its own number, so both must be set before
  // Consulta.
  TMvtoCarteraCobro leido;
  leido.Vencimiento = &v;
  leido.Numero = 4;
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Concepto, "Cobro parcial");
  EXPECT_EQ(leido.ConceptoCartera->Codigo, 7);
  EXPECT_EQ(leido.Remesa, 17);
}

TEST_F(VencimientoDbTest, MovementDeleteRefusalsByRule) {
  struct Caso {
    const char* nombre;
    char kind;  // 'C' collected sales, 'P' paid purchase, 'R' remitted, 'X' posted, '-' none
    int numero;
    int concepto;
    std::string mensaje;  // empty: deleted
  };
  // Three rules meet here. On a settled due date movement 1 is refused whatever its concept, while
  // later ones may go. On a remitted due date a movement without a concept is refused and one with
  // a concept passes. A posted movement is refused in any case. The messages show the due date
  // padded to seven digits, 123 as 0000123.
  const std::vector<Caso> casos = {
      {"initial movement of a collected due date", 'C', 1, 0,
       "No se puede eliminar un movimiento de un vencimiento cobrado (0000123)"},
      {"later movement of a collected due date", 'C', 2, 5, ""},
      {"initial movement of a paid due date", 'P', 1, 5,
       "No se puede eliminar un movimiento de un vencimiento pagado (0000123)"},
      {"no concept on a remitted due date", 'R', 2, 0,
       "No se puede eliminar un movimiento de un vencimiento remesado (0000123)"},
      {"concept on a remitted due date", 'R', 2, 5, ""},
      {"posted movement", 'X', 3, 5, "No se puede eliminar un movimiento contabilizado"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Both the recorded messages and the table are emptied, since each case counts exactly one
    // message or none, and one row.
    avisos->Clear();
    db.Exec("DELETE FROM MOVIMIENTOCARTERA");
    Movimiento(123, c.numero, 1, 0);
    // The movement holds a bare pointer to the due date. Declaring the due date first makes it
    // outlive the movement.
    std::unique_ptr<TVencimiento> v;
    std::unique_ptr<TMovimientoCartera> m;
    if (c.kind == 'P') {
      auto p = std::make_unique<TVencimientoPago>();
      p->Pagado = 'S';
      v = std::move(p);
      m = std::make_unique<TMvtoCarteraPago>();
    } else {
      auto s = std::make_unique<TVencimientoCobro>();
      s->Cobrado = c.kind == 'C' ? 'S' : 'N';
      s->Remesado = c.kind == 'R';
      v = std::move(s);
      m = std::make_unique<TMvtoCarteraCobro>();
    }
    v->Codigo = 123;
    m->Vencimiento = v.get();
    m->Numero = static_cast<uint16_t>(c.numero);
    m->ConceptoCartera->SetCodigo(c.concepto);
    m->Contabilizado = c.kind == 'X';
    // The result is the number of rows deleted, so a refusal and a movement that doesn't exist
    // both give 0; only the recorded message tells them apart.
    const int32_t filas = m->Eliminar(sql.get());
    if (c.mensaje.empty()) {
      EXPECT_EQ(filas, 1);
      EXPECT_EQ(avisos->Count(), 0u);
    } else {
      EXPECT_EQ(filas, 0);
      ASSERT_EQ(avisos->Count(), 1u);
      EXPECT_EQ(avisos->Entries()[0].caption, "Eliminar movimiento");
      EXPECT_EQ(avisos->Entries()[0].text, c.mensaje);
      // A refusal must happen before any SQL runs, so the row is still in the table.
      EXPECT_EQ(db.Count("MOVIMIENTOCARTERA"), 1);
    }
  }
}

TEST_F(VencimientoDbTest, UsedAmountOfTheAdvanceMovement) {
  Movimiento(40, 1, 100, 0, "A");
  Movimiento(40, 2, 0, 100, "A");
  db.Exec("UPDATE MOVIMIENTOCARTERA SET USADO = 50 WHERE NUMERO = 2");
  TVtoAnticipoCobro v;
  v.Codigo = 40;
  TMvtoCarteraCobro m;
  m.Vencimiento = &v;
  m.Numero = 2;
  m.Usado = 50;
  // The amount is added to the stored figure, 50 + 30 = 80, while the object keeps the 50 it was
  // loaded with. After this call the object is out of step with the row and has to be read again
  // before its Usado is relied on.
  EXPECT_EQ(m.ActualizarUsado(sql.get(), 30), 1);
  EXPECT_EQ(m.Usado, 50);
  auto& r = Abrir("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 40 AND NUMERO = 2");
  EXPECT_EQ(r.Fields(0).AsDouble(), 80);
  // No movement exists for due date 41, so nothing is updated and the count of rows is 0.
  v.Codigo = 41;
  EXPECT_EQ(m.ActualizarUsado(sql.get(), 30), 0);
}

TEST_F(VencimientoDbTest, UsesOfTheAdvanceMadeMeanwhileAreKept) {
  Movimiento(42, 1, 100, 0, "A");
  Movimiento(42, 2, 0, 100, "A");
  TVtoAnticipoCobro v;
  v.Codigo = 42;
  // Two documents loaded the advance movement while USADO was 0; each then
  // uses part of it.
  TMvtoCarteraCobro uno;
  TMvtoCarteraCobro otro;
  // Neither object reads the row again before its update. If the new figure came from the object's
  // own Usado of 0, the second call would store 25 and lose the first 30. Adding in the database
  // gives 30 + 25 = 55.
  for (TMvtoCarteraCobro* m : {&uno, &otro}) {
    m->Vencimiento = &v;
    m->Numero = 2;
  }
  EXPECT_EQ(uno.ActualizarUsado(sql.get(), 30), 1);
  EXPECT_EQ(otro.ActualizarUsado(sql.get(), 25), 1);
  auto& r = Abrir("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 42 AND NUMERO = 2");
  EXPECT_EQ(r.Fields(0).AsDouble(), 55);
  // A movement stored without a used amount starts from 0.
  db.Exec("UPDATE MOVIMIENTOCARTERA SET USADO = NULL WHERE VENCIMIENTO_ = 42 AND NUMERO = 2");
  EXPECT_EQ(uno.ActualizarUsado(sql.get(), 10), 1);
  auto& n = Abrir("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 42 AND NUMERO = 2");
  EXPECT_EQ(n.Fields(0).AsDouble(), 10);
}

// ---- due dates ----

TEST_F(VencimientoDbTest, DueDateNextNumber) {
  struct Caso {
    std::vector<int> numeros;
    int esperado;
  };
  // Same search for the first gap as with the concepts, but over all due dates, since the number
  // is shared by every kind: none gives 1, and 1, 2 and 4 give 3.
  const std::vector<Caso> casos = {{{}, 1}, {{1, 2, 3}, 4}, {{1, 2, 4}, 3}, {{2, 3}, 1}};
  for (const auto& c : casos) {
    db.Exec("DELETE FROM VENCIMIENTO");
    for (int n : c.numeros) {
      db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_) VALUES (" + std::to_string(n) + ")");
    }
    TVencimientoCobro v;
    EXPECT_EQ(v.NuevoCodigo(q.get()).ToInt(), c.esperado);
  }
}

TEST_F(VencimientoDbTest, DueDateInsertWritesEveryColumnAndItsInitialMovement) {
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_) VALUES (7)");
  TVencimientoCobro v;
  v.Codigo = 7;  // taken: a free number is drawn
  v.Fecha = qv::EncodeDate(2024, 6, 30);
  v.Numero = 2;
  v.Concepto = "Factura 1/9 (2/3)";
  v.Importe = 121.5;
  v.TipoPago = "RE";
  v.Estado = 'P';
  v.Remesado = true;
  v.Contabilizado = true;
  v.Devuelto = true;
  v.Referencia = "REF-9";
  v.Cliente->SetCliente(430);
  // A movement already in the list must not survive the insert. Save replaces the list's content
  // with the initial movement, and the test doesn't touch this pointer again.
  auto* vieja = new TMvtoCarteraCobro();
  v.Movimientos.Add(vieja);
  ASSERT_EQ(v.Save(sql.get()), 1);
  // The number drawn is the lowest free one, 1, not the one after 7. Code that needs the number
  // has to read it from the object after Save.
  EXPECT_EQ(v.Codigo, 1);
  auto& r = Abrir("SELECT * FROM VENCIMIENTO WHERE VENCIMIENTO_ = 1");
  EXPECT_EQ(r.FieldByName("TIPO").AsString(), "C");
  EXPECT_EQ(r.FieldByName("FECHA").AsDateTime(), qv::EncodeDate(2024, 6, 30));
  EXPECT_EQ(r.FieldByName("CONCEPTO").AsString(), "Factura 1/9 (2/3)");
  EXPECT_EQ(r.FieldByName("IMPORTE").AsDouble(), 121.5);
  EXPECT_EQ(r.FieldByName("ESTADO").AsString(), "P");
  EXPECT_EQ(r.FieldByName("REMESADO").AsString(), "S");
  EXPECT_EQ(r.FieldByName("TIPOPAGO").AsString(), "RE");
  EXPECT_EQ(r.FieldByName("CONTABILIZADO").AsString(), "S");
  EXPECT_EQ(r.FieldByName("REFERENCIA").AsString(), "REF-9");
  EXPECT_EQ(r.FieldByName("DEVUELTO").AsString(), "S");
  EXPECT_TRUE(r.FieldByName("VENDEDOR_").IsNull());

  ASSERT_EQ(v.Movimientos.Count(), 1);
  EXPECT_EQ(v.Movimientos[0]->Numero, 1);
  EXPECT_EQ(v.Movimientos[0]->Vencimiento, &v);
  // Saving a receivable opens its account: movement 1 carries the full amount on the debit side
  // and repeats the concept. The balance is later worked out from the movements, so a due date
  // without this row would have nothing to settle.
  auto& m = Abrir("SELECT * FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 1");
  ASSERT_EQ(m.RecordCount(), 1);
  EXPECT_EQ(m.FieldByName("NUMERO").AsInteger(), 1);
  EXPECT_EQ(m.FieldByName("DEBE").AsDouble(), 121.5);
  EXPECT_EQ(m.FieldByName("HABER").AsDouble(), 0);
  EXPECT_EQ(m.FieldByName("CONCEPTO").AsString(), "Factura 1/9 (2/3)");

  // The link row ties the due date to its customer and invoice. No invoice was set, so series and
  // number are NULL, and COBRADO starts as N.
  auto& l = Abrir("SELECT * FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = 1");
  EXPECT_EQ(l.FieldByName("CLIENTE_").AsInteger(), 430);
  EXPECT_TRUE(l.FieldByName("SERIE_").IsNull());
  EXPECT_TRUE(l.FieldByName("FACTURA_").IsNull());
  EXPECT_EQ(l.FieldByName("NUMERO").AsInteger(), 2);
  EXPECT_EQ(l.FieldByName("COBRADO").AsString(), "N");

  // A free number given stays; a salesperson is written.
  TVencimientoPago p;
  p.Codigo = 50;
  p.Vendedor->SetVendedor("V1");
  p.Importe = 10;
  p.Proveedor->SetCodigo("TEXSUR");
  FacturaProveedorDe(p);
  ASSERT_EQ(p.Save(sql.get()), 1);
  EXPECT_EQ(p.Codigo, 50);
  auto& pv = Abrir("SELECT VENDEDOR_ FROM VENCIMIENTO WHERE VENCIMIENTO_ = 50");
  EXPECT_EQ(pv.Fields(0).AsString(), "V1");
  auto& pl = Abrir("SELECT * FROM VENCIMIENTOPAGO WHERE VENCIMIENTO_ = 50");
  EXPECT_EQ(pl.FieldByName("PROVEEDOR_").AsString(), "TEXSUR");
  EXPECT_EQ(pl.FieldByName("SERIE_").AsInteger(), 3);
  EXPECT_TRUE(pl.FieldByName("FACTURA_").IsNull());  // invoice numbered 0
  // A payable mirrors a receivable: its initial amount goes to the credit side.
  auto& pm = Abrir("SELECT DEBE, HABER, TIPO_ FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 50");
  EXPECT_EQ(pm.FieldByName("HABER").AsDouble(), 10);
  EXPECT_EQ(pm.FieldByName("TIPO_").AsString(), "P");
  // The invoice was handed over from outside, so the test frees it. The pointer is cleared at once
  // so that p isn't left with a dangling one.
  delete p.Factura;
  p.Factura = nullptr;
}

TEST_F(VencimientoDbTest, DueDateUpdateNeverRewritesRemittanceAndRefusesByRule) {
  TVtoAnticipoCobro v;
  v.Codigo = 42;
  // The remittance flag is written by the insert only. The update below runs with the flag off and
  // the stored S has to stay, while the concept changes.
  v.Remesado = true;
  ASSERT_EQ(v.Save(sql.get()), 1);
  v.Remesado = false;
  v.Concepto = "nuevo";
  EXPECT_EQ(v.Update(sql.get()), 1);
  auto& r = Abrir("SELECT REMESADO, CONCEPTO FROM VENCIMIENTO WHERE VENCIMIENTO_ = 42");
  EXPECT_EQ(r.Fields(0).AsString(), "S");
  EXPECT_EQ(r.Fields(1).AsString(), "nuevo");

  // With both flags set the remittance is reported, so that check comes first. Posting is reported
  // once the remittance flag is off.
  v.Remesado = true;
  v.Contabilizado = true;
  EXPECT_EQ(v.Eliminar(sql.get()), 0);
  v.Remesado = false;
  EXPECT_EQ(v.Eliminar(sql.get()), 0);
  const std::vector<qv::RecordingErrorSink::Entry> esperados = {
      {"Eliminar vencimiento", "No se puede eliminar un vencimiento remesado (0000042)"},
      {"Eliminar vencimiento", "No se puede eliminar un vencimiento contabilizado (0000042)"}};
  EXPECT_EQ(avisos->Entries(), esperados);
  // The refusals look at the object and not at the row: the row still says S for the remittance,
  // yet the delete goes through because the object's flag is off.
  v.Contabilizado = false;
  EXPECT_EQ(v.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("VENCIMIENTO"), 0);
}

TEST_F(VencimientoDbTest, InvoiceDueDateRefusalsAndInstalmentNumbers) {
  TFacturaSalidaAlmacen factura;
  factura.Serie->SetSerie(3);
  factura.SetNumero(120);
  TVencimientoCobro v;
  v.Codigo = 5;
  // The due date was never stored. It is refused on its own state, first for being collected and
  // then, with that undone, for belonging to an invoice.
  v.Cobrado = 'S';
  EXPECT_EQ(v.Eliminar(sql.get()), 0);
  v.Cobrado = 'N';
  v.Factura = &factura;
  EXPECT_EQ(v.Eliminar(sql.get()), 0);
  // The messages pad the series to four digits and the due date and invoice numbers to seven: 5
  // becomes 0000005 and invoice 3/120 becomes 0003/0000120. The line break inside the second text
  // is a carriage return plus a line feed.
  const std::vector<qv::RecordingErrorSink::Entry> esperados = {
      {"Eliminar vencimiento de cobro", "No se puede eliminar un vencimiento cobrado (0000005)"},
      {"Eliminar vencimiento de cobro",
       "No se puede eliminar el vencimiento 0000005.\r\nEstá asociado a la factura 0003/0000120"}};
  EXPECT_EQ(avisos->Entries(), esperados);

  EXPECT_EQ(v.NuevoNumero(q.get()), 1);
  db.Exec(
      "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, SERIE_, FACTURA_, NUMERO) VALUES (1, 3, 120, "
      "1)");
  db.Exec(
      "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, SERIE_, FACTURA_, NUMERO) VALUES (2, 3, 120, "
      "2)");
  db.Exec(
      "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, SERIE_, FACTURA_, NUMERO) VALUES (3, 3, 121, "
      "3)");
  // Invoice 3/120 has instalments 1 and 2. The instalment numbered 3 belongs to invoice 3/121 and
  // must not push the answer to 4.
  EXPECT_EQ(v.NuevoNumero(q.get()), 3);
  // The invoice is a local variable of the test, so the due date gives up its pointer once the
  // invoice is no longer needed.
  v.Factura = nullptr;

  TVencimientoPago p;
  p.Codigo = 6;
  p.Pagado = 'S';
  EXPECT_EQ(p.Eliminar(sql.get()), 0);
  EXPECT_EQ(avisos->Entries().back().caption, "Eliminar vencimiento de pago");
  EXPECT_EQ(avisos->Entries().back().text, "No se puede eliminar un vencimiento pagado (0000006)");
}

TEST_F(VencimientoDbTest, SettledTestComparesTheSumsToTheCent) {
  struct Caso {
    const char* nombre;
    std::vector<std::pair<double, double>> movimientos;
    bool cero;
  };
  // Each side is compared after rounding to the cent: 99.996 becomes 100.00 and settles the due
  // date, 99.99 leaves one cent open. A due date without movements doesn't count as settled,
  // although both sums would be 0.
  const std::vector<Caso> casos = {
      {"no movements", {}, false},
      {"100.00 against 99.996", {{100, 0}, {0, 99.996}}, true},
      {"100.00 against 99.99", {{100, 0}, {0, 99.99}}, false},
      {"two halves", {{100, 0}, {0, 60}, {0, 40}}, true},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    db.Exec("DELETE FROM MOVIMIENTOCARTERA");
    int n = 0;
    // The increment numbers the movements 1, 2, 3 within the due date, which keeps each key
    // unique.
    for (auto [d, h] : c.movimientos) Movimiento(9, ++n, d, h);
    TVencimientoCobro v;
    v.Codigo = 9;
    EXPECT_EQ(v.SaldoCero(q.get()), c.cero);
  }
}

TEST_F(VencimientoDbTest, PendingBalanceRoundsEachSumHalfAwayFromZero) {
  Movimiento(1, 1, 100, 0);
  // Chosen to tell two ways of rounding apart. Rounding each sum gives 100.00 - 33.13 = 66.87;
  // rounding the difference 66.875 instead would give 66.88. The half is exact in binary, so the
  // outcome doesn't hang on representation error.
  Movimiento(1, 2, 0, 33.125);
  TVencimientoCobro cobro;
  cobro.Codigo = 1;
  EXPECT_DOUBLE_EQ(cobro.Saldo(q.get()), 66.87);
  TVencimientoTPV tpv;
  tpv.Codigo = 1;
  EXPECT_DOUBLE_EQ(tpv.Saldo(q.get()), 66.87);
  // Written out because the Movimiento helper stores type C. For a payable the balance runs the
  // other way, credit minus debit: 100 - 40 = 60.
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER) VALUES (2, 1, 'P', "
      "0, 100)");
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE, HABER) VALUES (2, 2, 'P', "
      "40, 0)");
  TVencimientoPago pago;
  pago.Codigo = 2;
  EXPECT_DOUBLE_EQ(pago.Saldo(q.get()), 60);
  pago.Codigo = 3;
  EXPECT_DOUBLE_EQ(pago.Saldo(q.get()), 0);
  // An advance paid reports 0 even though due date 2 has 60 pending when read as a payable, so the
  // balance of an advance must not be taken from this method.
  TVtoAnticipoPago anticipo;
  anticipo.Codigo = 2;
  EXPECT_EQ(anticipo.Saldo(q.get()), 0);
}

TEST_F(VencimientoDbTest, SettlementAgainstAnAdvanceMarksTheInvoiceDueDateCollected) {
  TVencimientoCobro v;
  EXPECT_EQ(v.CargarMovimientos(q.get()), 0);
  TMvtoCarteraCobro otro;
  TVtoAnticipoCobro anticipo;
  // The movement used for the settlement is number 2 of advance 900. Those two numbers are what
  // the new movement must carry as its reference.
  anticipo.Codigo = 900;
  otro.Vencimiento = &anticipo;
  otro.Numero = 2;
  otro.Fecha = qv::EncodeDate(2024, 2, 1);
  otro.ConceptoCartera->SetCodigo(4);
  otro.Concepto = "Anticipo Pedido 0001/0000007";
  otro.Contrapartida = "438";
  v.AnadirMovimientoCompensacion(q.get(), &otro, 60);  // empty list: nothing
  EXPECT_EQ(db.Count("MOVIMIENTOCARTERA"), 0);

  v.Importe = 100;
  v.Cliente->SetCliente(430);
  // Save puts the initial movement, 100 on the debit side, into the list. With it the list is no
  // longer empty, so the same settlement call now takes effect.
  ASSERT_EQ(v.Save(sql.get()), 1);
  v.AnadirMovimientoCompensacion(q.get(), &otro, 60);
  // 60 against 100 leaves 40 open, so the due date isn't collected yet.
  EXPECT_EQ(v.Cobrado, 'N');
  ASSERT_EQ(v.Movimientos.Count(), 2);
  // Date, concept and contra account are taken over from the advance's movement, while the amount
  // is the one passed in. The letter F marks the settlement, and VTO_REF with NUM_REF leads back
  // to movement 2 of advance 900.
  auto& r = Abrir("SELECT * FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_ = 1 AND NUMERO = 2");
  EXPECT_EQ(r.FieldByName("HABER").AsDouble(), 60);
  EXPECT_EQ(r.FieldByName("DEBE").AsDouble(), 0);
  EXPECT_EQ(r.FieldByName("SUBTIPO").AsString(), "F");
  EXPECT_EQ(r.FieldByName("VTO_REF").AsInteger(), 900);
  EXPECT_EQ(r.FieldByName("NUM_REF").AsInteger(), 2);
  EXPECT_EQ(r.FieldByName("CONCEPTO_").AsInteger(), 4);
  EXPECT_EQ(r.FieldByName("CONCEPTO").AsString(), "Anticipo Pedido 0001/0000007");
  EXPECT_EQ(r.FieldByName("CONTRAPARTIDA").AsString(), "438");
  EXPECT_EQ(r.FieldByName("FECHA").AsDateTime(), qv::EncodeDate(2024, 2, 1));
  auto& c1 = Abrir("SELECT COBRADO FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = 1");
  EXPECT_EQ(c1.Fields(0).AsString(), "N");

  // Brings the credit side to 60 + 40 = 100, equal to the debit side. The method then marks the
  // due date as collected both in the object and in its link row.
  v.AnadirMovimientoCompensacion(q.get(), &otro, 40);
  EXPECT_EQ(v.Cobrado, 'S');
  auto& c2 = Abrir("SELECT COBRADO FROM VENCIMIENTOCOBRO WHERE VENCIMIENTO_ = 1");
  EXPECT_EQ(c2.Fields(0).AsString(), "S");

  EXPECT_EQ(v.CargarMovimientos(q.get()), 3);
  EXPECT_EQ(v.Movimientos[2]->Numero, 3);
  EXPECT_EQ(v.Movimientos[2]->ConceptoCartera->Codigo, 4);
  EXPECT_EQ(v.Movimientos[2]->VtoRef, 900);
  // Undoes the settlements: movements 2 and 3 go and the initial one stays, which leaves the due
  // date with its full amount open.
  EXPECT_EQ(v.EliminarMovimientosPosteriores(sql.get()), 2);
  EXPECT_EQ(db.Count("MOVIMIENTOCARTERA"), 1);
}

TEST_F(VencimientoDbTest, AdvanceUsageSums) {
  // The three references differ in the two things the sums filter by: whether an invoice is named,
  // and the letter in ES, S for sales and E for purchases.
  db.Exec(
      "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, FACTURA_REF, "
      "IMPORTE_REF, ES) VALUES (70, 10, 1, 25, NULL, 30, 'S')");
  db.Exec(
      "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, FACTURA_REF, "
      "IMPORTE_REF, ES) VALUES (70, 10, 1, 26, 8, 20, 'S')");
  db.Exec(
      "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, FACTURA_REF, "
      "IMPORTE_REF, ES) VALUES (70, 10, 1, 27, 8, 5, 'E')");
  TVtoAnticipoCobro a;
  a.Codigo = 70;
  a.Importe = 100;
  // Without the flag only the use that names no invoice is subtracted, 100 - 30 = 70. With it only
  // the invoiced one is, 100 - 20 = 80. The purchase row of 5 counts in neither.
  EXPECT_EQ(a.ImportePendiente(q.get(), false), 70);
  EXPECT_EQ(a.ImportePendiente(q.get(), true), 80);
  a.Codigo = 71;
  EXPECT_EQ(a.ImportePendiente(q.get(), false), 100);
  a.Codigo = 70;
  // A use is found either by invoice or by document. Series 1 with invoice 8 gives 20, type 10
  // with document 1/25 gives 30. The same invoice number in series 2 gives 0, and so does a call
  // that names neither an invoice nor a document.
  EXPECT_EQ(a.ImporteUsadoDocumento(q.get(), 0, 1, 0, 8, 'S'), 20);
  EXPECT_EQ(a.ImporteUsadoDocumento(q.get(), 10, 1, 25, 0, 'S'), 30);
  EXPECT_EQ(a.ImporteUsadoDocumento(q.get(), 0, 2, 0, 8, 'S'), 0);
  EXPECT_EQ(a.ImporteUsadoDocumento(q.get(), 0, 1, 0, 0, 'S'), 0);
  TVtoAnticipoPago b;
  b.Codigo = 70;
  b.Importe = 10;
  // An advance paid looks at the E rows only: 10 - 5 = 5, untouched by the two S rows of the same
  // due date.
  EXPECT_EQ(b.ImportePendiente(q.get(), true), 5);
}

// ---- advances ----

TEST_F(VencimientoDbTest, AdvanceStoredWithItsDocumentOrWithNulls) {
  TSalidaAlmacen albaran;
  albaran.TIPO_ = 10;
  albaran.Serie->SetSerie(1);
  albaran.SetNumero(25);
  albaran.Cliente->SetCliente(430);
  TVtoAnticipoCobro a;
  // The type, series and number in the link row come from the document, and so does the customer,
  // which is set on the document and not on the advance.
  a.Documento = &albaran;
  a.Numero = 1;
  a.Importe = 50;
  a.Concepto = "Anticipo Albarán 0001/0000025";
  ASSERT_EQ(a.Save(sql.get()), 1);
  auto& r = Abrir("SELECT * FROM VTOANTICOBRO");
  EXPECT_EQ(r.FieldByName("VENCIMIENTO_").AsInteger(), a.Codigo);
  EXPECT_EQ(r.FieldByName("CLIENTE_").AsInteger(), 430);
  EXPECT_EQ(r.FieldByName("SERIE_").AsInteger(), 1);
  EXPECT_EQ(r.FieldByName("NUMEROSALIDA_").AsInteger(), 25);
  EXPECT_EQ(r.FieldByName("TIPO_").AsInteger(), 10);
  EXPECT_EQ(r.FieldByName("NUMERO").AsInteger(), 1);
  auto& m = Abrir("SELECT SUBTIPO, DEBE FROM MOVIMIENTOCARTERA");
  EXPECT_EQ(m.FieldByName("SUBTIPO").AsString(), "A");
  EXPECT_EQ(m.FieldByName("DEBE").AsDouble(), 50);
  a.Documento = nullptr;

  // Without a document nothing identifies the supplier or the delivery, so the four link columns
  // are NULL. The advance is stored all the same, with its initial movement on the credit side.
  TVtoAnticipoPago b;
  b.Importe = 20;
  ASSERT_EQ(b.Save(sql.get()), 1);
  auto& p = Abrir("SELECT * FROM VTOANTIPAGO");
  for (const char* c : {"PROVEEDOR_", "SERIE_", "NUMEROENTRADA_", "TIPO_"}) {
    EXPECT_TRUE(p.FieldByName(c).IsNull()) << c;
  }
  auto& pm = Abrir("SELECT SUBTIPO, HABER FROM MOVIMIENTOCARTERA WHERE TIPO_ = 'P'");
  EXPECT_EQ(pm.FieldByName("SUBTIPO").AsString(), "A");
  EXPECT_EQ(pm.FieldByName("HABER").AsDouble(), 20);
}

TEST_F(VencimientoDbTest, AdvanceLoadTakesTheFirstReferenceAndBuildsItsDocument) {
  // Only the ledger account for advances is given. The load is expected to present it as the
  // customer's CTACONTABLE, so that an advance is posted to that account.
  db.Exec(
      "INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CTACONANTICIPOS) VALUES (430, 'Rosa', '438000430')");
  db.Exec(
      "INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_, CLIENTE_, FECHA) "
      "VALUES (7, 1, 9, 430, '2024-05-02 10:00')");
  db.Exec(
      "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE, ESTADO, REMESADO, "
      "TIPOPAGO, CONTABILIZADO, REFERENCIA, DEVUELTO) VALUES (60, 'A', '2024-05-02', "
      "'Anticipo Pedido 0001/0000007', 100, 'N', 'N', 'CO', 'N', 'R', 'N')");
  db.Exec(
      "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) "
      "VALUES (60, 430, 1, 7, 9, 1)");
  TVtoAnticipoCobro a;
  a.Codigo = 60;
  ASSERT_EQ(a.Consulta(q.get()), 1);
  // With no reference stored, the joined reference columns are empty and read as 0, and the
  // advance is still found.
  EXPECT_EQ(a.TipoRef, 0);
  EXPECT_EQ(a.ImporteRef, 0);
  EXPECT_EQ(a.Importe, 100);
  EXPECT_EQ(a.Concepto, "Anticipo Pedido 0001/0000007");
  EXPECT_EQ(a.Cliente->CLIENTE_, 430);
  EXPECT_EQ(a.Cliente->NOMBRE, "Rosa");
  EXPECT_EQ(a.Cliente->CTACONTABLE, "438000430");
  ASSERT_NE(a.Documento, nullptr);
  // The order of type 9 was created by the load, and this flag records that the advance owns it.
  // In a portfolio the flag is false, because the portfolio owns the document.
  EXPECT_TRUE(a.DocumentoPedido);
  EXPECT_EQ(a.Documento->TIPO_, 9);
  EXPECT_EQ(a.Documento->GetNumero(), 7);
  EXPECT_EQ(a.Documento->Serie->SERIE_, 1);
  EXPECT_EQ(a.Documento->Cliente->CTACONANTICIPOS, "438000430");
  // The document was stored with the time 10:00 and keeps only the day.
  EXPECT_EQ(a.Documento->FECHA, qv::EncodeDate(2024, 5, 2));

  db.Exec(
      "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, FACTURA_REF, "
      "IMPORTE_REF, ES) VALUES (60, 10, 1, 25, NULL, 30, 'S')");
  db.Exec(
      "INSERT INTO REFERENCIASVTO (VENCIMIENTO_, TIPO_REF, SERIE_REF, NUMDOC_REF, FACTURA_REF, "
      "IMPORTE_REF, ES) VALUES (60, 10, 1, 25, NULL, 30, 'S')");
  TVtoAnticipoCobro usado;
  usado.Codigo = 60;
  // The result counts rows, one per reference, so 2 still means a single advance. Only the first
  // reference is kept: ImporteRef is 30, not the sum of 60. The full usage has to come from
  // ImportePendiente.
  EXPECT_EQ(usado.Consulta(q.get()), 2);
  EXPECT_EQ(usado.TipoRef, 10);
  EXPECT_EQ(usado.NumDocRef, 25);
  EXPECT_EQ(usado.ImporteRef, 30);
  TVtoAnticipoCobro ninguno;
  ninguno.Codigo = 61;
  EXPECT_EQ(ninguno.Consulta(q.get()), 0);
  EXPECT_EQ(ninguno.Documento, nullptr);
}

TEST_F(VencimientoDbTest, PaidAdvanceLoadFillsItsSupplier) {
  AsegurarTabla("ENTRADAALMACEN",
                "CREATE TABLE ENTRADAALMACEN (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, "
                "NUMEROENTRADA_ INTEGER NOT NULL, PROVEEDOR_ VARCHAR(8), FECHA TIMESTAMP)");
  db.Exec(
      "INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE, CTACONANTICIPOS) VALUES ('TEXSUR', 'Textiles', "
      "'407')");
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (61, 'B', 40)");
  db.Exec(
      "INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) "
      "VALUES (61, 'TEXSUR', 2, 8, 10, 1)");
  // No entry document is stored in this test, only the link row that names 2/8 of type 10. The
  // document is built from that link, so a deleted document doesn't hide the advance.
  TVtoAnticipoPago b;
  b.Codigo = 61;
  ASSERT_EQ(b.Consulta(q.get()), 1);
  EXPECT_EQ(b.Proveedor->PROVEEDOR_, "TEXSUR");
  EXPECT_EQ(b.Proveedor->NOMBRE, "Textiles");
  EXPECT_EQ(b.Proveedor->CTACONANTICIPOS, "407");
  ASSERT_NE(b.Documento, nullptr);
  EXPECT_TRUE(b.DocumentoAlbaran);
  EXPECT_EQ(b.Documento->GetTipo(), 10);
  EXPECT_EQ(b.Documento->Proveedor->CTACONANTICIPOS, "407");
}

// ---- invoice and point-of-sale due dates loaded ----

TEST_F(VencimientoDbTest, InvoiceDueDateLoadBuildsItsInvoiceAndParty) {
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, CTACONTABLE) VALUES (430, 'Rosa', '430000430')");
  // The closing time of 18:00 is there to be dropped, and till 4 has to reach the invoice's shift,
  // as checked further down.
  db.Exec(
      "INSERT INTO FACTURA (CAJA_, SERIE_, FACTURA_, CLIENTE_, FECHACIERRE) "
      "VALUES (4, 3, 120, 430, '2024-04-30 18:00')");
  TFacturaSalidaAlmacen factura;
  factura.Serie->SetSerie(3);
  factura.SetNumero(120);
  TVencimientoCobro v;
  v.Factura = &factura;
  v.Numero = 1;
  v.Importe = 80;
  v.Cliente->SetCliente(430);
  ASSERT_EQ(v.Save(sql.get()), 1);
  // A second due date of the same customer without an invoice. It has to load too, so the invoice
  // can't be a condition for finding the row.
  TVencimientoCobro sinFactura;
  sinFactura.Cliente->SetCliente(430);
  ASSERT_EQ(sinFactura.Save(sql.get()), 1);

  TVencimientoCobro leido;
  leido.Codigo = v.Codigo;
  ASSERT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Importe, 80);
  EXPECT_EQ(leido.Cobrado, 'N');
  ASSERT_NE(leido.Factura, nullptr);
  // Set because Consulta created this invoice itself. An invoice assigned from outside, like the
  // one in v, remains the caller's to free.
  EXPECT_TRUE(leido.FacturaPropia);
  EXPECT_EQ(leido.Factura->GetNumero(), 120);
  EXPECT_EQ(leido.Factura->Serie->SERIE_, 3);
  EXPECT_EQ(leido.Factura->FECHACIERRE, qv::EncodeDate(2024, 4, 30));
  EXPECT_EQ(leido.Factura->Cliente->NOMBRE, "Rosa");
  EXPECT_EQ(leido.Factura->Turno->Caja->Codigo, 4);
  EXPECT_EQ(leido.Cliente->CLIENTE_, 430);
  EXPECT_EQ(leido.Cliente->CTACONTABLE, "430000430");

  TVencimientoCobro sola;
  sola.Codigo = sinFactura.Codigo;
  ASSERT_EQ(sola.Consulta(q.get()), 1);
  EXPECT_EQ(sola.Factura, nullptr);
  EXPECT_FALSE(sola.FacturaPropia);
  EXPECT_EQ(sola.Cliente->NOMBRE, "Rosa");

  TVencimientoCobro ausente;
  ausente.Codigo = 999;
  // Nothing is found and no invoice is built, so Factura can be tested for null after a failed
  // load.
  EXPECT_EQ(ausente.Consulta(q.get()), 0);
  EXPECT_EQ(ausente.Factura, nullptr);
}

TEST_F(VencimientoDbTest, PointOfSaleDueDateStoredAndLoadedWithItsTicket) {
  AsegurarTabla(
      "TICKET",
      "CREATE TABLE TICKET (CAJA_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, TICKET_ INTEGER "
      "NOT NULL, FECHACIERRE TIMESTAMP, FECHA_APERTURA DATE)");
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (431, 'Pablo')");
  // A point-of-sale invoice has no series of its own in the row written here: series and till are
  // both reached through the shift's till, so that chain has to be filled before Save.
  TFacturaTPV factura;
  factura.SetNumero(15);
  factura.Turno->Caja->SetCodigo(2);
  factura.Turno->Caja->Serie->SetSerie(3);
  factura.Cliente->SetCliente(431);
  TVencimientoTPV v;
  v.Factura = &factura;
  v.Importe = 12;
  ASSERT_EQ(v.Save(sql.get()), 1);
  auto& r = Abrir("SELECT * FROM VENCIMIENTOTPV");
  EXPECT_EQ(r.FieldByName("CLIENTE_").AsInteger(), 431);
  EXPECT_EQ(r.FieldByName("SERIE_").AsInteger(), 3);
  EXPECT_EQ(r.FieldByName("CAJA_").AsInteger(), 2);
  EXPECT_EQ(r.FieldByName("FACTURA_").AsInteger(), 15);
  EXPECT_TRUE(r.FieldByName("TICKET_").IsNull());
  auto& m = Abrir("SELECT SUBTIPO FROM MOVIMIENTOCARTERA");
  EXPECT_EQ(m.Fields(0).AsString(), "T");
  v.Factura = nullptr;

  // The ticket's till is left at its initial code 0, which has to be stored as NULL. A due date
  // names either a ticket or an invoice, and the unused column stays NULL.
  TTicket ticket;
  ticket.SetNumero(88);
  ticket.Cliente->SetCliente(431);
  TVencimientoTPV t;
  t.Ticket = &ticket;
  ASSERT_EQ(t.Save(sql.get()), 1);
  auto& rt = Abrir("SELECT * FROM VENCIMIENTOTPV WHERE TICKET_ IS NOT NULL");
  EXPECT_EQ(rt.FieldByName("TICKET_").AsInteger(), 88);
  EXPECT_TRUE(rt.FieldByName("CAJA_").IsNull());  // till code 0
  EXPECT_TRUE(rt.FieldByName("FACTURA_").IsNull());
  t.Ticket = nullptr;

  TVencimientoTPV leido;
  leido.Codigo = t.Codigo;
  EXPECT_EQ(leido.Consulta(q.get()), 2);
  ASSERT_NE(leido.Ticket, nullptr);
  // As with invoices, a ticket created by the load belongs to the due date.
  EXPECT_TRUE(leido.TicketPropio);
  EXPECT_EQ(leido.Factura, nullptr);
  EXPECT_EQ(leido.Ticket->GetNumero(), 88);
  EXPECT_EQ(leido.Cliente->NOMBRE, "Pablo");

  // With neither a ticket nor an invoice there is nothing to link to. Save throws, and the count
  // of 2 shows that no half-written due date stays in the table.
  TVencimientoTPV sinDocumento;
  EXPECT_THROW(sinDocumento.Save(sql.get()), qv::Exception);
  EXPECT_EQ(db.Count("VENCIMIENTO"), 2);
}

// ---- portfolios ----

// A sales invoice due date whose instalment number (3) differs from its
// movements' numbers (1 and 2), with a second customer's due date.
void SembrarCobros(qv::testing::ErpTestDb& db) {
  // Due date 10 is open, with 100 on debit and 40 on credit. Due date 11 is collected and belongs
  // to customer 431, who has no CLIENTE row, so it also shows that the customer's master row isn't
  // needed for the load.
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (430, 'Rosa')");
  db.Exec(
      "INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, FECHA_APERTURA) VALUES (3, 120, 430, "
      "'2024-04-30')");
  db.Exec(
      "INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE, CONTABILIZADO, TIPOPAGO, REMESADO, "
      "DEVUELTO) "
      "VALUES (10, 'C', 100, 'S', 'RE', 'S', 'N')");
  db.Exec(
      "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO, COBRADO, "
      "REMESA_) "
      "VALUES (10, 430, 3, 120, 3, 'N', 6)");
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, DEBE, HABER) VALUES (10, "
      "1, 'C', '2024-04-30', 100, 0)");
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, DEBE, HABER) VALUES (10, "
      "2, 'C', '2024-05-30', 0, 40)");
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (11, 'C', 5)");
  db.Exec(
      "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, NUMERO, COBRADO) VALUES (11, 431, 1, "
      "'S')");
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, DEBE, HABER) VALUES (11, "
      "1, 'C', '2024-04-30', 5, 0)");
}

TEST_F(VencimientoDbTest, ReceivablesPortfolioKeepsMovementAndInstalmentNumbersApart) {
  AsegurarTabla(
      "TICKET",
      "CREATE TABLE TICKET (CAJA_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, TICKET_ INTEGER "
      "NOT NULL, FECHACIERRE TIMESTAMP, FECHA_APERTURA DATE)");
  SembrarCobros(db);
  TCliente cliente;
  cliente.SetCliente(430);
  TCarteraCobros cartera;
  cartera.Cliente = &cliente;
  // The flag asks for pending due dates only; with false the collected ones are included. The
  // result is the number of movements loaded, not of due dates.
  ASSERT_EQ(cartera.CargarMovimientosFacturas(q.get(), false), 2);
  ASSERT_EQ(cartera.Movimientos.Count(), 2);
  for (int i = 0; i < 2; ++i) {
    TMovimientoCartera* m = cartera.Movimientos[i];
    EXPECT_EQ(m->Numero, i + 1);
    auto* v = dynamic_cast<TVencimientoCobro*>(m->Vencimiento);
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->Numero, 3);  // the link row's instalment, not the movement's number
    EXPECT_EQ(v->Codigo, 10);
    EXPECT_EQ(v->Importe, 100);
    EXPECT_TRUE(v->Contabilizado);
    EXPECT_TRUE(v->Remesado);
    EXPECT_EQ(v->TipoPago, "RE");
    // The movement rows have no remittance number; the 6 comes from the link row of the due date.
    EXPECT_EQ(m->Remesa, 6);
    ASSERT_NE(v->Factura, nullptr);
    EXPECT_EQ(v->Factura->GetNumero(), 120);
    // The invoice was stored without a closing date, so its opening date takes that place.
    EXPECT_EQ(v->Factura->FECHACIERRE, qv::EncodeDate(2024, 4, 30));
  }
  EXPECT_EQ(cartera.Movimientos[1]->Haber, 40);

  // A second load replaces the list; without a party every customer counts,
  // and the pending-only flag drops the collected due date.
  EXPECT_EQ(cartera.CargarMovimientosFacturas(q.get(), false), 2);
  EXPECT_EQ(cartera.Movimientos.Count(), 2);
  // A null customer means no filter, and the movement of due date 11 joins in: 2 + 1 = 3. Asking
  // for pending ones only takes it away again.
  cartera.Cliente = nullptr;
  EXPECT_EQ(cartera.CargarMovimientosFacturas(q.get(), false), 3);
  EXPECT_EQ(cartera.CargarMovimientosFacturas(q.get(), true), 2);
  cartera.Limpiar();
  EXPECT_EQ(cartera.Movimientos.Count(), 0);
}

TEST_F(VencimientoDbTest, PayablesPortfolioLoadsInvoiceDueDatesAndAdvances) {
  AsegurarTabla("ENTRADAALMACEN",
                "CREATE TABLE ENTRADAALMACEN (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, "
                "NUMEROENTRADA_ INTEGER NOT NULL, PROVEEDOR_ VARCHAR(8), FECHA TIMESTAMP)");
  db.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('TEXSUR', 'Textiles')");
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (20, 'P', 50)");
  db.Exec(
      "INSERT INTO VENCIMIENTOPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, FACTURA_, NUMERO, PAGADO) "
      "VALUES (20, 'TEXSUR', 2, 9, 4, 'N')");
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, HABER) VALUES (20, 1, "
      "'P', '2024-01-01', 50)");
  db.Exec(
      "INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_, PROVEEDOR_) VALUES (9, 2, 8, "
      "'TEXSUR')");
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (21, 'B', 30)");
  // The instalment number is 2 while the movements are numbered 1 and 3, so mixing the two columns
  // up can't go unnoticed.
  db.Exec(
      "INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) "
      "VALUES (21, 'TEXSUR', 2, 8, 9, 2)");
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, HABER, SUBTIPO) VALUES "
      "(21, 1, 'P', '2024-01-01', 30, 'A')");
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, DEBE, SUBTIPO) VALUES "
      "(21, 3, 'P', '2024-01-02', 30, 'A')");

  TProveedor proveedor;
  proveedor.SetCodigo("TEXSUR");
  TCarteraPagos cartera;
  cartera.Proveedor = &proveedor;
  // Returns 1 while the list ends up with 2 movements: the result counts the invoice movements,
  // and the advances are appended without being counted. Callers that need the size must ask the
  // list.
  ASSERT_EQ(cartera.CargarMovimientosFacturas(q.get(), true), 1);
  ASSERT_EQ(cartera.Movimientos.Count(), 2);
  auto* v = dynamic_cast<TVencimientoPago*>(cartera.Movimientos[0]->Vencimiento);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->Numero, 4);
  ASSERT_NE(v->Factura, nullptr);
  EXPECT_EQ(v->Factura->GetNumero(), 9);
  auto* a = dynamic_cast<TVtoAnticipoPago*>(cartera.Movimientos[1]->Vencimiento);
  ASSERT_NE(a, nullptr);
  // The advance contributes movement 3 and not its initial movement 1, which only records the
  // amount of the advance.
  EXPECT_EQ(cartera.Movimientos[1]->Numero, 3);
  EXPECT_EQ(a->Numero, 2);
  EXPECT_EQ(a->Proveedor->NOMBRE, "Textiles");
  ASSERT_NE(a->Documento, nullptr);
  EXPECT_EQ(a->Documento->GetNumero(), 8);
}

TEST_F(VencimientoDbTest, ReceivablesPortfolioAppendsAdvancesAndPointOfSaleDueDates) {
  AsegurarTabla(
      "TICKET",
      "CREATE TABLE TICKET (CAJA_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, TICKET_ INTEGER "
      "NOT NULL, FECHACIERRE TIMESTAMP, FECHA_APERTURA DATE)");
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (430, 'Rosa')");
  // A rectifying invoice 5/2 of the ordinary invoice 3/120.
  db.Exec("INSERT INTO SERIE (SERIE_, RECTIFICATIVA) VALUES (5, 'S')");
  // Names the invoice it rectifies by series and number. The load has to turn this into object
  // links in both directions.
  db.Exec(
      "INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_, SERIEFRA_RECTIFICADA_, "
      "NUMFRA_RECTIFICADA_) "
      "VALUES (5, 2, 430, 3, 120)");
  db.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, CLIENTE_) VALUES (3, 120, 430)");
  // Stores a due date of the given kind and then runs the insert that links it. Each kind has its
  // own link table, so the link is passed as a finished statement.
  auto vencimiento = [&](int n, const char* tipo, const std::string& enlace) {
    db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (" + std::to_string(n) +
            ", '" + tipo + "', 10)");
    db.Exec(enlace);
  };
  vencimiento(1, "C",
              "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO) "
              "VALUES (1, 430, 5, 2, 1)");
  vencimiento(2, "C",
              "INSERT INTO VENCIMIENTOCOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, FACTURA_, NUMERO) "
              "VALUES (2, 430, 3, 120, 1)");
  vencimiento(3, "A",
              "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, "
              "NUMERO) VALUES (3, 430, 1, 7, 9, 1)");
  // Type 11 is neither of the two document types used in these tests, 9 and 10; the movement has
  // to load, with no document attached.
  vencimiento(4, "A",
              "INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, "
              "NUMERO) VALUES (4, 430, 1, 8, 11, 1)");
  vencimiento(5, "T",
              "INSERT INTO VENCIMIENTOTPV (VENCIMIENTO_, CLIENTE_, SERIE_, CAJA_, TICKET_, NUMERO) "
              "VALUES (5, 430, 3, 2, 88, 1)");
  // Linked to a customer but to no ticket or invoice. Save refuses such a due date, so it can only
  // be set up in SQL; the load must accept it and leave both pointers null.
  vencimiento(6, "T",
              "INSERT INTO VENCIMIENTOTPV (VENCIMIENTO_, CLIENTE_, NUMERO) VALUES (6, 430, 1)");
  for (int n = 1; n <= 6; ++n) Movimiento(n, 1, 10, 0);
  // The advances' movement 1 is not part of the portfolio; number 2 is.
  Movimiento(3, 2, 0, 10, "A");
  Movimiento(4, 2, 0, 10, "A");

  TCliente cliente;
  cliente.SetCliente(430);
  TCarteraCobros cartera;
  cartera.Cliente = &cliente;
  EXPECT_EQ(cartera.CargarMovimientosFacturas(q.get(), false), 2);
  // The list has a fixed order that the positions below rely on: two invoice movements, two from
  // advances and two from the point of sale. As with payables, the result of 2 counts the invoice
  // movements alone.
  ASSERT_EQ(cartera.Movimientos.Count(), 6);
  auto* rectificativa = dynamic_cast<TVencimientoCobro*>(cartera.Movimientos[0]->Vencimiento);
  ASSERT_NE(rectificativa, nullptr);
  // Series 5 is marked as rectifying, which makes the load create this derived class instead of
  // the ordinary sales invoice.
  auto* r = dynamic_cast<TFacturaSalidaRectificativa*>(rectificativa->Factura);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(r->FacturaRectificada);
  EXPECT_EQ(r->FacturaRectificada->GetNumero(), 120);
  EXPECT_EQ(r->FacturaRectificada->Serie->SERIE_, 3);
  auto* ordinaria = dynamic_cast<TVencimientoCobro*>(cartera.Movimientos[1]->Vencimiento);
  ASSERT_NE(ordinaria->Factura, nullptr);
  // The ordinary invoice gets the reverse link, to number 2, although its own row says nothing
  // about having been rectified.
  ASSERT_TRUE(ordinaria->Factura->Rectificativa);
  EXPECT_EQ(ordinaria->Factura->Rectificativa->GetNumero(), 2);

  auto* pedido = dynamic_cast<TVtoAnticipoCobro*>(cartera.Movimientos[2]->Vencimiento);
  ASSERT_NE(pedido, nullptr);
  EXPECT_EQ(cartera.Movimientos[2]->Numero, 2);
  ASSERT_NE(pedido->Documento, nullptr);
  EXPECT_EQ(pedido->Documento->TIPO_, 9);
  EXPECT_FALSE(pedido->DocumentoPedido);  // the portfolio owns it
  auto* otro = dynamic_cast<TVtoAnticipoCobro*>(cartera.Movimientos[3]->Vencimiento);
  ASSERT_NE(otro, nullptr);
  EXPECT_EQ(otro->Documento, nullptr);  // type 11: no document

  auto* ticket = dynamic_cast<TVencimientoTPV*>(cartera.Movimientos[4]->Vencimiento);
  ASSERT_NE(ticket, nullptr);
  ASSERT_NE(ticket->Ticket, nullptr);
  EXPECT_EQ(ticket->Ticket->GetNumero(), 88);
  EXPECT_EQ(ticket->Ticket->Turno->Caja->Codigo, 2);
  EXPECT_EQ(ticket->Factura, nullptr);
  auto* nada = dynamic_cast<TVencimientoTPV*>(cartera.Movimientos[5]->Vencimiento);
  ASSERT_NE(nada, nullptr);
  EXPECT_EQ(nada->Ticket, nullptr);
  EXPECT_EQ(nada->Factura, nullptr);

  // Advances not used up only: movement 2 of advance 4 is used in full.
  db.Exec("UPDATE MOVIMIENTOCARTERA SET USADO = 10 WHERE VENCIMIENTO_ = 4 AND NUMERO = 2");
  // The separate loads append to the list and don't empty it, unlike the invoice load, so it has
  // to be cleared first.
  cartera.VaciarMovimientos();
  // Advance 3 has no used amount stored and still counts as available; advance 4 has used 10 of 10
  // and is left out. With the two point-of-sale movements the list then holds 3.
  EXPECT_EQ(cartera.CargarMovimientosAnticipos(q.get(), true), 1);
  EXPECT_EQ(cartera.CargarMovimientosTPV(q.get()), 2);
  EXPECT_EQ(cartera.Movimientos.Count(), 3);
}

TEST_F(VencimientoDbTest, PointOfSaleInstalmentsAndLaterMovementsOfTheirOwnSubtype) {
  TFacturaTPV factura;
  factura.SetNumero(15);
  factura.Turno->Caja->SetCodigo(2);
  factura.Turno->Caja->Serie->SetSerie(3);
  TVencimientoTPV v;
  v.Factura = &factura;
  v.Codigo = 30;
  EXPECT_EQ(v.NuevoNumero(q.get()), 1);
  db.Exec(
      "INSERT INTO VENCIMIENTOTPV (VENCIMIENTO_, CAJA_, SERIE_, FACTURA_, NUMERO) VALUES (1, 2, 3, "
      "15, 1)");
  db.Exec(
      "INSERT INTO VENCIMIENTOTPV (VENCIMIENTO_, CAJA_, SERIE_, FACTURA_, NUMERO) VALUES (2, 9, 3, "
      "15, 2)");
  // The stored rows have the same series and invoice number and differ only in the till, 2 and 9.
  // Till 2 has used instalment 1, so the next is 2; counting both tills would give 3.
  EXPECT_EQ(v.NuevoNumero(q.get()), 2);  // another till's instalment does not count
  v.Factura = nullptr;
  Movimiento(30, 1, 10, 0, "T");
  Movimiento(30, 2, 0, 4, "T");
  Movimiento(30, 3, 0, 3, "T");
  Movimiento(30, 4, 0, 2, "F");
  // Of the four movements only 2 and 3 go. Number 1 is the initial one, and number 4 carries the
  // letter F, so it isn't a point-of-sale movement and stays.
  EXPECT_EQ(v.EliminarMovimientosPosteriores(sql.get()), 2);
  EXPECT_EQ(db.Count("MOVIMIENTOCARTERA"), 2);
}

TEST_F(VencimientoDbTest, PayablesAdvanceRowsOfAnotherKindAreSkipped) {
  AsegurarTabla("ENTRADAALMACEN",
                "CREATE TABLE ENTRADAALMACEN (TIPO_ INTEGER NOT NULL, SERIE_ INTEGER NOT NULL, "
                "NUMEROENTRADA_ INTEGER NOT NULL, PROVEEDOR_ VARCHAR(8), FECHA TIMESTAMP)");
  db.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('TEXSUR', 'Textiles')");
  db.Exec("INSERT INTO ENTRADAALMACEN (TIPO_, SERIE_, NUMEROENTRADA_) VALUES (10, 2, 8)");
  db.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, IMPORTE) VALUES (21, 'B', 30)");
  db.Exec(
      "INSERT INTO VTOANTIPAGO (VENCIMIENTO_, PROVEEDOR_, SERIE_, NUMEROENTRADA_, TIPO_, NUMERO) "
      "VALUES (21, 'TEXSUR', 2, 8, 10, 1)");
  // Two movements on the same advance, one of type P and one of type C. A payables portfolio has
  // use for the first only.
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, HABER) VALUES (21, 2, 'P', 30)");
  db.Exec(
      "INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, DEBE) VALUES (21, 3, 'C', 30)");
  TCarteraPagos cartera;
  // No supplier is set, so the load covers all of them. The result counts the rows read, 2, while
  // the list holds 1 because the C row is skipped; the result must not be used as an index limit
  // for the list.
  EXPECT_EQ(cartera.CargarMovimientosAnticipos(q.get(), false), 2);
  ASSERT_EQ(cartera.Movimientos.Count(), 1);
  EXPECT_EQ(cartera.Movimientos[0]->Numero, 2);
}

}  // namespace
}  // namespace qv::business::testing

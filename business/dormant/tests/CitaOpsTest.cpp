// Appointments and their states stored, loaded, rewritten and deleted with
// their service lines.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/tests/CatalogueTestDb.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/dormant/Cita.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"

namespace qv::business::testing {
namespace {

// Every test starts with two articles in the catalogue: CORTE without variants and TINTE with two.
// The sql and q members are shared by the steps of a test, sql for the writes and q for the reads
// through the objects.
class CitaOpsTest : public CatalogueDbTest {
 protected:
  void SetUp() override {
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('CORTE', 'Corte')");
    db.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE) VALUES ('TINTE', 'Tinte')");
    // The dye's variants: codes 5 and 9, so position and code differ.
    db.Exec("INSERT INTO PROPIEDAD (PROPIEDAD_) VALUES ('COL')");
    db.Exec("INSERT INTO ART_PROP (ARTICULO_, PROPIEDAD_) VALUES ('TINTE', 'COL')");
    db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('A1', 'Tienda')");
    // Each variant needs its colour value, its own row, the link between the two and a warehouse
    // row. AZUL becomes code 9 at position 1, so code that took the stored 9 for a position would
    // miss it among two variants.
    for (const auto& [codigo, valor] : {std::pair{5, "ROJO"}, std::pair{9, "AZUL"}}) {
      const std::string c = std::to_string(codigo);
      db.Exec(std::string("INSERT INTO VALOR_PROP (PROPIEDAD_, VALOR) VALUES ('COL', '") + valor +
              "')");
      db.Exec("INSERT INTO DESGLOSE (DESGLOSE_, ARTICULO_) VALUES (" + c + ", 'TINTE')");
      db.Exec(std::string("INSERT INTO DESG_PROP_VAL (PROPIEDAD_, VALOR_, DESGLOSE_, ARTICULO_) "
                          "VALUES ('COL', '") + valor + "', " + c + ", 'TINTE')");
      db.Exec("INSERT INTO DESG_ALMACEN (ALMACEN_, DESGLOSE_, ARTICULO_) VALUES ('A1', " + c +
              ", 'TINTE')");
    }
  }

  // Fills every field with a value unlike the others, so that two swapped columns show up in the
  // comparisons. Service lines are left to each test.
  void Llenar(TCita& c) {
    c.Codigo = 7;
    c.Vendedor->SetVendedor("V1");
    c.Cliente->SetCliente(40);
    c.Contacto = "Marta";
    c.Telefono = "600111222";
    // A date-time is a day count plus a fraction of a day, so date and time simply add up: 10:00
    // adds about 0.4167 and 11:30 about 0.4792.
    c.FechaIni = qv::EncodeDate(2026, 4, 3) + qv::EncodeTime(10, 0, 0);
    c.FechaFin = qv::EncodeDate(2026, 4, 3) + qv::EncodeTime(11, 30, 0);
    c.Estado->SetEstado(2);
    c.EventId = "ev1";
    c.EventCalendarId = "cal1";
    c.EventSequence = 3;
    c.Enviada = true;
    c.Email = "m@x.es";
  }

  // The base class's db exists before these initialisers run and outlives both objects, since
  // derived members are destroyed first.
  std::unique_ptr<qv::db::TIBSQL> sql = db.NewSQL();
  std::unique_ptr<qv::db::TIBQuery> q = db.NewQuery();
};

TEST_F(CitaOpsTest, SaveWritesEveryColumnAndTheServiceLines) {
  TCita c;
  Llenar(c);
  TArticulo* corte = c.Articulos.Nuevo();
  corte->SetCodigo("CORTE");
  corte->SetNombre("Corte de pelo");
  // The minutes carry a fraction on purpose: the column must hold 45, which shows that it is cut,
  // as rounding would give 46.
  corte->SetFactor(45.9);
  EXPECT_EQ(c.Save(sql.get()), 1);
  // A successful save clears the new-record flag.
  EXPECT_EQ(c.Nuevo, 0);
  auto& f = Abrir("SELECT * FROM CITA");
  EXPECT_EQ(f.FieldByName("CITA_").AsInteger(), 7);
  EXPECT_EQ(f.FieldByName("VENDEDOR_").AsString(), "V1");
  EXPECT_EQ(f.FieldByName("CLIENTE_").AsInteger(), 40);
  EXPECT_EQ(f.FieldByName("CONTACTO").AsString(), "Marta");
  EXPECT_EQ(f.FieldByName("TELEFONO").AsString(), "600111222");
  // Dates are compared with a tolerance of a millionth of a day, about 0.09 seconds, since the
  // round trip through the column may lose the last digits.
  EXPECT_NEAR(f.FieldByName("FECHA_INI").AsDateTime(), c.FechaIni, 1e-6);
  EXPECT_NEAR(f.FieldByName("FECHA_FIN").AsDateTime(), c.FechaFin, 1e-6);
  EXPECT_EQ(f.FieldByName("ESTADO_").AsInteger(), 2);
  EXPECT_EQ(f.FieldByName("EVENTID").AsString(), "ev1");
  EXPECT_EQ(f.FieldByName("EVENTCALENDARID").AsString(), "cal1");
  EXPECT_EQ(f.FieldByName("EVENTSEQUENCE").AsInteger(), 3);
  EXPECT_EQ(f.FieldByName("ENVIADA").AsString(), "S");
  EXPECT_EQ(f.FieldByName("EMAIL").AsString(), "m@x.es");
  f.Close();
  auto& l = Abrir("SELECT * FROM ARTCITA");
  EXPECT_EQ(l.FieldByName("ARTICULO_").AsString(), "CORTE");
  EXPECT_EQ(l.FieldByName("CONCEPTO").AsString(), "Corte de pelo");
  // Line order counts from 0.
  EXPECT_EQ(l.FieldByName("ORDEN").AsInteger(), 0);
  EXPECT_EQ(l.FieldByName("TIEMPO_MM").AsInteger(), 45);
  // No variant was selected on this line, so the column stays NULL instead of holding a 0.
  EXPECT_TRUE(l.FieldByName("DESGLOSE_").IsNull());
  l.Close();

  TCita sinEstado;
  Llenar(sinEstado);
  sinEstado.Codigo = 8;
  // State 0 stands for no state and must be stored as NULL. Code 8 keeps this row apart from the
  // one saved above.
  sinEstado.Estado->SetEstado(0);
  EXPECT_EQ(sinEstado.Save(sql.get()), 1);
  auto& g = Abrir("SELECT ESTADO_ FROM CITA WHERE CITA_ = 8");
  EXPECT_TRUE(g.FieldByName("ESTADO_").IsNull());
}

// A line stores its variant's code, and comes back with the variant of that
// code selected (not the one at that position).
TEST_F(CitaOpsTest, ServiceLinesComeBackInOrderWithTheVariantOfTheirCode) {
  TCita c;
  Llenar(c);
  TArticulo* tinte = c.Articulos.Nuevo();
  tinte->SetCodigo("TINTE");
  // Loads the article's variants from the catalogue; without this there would be nothing to select
  // below.
  tinte->Consulta(q.get());
  ASSERT_EQ(tinte->Desgloses->NumDesgloses(), 2);
  tinte->Desgloses->GetDesglose(1)->Seleccionado = true;  // the variant of code 9
  tinte->SetFactor(60);
  TArticulo* corte = c.Articulos.Nuevo();
  corte->SetCodigo("CORTE");
  corte->SetFactor(30);
  ASSERT_EQ(c.Save(sql.get()), 1);
  auto& l = Abrir("SELECT DESGLOSE_ FROM ARTCITA WHERE ARTICULO_ = 'TINTE'");
  EXPECT_EQ(l.FieldByName("DESGLOSE_").AsInteger(), 9);
  l.Close();

  TCita leida;
  // The code is all that a fresh object needs for Consulta to bring back the appointment, its
  // state and its lines.
  leida.Codigo = 7;
  EXPECT_EQ(leida.Consulta(q.get()), 1);
  EXPECT_EQ(leida.Contacto, "Marta");
  EXPECT_EQ(leida.Estado->Codigo, 2);
  ASSERT_EQ(leida.Articulos.Count(), 2);
  EXPECT_EQ(leida.Articulos[0]->Codigo, "TINTE");
  EXPECT_EQ(leida.Articulos[1]->Codigo, "CORTE");
  // The line was saved without a name, so it comes back empty; the catalogue's 'Corte' must not
  // fill it in.
  EXPECT_EQ(leida.Articulos[1]->Nombre, "");  // the stored concept
  const TDesglose* elegido = leida.Articulos[0]->Desgloses->GetPrimerSeleccionado();
  ASSERT_NE(elegido, nullptr);
  EXPECT_EQ(elegido->Codigo, 9);
  EXPECT_DOUBLE_EQ(leida.Articulos[0]->Factor, 60);

  // Update replaces the lines; the sent flag alone; delete.
  leida.LimpiarArticulos();
  leida.Contacto = "Ana";
  EXPECT_EQ(leida.Update(sql.get()), 1);
  // The list was emptied before the update, so both stored lines are gone and none replaces them.
  EXPECT_EQ(db.Count("ARTCITA"), 0);
  EXPECT_EQ(leida.ActualizarEnviada(sql.get(), false), 1);
  // ActualizarEnviada writes the column alone: the object still says true while the row now says
  // N.
  EXPECT_TRUE(leida.Enviada);
  auto& e = Abrir("SELECT CONTACTO, ENVIADA FROM CITA");
  EXPECT_EQ(e.FieldByName("CONTACTO").AsString(), "Ana");
  EXPECT_EQ(e.FieldByName("ENVIADA").AsString(), "N");
  e.Close();
  EXPECT_EQ(leida.Eliminar(sql.get()), 1);
  EXPECT_EQ(db.Count("CITA"), 0);
}

// The same object is saved under codes 1, 2 and 4 to leave a gap. NuevoCodigo must give the lowest
// free code, 3, and not the highest plus one, 5.
TEST_F(CitaOpsTest, StatesAndNextFreeCodes) {
  TEstadoCita e;
  e.SetEstado(1);
  e.Nombre = "Pendiente";
  e.Descripcion = "Sin confirmar";
  e.SetColor(255);
  EXPECT_EQ(e.Save(sql.get()), 1);
  e.SetEstado(2);
  EXPECT_EQ(e.Save(sql.get()), 1);
  e.SetEstado(4);
  EXPECT_EQ(e.Save(sql.get()), 1);
  TEstadoCita nuevo;
  EXPECT_EQ(nuevo.NuevoCodigo(q.get()).ToInt(), 3);
  TEstadoCita leido;
  leido.SetEstado(4);
  EXPECT_EQ(leido.Consulta(q.get()), 1);
  EXPECT_EQ(leido.Color, 255);
  leido.Descripcion = "Otra";
  EXPECT_EQ(leido.Update(sql.get()), 1);
  EXPECT_EQ(leido.Actualizado, 1);
  EXPECT_EQ(leido.Eliminar(sql.get()), 1);
  // The object still holds code 4, so the 0 returned here shows that the row itself is gone.
  EXPECT_EQ(leido.Consulta(q.get()), 0);

  TCita c;
  // With no appointments stored, numbering starts at 1.
  EXPECT_EQ(c.NuevoCodigo(q.get()).ToInt(), 1);
  db.Exec("INSERT INTO CITA (CITA_) VALUES (1)");
  db.Exec("INSERT INTO CITA (CITA_) VALUES (3)");
  // Codes 1 and 3 are taken, so the gap at 2 comes first.
  EXPECT_EQ(c.NuevoCodigo(q.get()).ToInt(), 2);
}

}  // namespace
}  // namespace qv::business::testing

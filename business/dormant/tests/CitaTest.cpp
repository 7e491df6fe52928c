/*
 * Checks appointments and their states as objects, then as read from database rows. The first
 * three tests need no database: they pin the settings and empty values of new objects and what
 * Limpiar restores. ExpectCitaVacia is the one definition of an empty appointment, used both after
 * construction and after Limpiar, so the two cannot drift apart. CitaDbTest adds a test database
 * and open queries, from which LeerCampos fills the objects.
 */
#include "business/dormant/Cita.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// The ASSERT checks guard the dereferences after them; when one fails it leaves this helper, but
// the calling test goes on.
void ExpectCitaVacia(const TCita& c) {
  EXPECT_EQ(c.Codigo, 0);
  for (const std::string* t : {&c.Contacto, &c.Telefono, &c.EventId, &c.EventCalendarId, &c.Email}) {
    EXPECT_EQ(*t, "");
  }
  EXPECT_EQ(c.FechaIni, 0);
  EXPECT_EQ(c.FechaFin, 0);
  EXPECT_EQ(c.EventSequence, 0);
  EXPECT_FALSE(c.Enviada);
  ASSERT_NE(c.Cliente, nullptr);
  EXPECT_EQ(c.Cliente->CLIENTE_, 0);
  ASSERT_NE(c.Vendedor, nullptr);
  EXPECT_EQ(c.Vendedor->Vendedor, "");
  ASSERT_NE(c.Estado, nullptr);
  EXPECT_EQ(c.Estado->Codigo, 0);
  EXPECT_EQ(c.Articulos.Count(), 0);
}

TEST(CitaTest, NewObjectsCarryTheirSettings) {
  TEstadoCita e;
  EXPECT_EQ(e.NombreObjeto, "Estado Cita");
  EXPECT_EQ(e.CodigoObjeto, "ESTCIT");
  EXPECT_EQ(e.Tabla, "ESTADOCITA");
  EXPECT_EQ(e.CamposClave, "ESTADO_");
  EXPECT_EQ(e.Codigo, 0);
  EXPECT_EQ(e.Color, 0);
  EXPECT_EQ(e.Nuevo, 1);

  TCita c;
  EXPECT_EQ(c.NombreObjeto, "Cita");
  EXPECT_EQ(c.CodigoObjeto, "CITA");
  EXPECT_EQ(c.Tabla, "CITA");
  EXPECT_EQ(c.CamposClave, "CITA_");
  EXPECT_EQ(c.Nuevo, 1);
  ExpectCitaVacia(c);
}

// Limpiar must undo every setter used here. The new-record flag is lowered first, so that finding
// it at 1 afterwards is Limpiar's doing and not the initial value.
TEST(CitaTest, StateKeyDescriptionAndLimpiar) {
  TEstadoCita e;
  e.SetEstado(3);
  e.SetColor(255);
  e.Nombre = "Hecha";
  e.Descripcion = "Cita atendida";
  EXPECT_EQ(e.GetClave().ToInt(), 3);
  e.SetClave(Variant(9));
  EXPECT_EQ(e.Codigo, 3);  // the key slot changes nothing
  EXPECT_EQ(e.GetDescripcion(), "Cita atendida");
  EXPECT_EQ(e.GetImagen(), "");
  e.SetNuevo(0);
  e.Limpiar();
  EXPECT_EQ(e.Codigo, 0);
  EXPECT_EQ(e.Color, 0);
  EXPECT_EQ(e.Nombre, "");
  EXPECT_EQ(e.Descripcion, "");
  EXPECT_EQ(e.Nuevo, 1);
}

// Every field that ExpectCitaVacia looks at is first given a value other than its empty one, so a
// field that Limpiar forgot would show.
TEST(CitaTest, LimpiarResetsEverythingAndFreesTheLines) {
  TCita c;
  c.Codigo = 5;
  c.Contacto = "Luis";
  c.Telefono = "600";
  c.FechaIni = 45000.5;
  c.FechaFin = 45000.6;
  c.EventId = "ev";
  c.EventCalendarId = "cal";
  c.EventSequence = 2;
  c.Enviada = true;
  c.Email = "l@x";
  c.Cliente->SetCliente(9);
  c.Vendedor->SetVendedor("V1");
  c.Estado->SetEstado(2);
  TArticulo* a = c.Articulos.Nuevo();
  // A new line's subfamily must carry the same Familia as the line itself.
  EXPECT_EQ(a->SubFamilia->Familia, a->Familia);
  c.Articulos.Nuevo();
  // Both flags are set to the opposite of what Limpiar must leave.
  c.SetNuevo(0);
  c.SetActualizado(1);
  EXPECT_EQ(c.GetClave().ToInt(), 5);
  c.Limpiar();
  ExpectCitaVacia(c);
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Actualizado, 0);
}

class CitaDbTest : public ::testing::Test {
 protected:
  // Opens the query and moves to its first row, ready for LeerCampos. The fixture keeps the query,
  // so the reference stays good for the whole test, even when later calls make the vector grow:
  // only the pointers move.
  qv::db::TIBQuery& Abrir(const std::string& sql) {
    queries_.push_back(db.NewQuery());
    auto& q = *queries_.back();
    q.SQL().Add(sql);
    q.Open();
    q.First();
    return q;
  }
  // Declared before queries_, so that the queries are destroyed while the database still exists.
  qv::testing::ErpTestDb db;

 private:
  std::vector<std::unique_ptr<qv::db::TIBQuery>> queries_;
};

TEST_F(CitaDbTest, LeerCamposReadsTheRowsOfBothTables) {
  db.Exec("INSERT INTO ESTADOCITA (ESTADO_, NOMBRE, DESCRIPCION, COLOR) VALUES (2, 'Pend', "
          "'Pendiente', 65280)");
  db.Exec(
      "INSERT INTO CITA (CITA_, VENDEDOR_, CLIENTE_, CONTACTO, TELEFONO, FECHA_INI, FECHA_FIN, "
      "ESTADO_, EVENTID, EVENTCALENDARID, EVENTSEQUENCE, ENVIADA, EMAIL) VALUES (7, 'V3', 40, "
      "'Marta', '699', '2025-05-06 10:00:00', '2025-05-06 10:45:00', 2, 'e1', 'c1', 4, 'S', "
      "'m@x.es')");
  // The columns not named here stay NULL, which lets the third case check how they are read.
  db.Exec("INSERT INTO CITA (CITA_, ESTADO_, ENVIADA) VALUES (8, 0, 'N')");

  TEstadoCita e;
  e.LeerCampos(&Abrir("SELECT * FROM ESTADOCITA"));
  EXPECT_EQ(e.Codigo, 2);
  EXPECT_EQ(e.Nombre, "Pend");
  EXPECT_EQ(e.Descripcion, "Pendiente");
  EXPECT_EQ(e.Color, 65280);
  EXPECT_EQ(e.Actualizado, 1);
  EXPECT_EQ(e.Nuevo, 0);

  // One query with the values expected from it. An expected color of 11 means that the colour set
  // before reading was left alone.
  struct Caso {
    std::string sql;
    int32_t codigo, cliente, estado, color;
    std::string vendedor, contacto;
    bool enviada;
  };
  const std::vector<Caso> casos = {
      {"SELECT C.*, E.COLOR AS COLORESTADO FROM CITA C JOIN ESTADOCITA E ON E.ESTADO_ = "
       "C.ESTADO_ WHERE CITA_ = 7",
       7, 40, 2, 65280, "V3", "Marta", true},
      // Without COLORESTADO the colour stays.
      {"SELECT * FROM CITA WHERE CITA_ = 7", 7, 40, 2, 11, "V3", "Marta", true},
      // State 0 keeps the colour even when the row has one; NULLs read empty.
      {"SELECT C.*, 123 AS COLORESTADO FROM CITA C WHERE CITA_ = 8", 8, 0, 0, 11, "", "", false},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.sql);
    TCita c;
    // A colour that no row holds: after reading, 65280 can only have come from the joined state,
    // and 11 shows that nothing was written.
    c.Estado->SetColor(11);
    c.LeerCampos(&Abrir(caso.sql));
    EXPECT_EQ(c.Codigo, caso.codigo);
    EXPECT_EQ(c.Cliente->CLIENTE_, caso.cliente);
    EXPECT_EQ(c.Vendedor->Vendedor, caso.vendedor);
    EXPECT_EQ(c.Contacto, caso.contacto);
    EXPECT_EQ(c.Estado->Codigo, caso.estado);
    EXPECT_EQ(c.Estado->Color, caso.color);
    EXPECT_EQ(c.Enviada, caso.enviada);
    EXPECT_EQ(c.Actualizado, 1);
    EXPECT_EQ(c.Nuevo, 0);
    // Row 8 has no values for these columns, so they are compared for row 7 alone.
    if (caso.codigo == 7) {
      EXPECT_EQ(c.Telefono, "699");
      EXPECT_NEAR(c.FechaIni, qv::EncodeDateTime(2025, 5, 6, 10, 0, 0), 1e-6);
      EXPECT_NEAR(c.FechaFin, qv::EncodeDateTime(2025, 5, 6, 10, 45, 0), 1e-6);
      EXPECT_EQ(c.EventId, "e1");
      EXPECT_EQ(c.EventCalendarId, "c1");
      EXPECT_EQ(c.EventSequence, 4);
      EXPECT_EQ(c.Email, "m@x.es");
    }
  }
  TCita c;
  // Unlike COLORESTADO, the appointment's own columns are required: a query that leaves them out
  // raises.
  EXPECT_THROW(c.LeerCampos(&Abrir("SELECT CITA_, CLIENTE_ FROM CITA")), qv::Exception);
}

}  // namespace
}  // namespace qv::business::testing

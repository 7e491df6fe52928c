// The customer's loads and writes on the stand-in company database: the load
// with its joined and dependent records, the delete, the insert and update
// with their NULL rules, the dependent rows (notes, shipping addresses,
// contacts, sub-accounts, vehicles), the free code in a range, the
// accounting accounts, the balances and the sub-account's load.
#include "business/customers/Cliente.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Automovil.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/TarifaVenta.h"
#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/CentrosAdministrativos.h"
#include "business/customers/Contacto.h"
#include "business/customers/DireccionEnvio.h"
#include "business/customers/GrupoCliente.h"
#include "business/customers/tests/CustomersTestDb.h"
#include "business/framework/Seguimiento.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

// Offers two separate starting points: Nuevo prepares an object and touches no table, Cliente
// writes a bare row and touches no object. A test that needs an existing customer and an object
// for it uses both with the same code, as the balance test does with 12.
class ClienteOpsTest : public ClientesDbTest {
 protected:
  // A customer as a caller builds a new one: cleared, then filled.
  static void Nuevo(TCliente& c, int32_t codigo, const std::string& nombre) {
    c.Limpiar();
    c.SetCliente(codigo);
    c.SetNombre(nombre);
  }

  // The name is pasted between quotes into the statement, so it must not contain an apostrophe.
  // Columns other than the code and the name are left to the table.
  void Cliente(int32_t codigo, const std::string& nombre = "Cliente") {
    db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE) VALUES (" + std::to_string(codigo) + ", '" +
            nombre + "')");
  }
};

// ---- Consulta and Eliminar ----

TEST_F(ClienteOpsTest, ConsultaLoadsTheRowTheJoinedRecordsAndTheDependentLists) {
  // Needed for the names expected below: the customer row holds only 'texto provincia' and 'texto
  // país', so Toledo and España can come only from the geography tables.
  Geografia();
  db.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION) VALUES (3, 'Giro 30 días')");
  db.Exec("INSERT INTO RUTA (RUTA_, DESCRIPCION_RUTA) VALUES ('R1', 'Ruta norte')");
  db.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD, BIC) VALUES (2100, 38, 'Caixa', 'CAIXESBB')");
  db.Exec("INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, DC, IBAN) "
          "VALUES (2100, 38, 1234567890, 12, 'ES12')");
  db.Exec("INSERT INTO GRUPO_CLIENTE (GRUPO_CLIENTE_, DESC_GRUPO_CLIENTE) VALUES ('MAYOR', 'Mayoristas')");
  db.Exec("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, APELLIDO1, PROVINCIA, PAIS, PROVINCIA_, PAIS_, "
          "FORMAPAGO_, RUTA_, ENTIDAD, SUCURSAL, CUENTA_, GRUPO) VALUES (12, 'Ana', 'Ruiz', "
          "'texto provincia', 'texto país', 45, 724, 3, 'R1', 2100, 38, 1234567890, 'MAYOR')");
  // The rows go in with the higher number first, here 9 before 4 and for the contacts 5 before 3.
  // The ascending order expected below therefore has to come from the load's sorting and not from
  // the order of insertion.
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (12, 9, 'Segunda')");
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (12, 4, 'Primera')");
  db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (12, 5, 'Luis')");
  db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (12, 3, 'Eva')");
  // Notes are expected the other way round, newest first, so the older one is inserted first. The
  // note of customer 13 must not appear in the list.
  db.Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (12, '2024-01-01', 'vieja')");
  db.Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (12, '2024-06-01', 'nueva')");
  db.Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (13, '2024-06-01', 'otra')");

  TCliente c;
  c.Limpiar();
  c.SetCliente(12);
  // Both flags are raised by hand so that the load has something to lower. After Consulta they
  // must be false, because the sub-accounts and vehicles in memory no longer count as loaded for
  // this customer.
  c.SubcuentasCargadas = true;
  c.AutomovilesCargados = true;
  ASSERT_EQ(c.Consulta(query.get()), 1);
  EXPECT_FALSE(query->Active());

  EXPECT_EQ(c.NOMBRE, "Ana");
  EXPECT_EQ(c.APELLIDO1, "Ruiz");
  EXPECT_EQ(c.PROVINCIA, "texto provincia");  // the row's own text
  EXPECT_EQ(c.Provincia->Nombre, "Toledo");    // the province's load
  EXPECT_EQ(c.Pais->Nombre, "España");
  EXPECT_EQ(c.FormaPago->Codigo, 3);
  EXPECT_EQ(c.FormaPago->Descripcion, "Giro 30 días");
  EXPECT_EQ(c.Ruta->Codigo, "R1");
  EXPECT_EQ(c.Ruta->Nombre, "Ruta norte");
  // The account number is held as a double, which represents whole numbers of ten digits exactly,
  // so a plain comparison is enough.
  EXPECT_EQ(c.CuentaBancaria->Cuenta, 1234567890.0);
  EXPECT_EQ(c.CuentaBancaria->IBAN, "ES12");
  EXPECT_EQ(c.CuentaBancaria->Banco->Entidad, 2100);
  EXPECT_EQ(c.CuentaBancaria->Banco->BIC, "CAIXESBB");
  EXPECT_EQ(c.GrupoCliente->GRUPO_CLIENTE_, "MAYOR");
  EXPECT_EQ(c.GrupoCliente->DESC_GRUPO_CLIENTE, "Mayoristas");

  ASSERT_EQ(c.DireccionesEnvio.Count(), 2);
  EXPECT_EQ(c.DireccionesEnvio[0]->ENVIO_Direccion, "Primera");
  EXPECT_EQ(c.DireccionesEnvio[1]->ENVIO_Direccion, "Segunda");
  ASSERT_EQ(c.Contactos.Count(), 2);
  EXPECT_EQ(c.Contactos[0]->NUMEROCONT_, 3);
  EXPECT_EQ(c.Contactos[1]->CONTACTO_NOMBRE, "Luis");
  ASSERT_EQ(c.Observaciones.Count(), 2);
  EXPECT_EQ(*c.Observaciones[0]->Observaciones, "nueva");
  EXPECT_EQ(*c.Observaciones[1]->Observaciones, "vieja");
  // Each note refers back to the customer object itself by address, so the note's pointer is good
  // only while that object lives.
  EXPECT_EQ(c.Observaciones[0]->Cliente, &c);

  EXPECT_FALSE(c.SubcuentasCargadas);
  EXPECT_FALSE(c.AutomovilesCargados);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 1);
}

TEST_F(ClienteOpsTest, ConsultaOfAMissingCodeReturnsZeroAndChangesNothing) {
  TCliente c;
  Nuevo(c, 40, "Sin fila");
  // Set to 1 so that a reset to 0 by a load that found nothing would be seen. The name set by
  // Nuevo serves the same purpose for the fields.
  c.SetNuevo(1);
  c.SetModificado(1);
  EXPECT_EQ(c.Consulta(query.get()), 0);
  EXPECT_EQ(c.NOMBRE, "Sin fila");
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Modificado, 1);
  EXPECT_EQ(c.Actualizado, 0);
  EXPECT_FALSE(query->Active());
}

// Customer 13 and its note are the control: both tables go from two rows to one, which shows that
// the deletes are limited to code 12. The address and the contact of 12 remain, so a caller that
// wants them gone has to remove them itself.
TEST_F(ClienteOpsTest, EliminarDeletesTheNotesAndTheRowButNotTheOtherDependentRows) {
  Cliente(12);
  Cliente(13);
  db.Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (12, '2024-01-01', 'n')");
  db.Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (13, '2024-01-01', 'n')");
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO) VALUES (12, 1)");
  db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_) VALUES (12, 1)");

  TCliente c;
  Nuevo(c, 12, "");
  EXPECT_EQ(c.Eliminar(sql.get()), 1);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Actualizado, 0);
  EXPECT_EQ(db.Count("CLIENTE"), 1);
  EXPECT_EQ(db.Count("OBSERVACIONES"), 1);
  EXPECT_EQ(db.Count("DIRECCIONENVIO"), 1);
  EXPECT_EQ(db.Count("CONTACTOCLI"), 1);

  TCliente ausente;
  // Deleting a code without a row is not an error: it answers 0 and reports nothing.
  Nuevo(ausente, 99, "");
  EXPECT_EQ(ausente.Eliminar(sql.get()), 0);
  EXPECT_EQ(errores->Count(), 0u);
}

// ---- Save and Update ----

TEST_F(ClienteOpsTest, SaveWritesTheFieldsThatConsultaReadsBack) {
  // The written row is checked twice. First the raw columns are read, which shows the NULLs and
  // the stored texts, and then a second customer loads the row, which shows that Save and Consulta
  // agree on the meaning of each column.
  Geografia();
  TCliente c;
  Nuevo(c, 21, "Talleres Sur");
  c.APELLIDO1 = "Gómez";
  c.SetNIF("B1234");
  c.SetEmail("sur@example.es");
  c.DTO = 2.5;
  c.CONRECARGO = true;
  // The inactive state is what lets OBS_ESTADO be stored. With 'S' the remark would be written as
  // an empty text, as a case of kCasosNulos checks.
  c.ACTIVO = 'N';
  c.OBS_ESTADO = "Impagos";
  c.CONTROL_RIESGO = 'S';
  c.CONTROL_RIESGO_EN = 'P';
  c.TARIFA = "3";
  c.TARIFA_REP = 2;
  c.DIAPAGO2 = 15;
  c.SEXO = "Mujer";
  c.LOPD_FIRMADO = true;
  // Dates count in days, so 0.5 is noon. This column keeps the time of day and must come back with
  // it, while the note's date below carries 0.75, six in the evening, and comes back as the bare
  // day.
  c.LOPD_FECFIRMA = qv::EncodeDate(2022, 1, 10) + 0.5;
  // A province code counts within a country, and the province has a country object of its own,
  // separate from the customer's. That is why 724 is set twice, and why both codes are in place
  // before the province is looked up.
  c.Provincia->SetCodigo(45);
  c.Provincia->Pais->SetCodigo(724);
  c.Provincia->Consulta(query.get());
  c.Pais->SetCodigo(724);
  c.Pais->Consulta(query.get());
  c.Vendedor->SetVendedor("V7");
  c.TarifaVenta->SetCodigo(4);
  c.Ruta->SetCodigo("R2");
  c.GrupoCliente->GRUPO_CLIENTE_ = "G1";
  c.CentrosAdministrativos->OC_CODIGO = "OC1";
  // The number is what makes the card count as present: without it the card's balance is stored as
  // NULL, as the case "card without number" shows.
  c.TarjetaFidelizacion->Numero = "T-1";
  c.TarjetaFidelizacion->Saldo = 40;
  c.TarjetaFidelizacion->TipoTarjeta->Codigo = 2;
  auto* nota = new TObservacionSeguimiento();
  nota->Fecha = qv::EncodeDate(2024, 3, 1) + 0.75;
  nota->Observaciones = std::make_unique<std::string>("Llamar el lunes");
  c.Observaciones.Add(nota);
  // All three flags start at 1 so that the zeros expected after Save can only have been set by
  // Save.
  c.SetNuevo(1);
  c.SetModificado(1);
  c.SetActualizado(1);

  EXPECT_EQ(c.Save(sql.get()), 1);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 0);
  EXPECT_FALSE(sql->Open());

  auto& fila = Leer("SELECT * FROM CLIENTE WHERE CLIENTE_ = 21");
  EXPECT_EQ(fila.FieldByName("PROVINCIA").AsString(), "Toledo");
  EXPECT_EQ(fila.FieldByName("PAIS").AsString(), "España");
  EXPECT_EQ(fila.FieldByName("OBS_ESTADO").AsString(), "Impagos");
  // Not set anywhere in this test: a cleared customer is stored with 'E' here. The same goes for
  // the 'S' expected in TFIDE_ACTIVA.
  EXPECT_EQ(fila.FieldByName("INTST_TIPO").AsString(), "E");
  EXPECT_EQ(fila.FieldByName("TARIFA_REP").AsString(), "2");
  EXPECT_EQ(fila.FieldByName("VENDEDOR_CLI").AsString(), "V7");
  EXPECT_EQ(fila.FieldByName("TFIDE_NUMERO_").AsString(), "T-1");
  EXPECT_EQ(fila.FieldByName("TFIDE_TIPO_").AsInteger(), 2);
  EXPECT_EQ(fila.FieldByName("TFIDE_ACTIVA").AsString(), "S");
  EXPECT_EQ(fila.FieldByName("LOPD_FIRMADO").AsInteger(), 1);
  // From here on come fields left as Limpiar made them. References and codes without a value are
  // stored as NULL and not as 0 or an empty text, whereas IDSINQRO, at the end, does get a 0.
  EXPECT_TRUE(fila.FieldByName("FORMAPAGO_").IsNull());
  EXPECT_TRUE(fila.FieldByName("ENTIDAD").IsNull());
  EXPECT_TRUE(fila.FieldByName("CUENTA_").IsNull());
  EXPECT_TRUE(fila.FieldByName("INTST_CONDICIONES_").IsNull());
  EXPECT_TRUE(fila.FieldByName("INTST_NATURALEZA_").IsNull());
  EXPECT_TRUE(fila.FieldByName("OG_CODIGO").IsNull());
  EXPECT_TRUE(fila.FieldByName("ENTIDAD_COBRO").IsNull());
  EXPECT_EQ(fila.FieldByName("IDSINQRO").AsInteger(), 0);

  // A fresh object does the reading, so a value still held in memory by the one that wrote the row
  // cannot pass for a stored one.
  TCliente leido;
  leido.Limpiar();
  leido.SetCliente(21);
  ASSERT_EQ(leido.Consulta(query.get()), 1);
  EXPECT_EQ(leido.NOMBRE, "Talleres Sur");
  EXPECT_EQ(leido.APELLIDO1, "Gómez");
  EXPECT_EQ(leido.NIF, "B1234");
  EXPECT_EQ(leido.EMAIL, "sur@example.es");
  EXPECT_EQ(leido.DTO, 2.5);
  EXPECT_TRUE(leido.CONRECARGO);
  EXPECT_FALSE(leido.EXENTOIVA);
  EXPECT_EQ(leido.ACTIVO, 'N');
  EXPECT_EQ(leido.CONTROL_RIESGO, 'S');
  EXPECT_EQ(leido.CONTROL_RIESGO_EN, 'P');
  EXPECT_EQ(leido.TARIFA, "3");
  EXPECT_EQ(leido.TIPOOPER, "01");
  EXPECT_EQ(leido.DIAPAGO2, 15);
  EXPECT_EQ(leido.SEXO, "Mujer");
  EXPECT_TRUE(leido.LOPD_FIRMADO);
  EXPECT_DOUBLE_EQ(leido.LOPD_FECFIRMA, qv::EncodeDate(2022, 1, 10) + 0.5);
  EXPECT_EQ(leido.Provincia->Codigo, 45);
  EXPECT_EQ(leido.TarifaVenta->Codigo, 4);
  EXPECT_EQ(leido.Ruta->Codigo, "R2");
  EXPECT_EQ(leido.CentrosAdministrativos->OC_CODIGO, "OC1");
  EXPECT_EQ(leido.TarjetaFidelizacion->Saldo, 40);
  EXPECT_TRUE(leido.ENVIO_FELICITACIONES);
  EXPECT_FALSE(leido.ENVIO_PROMOCIONES);
  // Dates are written without their time of day.
  EXPECT_DOUBLE_EQ(leido.FECHAALTA, static_cast<double>(static_cast<int>(c.FECHAALTA)));
  ASSERT_EQ(leido.Observaciones.Count(), 1);
  EXPECT_EQ(*leido.Observaciones[0]->Observaciones, "Llamar el lunes");
  EXPECT_DOUBLE_EQ(leido.Observaciones[0]->Fecha, qv::EncodeDate(2024, 3, 1));
}

// The columns whose value follows a NULL rule, for the insert and the
// update of the same customer.
struct CasoNulo {
  const char* nombre;
  // A plain function pointer is enough because the lambdas of the table capture nothing. It runs
  // after Nuevo and before Save, so each case changes one detail of a cleared customer.
  void (*preparar)(TCliente&);
  const char* columna;
  // Insert and update have separate expectations because they differ for one input: payment terms
  // of -1 give NULL on insert but are written as -1 on update.
  const char* trasSave;    // nullptr: NULL
  const char* trasUpdate;  // nullptr: NULL
};

// Values are compared as text. The customer's own entity and branch are judged as a pair: 0 and 5
// are stored as they are, 0 and 0 become NULL. The collection branch is judged alone, so 0 is NULL
// even beside entity 9. Account numbers lose their fraction without rounding, so 1234.99 becomes
// 1234 and 77.7 becomes 77. A consent date of 0.5 has a day part of 0 and counts as no date.
const std::vector<CasoNulo> kCasosNulos = {
    {"payment terms -1", [](TCliente& c) { c.FormaPago->SetCodigo(-1); }, "FORMAPAGO_", nullptr, "-1"},
    {"payment terms 0", [](TCliente& c) { c.FormaPago->SetCodigo(0); }, "FORMAPAGO_", nullptr, nullptr},
    {"payment terms 3", [](TCliente& c) { c.FormaPago->SetCodigo(3); }, "FORMAPAGO_", "3", "3"},
    {"salesperson 0", [](TCliente& c) { c.Vendedor->SetVendedor("0"); }, "VENDEDOR_CLI", nullptr, nullptr},
    {"salesperson empty", [](TCliente& c) { c.Vendedor->SetVendedor(""); }, "VENDEDOR_CLI", nullptr, nullptr},
    {"entity 0 branch 5 (entity)", [](TCliente& c) { c.CuentaBancaria->Banco->Sucursal = 5; }, "ENTIDAD", "0", "0"},
    {"entity 0 branch 5 (branch)", [](TCliente& c) { c.CuentaBancaria->Banco->Sucursal = 5; }, "SUCURSAL", "5", "5"},
    {"entity and branch 0", [](TCliente&) {}, "SUCURSAL", nullptr, nullptr},
    {"account cut, not rounded", [](TCliente& c) { c.CuentaBancaria->Cuenta = 1234.99; }, "CUENTA_", "1234", "1234"},
    {"collection account cut", [](TCliente& c) { c.CuentaBancariaCobro->Cuenta = 77.7; }, "CUENTA_COBRO", "77", "77"},
    {"collection branch 0 alone", [](TCliente& c) { c.CuentaBancariaCobro->Banco->Entidad = 9; }, "SUCURSAL_COBRO", nullptr, nullptr},
    {"active customer drops its state remark", [](TCliente& c) { c.ACTIVO = 'S'; c.OBS_ESTADO = "x"; }, "OBS_ESTADO", "", ""},
    {"card without number", [](TCliente& c) { c.TarjetaFidelizacion->Saldo = 50; }, "TFIDE_SALDO", nullptr, nullptr},
    {"consent date at noon of day 0", [](TCliente& c) { c.LOPD_FECFIRMA = 0.5; }, "LOPD_FECFIRMA", nullptr, nullptr},
    {"consent not signed", [](TCliente& c) { c.LOPD_FIRMADO = false; }, "LOPD_FIRMADO", nullptr, nullptr},
    {"empty sex", [](TCliente& c) { c.SEXO.clear(); }, "SEXO", nullptr, nullptr},
    {"empty route", [](TCliente& c) { c.Ruta->SetCodigo(""); }, "RUTA_", nullptr, nullptr},
    {"empty group", [](TCliente& c) { c.GrupoCliente->GRUPO_CLIENTE_.clear(); }, "GRUPO", nullptr, nullptr},
    {"price list 0", [](TCliente& c) { c.TarifaVenta->SetCodigo(0); }, "TABLA_DTOS", nullptr, nullptr},
    {"province 0", [](TCliente& c) { c.Provincia->SetCodigo(0); }, "PROVINCIA_", nullptr, nullptr},
    {"empty text stays empty", [](TCliente& c) { c.FAX.clear(); }, "FAX", "", ""},
    {"flag false", [](TCliente& c) { c.ENVIO_RECORDCITAS = false; }, "ENVIO_RECORDCITAS", "N", "N"},
};

TEST_F(ClienteOpsTest, SaveAndUpdateFollowTheNullRulesOfEachColumn) {
  for (const CasoNulo& caso : kCasosNulos) {
    SCOPED_TRACE(caso.nombre);
    // Every case inserts code 30, so the previous case's row has to go first.
    db.Exec("DELETE FROM CLIENTE");
    TCliente c;
    Nuevo(c, 30, "Caso");
    caso.preparar(c);
    ASSERT_EQ(c.Save(sql.get()), 1);
    // Reads only the column under test. NULL and empty text are different results here, FAX
    // expecting the second and SEXO the first, so nullness is checked in both branches before any
    // text is compared.
    auto valor = [&](const char* esperado) {
      auto& fila = Leer(std::string("SELECT ") + caso.columna + " FROM CLIENTE WHERE CLIENTE_ = 30");
      if (esperado == nullptr) {
        EXPECT_TRUE(fila.FieldByName(caso.columna).IsNull()) << fila.FieldByName(caso.columna).AsString();
      } else {
        EXPECT_FALSE(fila.FieldByName(caso.columna).IsNull());
        EXPECT_EQ(fila.FieldByName(caso.columna).AsString(), esperado);
      }
    };
    valor(caso.trasSave);
    // The same object is updated without being prepared again, so this also covers what Save left
    // in it.
    ASSERT_EQ(c.Update(sql.get()), 1);
    valor(caso.trasUpdate);
  }
}

TEST_F(ClienteOpsTest, SaveFillsAMissingRegistrationDateAndUpdateWritesWhatItHolds) {
  TCliente c;
  Nuevo(c, 5, "Fecha");
  // A date of 0 means that none was given. Save fills it in the object as well as in the row, so
  // the caller's customer is changed by the call.
  c.FECHAALTA = 0;
  const qv::TDateTime antes = qv::Date();
  ASSERT_EQ(c.Save(sql.get()), 1);
  // Compared with "not before" because the object may hold the current time, while the column,
  // checked next, holds only the day.
  EXPECT_GE(c.FECHAALTA, antes);
  EXPECT_EQ(Leer("SELECT FECHAALTA FROM CLIENTE WHERE CLIENTE_ = 5").FieldByName("FECHAALTA").AsDateTime(),
            antes);

  // An update must write the date the object holds and not today's; a day in the past makes the
  // two distinguishable. Actualizado is lowered so that the 1 afterwards has to come from Update.
  c.FECHAALTA = qv::EncodeDate(2020, 2, 29);
  c.NOMBRE = "Fecha cambiada";
  c.SetActualizado(0);
  ASSERT_EQ(c.Update(sql.get()), 1);
  EXPECT_EQ(c.Actualizado, 1);
  auto& fila = Leer("SELECT FECHAALTA, NOMBRE FROM CLIENTE WHERE CLIENTE_ = 5");
  EXPECT_EQ(fila.FieldByName("FECHAALTA").AsDateTime(), qv::EncodeDate(2020, 2, 29));
  EXPECT_EQ(fila.FieldByName("NOMBRE").AsString(), "Fecha cambiada");
}

// After a failed insert the flags are 0 just as after a successful one, so a caller can tell the
// two apart only by the exception. The failure is also reported once, before it reaches the
// caller.
TEST_F(ClienteOpsTest, SaveOfATakenCodeReachesTheCallerAndIsReported) {
  Cliente(8, "Primero");
  TCliente c;
  Nuevo(c, 8, "Segundo");
  c.SetModificado(1);
  EXPECT_THROW(c.Save(sql.get()), qv::Exception);
  EXPECT_EQ(c.Nuevo, 0);
  EXPECT_EQ(c.Modificado, 0);
  EXPECT_EQ(c.Actualizado, 0);
  ASSERT_EQ(errores->Count(), 1u);
  EXPECT_EQ(errores->Entries()[0].caption, "Error");
  // Searching backwards from position 0 can match only at the start, so this checks the beginning
  // of the message and leaves the database's own wording open.
  EXPECT_EQ(errores->Entries()[0].text.rfind("Save - Cliente\n\n", 0), 0u);
  EXPECT_EQ(Leer("SELECT NOMBRE FROM CLIENTE WHERE CLIENTE_ = 8").FieldByName("NOMBRE").AsString(),
            "Primero");
}

TEST_F(ClienteOpsTest, SaveWhoseNotesFailDoesNotReportSuccess) {
  // A note the database refuses: the customer row is in, the note is not.
  db.Exec("ALTER TABLE OBSERVACIONES ADD CONSTRAINT CK_OBS_FECHA CHECK (FECHA > '2000-01-01')");
  // Committed so that the rollback at the end undoes only the customer and not the constraint as
  // well.
  db.Tr().Commit();
  TCliente c;
  Nuevo(c, 9, "Con nota");
  auto* nota = new TObservacionSeguimiento();
  // Earlier than the limit of the constraint, so the customer's insert succeeds and the note's
  // insert is the statement that fails.
  nota->Fecha = qv::EncodeDate(1990, 1, 1);
  nota->Observaciones = std::make_unique<std::string>("antigua");
  c.Observaciones.Add(nota);
  EXPECT_THROW(c.Save(sql.get()), qv::Exception);
  EXPECT_EQ(c.Nuevo, 0);
  ASSERT_EQ(errores->Count(), 1u);
  EXPECT_NE(errores->Entries()[0].text.find("Save - Cliente"), std::string::npos);
  // The caller rolls back and nothing of the customer remains.
  db.Tr().Rollback();
  EXPECT_EQ(db.Count("CLIENTE"), 0);
}

// Differs from a failed Save in two ways: the flags keep their values and nothing is added to the
// error report. Reporting a failed update is therefore up to the caller.
TEST_F(ClienteOpsTest, UpdateFailureReachesTheCallerAndLeavesTheFlags) {
  Cliente(6, "Corto");
  TCliente c;
  Nuevo(c, 6, std::string(300, 'x'));  // longer than the column
  c.SetNuevo(1);
  c.SetActualizado(0);
  EXPECT_THROW(c.Update(sql.get()), qv::Exception);
  EXPECT_EQ(c.Nuevo, 1);
  EXPECT_EQ(c.Actualizado, 0);
  EXPECT_EQ(errores->Count(), 0u);
}

// The stored notes, addresses and contacts are replaced by the object's lists whether or not the
// customer's own row was found. The note inserted for code 50 disappears because the object's list
// of notes is empty. An existing customer must therefore be loaded before it is updated, or its
// stored dependent rows are lost.
TEST_F(ClienteOpsTest, UpdateOfAMissingCodeReturnsZeroButRewritesTheDependentRows) {
  TCliente c;
  Nuevo(c, 50, "Fantasma");
  auto* d = new TDireccionEnvio();
  d->SetDireccion("Calle 1");
  c.DireccionesEnvio.Add(d);
  auto* k = new TContactoCliente();
  k->CONTACTO_NOMBRE = "Pepe";
  c.Contactos.Add(k);
  db.Exec("INSERT INTO OBSERVACIONES (CLIENTE_, FECHA, OBSERVACIONES) VALUES (50, '2024-01-01', 'n')");
  EXPECT_EQ(c.Update(sql.get()), 0);
  EXPECT_EQ(c.Actualizado, 1);
  EXPECT_EQ(db.Count("OBSERVACIONES"), 0);
  EXPECT_EQ(db.Count("DIRECCIONENVIO"), 1);
  EXPECT_EQ(db.Count("CONTACTOCLI"), 1);
  EXPECT_EQ(Leer("SELECT NUMEROCONT_ FROM CONTACTOCLI").FieldByName("NUMEROCONT_").AsInteger(), 1);
}

// Nothing happens between the load and the update, so any difference in the rows comes from that
// pair of calls. The names that go with codes 45 and 16 are taken from the geography tables, while
// the rows without codes have to fall back on the texts stored with them.
TEST_F(ClienteOpsTest, LoadThenUpdateKeepsTheStoredNamesOfAddressesAndContacts) {
  Geografia();
  Cliente(12, "Ana");
  // One row whose codes name a province and country, one whose texts were
  // typed without codes.
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, ENVIO_PROVINCIA, ENVIO_PAIS, "
          "PROVINCIA_, PAIS_) VALUES (12, 1, 'Uno', 'Toledo', 'España', 45, 724)");
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION, ENVIO_PROVINCIA, ENVIO_PAIS) "
          "VALUES (12, 2, 'Dos', 'Bizkaia', 'Euskadi')");
  db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_PROVINCIA, "
          "CONTACTO_PAIS, PROVINCIA_, PAIS_) VALUES (12, 1, 'Eva', 'Cuenca', 'España', 16, 724)");
  db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE, CONTACTO_PROVINCIA, "
          "CONTACTO_PAIS) VALUES (12, 2, 'Jon', 'Araba', 'Euskadi')");

  TCliente c;
  c.Limpiar();
  c.SetCliente(12);
  ASSERT_EQ(c.Consulta(query.get()), 1);
  ASSERT_EQ(c.Update(sql.get()), 1);

  auto& d = Leer("SELECT NUMERO, ENVIO_PROVINCIA, ENVIO_PAIS, PROVINCIA_ FROM DIRECCIONENVIO ORDER BY NUMERO");
  EXPECT_EQ(d.FieldByName("ENVIO_PROVINCIA").AsString(), "Toledo");
  EXPECT_EQ(d.FieldByName("ENVIO_PAIS").AsString(), "España");
  EXPECT_EQ(d.FieldByName("PROVINCIA_").AsInteger(), 45);
  d.Next();
  EXPECT_EQ(d.FieldByName("ENVIO_PROVINCIA").AsString(), "Bizkaia");
  EXPECT_EQ(d.FieldByName("ENVIO_PAIS").AsString(), "Euskadi");
  // The missing code was held as 0 in memory and has to return to the row as NULL.
  EXPECT_TRUE(d.FieldByName("PROVINCIA_").IsNull());

  auto& k = Leer("SELECT CONTACTO_PROVINCIA, CONTACTO_PAIS FROM CONTACTOCLI ORDER BY NUMEROCONT_");
  EXPECT_EQ(k.FieldByName("CONTACTO_PROVINCIA").AsString(), "Cuenca");
  EXPECT_EQ(k.FieldByName("CONTACTO_PAIS").AsString(), "España");
  k.Next();
  EXPECT_EQ(k.FieldByName("CONTACTO_PROVINCIA").AsString(), "Araba");
  EXPECT_EQ(k.FieldByName("CONTACTO_PAIS").AsString(), "Euskadi");
}

// The names of the addresses' and contacts' provinces and countries come
// with their rows: the statements a load sends do not grow with the rows.
// Codes that no province or country row has: the load and the update keep
// the codes and texts that the address and contact rows hold.
TEST_F(ClienteOpsTest, LoadThenUpdateKeepsUnknownGeographyOfAddressesAndContacts) {
  Geografia();
  Cliente(12, "Ana");
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_PROVINCIA, ENVIO_PAIS, PROVINCIA_, PAIS_) "
          "VALUES (12, 1, 'Oporto', 'Portugal', 99, 620)");
  // Leaves PAIS_ out, so this one row covers both fallbacks: the province has a code that matches
  // no row, and the country has no code at all. In either case the stored text is kept.
  db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_PROVINCIA, CONTACTO_PAIS, PROVINCIA_) "
          "VALUES (12, 1, 'Faro', 'Portugal', 98)");
  TCliente c;
  c.Limpiar();
  c.SetCliente(12);
  ASSERT_EQ(c.Consulta(query.get()), 1);
  ASSERT_EQ(c.Update(sql.get()), 1);
  auto& d = Leer("SELECT ENVIO_PROVINCIA, ENVIO_PAIS, PROVINCIA_, PAIS_ FROM DIRECCIONENVIO");
  EXPECT_EQ(d.FieldByName("ENVIO_PROVINCIA").AsString(), "Oporto");
  EXPECT_EQ(d.FieldByName("ENVIO_PAIS").AsString(), "Portugal");
  EXPECT_EQ(d.FieldByName("PROVINCIA_").AsInteger(), 99);
  EXPECT_EQ(d.FieldByName("PAIS_").AsInteger(), 620);
  auto& k = Leer("SELECT CONTACTO_PROVINCIA, CONTACTO_PAIS, PROVINCIA_, PAIS_ FROM CONTACTOCLI");
  EXPECT_EQ(k.FieldByName("CONTACTO_PROVINCIA").AsString(), "Faro");
  EXPECT_EQ(k.FieldByName("CONTACTO_PAIS").AsString(), "Portugal");
  EXPECT_EQ(k.FieldByName("PROVINCIA_").AsInteger(), 98);
  EXPECT_TRUE(k.FieldByName("PAIS_").IsNull());
}

// Compares a customer with three addresses and three contacts to one with none. Equal counts mean
// that the names arrive in the same rows, through the joins, and not through a lookup for each
// address or contact.
TEST_F(ClienteOpsTest, ConsultaSendsTheSameStatementsWhateverTheAddressesAndContacts) {
  Geografia();
  Cliente(12, "Ana");
  Cliente(13, "Bea");
  for (int i = 1; i <= 3; ++i) {
    db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_PROVINCIA, PROVINCIA_, PAIS_) VALUES (12, " +
            std::to_string(i) + ", 'x', 45, 724)");
    db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_PROVINCIA, PROVINCIA_, PAIS_) "
            "VALUES (12, " + std::to_string(i) + ", 'x', 16, 724)");
  }
  auto enviadas = [&](int32_t codigo) {
    TCliente c;
    c.Limpiar();
    c.SetCliente(codigo);
    // Reset after the object is prepared and right before the load, so that the inserts above are
    // not counted.
    qv::db::ResetStatementCounters();
    EXPECT_EQ(c.Consulta(query.get()), 1);
    const uint64_t n = qv::db::StatementCounters().Executed;
    // Equal counts would also result if the names were never read, so the larger customer's names
    // are checked too. The stored text 'x' must have given way to the name that goes with the
    // code.
    if (codigo == 12) {
      EXPECT_EQ(c.DireccionesEnvio.Count(), 3);
      EXPECT_EQ(c.DireccionesEnvio[0]->Provincia->Nombre, "Toledo");
      EXPECT_EQ(c.Contactos[2]->Provincia->Nombre, "Cuenca");
      EXPECT_EQ(c.Contactos[2]->Pais->Nombre, "España");
    }
    return n;
  };
  // The two calls may be evaluated in either order; each one resets the counter for itself.
  EXPECT_EQ(enviadas(12), enviadas(13));
}

TEST_F(ClienteOpsTest, UpdateKeepsTheCustomersOwnProvinceAndCountryTexts) {
  Geografia();
  struct Caso {
    const char* nombre;
    const char* columnas;  // PROVINCIA, PAIS, PROVINCIA_, PAIS_
    bool consulta;         // Consulta, or the row read by LeerCampos alone
    const char *provincia, *pais;
    const char *codigoProvincia, *codigoPais;  // as read back; "NULL" for NULL
  };
  // Two rules meet here. A code that has a row in the geography tables decides the name, so
  // 'texto' with 45 and 724 becomes Toledo and España. A code that is NULL or has no row leaves
  // the stored text alone, so 'Oporto' stays with 99. The third case skips the joined load and
  // expects the row's texts to survive as well.
  const std::vector<Caso> casos = {
      {"typed province without a code", "'Bizkaia', 'España', NULL, 724", true, "Bizkaia", "España",
       "NULL", "724"},
      {"codes name the texts", "'texto', 'texto', 45, 724", true, "Toledo", "España", "45", "724"},
      {"row read alone keeps its texts", "'Toledo', 'España', 45, 724", false, "Toledo", "España",
       "45", "724"},
      // Codes that no row has: the loads' defaults (724 "España", no
      // province) must not replace what the customer row holds.
      {"unknown codes keep the row", "'Oporto', 'Portugal', 99, NULL", true, "Oporto", "Portugal",
       "99", "NULL"},
      {"unknown country code", "'Faro', 'Portugal', NULL, 620", true, "Faro", "Portugal", "NULL",
       "620"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    db.Exec("DELETE FROM CLIENTE");
    db.Exec(std::string("INSERT INTO CLIENTE (CLIENTE_, NOMBRE, PROVINCIA, PAIS, PROVINCIA_, PAIS_) "
                        "VALUES (12, 'Ana', ") + caso.columnas + ")");
    TCliente c;
    c.Limpiar();
    c.SetCliente(12);
    if (caso.consulta) {
      ASSERT_EQ(c.Consulta(query.get()), 1);
    } else {
      c.LeerCampos(&Leer("SELECT * FROM CLIENTE WHERE CLIENTE_ = 12"));
    }
    ASSERT_EQ(c.Update(sql.get()), 1);
    auto& f = Leer("SELECT PROVINCIA, PAIS, PROVINCIA_, PAIS_ FROM CLIENTE WHERE CLIENTE_ = 12");
    EXPECT_EQ(f.FieldByName("PROVINCIA").AsString(), caso.provincia);
    EXPECT_EQ(f.FieldByName("PAIS").AsString(), caso.pais);
    // Turns NULL into a word so that one comparison covers both outcomes; a NULL code rewritten as
    // 0 would read "0" and fail.
    auto codigo = [&f](const char* columna) {
      return f.FieldByName(columna).IsNull() ? std::string("NULL") : f.FieldByName(columna).AsString();
    };
    EXPECT_EQ(codigo("PROVINCIA_"), caso.codigoProvincia);
    EXPECT_EQ(codigo("PAIS_"), caso.codigoPais);
  }
}

TEST_F(ClienteOpsTest, UpdateKeepsContactNumbersAndNumbersNewContactsAboveThem) {
  Cliente(12, "Ana");
  db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (12, 3, 'Eva')");
  db.Exec("INSERT INTO CONTACTOCLI (CLIENTE_, NUMEROCONT_, CONTACTO_NOMBRE) VALUES (12, 5, 'Luis')");
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (12, 4, 'A')");
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (12, 9, 'B')");

  TCliente c;
  c.Limpiar();
  c.SetCliente(12);
  ASSERT_EQ(c.Consulta(query.get()), 1);
  auto* nuevo = new TContactoCliente();
  nuevo->CONTACTO_NOMBRE = "Sara";
  c.Contactos.Add(nuevo);
  auto* copia = new TContactoCliente();  // repeats a number already kept
  *copia = *c.Contactos[0];
  // The copy took over number 3 along with the other fields, so only the name tells the two
  // contacts apart in the table.
  copia->CONTACTO_NOMBRE = "Eva bis";
  c.Contactos.Add(copia);
  ASSERT_EQ(c.Update(sql.get()), 1);

  struct Esperado {
    int numero;
    const char* nombre;
  };
  // The loaded contacts keep 3 and 5. The new one has no number and gets one above the highest, 6.
  // The copy asks for 3, which is already taken by an earlier contact in the list, so it is
  // numbered anew as 7.
  const std::vector<Esperado> esperados = {{3, "Eva"}, {5, "Luis"}, {6, "Sara"}, {7, "Eva bis"}};
  auto& k = Leer("SELECT NUMEROCONT_, CONTACTO_NOMBRE FROM CONTACTOCLI WHERE CLIENTE_ = 12 ORDER BY NUMEROCONT_");
  for (const Esperado& e : esperados) {
    ASSERT_FALSE(k.Eof());
    EXPECT_EQ(k.FieldByName("NUMEROCONT_").AsInteger(), e.numero);
    EXPECT_EQ(k.FieldByName("CONTACTO_NOMBRE").AsString(), e.nombre);
    k.Next();
  }
  EXPECT_TRUE(k.Eof());
  // The number given is written back into the contact object, so a second update would find it
  // there and keep it.
  EXPECT_EQ(nuevo->NUMEROCONT_, 6);

  // Shipping addresses are numbered by their place in the list.
  auto& d = Leer("SELECT NUMERO, ENVIO_DIRECCION FROM DIRECCIONENVIO ORDER BY NUMERO");
  EXPECT_EQ(d.FieldByName("NUMERO").AsInteger(), 1);
  EXPECT_EQ(d.FieldByName("ENVIO_DIRECCION").AsString(), "A");
  d.Next();
  EXPECT_EQ(d.FieldByName("NUMERO").AsInteger(), 2);
  EXPECT_EQ(d.FieldByName("ENVIO_DIRECCION").AsString(), "B");
}

TEST_F(ClienteOpsTest, UpdateRewritesSubaccountsAndVehiclesOnlyWhenTheirListsWereLoaded) {
  Cliente(12, "Ana");
  db.Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION) VALUES (12, 1, 'Vieja')");
  db.Exec("INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_) VALUES ('0000AAA', 12)");

  TCliente c;
  c.Limpiar();
  c.SetCliente(12);
  ASSERT_EQ(c.Consulta(query.get()), 1);
  // Both lists are empty and their flags are false after the load. If the update took the empty
  // lists at their word it would delete the stored sub-account and vehicle, hence the counts of 1
  // that follow.
  ASSERT_EQ(c.Update(sql.get()), 1);
  EXPECT_EQ(db.Count("SUBCUENTA"), 1);
  EXPECT_EQ(db.Count("AUTOMOVIL"), 1);

  auto* s = new TSubcuenta();
  s->SetNumero(7);
  s->Descripcion = "Almacén";
  s->Provincia.SetCodigo(0);
  s->NomProvincia = "Ródano";  // read with the row; the province object has no name
  s->Pais.SetCodigo(250);
  s->Pais.SetNombre("Francia");
  s->Longitud = -3.5;
  s->Latitud = 40.25;
  c.Subcuentas.Add(s);
  auto* a = new TAutomovil();
  a->Matricula = "1234BBB";
  a->Cliente->SetCliente(12);
  c.Automoviles.Add(a);
  // Raising the flags declares the lists complete, and the update then replaces the stored rows
  // with them: sub-account 1 and vehicle 0000AAA are in neither list and disappear.
  c.SubcuentasCargadas = true;
  c.AutomovilesCargados = true;
  // A value unlike the sub-account's -3.5, so that writing the customer's longitude into
  // SCLONGITUD would be noticed.
  c.LONGITUD = 99;
  ASSERT_EQ(c.Update(sql.get()), 1);

  auto& fs = Leer("SELECT * FROM SUBCUENTA");
  EXPECT_EQ(fs.FieldByName("NUMERO").AsInteger(), 7);
  EXPECT_EQ(fs.FieldByName("CLIENTE_").AsInteger(), 12);
  EXPECT_EQ(fs.FieldByName("DESCRIPCION").AsString(), "Almacén");
  EXPECT_EQ(fs.FieldByName("PAIS").AsString(), "Francia");
  // The province code is 0, so the name comes from the text kept with the sub-account, and the
  // code itself goes in as NULL.
  EXPECT_EQ(fs.FieldByName("PROVINCIA").AsString(), "Ródano");
  EXPECT_TRUE(fs.FieldByName("PROVINCIA_").IsNull());
  EXPECT_TRUE(fs.FieldByName("RUTA_").IsNull());
  EXPECT_EQ(fs.FieldByName("SCLONGITUD").AsDouble(), -3.5);
  EXPECT_EQ(fs.FieldByName("SCLATITUD").AsDouble(), 40.25);
  EXPECT_EQ(db.Count("SUBCUENTA"), 1);
  auto& fa = Leer("SELECT MATRICULA_, CLIENTE_ FROM AUTOMOVIL");
  EXPECT_EQ(fa.FieldByName("MATRICULA_").AsString(), "1234BBB");
  EXPECT_EQ(fa.FieldByName("CLIENTE_").AsInteger(), 12);
  EXPECT_EQ(db.Count("AUTOMOVIL"), 1);
}

TEST_F(ClienteOpsTest, UpdateWritesAChangedIbanAndBic) {
  Cliente(12, "Ana");
  db.Exec("INSERT INTO BANCO (ENTIDAD, SUCURSAL, BIC) VALUES (2100, 38, 'VIEJO')");
  db.Exec("INSERT INTO CUENTABANCARIA (ENTIDAD, SUCURSAL, CUENTA_, DC, IBAN, CTACONTABLE) "
          "VALUES (2100, 38, 555, 1, 'ES00', '572')");
  // The customer's row holds only the three parts of the key; the IBAN and the BIC live in the
  // tables of accounts and banks, which is where the update has to write them.
  db.Exec("UPDATE CLIENTE SET ENTIDAD = 2100, SUCURSAL = 38, CUENTA_ = 555 WHERE CLIENTE_ = 12");

  TCliente c;
  c.Limpiar();
  c.SetCliente(12);
  ASSERT_EQ(c.Consulta(query.get()), 1);
  c.CuentaBancaria->IBAN = "ES7621000038";
  c.CuentaBancaria->DC = 76;
  c.CuentaBancaria->CtaContable = "no se escribe";
  c.BancoCuenta->BIC = "CAIXESBBXXX";
  // Nothing marked: nothing written.
  ASSERT_EQ(c.Update(sql.get()), 1);
  EXPECT_EQ(Leer("SELECT IBAN FROM CUENTABANCARIA").FieldByName("IBAN").AsString(), "ES00");
  EXPECT_EQ(Leer("SELECT BIC FROM BANCO").FieldByName("BIC").AsString(), "VIEJO");

  // The account and the bank carry separate marks, and the update writes just what is marked, then
  // lowers the mark. For the account it writes the IBAN and the check digits but not CTACONTABLE,
  // which must still be '572' although the object holds another text.
  c.CuentaBancaria->SetModificado(1);
  c.BancoCuenta->SetModificado(1);
  ASSERT_EQ(c.Update(sql.get()), 1);
  auto& cb = Leer("SELECT IBAN, DC, CTACONTABLE FROM CUENTABANCARIA");
  EXPECT_EQ(cb.FieldByName("IBAN").AsString(), "ES7621000038");
  EXPECT_EQ(cb.FieldByName("DC").AsInteger(), 76);
  EXPECT_EQ(cb.FieldByName("CTACONTABLE").AsString(), "572");
  EXPECT_EQ(Leer("SELECT BIC FROM BANCO").FieldByName("BIC").AsString(), "CAIXESBBXXX");
  EXPECT_EQ(c.CuentaBancaria->Modificado, 0);
  EXPECT_EQ(c.CuentaBancaria->Actualizado, 1);
  EXPECT_EQ(c.BancoCuenta->Modificado, 0);
}

// ---- dependent rows on their own ----

TEST_F(ClienteOpsTest, InsertarDireccionesEnvioWritesTheObjectsNamesAndNullCodes) {
  Geografia();
  TCliente c;
  Nuevo(c, 12, "Ana");
  auto* d = new TDireccionEnvio();
  d->SetDireccion("Mayor 1");
  // Must lose to the name in the province object: the row is expected to hold Cuenca.
  d->ENVIO_Provincia = "texto propio";
  d->Provincia->SetCodigo(16);
  d->Provincia->Nombre = "Cuenca";
  // A code of 0 is stored as NULL, but the name set beside it is still written, so the row keeps
  // Andorra without a code.
  d->Pais->SetCodigo(0);
  d->Pais->SetNombre("Andorra");
  c.DireccionesEnvio.Add(d);
  // Codes without names, as a row reader leaves them: named after the codes.
  auto* sinNombres = new TDireccionEnvio();
  sinNombres->ENVIO_Provincia = "Toledo (texto)";
  sinNombres->Provincia->SetCodigo(45);
  sinNombres->Provincia->Pais->SetCodigo(724);
  sinNombres->Pais->SetCodigo(724);
  // Emptied so that the España expected in the second row has to be looked up by the code 724.
  sinNombres->Pais->SetNombre("");
  c.DireccionesEnvio.Add(sinNombres);
  // The answer is 0 although two rows are written, so it must not be taken for a row count.
  EXPECT_EQ(c.InsertarDireccionesEnvio(sql.get()), 0);
  EXPECT_FALSE(sql->Open());
  auto& f = Leer("SELECT * FROM DIRECCIONENVIO ORDER BY NUMERO");
  EXPECT_EQ(f.FieldByName("NUMERO").AsInteger(), 1);
  EXPECT_EQ(f.FieldByName("ENVIO_PROVINCIA").AsString(), "Cuenca");
  EXPECT_EQ(f.FieldByName("ENVIO_PAIS").AsString(), "Andorra");
  EXPECT_EQ(f.FieldByName("PROVINCIA_").AsInteger(), 16);
  EXPECT_TRUE(f.FieldByName("PAIS_").IsNull());
  f.Next();
  EXPECT_EQ(f.FieldByName("NUMERO").AsInteger(), 2);
  EXPECT_EQ(f.FieldByName("ENVIO_PROVINCIA").AsString(), "Toledo");
  EXPECT_EQ(f.FieldByName("ENVIO_PAIS").AsString(), "España");
}

// A country given by its code alone is written under the name the country
// has in PAIS: a prospect in France made a customer, as serving its order
// does, and an address or a contact that carries only the code.
TEST_F(ClienteOpsTest, ACountryGivenOnlyByItsCodeIsWrittenUnderItsOwnName) {
  Geografia();
  int32_t posible = 0;
  // The prospect's text agrees with the code, is empty, or names another country. The code 250 has
  // to win in all three rounds.
  for (const char* texto : {"Francia", "", "España"}) {
    SCOPED_TRACE(std::string("prospect's text '") + texto + "'");
    // The prospects of earlier rounds stay in the table, so each round needs a key of its own.
    ++posible;
    db.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, PAIS, PAIS_) VALUES (" + std::to_string(posible) +
            ", 'Claire', '" + texto + "', 250)");
    TPosibleCliente p;
    p.Codigo = posible;
    ASSERT_EQ(p.Consulta(query.get()), 1);
    TCliente c;
    c.Limpiar();
    c.AsignarPosibleCliente(p);
    // The customer saved in each round occupies its code, so the next round is given a different
    // one. The code is only answered by the call and has to be set by the caller.
    c.SetCliente(c.NuevoCodigoRango(query.get(), 1, 999999));
    ASSERT_EQ(c.Save(sql.get()), 1);
    auto& f = Leer("SELECT PAIS_, PAIS FROM CLIENTE WHERE CLIENTE_ = " + std::to_string(c.CLIENTE_));
    EXPECT_EQ(f.FieldByName("PAIS_").AsInteger(), 250);
    EXPECT_EQ(f.FieldByName("PAIS").AsString(), "Francia");
  }

  // The update of a customer moved to another country by its code.
  TCliente c;
  Nuevo(c, 40, "Pierre");
  ASSERT_EQ(c.Save(sql.get()), 1);
  c.Pais->SetCodigo(250);
  // Contradicts the code on purpose: this outdated text must not reach the row.
  c.PAIS = "España";
  auto* d = new TDireccionEnvio();
  d->SetDireccion("Rue 1");
  // A new address starts with country 724, and only the code is changed here, as a caller that
  // knows nothing but the code would do.
  d->Pais->SetCodigo(250);
  c.DireccionesEnvio.Add(d);
  auto* k = new TContactoCliente();
  k->CONTACTO_NOMBRE = "Luc";
  k->Pais->SetCodigo(250);
  c.Contactos.Add(k);
  c.Update(sql.get());
  // Joining with || gives NULL when either side is NULL, so one comparison checks that both the
  // code and the name were stored.
  EXPECT_EQ(Leer("SELECT PAIS_ || ' ' || PAIS FROM CLIENTE WHERE CLIENTE_ = 40").Fields(0).AsString(), "250 Francia");
  EXPECT_EQ(Leer("SELECT PAIS_ || ' ' || ENVIO_PAIS FROM DIRECCIONENVIO WHERE CLIENTE_ = 40").Fields(0).AsString(),
            "250 Francia");
  EXPECT_EQ(Leer("SELECT PAIS_ || ' ' || CONTACTO_PAIS FROM CONTACTOCLI WHERE CLIENTE_ = 40").Fields(0).AsString(),
            "250 Francia");
  // Spain keeps its name, and a code the ERP does not know keeps the text.
  Nuevo(c, 41, "Ana");
  c.Pais->SetCodigo(999);
  c.PAIS = "Narnia";
  ASSERT_EQ(c.Save(sql.get()), 1);
  EXPECT_EQ(Leer("SELECT PAIS_ || ' ' || PAIS FROM CLIENTE WHERE CLIENTE_ = 41").Fields(0).AsString(), "999 Narnia");
  TCliente e;
  // No country is set, so the 724 and its name come from the cleared customer.
  Nuevo(e, 42, "Eva");
  ASSERT_EQ(e.Save(sql.get()), 1);
  EXPECT_EQ(Leer("SELECT PAIS_ || ' ' || PAIS FROM CLIENTE WHERE CLIENTE_ = 42").Fields(0).AsString(), "724 España");
  EXPECT_EQ(errores->Count(), 0u);
}

// ---- free code in a range ----

TEST_F(ClienteOpsTest, NuevoCodigoRangoAnswersTheFirstFreeCodeOfTheRange) {
  struct Caso {
    std::vector<int> usados;
    int inicial, final, esperado;
  };
  // Both ends belong to the range: with 5 to 9 in use the answer is 10, the upper end itself.
  // Codes outside it do not count, so 1, 2, 3 and 20 leave 5 free. Gaps come before the end of the
  // sequence: 1, 2, 3 and 7 give 4, and 5 and 7 give 6.
  const std::vector<Caso> casos = {
      {{}, 1, 999999, 1},
      {{1, 2, 3, 7}, 1, 999999, 4},
      {{2, 3}, 1, 999999, 1},
      {{1, 2, 3, 4, 5}, 1, 999999, 6},
      {{5, 6, 7, 8, 9}, 5, 10, 10},
      {{1, 2, 3, 20}, 5, 10, 5},
      {{5, 7}, 5, 10, 6},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(::testing::Message() << caso.inicial << "-" << caso.final << " with "
                                      << caso.usados.size() << " codes used");
    db.Exec("DELETE FROM CLIENTE");
    for (int u : caso.usados) Cliente(u);
    TCliente c;
    Nuevo(c, 77, "Quien pregunta");
    EXPECT_EQ(c.NuevoCodigoRango(query.get(), caso.inicial, caso.final), caso.esperado);
    // The call only answers a code; the customer that asked keeps its own.
    EXPECT_EQ(c.CLIENTE_, 77);
  }
}

TEST_F(ClienteOpsTest, NuevoCodigoRangoOfAFullRangeRaisesInsteadOfAnsweringAUsedCode) {
  // Fills all six codes from 5 to 10, both ends included, so that no free one is left.
  for (int u = 5; u <= 10; ++u) Cliente(u);
  TCliente c;
  c.Limpiar();
  try {
    c.NuevoCodigoRango(query.get(), 5, 10);
    // Ends the test at once when no exception came; otherwise the test would pass without having
    // checked anything.
    FAIL() << "a used code was answered";
  } catch (const qv::Exception& e) {
    EXPECT_EQ(e.Message(), "No hay ningún código de cliente libre en el rango 5-10");
  }
}

// ---- accounts and balances ----

TEST_F(ClienteOpsTest, GenerarCuentasContablesPadsThePrefixToTheAccountLength) {
  struct Caso {
    int cliente, digitos;
    const char *cuenta, *anticipos;
  };
  // The customer code goes last and the prefix, 430 or 438 followed by zeros, fills the digits
  // that remain. For 25 in 10 digits that is eight characters, 43000000, and then 25. In 3 digits
  // only the 4 fits, which makes both accounts 425, and in 2 or 0 digits the code stands alone.
  // The prefix stops at twelve characters, so 7 in 20 digits gives only thirteen.
  const std::vector<Caso> casos = {
      {25, 10, "4300000025", "4380000025"},
      {25, 3, "425", "425"},
      {25, 2, "25", "25"},
      {25, 0, "25", "25"},
      {7, 20, "4300000000007", "4380000000007"},
      {123456, 9, "430123456", "438123456"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(::testing::Message() << caso.cliente << " / " << caso.digitos);
    TCliente c;
    Nuevo(c, caso.cliente, "");
    const std::string r = c.GenerarCuentasContables(caso.digitos);
    EXPECT_EQ(c.CTACONTABLE, caso.cuenta);
    EXPECT_EQ(c.CTACONANTICIPOS, caso.anticipos);
    EXPECT_EQ(r, std::string(caso.cuenta) + "," + caso.anticipos);
  }
}

TEST_F(ClienteOpsTest, BalanceUpdatesWriteTheirColumnsOnly) {
  Cliente(12);
  TCliente c;
  Nuevo(c, 12, "");
  c.SetSaldo(120.5);
  // Differs from the debit passed to ActualizarDebeHaber below, which writes its arguments and
  // neither uses nor changes the object's DEBE and HABER. ActualizarSaldo, in contrast, takes the
  // balance from the object.
  c.SetDebe(1);
  EXPECT_EQ(c.ActualizarSaldo(sql.get()), 1);
  EXPECT_EQ(c.ActualizarDebeHaber(sql.get(), 300.25, 179.75), 1);
  EXPECT_EQ(c.DEBE, 1);
  EXPECT_EQ(c.HABER, 0);
  auto& f = Leer("SELECT SALDO, DEBE, HABER, NOMBRE FROM CLIENTE WHERE CLIENTE_ = 12");
  EXPECT_EQ(f.FieldByName("SALDO").AsDouble(), 120.5);
  EXPECT_EQ(f.FieldByName("DEBE").AsDouble(), 300.25);
  EXPECT_EQ(f.FieldByName("HABER").AsDouble(), 179.75);
  // The object's name is empty, so finding the stored one unchanged shows that the balance updates
  // leave the other columns alone.
  EXPECT_EQ(f.FieldByName("NOMBRE").AsString(), "Cliente");

  TCliente ausente;
  Nuevo(ausente, 13, "");
  EXPECT_EQ(ausente.ActualizarSaldo(sql.get()), 0);
  EXPECT_EQ(ausente.ActualizarDebeHaber(sql.get(), 1, 2), 0);
}

// ---- the sub-account's load ----

TEST_F(ClienteOpsTest, SubcuentaConsultaLoadsTheSubaccountAndItsCustomer) {
  Cliente(12, "Ana");
  db.Exec("INSERT INTO DIRECCIONENVIO (CLIENTE_, NUMERO, ENVIO_DIRECCION) VALUES (12, 1, 'Mayor 1')");
  db.Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, DESCRIPCION, RUTA_) VALUES (12, 2, 'Tienda', 'R9')");

  TSubcuenta s;
  // A sub-account is identified by its customer and its number together, so both have to be set
  // before the load.
  s.Cliente->SetCliente(12);
  s.SetNumero(2);
  EXPECT_EQ(s.Consulta(query.get()), 1);
  EXPECT_EQ(s.Descripcion, "Tienda");
  EXPECT_EQ(s.Ruta->Codigo, "R9");
  EXPECT_EQ(s.Cliente->NOMBRE, "Ana");
  // The customer comes with its dependent lists, as from its own load, and not just with the
  // columns of its row.
  EXPECT_EQ(s.Cliente->DireccionesEnvio.Count(), 1);
  EXPECT_FALSE(query->Active());

  // Customer 12 exists but has no sub-account 3. The load then answers 0 and does not read the
  // customer either, which is why its name stays empty.
  TSubcuenta otra;
  otra.Cliente->SetCliente(12);
  otra.SetNumero(3);
  EXPECT_EQ(otra.Consulta(query.get()), 0);
  EXPECT_EQ(otra.Descripcion, "");
  EXPECT_EQ(otra.Cliente->NOMBRE, "");
}

}  // namespace
}  // namespace qv::business::testing

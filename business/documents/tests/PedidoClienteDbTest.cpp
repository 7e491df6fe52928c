// Customer orders stored in the ERP stand-in: the header written column by
// column and read back, the numbering from the series' counter, the order's
// own columns, and failures that must reach the caller.
#include <gtest/gtest.h>

#include <cfenv>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Automovil.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/FormaEnvio.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/documents/tests/DocumentosVentaFixture.h"
#include "business/framework/Sentencia.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/pos/TipoVenta.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/FormaPago.h"
#include "standins/erp/testing/ColumnRoundTrip.h"

namespace qv::business::testing {
namespace {

using qv::db::ResetStatementCounters;
using qv::db::StatementCounters;
using qv::testing::ColumnRoundTrip;
using qv::testing::RoundTripColumn;

// Stores sales documents through Save, Update and the other writing calls on sql_, then checks the
// rows by plain SQL or through a second, empty document that Consulta fills, so a value left in
// the writing object can't pass for a stored one. Documents are built with Nuevo and Linea; where
// amounts matter CalcularTotales comes before Save, because Save writes the totals the object
// holds. The cases of a loop share the fixture's database, transaction and informes_, so they
// clear rows or reports where a round counts them. TIPO_ tells the kinds apart: 8 quote, 9 order,
// 10 delivery note.
class PedidoClienteDbTest : public DocumentosVentaTest {
 protected:
  // The order of series 1 and this number loaded into leido; what its
  // Consulta gave.
  int32_t Leer(TPedidoCliente& leido, int32_t numero) {
    // Series and number are all that is set, so the type part of the key has to come from the
    // TPedidoCliente itself. Pass a fresh object: one that was used before could show its old
    // values as loaded ones.
    leido.Serie->SetSerie(1);
    leido.Numero = numero;
    // The result is a count of header rows, not a flag: an order whose delivery point has two
    // vehicles gives 2 in a later test. Callers that assert 1 rely on no joined table multiplying
    // the header.
    return leido.Consulta(q_.get());
  }
};

// Every header column of an order: a distinct value on insert, another on
// update, and the columns with a NULL rule stored as NULL.
TEST_F(PedidoClienteDbTest, TheHeaderTravelsColumnByColumnThroughInsertAndUpdate) {
  // The FORMAENVIO_ entry below writes MRW on the insert and SEU on the update; both rows are made
  // first so that each code names a shipping method that exists.
  db_.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajero')");
  db_.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('SEU', 'Seur')");
  auto p = Nuevo<TPedidoCliente>();
  // Given by hand, because the row's key has to be known before the save: the ColumnRoundTrip
  // below looks for number 500.
  p->Numero = 500;
  // Half a day is added to each date, so a time of day lost on the way shows as a difference:
  // fecha(3) is noon of 3 May 2026, not midnight.
  const auto fecha = [](int d) { return qv::Variant::FromDateTime(qv::EncodeDate(2026, 5, d) + 0.5); };
  // One entry per column: its name, the value for the insert, the value for the update, the value
  // that must end as NULL ({} where the column has no such rule) and the setter that puts a value
  // into p. Neighbouring columns get different numbers (BASE1 10.1, BASE2 10.2, BASE3 10.3), so
  // two swapped parameters can't go unseen. Only POSIBLECLIENTE_ has the same value, 0, for both
  // writes. A new header column needs an entry here to be covered.
  std::vector<RoundTripColumn> cols = {
      {"NOMVENDEDOR", "Ana", "Berta", {}, [&](const qv::Variant& v) { p->Vendedor->Nombre = v.ToString(); }},
      {"FECHA", fecha(3), fecha(4), {}, [&](const qv::Variant& v) { p->FECHA = v.ToDateTime(); }},
      {"NOMCLI", "Cliente A", "Cliente B", {}, [&](const qv::Variant& v) { p->Cliente->NOMBRE = v.ToString(); }},
      {"PORDTO", 1.5, 2.5, {}, [&](const qv::Variant& v) { p->PORDTO = v.ToDouble(); }},
      {"IMPORTEDTO", 3.25, 4.25, {}, [&](const qv::Variant& v) { p->IMPORTEDTO = v.ToDouble(); }},
      {"PORRECFINANCIERO", 1.1, 1.2, {}, [&](const qv::Variant& v) { p->PORRECFINANCIERO = v.ToDouble(); }},
      {"IMPORTERECFINANCIERO", 2.1, 2.2, {}, [&](const qv::Variant& v) { p->IMPORTERECFINANCIERO = v.ToDouble(); }},
      {"BASE1", 10.1, 11.1, {}, [&](const qv::Variant& v) { p->BASE1 = v.ToDouble(); }},
      {"BASE2", 10.2, 11.2, {}, [&](const qv::Variant& v) { p->BASE2 = v.ToDouble(); }},
      {"BASE3", 10.3, 11.3, {}, [&](const qv::Variant& v) { p->BASE3 = v.ToDouble(); }},
      {"BASEEXENTA", 10.4, 11.4, {}, [&](const qv::Variant& v) { p->BASEEXENTA = v.ToDouble(); }},
      {"IVA1", 20.1, 21.1, {}, [&](const qv::Variant& v) { p->IVA1 = v.ToDouble(); }},
      {"IVA2", 20.2, 21.2, {}, [&](const qv::Variant& v) { p->IVA2 = v.ToDouble(); }},
      {"IVA3", 20.3, 21.3, {}, [&](const qv::Variant& v) { p->IVA3 = v.ToDouble(); }},
      {"RECARGO1", 30.1, 31.1, {}, [&](const qv::Variant& v) { p->RECARGO1 = v.ToDouble(); }},
      {"RECARGO2", 30.2, 31.2, {}, [&](const qv::Variant& v) { p->RECARGO2 = v.ToDouble(); }},
      {"RECARGO3", 30.3, 31.3, {}, [&](const qv::Variant& v) { p->RECARGO3 = v.ToDouble(); }},
      {"TOTALBASE", 40.1, 41.1, {}, [&](const qv::Variant& v) { p->TOTALBASE = v.ToDouble(); }},
      {"TOTALIVA", 40.2, 41.2, {}, [&](const qv::Variant& v) { p->TOTALIVA = v.ToDouble(); }},
      {"TOTALRECARGO", 40.3, 41.3, {}, [&](const qv::Variant& v) { p->TOTALRECARGO = v.ToDouble(); }},
      {"TOTAL", 140.4, 141.4, {}, [&](const qv::Variant& v) { p->TOTAL = v.ToDouble(); }},
      {"STOCK", "S", "N", {}, [&](const qv::Variant& v) { p->STOCK = v.ToString() == "S"; }},
      {"REFERENCIA", "REF-A", "REF-B", {}, [&](const qv::Variant& v) { p->REFERENCIA = v.ToString(); }},
      {"NUMBULTOS", 3, 4, {}, [&](const qv::Variant& v) { p->NUMBULTOS = v.ToInt(); }},
      {"SUBTOTAL", 50.5, 51.5, {}, [&](const qv::Variant& v) { p->SUBTOTAL = v.ToDouble(); }},
      {"PORTES", 6.5, 7.5, {}, [&](const qv::Variant& v) { p->PORTES = v.ToDouble(); }},
      {"CODIVAPORTES", 1, 2, {}, [&](const qv::Variant& v) { p->IvaPortes->Codigo = v.ToInt(); }},
      {"COBRADO", "S", "N", {}, [&](const qv::Variant& v) { p->COBRADO = v.ToString() == "S"; }},
      {"IVAPORTES", 1.36, 1.46, {}, [&](const qv::Variant& v) { p->IVAPORTES = v.ToDouble(); }},
      {"RECPORTES", 0.33, 0.43, {}, [&](const qv::Variant& v) { p->RECPORTES = v.ToDouble(); }},
      {"ENVIO_DIRECCION", "Dir A", "Dir B", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Direccion = v.ToString(); }},
      {"ENVIO_POBLACION", "Pob A", "Pob B", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Poblacion = v.ToString(); }},
      {"ENVIO_PROVINCIA", "Prov A", "Prov B", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Provincia = v.ToString(); }},
      {"ENVIO_CPOSTAL", "28001", "28002", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_CPostal = v.ToString(); }},
      {"ENVIO_PAIS", "Pais A", "Pais B", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Pais = v.ToString(); }},
      {"ENVIO_TELEFONO1", "111", "112", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Telefono1 = v.ToString(); }},
      {"ENVIO_TELEFONO2", "221", "222", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Telefono2 = v.ToString(); }},
      {"ENVIO_FAX", "331", "332", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Fax = v.ToString(); }},
      {"ENVIO_EMAIL", "a@x.example", "b@x.example", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Email = v.ToString(); }},
      {"ENVIO_OBRA", "Obra A", "Obra B", {}, [&](const qv::Variant& v) { p->DireccionEnvio->ENVIO_Obra = v.ToString(); }},
      {"FORMAENVIO_", "MRW", "SEU", "", [&](const qv::Variant& v) { p->FormaEnvio->FORMAENVIO_ = v.ToString(); }},
      {"REPARTIDOR", "R1", "R2", "", [&](const qv::Variant& v) { p->Repartidor->Vendedor = v.ToString(); }},
      {"TRANSPORTISTA", "Trans A", "Trans B", "", [&](const qv::Variant& v) { p->TRANSPORTISTA = v.ToString(); }},
      {"CONDUCTOR", "Cond A", "Cond B", "", [&](const qv::Variant& v) { p->CONDUCTOR = v.ToString(); }},
      {"MATRICULA", "1234ABC", "5678DEF", "", [&](const qv::Variant& v) { p->MATRICULA = v.ToString(); }},
      {"OBSERVACIONES", "Notas A", "Notas B", {}, [&](const qv::Variant& v) { p->OBSERVACIONES = v.ToString(); }},
      {"NOMCOMERCIALCLI", "Com A", "Com B", {}, [&](const qv::Variant& v) { p->Cliente->NOMCOMERCIAL = v.ToString(); }},
      {"NIFCLI", "NIF-A", "NIF-B", {}, [&](const qv::Variant& v) { p->Cliente->NIF = v.ToString(); }},
      {"DIRECCIONCLI", "CDir A", "CDir B", {}, [&](const qv::Variant& v) { p->Cliente->DIRECCION = v.ToString(); }},
      {"CPOSTALCLI", "46001", "46002", {}, [&](const qv::Variant& v) { p->Cliente->CPOSTAL = v.ToString(); }},
      {"POBLACIONCLI", "CPob A", "CPob B", {}, [&](const qv::Variant& v) { p->Cliente->POBLACION = v.ToString(); }},
      {"PROVINCIACLI", "CProv A", "CProv B", {}, [&](const qv::Variant& v) { p->Cliente->PROVINCIA = v.ToString(); }},
      {"IMPRETENCION", 0.71, 0.72, {}, [&](const qv::Variant& v) { p->IMPRETENCION = v.ToDouble(); }},
      {"TOTALTASAS", 0.81, 0.82, {}, [&](const qv::Variant& v) { p->TOTALTASAS = v.ToDouble(); }},
      {"ANTICIPO", 5.01, 5.02, {}, [&](const qv::Variant& v) { p->ANTICIPO = v.ToDouble(); }},
      {"ANTICIPOTOTAL", 6.01, 6.02, {}, [&](const qv::Variant& v) { p->ANTICIPOTOTAL = v.ToDouble(); }},
      {"FINALIZADO", "S", "N", {}, [&](const qv::Variant& v) { p->FINALIZADO = v.ToString() == "S"; }},
      {"SUBCUENTA", 7, 8, 0, [&](const qv::Variant& v) { p->Subcuenta->Numero = v.ToInt(); }},
      {"TOTALIVA_TASAS", 0.91, 0.92, {}, [&](const qv::Variant& v) { p->TOTALIVA_TASAS = v.ToDouble(); }},
      {"TOTALRECARGO_TASAS", 0.93, 0.94, {}, [&](const qv::Variant& v) { p->TOTALRECARGO_TASAS = v.ToDouble(); }},
      {"SA_FECHAFIRMA", fecha(5), fecha(6), qv::Variant::FromDateTime(0),
       [&](const qv::Variant& v) { p->FECHAFIRMA = v.ToDateTime(); }},
      {"NUMEROCONT_", 2, 3, 0, [&](const qv::Variant& v) { p->Contacto->NUMEROCONT_ = v.ToInt(); }},
      {"ID_TERMINAL", "T1", "T2", "  ", [&](const qv::Variant& v) { p->ID_TERMINAL = v.ToString(); }},
      {"ENVIADO_EMAIL", "S", "N", {}, [&](const qv::Variant& v) { p->ENVIADO_EMAIL = v.ToString() == "S"; }},
      {"TIPOVENTA_", "TV1", "TV2", " ", [&](const qv::Variant& v) { p->TipoVenta->Codigo = v.ToString(); }},
      {"TFIDE_NUMERO_", "CARD-1", "CARD-2", "", [&](const qv::Variant& v) { p->TFIDE_NUMERO_ = v.ToString(); }},
      {"FECHAPREVENTREGA", fecha(7), fecha(8), qv::Variant::FromDateTime(0),
       [&](const qv::Variant& v) { p->FECHAPREVENTREGA = v.ToDateTime(); }},
      {"POSIBLECLIENTE_", 0, 0, {}, [&](const qv::Variant& v) { p->PosibleCliente->Codigo = v.ToInt(); }},
  };
  // No setter touches these two names, so they are still filled when the codes beside them have
  // been emptied. That is what lets the last checks show that DESCTIPOVENTA and NOMREPARTIDOR go
  // NULL because of the code, not because the name was empty.
  p->TipoVenta->Descripcion = "Venta";
  p->Repartidor->Nombre = "Repartidor";
  // The key must match p: type 9 for an order, series 1 and the number 500 set above. With another
  // key the trip would look at a row the save never wrote.
  ColumnRoundTrip trip(db_.Db(), db_.Tr(), "SALIDAALMACEN", {{"TIPO_", 9}, {"SERIE_", 1}, {"NUMEROSALIDA_", 500}});
  // The setters run before each store, Save for the first values and Update for the later ones. An
  // ASSERT inside these lambdas leaves the lambda only, so after a refused store the trip still
  // goes on and may report column differences as well; read the first failure.
  trip.Run(cols, [&] { ASSERT_EQ(p->Save(sql_.get()), 1); }, [&] { ASSERT_EQ(p->Update(sql_.get()), 1); });
  EXPECT_EQ(informes_->Count(), 0u);
  // The partner columns follow their code's NULL rule.
  EXPECT_TRUE(Valor("SELECT DESCTIPOVENTA FROM SALIDAALMACEN WHERE TIPO_=9 AND NUMEROSALIDA_=500").IsNull());
  EXPECT_TRUE(Valor("SELECT TFIDE_MOV_PUNTOS FROM SALIDAALMACEN WHERE TIPO_=9 AND NUMEROSALIDA_=500").IsNull());
  EXPECT_TRUE(Valor("SELECT NOMREPARTIDOR FROM SALIDAALMACEN WHERE TIPO_=9 AND NUMEROSALIDA_=500").IsNull());
}

// The load reads back what the insert wrote, and an update after a load
// leaves the columns that no load reads as they were stored.
TEST_F(PedidoClienteDbTest, ALoadedOrderReadsItsHeaderAndItsUpdateKeepsUnreadColumns) {
  // The values set here are spread over the order's own columns, the shipping address and the
  // carriage VAT, so the load has to fill the owned objects as well as the plain fields.
  auto p = Nuevo<TPedidoCliente>();
  p->REFERENCIA = "#1001";
  p->PORTES = 4.95;
  p->IvaPortes->Codigo = 1;
  p->OBSERVACIONES = "Entregar por la tarde";
  p->DireccionEnvio->ENVIO_Direccion = "Calle Luna 3";
  p->FECHAPREVENTREGA = qv::EncodeDate(2026, 6, 1);
  ASSERT_EQ(p->Save(sql_.get()), 1);
  const int n = p->Numero;
  // Written by SQL, behind the object's back. The loaded order never learns of 7, 15 and X1, so an
  // Update that wrote these columns would replace them with the object's own values, and the
  // checks at the end would see it.
  db_.Exec("UPDATE SALIDAALMACEN SET CAJA_ = 7, PORRETENCION = 15, CCARTANTICIPO = 'X1' WHERE TIPO_ = 9 AND "
           "NUMEROSALIDA_ = " + std::to_string(n));
  // A second object, so that what is compared below can have come from the database only.
  TPedidoCliente c;
  c.Serie->SetSerie(1);
  c.Numero = n;
  ASSERT_EQ(c.Consulta(q_.get()), 1);
  EXPECT_EQ(c.REFERENCIA, "#1001");
  EXPECT_DOUBLE_EQ(c.PORTES, 4.95);
  EXPECT_EQ(c.IvaPortes->Codigo, 1);
  // The order was given just the code 1; the rate of 21 was never set on it, so the load must have
  // fetched it from the VAT type.
  EXPECT_DOUBLE_EQ(c.IvaPortes->Iva, 21.0);
  EXPECT_EQ(c.OBSERVACIONES, "Entregar por la tarde");
  EXPECT_EQ(c.DireccionEnvio->ENVIO_Direccion, "Calle Luna 3");
  EXPECT_EQ(c.Cliente->CLIENTE_, 2);
  EXPECT_EQ(c.Almacen->Codigo, "001");
  EXPECT_DOUBLE_EQ(c.FECHAPREVENTREGA, qv::EncodeDate(2026, 6, 1));
  EXPECT_FALSE(c.Nuevo);
  // Update's result isn't asserted here. This change stands in for it: if the update had done
  // nothing, the three untouched columns would pass, but OBSERVACIONES would not read as Cambiado.
  c.OBSERVACIONES = "Cambiado";
  c.Update(sql_.get());
  const std::string w = " FROM SALIDAALMACEN WHERE TIPO_ = 9 AND NUMEROSALIDA_ = " + std::to_string(n);
  EXPECT_EQ(Entero("SELECT CAJA_" + w), 7);
  EXPECT_EQ(Entero("SELECT PORRETENCION" + w), 15);
  EXPECT_EQ(Valor("SELECT CCARTANTICIPO" + w).ToString(), "X1");
  EXPECT_EQ(Valor("SELECT OBSERVACIONES" + w).ToString(), "Cambiado");
  EXPECT_EQ(informes_->Count(), 0u);
}

// A quote's advance amounts are read by its load, so its update keeps them.
TEST_F(PedidoClienteDbTest, AQuoteUpdateKeepsItsStoredAdvanceAmounts) {
  auto q = Nuevo<TPresupuesto>();
  ASSERT_EQ(q->Save(sql_.get()), 1);
  // The type alone picks the row, since the quote just saved is the only one of type 8. A second
  // quote in this test would need the number in the condition and in the two reads below.
  db_.Exec("UPDATE SALIDAALMACEN SET ANTICIPO = 12.5, ANTICIPOTOTAL = 20 WHERE TIPO_ = 8");
  TPresupuesto c;
  c.Serie->SetSerie(1);
  c.Numero = q->Numero;
  ASSERT_EQ(c.Consulta(q_.get()), 1);
  // Update writes ANTICIPO and ANTICIPOTOTAL from the object. Had Consulta left them out, c would
  // hold its starting amounts and this call would overwrite 12.5 and 20 with them.
  c.Update(sql_.get());
  EXPECT_DOUBLE_EQ(Valor("SELECT ANTICIPO FROM SALIDAALMACEN WHERE TIPO_ = 8").ToDouble(), 12.5);
  EXPECT_DOUBLE_EQ(Valor("SELECT ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_ = 8").ToDouble(), 20);
}

// One numbering case: the counter and the delivery notes' first number before the save, the
// numbers already stored, and the number the new document must get. The counter expected
// afterwards isn't a field, as it is esperado + 1 in each case.
struct CasoNumero {
  const char* nombre;
  // Chooses the class to create and also the counter's column, as the index into the array of
  // names in the test; only 8, 9 and 10 are valid.
  int32_t tipo;
  int32_t contador;      // the kind's counter of series 1
  int32_t inicial;       // INIALBARANVENTA
  // Stored as header rows of the same type and series before the save; the order of the values has
  // no effect.
  std::vector<int> usados;
  int32_t esperado;
};

// New documents take the first free number at or above the counter, and
// the counter moves past it.
TEST_F(PedidoClienteDbTest, ANewDocumentTakesTheFirstFreeNumberAndMovesTheCounter) {
  // In the first case the search starts at 5, finds 5 and 6 taken and stops at 7; the counter then
  // becomes 8 although 8 is taken too, so it is a place to start looking, not a promise of a free
  // number. In the second case the counter 5 lies below the first number 1000, so the search
  // starts at 1000 and ends at 1002.
  const std::vector<CasoNumero> casos = {
      {"order, gap after the counter", 9, 5, 1, {5, 6, 8}, 7},
      {"delivery note, counter below the first number", 10, 5, 1000, {1000, 1001}, 1002},
      {"delivery note, numbers 5 6 7 used", 10, 5, 1, {5, 6, 7}, 8},
      {"quote, 10 11 13 used", 8, 10, 1, {10, 11, 13}, 12},
      {"order, nothing stored", 9, 3, 1, {}, 3},
  };
  // Indexed by TIPO_, so the column names have to stay at positions 8, 9 and 10; the positions
  // before them are only filler.
  const char* contador[] = {"", "", "", "", "", "", "", "", "SIGPRESUPUESTOVENTA", "SIGPEDIDOVENTA", "SIGALBARANVENTA"};
  for (const CasoNumero& c : casos) {
    SCOPED_TRACE(c.nombre);
    // Without this the numbers used by one case, and the document it saved, would be taken for the
    // next case of the same type.
    db_.Exec("DELETE FROM SALIDAALMACEN");
    // Counter and first number are both set again for each case, since the previous save moved a
    // counter and the second case leaves INIALBARANVENTA at 1000, which would push the next
    // delivery note up from 8 to 1000.
    db_.Exec(std::string("UPDATE SERIE SET ") + contador[c.tipo] + " = " + std::to_string(c.contador) +
             ", INIALBARANVENTA = " + std::to_string(c.inicial) + " WHERE SERIE_ = 1");
    for (int u : c.usados) {
      // Just the key and a customer: a number counts as used because a row has it, whatever else
      // the row holds and whether or not it has lines.
      db_.Exec("INSERT INTO SALIDAALMACEN (TIPO_, SERIE_, NUMEROSALIDA_, CLIENTE_) VALUES (" + std::to_string(c.tipo) +
               ", 1, " + std::to_string(u) + ", 2)");
    }
    // The number is not set, which is what makes Save look for one. The two casts give the
    // branches of the conditional one common type; without them a pointer to a quote and one to an
    // order don't convert to each other.
    std::unique_ptr<TAlbaranVenta> d = c.tipo == 8   ? std::unique_ptr<TAlbaranVenta>(Nuevo<TPresupuesto>())
                                       : c.tipo == 9 ? std::unique_ptr<TAlbaranVenta>(Nuevo<TPedidoCliente>())
                                                     : Nuevo<TAlbaranVenta>();
    ASSERT_EQ(d->Save(sql_.get()), 1);
    EXPECT_EQ(d->Numero, c.esperado);
    // The counter follows the number taken, not its own old value: in the case with the counter at
    // 5 and the first number at 1000 it goes straight to 1003.
    EXPECT_EQ(Entero(std::string("SELECT ") + contador[c.tipo] + " FROM SERIE WHERE SERIE_ = 1"), c.esperado + 1);
  }
  EXPECT_EQ(informes_->Count(), 0u);
}

// One refused save: the inputs given to the order and the message expected. An input that isn't
// the case's subject holds a value that passes, such as 0 for the payment terms, with the
// exception of the first case, which is wrong in two places on purpose.
struct CasoValidacion {
  const char* nombre;
  int32_t serie;
  int16_t formaPago;
  int32_t cliente;
  const char* almacen;
  const char* mensaje;
};

// The validations run in order and stop the save before anything is
// written; the report names the first failure.
TEST_F(PedidoClienteDbTest, ValidationFailuresAreReportedAndNothingIsWritten) {
  // The first case has both an unknown series and an unknown warehouse and expects the series'
  // message, so it fixes the order of the checks: the series is looked at before the warehouse,
  // and a single report is made. Customer 0 and customer 4242 get different messages, as no
  // customer at all is not the same as one that can't be found.
  const std::vector<CasoValidacion> casos = {
      {"series", 99, 0, 2, "999", "¡La serie indicada no existe!"},
      {"payment terms", 1, 77, 2, "001", "¡La forma de pago indicada no existe!"},
      {"no customer nor lead", 1, 0, 0, "001", "¡Indique un cliente/posible cliente!"},
      {"unknown customer", 1, 0, 4242, "001", "¡El cliente indicado no existe!"},
      {"warehouse", 1, 0, 2, "999", "¡El almacén indicado no existe!"},
  };
  for (const CasoValidacion& c : casos) {
    SCOPED_TRACE(c.nombre);
    // The sink goes on collecting over the whole loop, so it is emptied to let the count of 1
    // below speak for this case alone.
    informes_->Clear();
    auto p = Nuevo<TPedidoCliente>(c.serie, 2);
    // Replaced after the order is built, so that Save meets the case's code as it is, be it 0 or
    // 4242.
    p->Cliente->CLIENTE_ = c.cliente;
    p->FormaPago->Codigo = c.formaPago;
    p->Almacen->Codigo = c.almacen;
    // A failed validation is answered with 0 and a report, not with an exception. A failure once
    // writing has begun is thrown instead, as the next test shows, so callers have to handle both.
    EXPECT_EQ(p->Save(sql_.get()), 0);
    EXPECT_EQ(db_.Count("SALIDAALMACEN"), 0);
    ASSERT_EQ(informes_->Count(), 1u);
    EXPECT_EQ(informes_->Entries()[0].text, std::string("Save - Pedido de Venta: \n\n") + c.mensaje);
  }
  // Still at its starting value after five refused saves: the counter doesn't move for a document
  // that fails its validations.
  EXPECT_EQ(Entero("SELECT SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 1"), 1);
}

// A failure after the header insert (here a line the database refuses)
// reaches the caller, who rolls the whole order back; the old behaviour
// answered 1 as if the order had been stored.
TEST_F(PedidoClienteDbTest, AFailureAfterTheHeaderInsertReachesTheCaller) {
  // Both the order and its base class are tried, since either Save could swallow the exception on
  // its way out.
  for (bool pedido : {true, false}) {
    SCOPED_TRACE(pedido ? "order" : "delivery note");
    informes_->Clear();
    std::unique_ptr<TAlbaranVenta> d =
        pedido ? std::unique_ptr<TAlbaranVenta>(Nuevo<TPedidoCliente>()) : Nuevo<TAlbaranVenta>();
    TLineaAlmacen* l = Linea(*d, "CAM001", 1, 10);
    l->CONCEPTO = std::string(5000, 'x');  // longer than the column
    // An exception is required here, not a 0: the header row has been inserted by then, and only a
    // caller who hears of the failure knows that there is something to undo. One report is
    // expected along with it.
    EXPECT_ANY_THROW(d->Save(sql_.get()));
    EXPECT_EQ(informes_->Count(), 1u);
    // Save leaves the transaction to its caller, so the test rolls back as a caller must. The
    // counts below are read after that.
    db_.Tr().Rollback();
    EXPECT_EQ(db_.Count("SALIDAALMACEN"), 0);
    // The counter's move belonged to the same transaction as the header, so it goes back too and
    // the number can be given to the next order.
    EXPECT_EQ(Entero("SELECT SIGPEDIDOVENTA FROM SERIE WHERE SERIE_ = 1"), 1);
  }
}

// An order's advances may not pass its total (both taken to cents).
TEST_F(PedidoClienteDbTest, AnAdvanceAboveTheTotalIsRefusedBeforeAnythingIsWritten) {
  struct Caso {
    double anticipo, total;
    bool guardado;
  };
  // 100.004 rounds to 100.00, equal to the total, and is stored; 100.01 is one cent more and is
  // refused. 0 against 0 shows that equal amounts pass even when the order is empty, so the test
  // is for greater than, not for greater or equal.
  for (const Caso& c : std::vector<Caso>{{100.004, 100.00, true}, {100.01, 100.00, false}, {0, 0, true}}) {
    SCOPED_TRACE(c.anticipo);
    db_.Exec("DELETE FROM SALIDAALMACEN");
    informes_->Clear();
    auto p = Nuevo<TPedidoCliente>();
    // Advance and total are set by hand and CalcularTotales isn't called: the order has no lines,
    // and working out its totals would replace the figure under test.
    p->ANTICIPOTOTAL = c.anticipo;
    p->TOTAL = c.total;
    EXPECT_EQ(p->Save(sql_.get()) == 1, c.guardado);
    EXPECT_EQ(db_.Count("SALIDAALMACEN"), c.guardado ? 1 : 0);
    if (!c.guardado) {
      ASSERT_EQ(informes_->Count(), 1u);
      // This message comes without the "Save - Pedido de Venta" heading that the validation
      // failures have, so the texts of the two kinds of refusal can't be compared with one common
      // prefix.
      EXPECT_EQ(informes_->Entries()[0].text, "El anticipo no puede superar el total del documento");
    }
  }
}

// An order without lines is stored as nothing served and everything bought;
// an expected date below one whole day is stored as NULL.
TEST_F(PedidoClienteDbTest, TheOrdersOwnColumnsFollowItsLinesAndDates) {
  auto p = Nuevo<TPedidoCliente>();
  // 0.75 is 18:00 with no day in front of it. The value isn't zero, so a test against zero alone
  // would have stored it as a date.
  p->FECHAPREVENTREGA = 0.75;
  ASSERT_EQ(p->Save(sql_.get()), 1);
  const std::string w = " FROM SALIDAALMACEN WHERE TIPO_ = 9";
  // Without lines the two states don't start alike: 0 for served and 2 for bought. Don't read the
  // numbers of one as those of the other; an order with every line served has 1 in SERVIDO.
  EXPECT_EQ(Entero("SELECT SERVIDO" + w), 0);
  EXPECT_EQ(Entero("SELECT COMPRADO" + w), 2);
  EXPECT_TRUE(Valor("SELECT FECHAPREVENTREGA" + w).IsNull());
  EXPECT_TRUE(Valor("SELECT FECHAREALENTREGA" + w).IsNull());
}

// Renumbering moves the document's own rows: an order moves the order, not
// a delivery note that happens to carry the same key.
TEST_F(PedidoClienteDbTest, RenumberingMovesTheRowsOfTheDocumentsOwnType) {
  // A quote and an order each take a turn at being renumbered, while the delivery note of type 10
  // always stays put.
  for (int tipo : {8, 9}) {
    SCOPED_TRACE(tipo);
    // Lines go before the headers they hang on. Both tables are emptied so that numbers 40 and 41
    // are free again for the second round.
    db_.Exec("DELETE FROM LINEASALIDA");
    db_.Exec("DELETE FROM SALIDAALMACEN");
    std::unique_ptr<TAlbaranVenta> d =
        tipo == 9 ? std::unique_ptr<TAlbaranVenta>(Nuevo<TPedidoCliente>()) : Nuevo<TPresupuesto>();
    d->Numero = 40;
    Linea(*d, "PAN001", 2, 45);
    ASSERT_EQ(d->Save(sql_.get()), 1);
    auto nota = Nuevo<TAlbaranVenta>();
    // The same series and number as d, so TIPO_ is the only part of the key that separates the two
    // documents.
    nota->Numero = 40;
    ASSERT_EQ(nota->Save(sql_.get()), 1);
    // The object already carries the new key, series 2 and number 41, when UpdateNumeracion is
    // called, and the old key, 1 and 40, goes in as arguments. The call needs both to find the
    // rows and to move them, so the object must be changed first.
    d->Numero = 41;
    d->Serie->SetSerie(2);
    EXPECT_EQ(d->UpdateNumeracion(sql_.get(), 1, 40), 1);
    const std::string t = std::to_string(tipo);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = " + t + " AND SERIE_ = 2 AND NUMEROSALIDA_ = 41"), 1);
    // The line has to follow its header to the new key; otherwise the order at 2/41 would be empty
    // and a line would be left behind at 1/40.
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_ = " + t + " AND SERIE_ = 2 AND NUMERO_ = 41"), 1);
    // If the update left out the type, the note would have gone to 2/41 as well and this count
    // would be 0.
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_ = 10 AND SERIE_ = 1 AND NUMEROSALIDA_ = 40"), 1);
  }
}

}  // namespace
}  // namespace qv::business::testing

namespace qv::business::testing {
namespace {

// An order of a plain line, a line of a variant, a line sold by boxes and a
// discounted line, stored and read back line by line.
TEST_F(PedidoClienteDbTest, AnOrderOfEveryKindOfLineIsReadBackFieldByField) {
  // Turns BAR001 into an article sold by boxes of 12: with the unit CJ its loaded Magnitud has
  // PorCajas on, which is checked after the load.
  db_.Exec("UPDATE ARTICULO SET MAGNITUD_ = 'CJ', FACTOR = 12 WHERE ARTICULO_ = 'BAR001'");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 2, 24.0);
  TLineaAlmacen* variante = Linea(*p, "CAM001", 3, 16.49);
  // The variants have to be loaded into the article before one can be picked from the list.
  variante->Articulo->Desgloses->Cargar(q_.get(), false);
  // Guards the index used next. Variant 1 is chosen rather than 0, so that a load that simply
  // picked the first variant would be caught.
  ASSERT_GT(variante->Articulo->Desgloses->NumDesgloses(), 1);
  variante->Articulo->Desgloses->GetDesglose(1)->Seleccionado = true;
  // Copied as text now, to be compared after the load with what a different object, built from the
  // stored rows, says of its variant.
  const std::string valores = variante->Articulo->Desgloses->GetDesglose(1)->GetDescripcionValores();
  TLineaAlmacen* cajas = Linea(*p, "BAR001", 2, 18.0);
  cajas->CAJAS = 2;
  // The last argument is the first discount, 10, and DTO2 adds a second one of 5, so the two
  // columns hold different values and can't be mistaken for each other.
  TLineaAlmacen* descuento = Linea(*p, "MOC001", 1, 60.0, 10);
  descuento->DTO2 = 5;
  descuento->COMENTARIO = "Regalo";
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  TPedidoCliente c;
  c.Serie->SetSerie(1);
  c.Numero = p->Numero;
  ASSERT_EQ(c.Consulta(q_.get()), 1);
  ASSERT_EQ(c.Lineas.Count(), 4);
  // What is expected of one loaded line. The position in the list below is also the NUM_LIN
  // expected, so the order of the entries matters.
  struct Esperado {
    const char* articulo;
    double cantidad, precio, dto, dto2, importeTotal;
  };
  // Quantities, prices and discounts are literals, but the line totals are taken from the order
  // that was saved: the test is about what survives the trip to the database, not about how a
  // discounted total is worked out.
  const std::vector<Esperado> esperados = {
      {"GUI001", 2, 24, 0, 0, p->Lineas[0]->IMPORTETOTAL},
      {"CAM001", 3, 16.49, 0, 0, p->Lineas[1]->IMPORTETOTAL},
      {"BAR001", 2, 18, 0, 0, p->Lineas[2]->IMPORTETOTAL},
      {"MOC001", 1, 60, 10, 5, p->Lineas[3]->IMPORTETOTAL},
  };
  for (size_t i = 0; i < esperados.size(); ++i) {
    SCOPED_TRACE(esperados[i].articulo);
    const TLineaAlmacen& l = *c.Lineas[i];
    // Lines are numbered from 0 in the order they were added, and the load gives them back in that
    // order.
    EXPECT_EQ(l.NUM_LIN, static_cast<int32_t>(i));
    EXPECT_EQ(l.Articulo->Codigo, esperados[i].articulo);
    EXPECT_DOUBLE_EQ(l.CANTIDAD, esperados[i].cantidad);
    EXPECT_DOUBLE_EQ(l.PRECIO, esperados[i].precio);
    EXPECT_DOUBLE_EQ(l.DTO, esperados[i].dto);
    EXPECT_DOUBLE_EQ(l.DTO2, esperados[i].dto2);
    EXPECT_NEAR(l.IMPORTETOTAL, esperados[i].importeTotal, 1e-9);
    EXPECT_EQ(l.PEDIDO, 1);  // an order's lines read as ordered
    EXPECT_EQ(l.Almacen->Codigo, "001");
  }
  // The loaded article marks the variant that was sold as selected, and that mark is how a reader
  // of the line finds it. Null here would mean that the line came back without its variant, so the
  // test stops before using it.
  const TDesglose* leida = c.Lineas[1]->Articulo->Desgloses->GetPrimerSeleccionado();
  ASSERT_NE(leida, nullptr);
  EXPECT_EQ(leida->GetDescripcionValores(), valores);
  EXPECT_TRUE(c.Lineas[2]->Articulo->Magnitud->PorCajas);
  EXPECT_DOUBLE_EQ(c.Lineas[2]->CAJAS, 2);
  EXPECT_EQ(c.Lineas[3]->COMENTARIO, "Regalo");
  // The header's total comes from a column of its own, so it is compared apart from the lines'
  // totals.
  EXPECT_NEAR(c.TOTAL, p->TOTAL, 1e-9);
  EXPECT_EQ(c.GetServido(), 0);
  EXPECT_EQ(informes_->Count(), 0u);
}

// What a header load gave a document, field by field, as text: its own
// columns and what its owned objects took from the joined rows.
std::vector<std::pair<std::string, std::string>> Cabecera(const TAlbaranVenta& d) {
  // Seventeen significant digits are enough to tell any two different doubles apart, so comparing
  // the texts is as strict as comparing the values. Integers of 32 bits and flags pass through
  // double without loss, and a number in this form fits in the 40 characters.
  const auto num = [](double v) {
    char b[40];
    std::snprintf(b, sizeof b, "%.17g", v);
    return std::string(b);
  };
  // Null when the document isn't of that kind; its own fields are then left out. Two lists can
  // therefore be compared position by position only if they come from documents of the same class.
  const TPedidoCliente* pedido = dynamic_cast<const TPedidoCliente*>(&d);
  const TPresupuesto* presupuesto = dynamic_cast<const TPresupuesto*>(&d);
  const TFormaPago& fp = *d.FormaPago;
  const TSubcuenta& sc = *d.Subcuenta;
  const TCliente& cli = *d.Cliente;
  // Each value goes with a name, so that a difference names the field when two lists are compared.
  // A document without a signature gives a text of its own, which keeps it apart from one with an
  // empty signature. A field added to the load should be added here, since a field that isn't
  // listed is never compared.
  std::vector<std::pair<std::string, std::string>> v = {
      {"TIPO_", num(d.TIPO_)}, {"Numero", num(d.Numero)}, {"SERIE_", num(d.Serie->SERIE_)},
      {"SIGPEDIDOVENTA", num(d.Serie->SIGPEDIDOVENTA)}, {"FECHA", num(d.FECHA)}, {"NUMLINEAS", num(d.NUMLINEAS)},
      {"NOMCLI", d.NOMCLI}, {"PORDTO", num(d.PORDTO)}, {"IMPORTEDTO", num(d.IMPORTEDTO)},
      {"PORRECFINANCIERO", num(d.PORRECFINANCIERO)}, {"IMPORTERECFINANCIERO", num(d.IMPORTERECFINANCIERO)},
      {"BASE1", num(d.BASE1)}, {"BASE2", num(d.BASE2)}, {"BASE3", num(d.BASE3)}, {"BASEEXENTA", num(d.BASEEXENTA)},
      {"IVA1", num(d.IVA1)}, {"IVA2", num(d.IVA2)}, {"IVA3", num(d.IVA3)}, {"RECARGO1", num(d.RECARGO1)},
      {"RECARGO2", num(d.RECARGO2)}, {"RECARGO3", num(d.RECARGO3)}, {"TOTALBASE", num(d.TOTALBASE)},
      {"TOTALIVA", num(d.TOTALIVA)}, {"TOTALRECARGO", num(d.TOTALRECARGO)}, {"TOTAL", num(d.TOTAL)},
      {"STOCK", num(d.STOCK)}, {"REFERENCIA", d.REFERENCIA}, {"FACTURADO", num(d.FACTURADO)},
      {"SERIEFAC_", num(d.SERIEFAC_)}, {"NUMEROFAC_", num(d.NUMEROFAC_)}, {"FECHAFAC", num(d.FECHAFAC)},
      {"NUMBULTOS", num(d.NUMBULTOS)}, {"SUBTOTAL", num(d.SUBTOTAL)}, {"PORTES", num(d.PORTES)},
      {"CODIVAPORTES", num(d.IvaPortes->Codigo)}, {"IvaPortes.Iva", num(d.IvaPortes->Iva)},
      {"COBRADO", num(d.COBRADO)}, {"IVAPORTES", num(d.IVAPORTES)}, {"RECPORTES", num(d.RECPORTES)},
      {"OBSERVACIONES", d.OBSERVACIONES}, {"IMPRETENCION", num(d.IMPRETENCION)}, {"TOTALTASAS", num(d.TOTALTASAS)},
      {"TOTALIVA_TASAS", num(d.TOTALIVA_TASAS)}, {"TOTALRECARGO_TASAS", num(d.TOTALRECARGO_TASAS)},
      {"ENVIADO_EMAIL", num(d.ENVIADO_EMAIL)}, {"TFIDE_NUMERO_", d.TFIDE_NUMERO_},
      {"TFIDE_MOV_PUNTOS", num(d.TFIDE_MOV_PUNTOS)}, {"ANTICIPO", num(d.ANTICIPO)},
      {"ANTICIPOTOTAL", num(d.ANTICIPOTOTAL)}, {"FINALIZADO", num(d.FINALIZADO)}, {"ID_TERMINAL", d.ID_TERMINAL},
      {"SERVIDO", num(d.SERVIDO)}, {"PEDIDO", num(d.PEDIDO)}, {"FECHAFIRMA", num(d.FECHAFIRMA)},
      {"Firma", d.Firma ? std::string(d.Firma->begin(), d.Firma->end()) : "(none)"},
      {"CLIENTE_", num(cli.CLIENTE_)}, {"Cliente.NIF", cli.NIF}, {"Cliente.NOMBRE", cli.NOMBRE},
      {"Cliente.NOMCOMERCIAL", cli.NOMCOMERCIAL}, {"Cliente.DIRECCION", cli.DIRECCION},
      {"Cliente.CPOSTAL", cli.CPOSTAL}, {"Cliente.POBLACION", cli.POBLACION}, {"Cliente.PROVINCIA", cli.PROVINCIA},
      {"INTST_CONDICIONES_", cli.INTST_CONDICIONES_}, {"INTST_NATURALEZA_", num(cli.INTST_NATURALEZA_)},
      {"INTST_TRANSPORTE_", num(cli.INTST_TRANSPORTE_)}, {"INTST_PUERTO_", num(cli.INTST_PUERTO_)},
      {"INTST_REG_", num(cli.INTST_REG_)}, {"NUMEROCONT_", num(d.Contacto->NUMEROCONT_)},
      {"ALMACEN_", d.Almacen->Codigo}, {"VENDEDOR_", d.VENDEDOR_}, {"Vendedor.Nombre", d.Vendedor->Nombre},
      {"FORMAPAGO_", num(fp.Codigo)}, {"FP.Descripcion", fp.Descripcion}, {"FP.NVencimientos", num(fp.NVencimientos)},
      {"FP.TipoPago", fp.TipoPago}, {"FP.TipoImportes", std::string(1, fp.TipoImportes)},
      {"FP.VtosAlFra", std::string(1, fp.VtosAlFra)}, {"FP.EstadoRecibos", std::string(1, fp.EstadoRecibos)},
      {"FP.TPV", num(fp.TPV)}, {"FP.CtaContable", fp.CtaContable},
      {"FP.BancoPago", num(fp.BancoPago->Entidad) + "/" + num(fp.BancoPago->Sucursal)},
      {"FP.CuentaPago", num(fp.CuentaPago->Cuenta)},
      {"FP.BancoCobro", num(fp.BancoCobro->Entidad) + "/" + num(fp.BancoCobro->Sucursal)},
      {"FP.CuentaCobro", num(fp.CuentaCobro->Cuenta)},
      {"FORMAENVIO_", d.FormaEnvio->FORMAENVIO_}, {"FE.DESCRIPCION", d.FormaEnvio->DESCRIPCION},
      {"TIPOVENTA_", d.TipoVenta->Codigo}, {"DESCTIPOVENTA", d.TipoVenta->Descripcion},
      {"REPARTIDOR", d.Repartidor->Vendedor}, {"NOMREPARTIDOR", d.Repartidor->Nombre},
      {"TRANSPORTISTA", d.TRANSPORTISTA}, {"CONDUCTOR", d.CONDUCTOR}, {"MATRICULA", d.MATRICULA},
      {"SC.Numero", num(sc.Numero)}, {"SC.Cliente", num(sc.Cliente->CLIENTE_)}, {"SC.Referencia", sc.Referencia},
      {"SC.Descripcion", sc.Descripcion}, {"SC.Nif", sc.Nif}, {"SC.Direccion", sc.Direccion},
      {"SC.Poblacion", sc.Poblacion}, {"SC.CPostal", sc.CPostal}, {"SC.NomProvincia", sc.NomProvincia},
      {"SC.NomPais", sc.NomPais}, {"SC.Provincia", num(sc.Provincia.Codigo)}, {"SC.Pais", num(sc.Pais.Codigo)},
      {"SC.TlfFijo", sc.TlfFijo}, {"SC.TlfMovil", sc.TlfMovil}, {"SC.Fax", sc.Fax}, {"SC.Email", sc.Email},
      {"SC.Observaciones", sc.Observaciones}, {"SC.Ean13", sc.Ean13}, {"SC.Ruta", sc.Ruta->Codigo},
      {"SC.Longitud", num(sc.Longitud)}, {"SC.Latitud", num(sc.Latitud)},
  };
  const TDireccionEnvio& e = *d.DireccionEnvio;
  for (const auto& [n, t] : std::vector<std::pair<const char*, std::string>>{
           {"ENVIO_Direccion", e.ENVIO_Direccion}, {"ENVIO_Poblacion", e.ENVIO_Poblacion},
           {"ENVIO_CPostal", e.ENVIO_CPostal}, {"ENVIO_Provincia", e.ENVIO_Provincia}, {"ENVIO_Pais", e.ENVIO_Pais},
           {"ENVIO_Telefono1", e.ENVIO_Telefono1}, {"ENVIO_Telefono2", e.ENVIO_Telefono2},
           {"ENVIO_Fax", e.ENVIO_Fax}, {"ENVIO_Email", e.ENVIO_Email}, {"ENVIO_Obra", e.ENVIO_Obra},
           {"Envio.Provincia_", num(e.Provincia->Codigo)}, {"Envio.Pais_", num(e.Pais->Codigo)}}) {
    v.emplace_back(n, t);
  }
  // Labels count from 1 as the columns do, so Dias[0] appears as FP.DIA1. Porcentajes is read with
  // the same index and must be at least as long as Dias.
  for (size_t i = 0; i < fp.Dias.size(); ++i) {
    v.emplace_back("FP.DIA" + num(static_cast<double>(i + 1)), num(fp.Dias[i]));
    v.emplace_back("FP.POR" + num(static_cast<double>(i + 1)), num(fp.Porcentajes[i]));
  }
  // The order's own fields go at the end, after those that a note has too. The prospect's name is
  // included, which shows whether the load went on from the code to the prospect's row.
  if (pedido != nullptr) {
    v.insert(v.end(), {{"POSIBLECLIENTE_", num(pedido->PosibleCliente->Codigo)},
                       {"Posible.Nombre", pedido->PosibleCliente->Nombre},
                       {"FECHAPREVENTREGA", num(pedido->FECHAPREVENTREGA)},
                       {"FECHAREALENTREGA", num(pedido->FECHAREALENTREGA)}, {"COMPRADO", num(pedido->COMPRADO)}});
  }
  if (presupuesto != nullptr) {
    v.insert(v.end(), {{"POSIBLECLIENTE_", num(presupuesto->PosibleCliente->Codigo)},
                       {"FECHAENTREGA", num(presupuesto->FECHAENTREGA)},
                       {"FECHAVIGENCIA", num(presupuesto->FECHAVIGENCIA)},
                       {"ESTADOPRESUPUESTO", num(presupuesto->ESTADOPRESUPUESTO)}});
  }
  return v;
}

// The header part of a load as the whole rows of the header and of every
// table joined to it gave it: the reference the load's own narrower read
// must match.
int32_t CabeceraDeFilasEnteras(TAlbaranVenta& d, qv::db::TIBQuery* q) {
  // The outer joins keep the header when a partner row doesn't exist. AUTOMOVIL is joined through
  // the delivery point, so a point with two vehicles repeats the header twice, and one without a
  // row in SUBCUENTA gives a single row. The Intrastat join is held to ES='S' and NUM_LIN=0, the
  // declaration of the header; without the line condition, declarations of lines would multiply
  // the rows.
  SetSQL(q, {"SELECT * FROM SALIDAALMACEN S ", "LEFT OUTER JOIN FORMAPAGO FP ON S.FORMAPAGO_=FP.FORMAPAGO_ ",
             "LEFT OUTER JOIN FORMAENVIO FE ON S.FORMAENVIO_=FE.FORMAENVIO_ ",
             "LEFT OUTER JOIN SUBCUENTA SC ON S.CLIENTE_=SC.CLIENTE_ AND S.SUBCUENTA=SC.NUMERO ",
             "LEFT OUTER JOIN AUTOMOVIL AUT ON SC.CLIENTE_=AUT.CLIENTE_ AND SC.NUMERO = AUT.NUMERO ",
             "LEFT OUTER JOIN INTST_DECLARACION INTST ON INTST.ES='S' AND S.TIPO_=INTST.TIPO_ AND "
             "S.SERIE_=INTST.SERIE_ AND S.NUMEROSALIDA_=INTST.NUMERO_ AND INTST.NUM_LIN=0",
             "WHERE S.NUMEROSALIDA_=:NUMEROSALIDA_ AND S.SERIE_=:SERIE_ AND S.TIPO_=:TIPO_"});
  // The key is read from d, so the caller has to set the series and number before the call; the
  // type is the one the class gives.
  q->ParamByName("NUMEROSALIDA_").SetInteger(d.Numero);
  q->ParamByName("SERIE_").SetInteger(d.Serie->SERIE_);
  q->ParamByName("TIPO_").SetInteger(d.TIPO_);
  const int32_t filas = Abrir(q);
  // With no header row d is left untouched and the result is 0. With several, the first is enough,
  // as the others repeat the same header beside another vehicle.
  if (filas > 0) {
    q->First();
    // The owned objects and the document each pick their fields from the same current row, so q
    // must stay open and in place until SetDatos is done.
    d.DireccionEnvio->LeerCampos(q);
    d.FormaEnvio->LeerCampos(q);
    d.TipoVenta->LeerCampos(q);
    d.SetDatos(q);
    // A query of its own for the delivery point, as q still has the header's rows open. It runs on
    // q's transaction, so it also sees rows that haven't been committed.
    qv::db::TIBQuery otra(q->Database(), q->Transaction());
    // A number of 0 means that the order has no delivery point. The point's key is customer and
    // number, and only the number comes with the header, so the customer is copied over before the
    // load.
    if (d.Subcuenta->Numero > 0) {
      d.Subcuenta->Cliente->CLIENTE_ = d.Cliente->CLIENTE_;
      d.Subcuenta->Consulta(&otra);
    }
  }
  // Closed so that the caller can use q for another statement; the count was taken when it was
  // opened.
  q->Close();
  return filas;
}

// A note, a quote and an order insert their headers with one text; the
// order's own columns of a note or a quote hold what the table gives a row
// that names none of them, and an order not yet served stores no actual
// delivery date.
TEST_F(PedidoClienteDbTest, EveryKindInsertsItsHeaderWithOneTextAndANoteKeepsTheOrderColumnsDefaults) {
  // A row that names nothing but its key, so its other columns hold whatever the table itself puts
  // there. It is the yardstick for the three documents below.
  db_.Exec("INSERT INTO SALIDAALMACEN (NUMEROSALIDA_, SERIE_, TIPO_) VALUES (990, 1, 10)");
  const std::string columnas = "SELECT POSIBLECLIENTE_, FECHAPREVENTREGA, FECHAREALENTREGA FROM SALIDAALMACEN ";
  // Reads the three order columns of one document as text, with NULL spelled out so that it
  // differs from an empty or zero value.
  const auto fila = [&](int tipo, int numero) {
    qv::db::TIBQuery c(&db_.Db(), &db_.Tr());
    c.SQL().Add(columnas + "WHERE TIPO_=" + std::to_string(tipo) + " AND SERIE_=1 AND NUMEROSALIDA_=" +
                std::to_string(numero));
    c.Open();
    // EXPECT and not ASSERT, because an ASSERT can only be used where the function returns
    // nothing, and this lambda returns the row.
    EXPECT_FALSE(c.IsEmpty()) << tipo << "/" << numero;
    std::vector<std::string> v;
    for (int i = 0; i < c.FieldCount(); ++i) v.push_back(c.Fields(i).IsNull() ? "NULL" : c.Fields(i).AsString());
    return v;
  };
  // Taken from the table instead of being written out as literals, so the test holds if the
  // table's defaults change.
  const std::vector<std::string> porDefecto = fila(10, 990);
  std::vector<std::string> textos;
  // Keeps the texts that begin with the header's INSERT; rfind with position 0 matches at the
  // start only. Values travel as parameters and aren't in the text, so equal texts mean one
  // statement for the three kinds.
  qv::db::SetStatementObserver([&](const std::string& texto, const auto&) {
    if (texto.rfind("INSERT INTO SALIDAALMACEN", 0) == 0) textos.push_back(texto);
  });
  auto n = Nuevo<TAlbaranVenta>();
  Linea(*n, "GUI001", 1, 10.0);
  n->Numero = 991;
  ASSERT_EQ(n->Save(sql_.get()), 1);
  auto q = Nuevo<TPresupuesto>();
  Linea(*q, "GUI001", 1, 10.0);
  q->Numero = 992;
  ASSERT_EQ(q->Save(sql_.get()), 1);
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 1, 10.0);
  p->Numero = 993;
  p->PosibleCliente->Codigo = 0;
  // Set on purpose on an order that hasn't been served: the save must not store it, and the row
  // compared below has to hold the table's default in FECHAREALENTREGA in spite of this date.
  p->FECHAREALENTREGA = qv::EncodeDate(2026, 6, 3);
  ASSERT_EQ(p->Save(sql_.get()), 1);
  qv::db::SetStatementObserver(nullptr);
  // One header insert per document. More would mean that a kind writes its header in two steps,
  // and the comparison by index below would no longer pair note, quote and order.
  ASSERT_EQ(textos.size(), 3u);
  EXPECT_EQ(textos[0], textos[1]);
  EXPECT_EQ(textos[0], textos[2]);
  EXPECT_EQ(fila(n->TIPO_, 991), porDefecto);
  EXPECT_EQ(fila(q->TIPO_, 992), porDefecto);
  EXPECT_EQ(fila(p->TIPO_, 993), porDefecto);
  EXPECT_EQ(informes_->Count(), 0u);
}

// The served state follows the stored lines and the bought state the stored
// row (written back as it is), whatever the object held; an order without a
// stored row keeps its own bought state.
TEST_F(PedidoClienteDbTest, TheServedStateUpdateTakesTheLinesAndTheStoredBoughtState) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 2, 10.0);
  Linea(*p, "MOC001", 3, 10.0);
  ASSERT_EQ(p->Save(sql_.get()), 1);
  const std::string w = " WHERE TIPO_=9 AND SERIE_=1 AND NUMEROSALIDA_=" + std::to_string(p->Numero);
  const std::string l = " WHERE TIPO_=9 AND SERIE_=1 AND NUMERO_=" + std::to_string(p->Numero);
  // The stored states are set by SQL so that they can differ from the object's: the row says
  // bought 2 and served 0 whatever p holds.
  db_.Exec("UPDATE SALIDAALMACEN SET COMPRADO = 2, SERVIDO = 0" + w);
  db_.Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = CANTIDAD" + l + " AND NUM_LIN = 0");
  // The states the object holds before the update. The expected result isn't a field, because it
  // must be the same in both cases.
  struct Caso {
    const char* nombre;
    int compradoEnMemoria;
    int servidoEnMemoria;
  };
  // In the first case memory and row agree; in the second both states differ from the row. If the
  // update trusted the object, the second case would write 1 over the stored bought state 2.
  for (const Caso& caso : std::vector<Caso>{{"states in memory as stored", 2, 0}, {"states in memory apart", 1, 1}}) {
    SCOPED_TRACE(caso.nombre);
    p->COMPRADO = caso.compradoEnMemoria;
    p->SERVIDO = caso.servidoEnMemoria;
    ASSERT_EQ(p->ActualizarEstadoServido(sql_.get()), 1);
    // 2 stands for partly served, since one of the two lines is done; 1 will stand for all of them
    // once the second line is served below.
    EXPECT_EQ(p->SERVIDO, 2);
    EXPECT_EQ(p->COMPRADO, 2);
    EXPECT_FALSE(p->FINALIZADO);
    EXPECT_EQ(Entero("SELECT SERVIDO FROM SALIDAALMACEN" + w), 2);
    EXPECT_EQ(Entero("SELECT COMPRADO FROM SALIDAALMACEN" + w), 2);
    // The lines get a state of their own: 1 for the line whose served quantity equals its
    // quantity, 0 for the one with nothing served.
    EXPECT_EQ(Entero("SELECT SERVIDO FROM LINEASALIDA" + l + " AND NUM_LIN = 0"), 1);
    EXPECT_EQ(Entero("SELECT SERVIDO FROM LINEASALIDA" + l + " AND NUM_LIN = 1"), 0);
  }
  db_.Exec("UPDATE LINEASALIDA SET CANT_SERVIDA = CANTIDAD" + l);
  ASSERT_EQ(p->ActualizarEstadoServido(sql_.get()), 1);
  EXPECT_EQ(p->SERVIDO, 1);
  EXPECT_TRUE(p->FINALIZADO);
  EXPECT_EQ(Valor("SELECT FINALIZADO FROM SALIDAALMACEN" + w).ToString(), "S");
  // Never stored, so there is no row to update and the result is 0. Its bought state stays at the
  // 1 it was given, and with no stored lines its served state is 0.
  TPedidoCliente sinFila;
  sinFila.Serie->SetSerie(1);
  sinFila.Numero = 4242;
  sinFila.COMPRADO = 1;
  EXPECT_EQ(sinFila.ActualizarEstadoServido(sql_.get()), 0);
  EXPECT_EQ(sinFila.COMPRADO, 1);
  EXPECT_EQ(sinFila.SERVIDO, 0);
  EXPECT_EQ(informes_->Count(), 0u);
}

// Every field a header load fills is what the whole rows gave it: an order
// and a quote with every header column, a payment method, shipping method,
// delivery point (with two vehicles: two rows), Intrastat row and prospect,
// and an order whose delivery point has no row.
TEST_F(PedidoClienteDbTest, TheHeaderLoadGivesEachFieldAsTheWholeJoinedRowsDid) {
  db_.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajero')");
  // Each day and each bank figure has a different value, so a field read from a neighbouring
  // column is noticed. The percentages 1 and 2 are both 50 and can't show a swap between
  // themselves.
  db_.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TIPOPAGO, TIPOIMPORTES, VTOS_AL_FRA, "
           "ESTADORECIBOS, DIA1, DIA2, DIA3, DIA4, DIA5, DIA6, POR1, POR2, POR3, POR4, POR5, POR6, ENTIDAD_PAGO, "
           "SUCURSAL_PAGO, CUENTA_PAGO, ENTIDAD_COBRO, SUCURSAL_COBRO, CUENTA_COBRO, TPV, CTACONTABLE) VALUES (77, "
           "'Giro 30-60', 2, 'GIRO', 'T', 'S', 'P', 30, 60, 90, 120, 150, 180, 50, 50, 1, 2, 3, 4, 2100, 1234, "
           "1234567890, 2038, 4321, 9876543210, 0, '4300001')");
  // This method names few columns, so the quote that uses it compares how the load treats the
  // columns that the insert leaves out.
  db_.Exec("INSERT INTO FORMAPAGO (FORMAPAGO_, DESCRIPCION, NVENCIMIENTOS, TPV) VALUES (78, 'Caja', 1, 1)");
  db_.Exec("INSERT INTO SUBCUENTA (CLIENTE_, NUMERO, REFERENCIA, DESCRIPCION, NIF, DIRECCION, POBLACION, CPOSTAL, "
           "PROVINCIA, PAIS, PROVINCIA_, PAIS_, TLFFIJO, TLFMOVIL, FAX, EMAIL, OBSERVACIONES, EAN13, RUTA_, "
           "SCLONGITUD, SCLATITUD) VALUES (2, 7, 'SREF', 'Tienda centro', 'B777', 'Calle Sol 7', 'Burgos', '09001', "
           "'Burgos prov', 'España', 9, 724, '947000001', '600000001', '947000002', 'sc@x.example', 'Obs SC', "
           "'8400000000017', 'R1', -3.7, 42.3)");
  // Two vehicles on delivery point 7 of customer 2: joined with the header they make two rows of
  // one document, which is where the expected count of 2 comes from.
  db_.Exec("INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO, MODELO) VALUES ('1111AAA', 2, 7, 'Furgón')");
  db_.Exec("INSERT INTO AUTOMOVIL (MATRICULA_, CLIENTE_, NUMERO, MODELO) VALUES ('2222BBB', 2, 7, 'Camión')");
  db_.Exec("INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE) VALUES (31, 'Posible SL')");
  // One document to store and load back. It has a factory rather than an object because each round
  // needs three of the same class: the one saved, the one loaded by Consulta and the reference
  // filled from whole rows.
  struct Caso {
    const char* nombre;
    std::function<std::unique_ptr<TAlbaranVenta>()> crear;
    int32_t subcuenta;
    int16_t formaPago;
    int32_t filas;
  };
  // Delivery point 7 has its row and two vehicles, so 2 header rows are expected. Point 8 has no
  // row, and as the vehicles are joined through it, there is nothing to repeat the header and 1 is
  // expected.
  const std::vector<Caso> casos = {
      {"order", [] { return std::make_unique<TPedidoCliente>(); }, 7, 77, 2},
      {"quote", [] { return std::make_unique<TPresupuesto>(); }, 7, 78, 2},
      {"order without its delivery point's row", [] { return std::make_unique<TPedidoCliente>(); }, 8, 77, 1},
  };
  int32_t numero = 700;
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    // The factory gives a bare document, so series, customer and warehouse are filled in here;
    // Save would refuse it without them.
    std::unique_ptr<TAlbaranVenta> d = caso.crear();
    d->Serie->SetSerie(1);
    d->Cliente->SetCliente(2);
    d->Cliente->Consulta(q_.get());
    d->Almacen->Codigo = "001";
    d->Numero = ++numero;
    d->FECHA = qv::EncodeDate(2026, 5, 3) + 0.25;
    d->REFERENCIA = "#R" + std::to_string(numero);
    d->OBSERVACIONES = "Notas";
    d->PORTES = 4.5;
    d->IvaPortes->Codigo = 1;
    d->FormaPago->Codigo = caso.formaPago;
    d->FormaEnvio->FORMAENVIO_ = "MRW";
    d->TipoVenta->Codigo = "TV1";
    d->TipoVenta->Descripcion = "Venta directa";
    d->Repartidor->Vendedor = "R9";
    d->Repartidor->Nombre = "Repartidor";
    d->TRANSPORTISTA = "Trans";
    d->CONDUCTOR = "Cond";
    d->MATRICULA = "9999ZZZ";
    d->Subcuenta->Numero = caso.subcuenta;
    d->ID_TERMINAL = "T7";
    d->TFIDE_NUMERO_ = "CARD-7";
    d->FECHAFIRMA = qv::EncodeDate(2026, 5, 4);
    // Three readable bytes, so that the signature can be compared, and shown on failure, as the
    // text fir.
    d->Firma = std::make_unique<std::vector<uint8_t>>(std::vector<uint8_t>{'f', 'i', 'r'});
    d->DireccionEnvio->ENVIO_Direccion = "Calle Luna 3";
    d->DireccionEnvio->ENVIO_Obra = "Obra";
    // The prospect and the dates are members of the order and of the quote, not of their common
    // base, so they are reached by a cast that gives null for the other class.
    if (auto* p = dynamic_cast<TPedidoCliente*>(d.get())) {
      p->PosibleCliente->Codigo = 31;
      p->FECHAPREVENTREGA = qv::EncodeDate(2026, 6, 1);
    }
    if (auto* p = dynamic_cast<TPresupuesto*>(d.get())) {
      p->PosibleCliente->Codigo = 31;
      p->FECHAENTREGA = qv::EncodeDate(2026, 6, 2);
      p->FECHAVIGENCIA = qv::EncodeDate(2026, 7, 2);
    }
    Linea(*d, "GUI001", 2, 24.0);
    d->CalcularTotales(q_.get());
    ASSERT_EQ(d->Save(sql_.get()), 1);
    // Line number 0 and ES 'S' are the values the header's join asks for. The row is written by
    // hand with the number just saved, so that the customer's Intrastat fields have something to
    // load.
    db_.Exec("INSERT INTO INTST_DECLARACION (ES, TIPO_, SERIE_, NUMERO_, NUM_LIN, CONDICIONES_, NATURALEZA_, "
             "TRANSPORTE_, PUERTO_, REG_, CN8_) VALUES ('S', " + std::to_string(d->TIPO_) + ", 1, " +
             std::to_string(numero) + ", 0, 'FOB', 11, 3, 4, 5, 84713000)");
    std::unique_ptr<TAlbaranVenta> leido = caso.crear();
    leido->Serie->SetSerie(1);
    leido->Numero = numero;
    // Compared with the case's row count, so a load that drops or adds a join is noticed even if
    // the fields come out right.
    EXPECT_EQ(leido->Consulta(q_.get()), caso.filas);
    std::unique_ptr<TAlbaranVenta> referencia = caso.crear();
    referencia->Serie->SetSerie(1);
    referencia->Numero = numero;
    ASSERT_EQ(CabeceraDeFilasEnteras(*referencia, q_.get()), caso.filas);
    // Nothing left at its initial value by mistake: the fields that the
    // stored values reach.
    const auto campos = Cabecera(*leido);
    const auto esperados = Cabecera(*referencia);
    // Makes the loop below safe to index and stops the test if the two documents gave lists of
    // different length.
    ASSERT_EQ(campos.size(), esperados.size());
    for (size_t i = 0; i < campos.size(); ++i) EXPECT_EQ(campos[i], esperados[i]);
    // Two loads that both left a field empty would still agree with each other. These three
    // literals prove that the payment method, the Intrastat row and the shipping address really
    // reached the loaded document.
    EXPECT_EQ(leido->FormaPago->Descripcion, caso.formaPago == 77 ? "Giro 30-60" : "Caja");
    EXPECT_EQ(leido->Cliente->INTST_CONDICIONES_, "FOB");
    EXPECT_EQ(leido->DireccionEnvio->ENVIO_Obra, "Obra");
  }
  EXPECT_EQ(informes_->Count(), 0u);
}

}  // namespace
}  // namespace qv::business::testing

namespace qv::business::testing {
namespace {

// Deleting a delivery note takes its links (both ways), lines and header and
// reopens its repair orders; a note with a loyalty-points movement is kept.
TEST_F(PedidoClienteDbTest, DeletingANoteTakesItsRowsAndKeepsOneWithLoyaltyPoints) {
  auto n = Nuevo<TAlbaranVenta>();
  Linea(*n, "GUI001", 1, 24.0);
  n->CalcularTotales(q_.get());
  ASSERT_EQ(n->Save(sql_.get()), 1);
  const std::string num = std::to_string(n->Numero);
  // A link from order 3 in which the note stands on the referred side. Deleting by the note's own
  // key columns alone would leave it behind.
  db_.Exec("INSERT INTO REFERENCIASSALIDA (TIPO_, SERIE_, NUMERO_, NUM_LIN, TIPO_REF, SERIE_REF, NUMERO_REF, "
           "NUM_LIN_REF, ES, ES_REF) VALUES (9, 1, 3, 0, 10, 1, " + num + ", 0, 'S', 'S')");
  // The repair order starts as finished and invoiced, so the delete has two flags to turn back.
  db_.Exec("INSERT INTO ORDEN_REPARACION (ORDEN_REPARACION_, TIPO_ALB_, SERIE_ALB_, NUMERO_ALB_, FINALIZADA, "
           "FACTURADA) VALUES (1, 10, 1, " + num + ", 'S', 'S')");
  // Set in memory only, and that is enough for Eliminar to refuse: the object's own field is what
  // counts, so a note should be loaded before it is deleted.
  n->TFIDE_MOV_PUNTOS = 5;
  EXPECT_THROW(n->Eliminar(sql_.get()), qv::Exception);
  EXPECT_EQ(db_.Count("SALIDAALMACEN"), 1);
  // The same object goes on to be deleted once the movement is cleared, which shows that the
  // refusal left it usable.
  n->TFIDE_MOV_PUNTOS = 0;
  EXPECT_EQ(n->Eliminar(sql_.get()), 1);
  EXPECT_EQ(db_.Count("SALIDAALMACEN"), 0);
  EXPECT_EQ(db_.Count("LINEASALIDA"), 0);
  EXPECT_EQ(db_.Count("REFERENCIASSALIDA"), 0);
  // Both flags are read as one text. NN means that neither is still S; a flag set to NULL would
  // make the whole text NULL and fail too.
  EXPECT_EQ(Valor("SELECT FINALIZADA || FACTURADA FROM ORDEN_REPARACION").ToString(), "NN");
}

// The lines of a stored order share one prepared insert: the rows hanging on
// each line go on a statement of their own, so a longer order prepares no
// more statements, and each line still gets its own values and rows.
TEST_F(PedidoClienteDbTest, MoreLinesPrepareNoMoreStatementsAndEachLineKeepsItsRows) {
  struct Caso {
    int lineas;
    int conFactura;  // the line with e-invoice references, -1: none
  };
  const Caso casos[] = {{1, -1}, {6, -1}, {4, 2}};
  uint64_t preparadosUna = 0;
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.lineas);
    db_.Exec("DELETE FROM FACE_AMP_LIN_FAC");
    db_.Exec("DELETE FROM LINEASALIDA");
    auto p = Nuevo<TPedidoCliente>();
    for (int i = 0; i < c.lineas; ++i) {
      TLineaAlmacen* l = Linea(*p, i % 2 ? "GUI001" : "MOC001", 1 + i, 10 + i);
      if (i == c.conFactura) l->REF_OPE_EMI = "OP-" + std::to_string(i);
    }
    p->CalcularTotales(q_.get());
    // Reset after CalcularTotales, which works with a query and could prepare statements of its
    // own; only those of Save are to be counted.
    ResetStatementCounters();
    ASSERT_EQ(p->Save(sql_.get()), 1);
    // Taken at once, since each Valor below runs a query that would add to the counter.
    const uint64_t preparados = StatementCounters().Prepared;
    if (c.lineas == 1) preparadosUna = preparados;
    // The order with e-invoice data is left out, as the row it inserts needs a statement that the
    // others don't use.
    if (c.conFactura < 0) {
      EXPECT_EQ(preparados, preparadosUna);
    }
    const std::string doc = " WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " + std::to_string(p->Numero);
    EXPECT_EQ(Valor("SELECT COUNT(*) FROM LINEASALIDA" + doc).ToInt(), c.lineas);
    for (int i = 0; i < c.lineas; ++i) {
      const std::string linea = doc + " AND NUM_LIN = " + std::to_string(i);
      EXPECT_EQ(Valor("SELECT ARTICULO_ FROM LINEASALIDA" + linea).ToString(), i % 2 ? "GUI001" : "MOC001");
      EXPECT_DOUBLE_EQ(Valor("SELECT CANTIDAD FROM LINEASALIDA" + linea).ToDouble(), 1 + i);
      EXPECT_DOUBLE_EQ(Valor("SELECT PRECIO FROM LINEASALIDA" + linea).ToDouble(), 10 + i);
      EXPECT_EQ(Valor("SELECT COUNT(*) FROM FACE_AMP_LIN_FAC" + linea).ToInt(), i == c.conFactura ? 1 : 0);
    }
    if (c.conFactura >= 0) {
      EXPECT_EQ(Valor("SELECT REF_OPE_EMI FROM FACE_AMP_LIN_FAC" + doc).ToString(), "OP-2");
    }
  }
}

// A stored order loaded and stored again keeps its lines' pictures: the load
// reads them with the lines, the update writes them back.
TEST_F(PedidoClienteDbTest, ALoadedOrderStoredAgainKeepsItsLinesPictures) {
  // The length is given because the bytes include a NUL: built from the literal alone, the string
  // would end after 8 of the 10 bytes. A picture cut at the NUL on its way through the database
  // would differ in the same way.
  const std::string foto("\x89PNG\r\n\x1a\n\0\x02", 10);
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 1, 10)->LSIMG = foto;
  Linea(*p, "MOC001", 2, 20);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  TPedidoCliente leido;
  ASSERT_EQ(Leer(leido, p->Numero), 1);
  ASSERT_EQ(leido.Lineas.Count(), 2);
  EXPECT_EQ(leido.Lineas[0]->LSIMG, foto);
  EXPECT_TRUE(leido.Lineas[1]->LSIMG.empty());
  // The loaded object writes its lines back. If Consulta hadn't read the pictures, this would
  // store empty ones over them.
  leido.Update(sql_.get());
  const std::string linea = " FROM LINEASALIDA WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " +
                            std::to_string(p->Numero) + " AND NUM_LIN = ";
  EXPECT_EQ(Valor("SELECT LSIMG" + linea + "0").ToString(), foto);
  // A line without a picture is stored as NULL and not as an empty value, also after an update.
  EXPECT_TRUE(Valor("SELECT LSIMG" + linea + "1").IsNull());
}

// A line's property values come back in property order however the rows lie
// in the table, and the variant read is the article's own; a line whose
// article has no properties any more (its value rows left behind) is read
// once, not once per value row.
TEST_F(PedidoClienteDbTest, ALinesVariantIsReadInPropertyOrderAndEachLineOnce) {
  // The line with the variant stands between two others, so that a value row counted as a line
  // would push the last line out of its place.
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 1, 10);
  TLineaAlmacen* variante = Linea(*p, "CAM001", 3, 16.49);
  variante->Articulo->Desgloses->Cargar(q_.get(), false);
  ASSERT_GT(variante->Articulo->Desgloses->NumDesgloses(), 1);
  TDesglose* elegido = variante->Articulo->Desgloses->GetDesglose(1);
  elegido->Seleccionado = true;
  const std::string valores = elegido->GetDescripcionValores();
  const int32_t codigo = elegido->Codigo;
  Linea(*p, "MOC001", 2, 20);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  const std::string doc = " WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " + std::to_string(p->Numero);
  // CAM001 has two properties, so its line has two value rows. The rest of the test depends on
  // there being two to put in reverse, hence the ASSERT.
  ASSERT_EQ(Valor("SELECT COUNT(*) FROM VAL_PROP_LIN_SAL" + doc + " AND NUM_LIN = 1").ToInt(), 2);
  // The value rows written again last property first, so that the table
  // holds them in the other order.
  struct Fila {
    std::string propiedad, valor, descripcion;
    int32_t desglose;
  };
  std::vector<Fila> filas;
  q_->Close();
  // Read in descending property order and inserted again in the order read, so the rows end up in
  // the table the opposite way to the one the load must return.
  SetSQL(q_.get(), {"SELECT PROPIEDAD_, DESGLOSE_, VALOR_, VALOR_LIN FROM VAL_PROP_LIN_SAL" + doc +
                    " AND NUM_LIN = 1 ORDER BY PROPIEDAD_ DESC"});
  q_->Open();
  for (; !q_->Eof(); q_->Next()) {
    filas.push_back({q_->FieldByName("PROPIEDAD_").AsString(), q_->FieldByName("VALOR_").AsString(),
                     q_->FieldByName("VALOR_LIN").AsString(), q_->FieldByName("DESGLOSE_").AsInteger()});
  }
  q_->Close();
  db_.Exec("DELETE FROM VAL_PROP_LIN_SAL" + doc);
  for (const Fila& f : filas) {
    // The statement object is reused for each row and is closed before its text is set again.
    sql_->Close();
    SetSQL(sql_.get(), {"INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, "
                        "ARTICULO_, VALOR_, VALOR_LIN) VALUES (9, 1, :N, 1, :P, :D, 'CAM001', :V, :L)"});
    sql_->ParamByName("N").SetInteger(p->Numero);
    sql_->ParamByName("P").SetString(f.propiedad);
    sql_->ParamByName("D").SetInteger(f.desglose);
    sql_->ParamByName("V").SetString(f.valor);
    sql_->ParamByName("L").SetString(f.descripcion);
    sql_->ExecQuery();
  }
  // Two value rows under the first line, whose article has no properties.
  db_.Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_) "
           "VALUES (9, 1, " + std::to_string(p->Numero) + ", 0, 'COLOR', 0, 'GUI001', 'ROJO')");
  db_.Exec("INSERT INTO VAL_PROP_LIN_SAL (TIPO_, SERIE_, NUMERO_, NUM_LIN, PROPIEDAD_, DESGLOSE_, ARTICULO_, VALOR_) "
           "VALUES (9, 1, " + std::to_string(p->Numero) + ", 0, 'TALLA', 0, 'GUI001', 'M')");
  TPedidoCliente leido;
  ASSERT_EQ(Leer(leido, p->Numero), 1);
  ASSERT_EQ(leido.Lineas.Count(), 3);
  const char* const articulos[] = {"GUI001", "CAM001", "MOC001"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(leido.Lineas[static_cast<size_t>(i)]->NUM_LIN, i);
    EXPECT_EQ(leido.Lineas[static_cast<size_t>(i)]->Articulo->Codigo, articulos[i]);
  }
  const TDesglose* leida = leido.Lineas[1]->Articulo->Desgloses->GetPrimerSeleccionado();
  ASSERT_NE(leida, nullptr);
  // The code tells which variant it is, and the description checks that its values come in
  // property order; the right variant with its values reversed would pass the first test and fail
  // the second.
  EXPECT_EQ(leida->Codigo, codigo);
  EXPECT_EQ(leida->GetDescripcionValores(), valores);
  EXPECT_DOUBLE_EQ(leido.Lineas[2]->CANTIDAD, 2);
}

// A new order's lines go under a number no document holds: their e-invoice
// rows are inserted without a delete before each; storing the order again
// deletes each line's row before writing it back, so a line whose data went
// keeps no row.
TEST_F(PedidoClienteDbTest, NewLinesInsertTheirEInvoiceRowsAndAnUpdateRewritesThem) {
  auto p = Nuevo<TPedidoCliente>();
  for (int i = 0; i < 3; ++i) Linea(*p, "GUI001", 1 + i, 10 + i);
  p->Lineas[1]->REF_OPE_EMI = "OP-1";
  p->Lineas[2]->indicar_num_alb = true;
  p->CalcularTotales(q_.get());
  int borrados = 0;
  qv::db::SetStatementObserver([&](const std::string& texto, const auto&) {
    // The line's own delete (the order's update also clears the rows of
    // lines that are gone, with a statement of its own).
    if (texto.find("DELETE FROM FACE_AMP_LIN_FAC") != std::string::npos &&
        texto.find("NUM_LIN=:NUM_LIN") != std::string::npos) {
      ++borrados;
    }
  });
  // The observer stays on through this save and the update below, and borrados is never reset, so
  // the 3 expected at the end counts the update's deletes only because this save made none.
  ASSERT_EQ(p->Save(sql_.get()), 1);
  EXPECT_EQ(borrados, 0);
  const std::string doc = " FROM FACE_AMP_LIN_FAC WHERE TIPO_ = 9 AND SERIE_ = 1 AND NUMERO_ = " +
                          std::to_string(p->Numero);
  EXPECT_EQ(Valor("SELECT COUNT(*)" + doc).ToInt(), 2);
  EXPECT_EQ(Valor("SELECT REF_OPE_EMI" + doc + " AND NUM_LIN = 1").ToString(), "OP-1");
  EXPECT_EQ(Valor("SELECT INDICAR_NUM_ALB" + doc + " AND NUM_LIN = 2").ToString(), "S");

  p->Lineas[2]->indicar_num_alb = false;
  p->Update(sql_.get());
  qv::db::SetStatementObserver(nullptr);
  EXPECT_EQ(borrados, 3);
  EXPECT_EQ(Valor("SELECT COUNT(*)" + doc).ToInt(), 1);
  EXPECT_EQ(Valor("SELECT REF_OPE_EMI" + doc + " AND NUM_LIN = 1").ToString(), "OP-1");
}

// An update whose header the base refuses (here a customer that does not
// exist) writes nothing of the order's or the quote's own columns either.
TEST_F(PedidoClienteDbTest, AnUpdateRefusedForItsHeaderWritesNoOwnColumns) {
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 1, 10);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  auto o = Nuevo<TPresupuesto>();
  Linea(*o, "GUI001", 1, 10);
  o->CalcularTotales(q_.get());
  ASSERT_EQ(o->Save(sql_.get()), 1);
  // The list needs one common type, so both pointers are cast to the base. Update is then called
  // through it and must reach the order's and the quote's own version.
  for (TAlbaranVenta* d : {static_cast<TAlbaranVenta*>(p.get()), static_cast<TAlbaranVenta*>(o.get())}) {
    SCOPED_TRACE(d->TIPO_);
    // The probe: true in the object and N in the row. If the columns were written in spite of the
    // refused header, the row would change to S.
    d->FINALIZADO = true;
    d->Cliente->CLIENTE_ = 999;
    // The refusal comes back as 0, without an exception, so the own part of Update has to look at
    // the base's result before it writes.
    EXPECT_EQ(d->Update(sql_.get()), 0);
    EXPECT_EQ(Valor("SELECT FINALIZADO FROM SALIDAALMACEN WHERE TIPO_ = " + std::to_string(d->TIPO_) +
                    " AND NUMEROSALIDA_ = " + std::to_string(d->Numero))
                  .ToString(),
              "N");
  }
}

}  // namespace
}  // namespace qv::business::testing

namespace qv::business::testing {
namespace {

// The lines' load as it read whole rows of every table it joins: each name
// its readers ask for must give what this read gave.
const char* const kLineasFilaEntera =
    "SELECT L.*, A.*,I.*,IC.*,IVT.*,ICT.*,M.*,V.*,D.FACTOR AS FACTOR_DESG_V,D.FACTORCOMPRA AS FACTOR_DESG_C, "
    "D.PORTASA AS PORTASA_DESG, D.IMPTASA AS IMPTASA_DESG,F.*, O.TIPO_ AS TIPO_OFERTA "
    "FROM LINEASALIDA L JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ LEFT OUTER JOIN IVA I ON A.IVA_=I.IVA_ "
    "LEFT OUTER JOIN IVA IC ON A.IVACOMPRA_=IC.IVA_ LEFT OUTER JOIN IVA IVT ON A.IVAVENTATASAS_=IVT.IVA_ "
    "LEFT OUTER JOIN IVA ICT ON A.IVACOMPRATASAS_=ICT.IVA_ LEFT OUTER JOIN MAGNITUD M ON A.MAGNITUD_=M.MAGNITUD_ "
    "LEFT OUTER JOIN VAL_PROP_LIN_SAL V ON (L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND "
    "L.NUM_LIN=V.NUM_LIN AND L.ARTICULO_=V.ARTICULO_) LEFT OUTER JOIN DESGLOSE D ON (V.DESGLOSE_=D.DESGLOSE_ AND "
    "L.TIPO_=V.TIPO_ AND L.SERIE_=V.SERIE_ AND L.NUMERO_=V.NUMERO_ AND L.NUM_LIN=V.NUM_LIN AND "
    "L.ARTICULO_=D.ARTICULO_) LEFT OUTER JOIN FACE_AMP_LIN_FAC F ON (L.TIPO_=F.TIPO_ AND L.SERIE_=F.SERIE_ AND "
    "L.NUMERO_=F.NUMERO_ AND L.NUM_LIN=F.NUM_LIN) LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_ "
    "WHERE L.NUMERO_ = :NUMERO_ AND L.SERIE_ = :SERIE_ AND L.TIPO_ = :TIPO_ "
    "ORDER BY L.TIPO_, L.SERIE_, L.NUMERO_, L.NUM_LIN, V.PROPIEDAD_";

// One column of ARTICULO with the value a test stores in it and the way to read it from a loaded
// article. The same value appears twice, as SQL text and as a Variant, and the two must be kept in
// step.
struct ColumnaArticulo {
  const char* columna;
  const char* literal;  // as the UPDATE writes it
  qv::Variant esperado;
  // A plain function pointer, so the lambdas in the table can't capture anything; all they need
  // comes in as the article.
  qv::Variant (*leido)(const TArticulo&);
};

// Flags are stored in different ways, 1 in MARGENFIJO and 'S' in SINCRONIZADO. Turning both the
// expected and the read flag into 1 or 0 lets them be compared as text like the other columns.
qv::Variant Si(bool b) { return qv::Variant(static_cast<int32_t>(b ? 1 : 0)); }

// Every article column the line load hands to the article, a distinct value
// each; the line's own columns of the same name (price, VAT, cost...) are
// the line's and are read back by the order tests.
const std::vector<ColumnaArticulo>& ColumnasArticulo() {
  // Built on the first call and shared by the tests that use it. Values differ between related
  // columns, such as 1.25 in TARIFA1 and 1.5 in TARIFA1S, so a reader that takes the wrong one is
  // caught. EXTRASAUTO is the one flag expected to be off.
  static const std::vector<ColumnaArticulo> c = {
      {"ARTALIAS", "'ALIAS-G'", "ALIAS-G", [](const TArticulo& a) { return qv::Variant(a.ArtAlias); }},
      {"FECHAALTA", "'2026-01-02 12:00:00'", qv::Variant::FromDateTime(qv::EncodeDate(2026, 1, 2) + 0.5),
       [](const TArticulo& a) { return qv::Variant::FromDateTime(a.FechaAlta); }},
      {"FECHABAJA", "'2027-02-03'", qv::Variant::FromDateTime(qv::EncodeDate(2027, 2, 3)),
       [](const TArticulo& a) { return qv::Variant::FromDateTime(a.FechaBaja); }},
      {"TARIFA1", "1.25", 1.25, [](const TArticulo& a) { return qv::Variant(a.Tarifa1); }},
      {"TARIFA1S", "1.5", 1.5, [](const TArticulo& a) { return qv::Variant(a.Tarifa1s); }},
      {"TARIFA2", "2.25", 2.25, [](const TArticulo& a) { return qv::Variant(a.Tarifa2); }},
      {"TARIFA2S", "2.5", 2.5, [](const TArticulo& a) { return qv::Variant(a.Tarifa2s); }},
      {"TARIFA3", "3.25", 3.25, [](const TArticulo& a) { return qv::Variant(a.Tarifa3); }},
      {"TARIFA3S", "3.5", 3.5, [](const TArticulo& a) { return qv::Variant(a.Tarifa3s); }},
      {"PTP", "4.25", 4.25, [](const TArticulo& a) { return qv::Variant(a.Ptp); }},
      {"PUNTOVERDE", "0.75", 0.75, [](const TArticulo& a) { return qv::Variant(a.PuntoVerde); }},
      {"MARGENFIJO", "1", Si(true), [](const TArticulo& a) { return Si(a.MargenFijo); }},
      {"MARGENT1", "11.5", 11.5, [](const TArticulo& a) { return qv::Variant(a.MargenT1); }},
      {"MARGENT2", "12.5", 12.5, [](const TArticulo& a) { return qv::Variant(a.MargenT2); }},
      {"MARGENT3", "13.5", 13.5, [](const TArticulo& a) { return qv::Variant(a.MargenT3); }},
      {"MARGENT1S", "14.5", 14.5, [](const TArticulo& a) { return qv::Variant(a.MargenT1s); }},
      {"MARGENT2S", "15.5", 15.5, [](const TArticulo& a) { return qv::Variant(a.MargenT2s); }},
      {"MARGENT3S", "16.5", 16.5, [](const TArticulo& a) { return qv::Variant(a.MargenT3s); }},
      {"MARGENCOMT1", "21.5", 21.5, [](const TArticulo& a) { return qv::Variant(a.MargenComT1); }},
      {"MARGENCOMT2", "22.5", 22.5, [](const TArticulo& a) { return qv::Variant(a.MargenComT2); }},
      {"MARGENCOMT3", "23.5", 23.5, [](const TArticulo& a) { return qv::Variant(a.MargenComT3); }},
      {"MARGENCOMT1S", "24.5", 24.5, [](const TArticulo& a) { return qv::Variant(a.MargenComT1s); }},
      {"MARGENCOMT2S", "25.5", 25.5, [](const TArticulo& a) { return qv::Variant(a.MargenComT2s); }},
      {"MARGENCOMT3S", "26.5", 26.5, [](const TArticulo& a) { return qv::Variant(a.MargenComT3s); }},
      {"FACTORCOMPRA", "6.5", 6.5, [](const TArticulo& a) { return qv::Variant(a.FactorCompra); }},
      {"TEXTO", "'Texto G'", "Texto G", [](const TArticulo& a) { return qv::Variant(a.Texto); }},
      {"CTACONVEN", "'7000001'", "7000001", [](const TArticulo& a) { return qv::Variant(a.CtaConVen); }},
      {"CTACONCOM", "'6000001'", "6000001", [](const TArticulo& a) { return qv::Variant(a.CtaConCom); }},
      {"REFPROVEEDOR", "'RP-1'", "RP-1", [](const TArticulo& a) { return qv::Variant(a.RefProveedor); }},
      {"POSICION", "7", qv::Variant(int32_t{7}), [](const TArticulo& a) { return qv::Variant(a.Posicion); }},
      {"IMAGEN", "'g.png'", "g.png", [](const TArticulo& a) { return qv::Variant(a.Imagen); }},
      {"COLORBOTON", "123456", qv::Variant(int32_t{123456}),
       [](const TArticulo& a) { return qv::Variant(a.ColorBoton); }},
      {"FONTNAME", "'Courier'", "Courier", [](const TArticulo& a) { return qv::Variant(a.Font.Name); }},
      {"FONTCOLOR", "255", qv::Variant(int32_t{255}),
       [](const TArticulo& a) { return qv::Variant(static_cast<int32_t>(a.Font.Color)); }},
      {"FONTSIZE", "9", qv::Variant(int32_t{9}),
       [](const TArticulo& a) { return qv::Variant(static_cast<int32_t>(a.Font.Size)); }},
      {"FONTSTYLE", "1", Si(true),
       [](const TArticulo& a) { return Si(a.Font.Style.Contains(static_cast<qv::TFontStyle>(1))); }},
      {"PORTASA", "2.75", 2.75, [](const TArticulo& a) { return qv::Variant(a.PorTasa); }},
      {"IMPTASA", "0.35", 0.35, [](const TArticulo& a) { return qv::Variant(a.ImpTasa); }},
      {"CTACONTASAVEN", "'4750001'", "4750001", [](const TArticulo& a) { return qv::Variant(a.CtaConTasaVen); }},
      {"CTACONTASACOM", "'4720001'", "4720001", [](const TArticulo& a) { return qv::Variant(a.CtaConTasaCom); }},
      {"TEXTOAMPLIADO", "'Ampliado'", "Ampliado", [](const TArticulo& a) { return qv::Variant(a.TextoAmpliado); }},
      {"PESO", "1.75", 1.75, [](const TArticulo& a) { return qv::Variant(a.Peso); }},
      {"PORTES", "3.75", 3.75, [](const TArticulo& a) { return qv::Variant(a.Portes); }},
      {"FIANZA", "5.75", 5.75, [](const TArticulo& a) { return qv::Variant(a.Fianza); }},
      {"SINCRONIZADO", "'S'", Si(true), [](const TArticulo& a) { return Si(a.Sincronizado); }},
      {"TIMEUPDATE", "'2026-03-04 18:00:00'", qv::Variant::FromDateTime(qv::EncodeDate(2026, 3, 4) + 0.75),
       [](const TArticulo& a) { return qv::Variant::FromDateTime(a.TimeUpdate); }},
      {"INTST_CN8", "12345678", qv::Variant(int32_t{12345678}),
       [](const TArticulo& a) { return qv::Variant(a.IntstCn8); }},
      {"DTO_COMPRA", "7.5", 7.5, [](const TArticulo& a) { return qv::Variant(a.DtoCompra); }},
      {"COSTE_BRUTO", "8.5", 8.5, [](const TArticulo& a) { return qv::Variant(a.CosteBruto); }},
      {"DTO_MATERIALREP", "9.5", 9.5, [](const TArticulo& a) { return qv::Variant(a.DtoMaterialRep); }},
      {"LITROS", "0.33", 0.33, [](const TArticulo& a) { return qv::Variant(a.Litros); }},
      {"PORDTO_MAXIMO", "15", 15.0, [](const TArticulo& a) { return qv::Variant(a.PorDtoMaximo); }},
      {"ORDART", "4", qv::Variant(int32_t{4}),
       [](const TArticulo& a) { return qv::Variant(static_cast<int32_t>(a.OrdArt)); }},
      {"EXTRASAUTO", "0", Si(false), [](const TArticulo& a) { return Si(a.ExtrasAuto); }},
      {"CANJEABLE", "'S'", Si(true), [](const TArticulo& a) { return Si(a.Canjeable); }},
      {"PUNTOS_CANJE", "40", qv::Variant(int32_t{40}), [](const TArticulo& a) { return qv::Variant(a.PuntosCanje); }},
      {"FORMULASTOCK", "'F1'", "F1", [](const TArticulo& a) { return qv::Variant(a.FormulaStock); }},
      {"ARTWEB", "1", Si(true), [](const TArticulo& a) { return Si(a.ArtWeb); }},
  };
  return c;
}

// A loaded line's article holds every article column its readers take from
// the line's row, and its unit's and VAT types' values.
TEST_F(PedidoClienteDbTest, ALoadedLinesArticleHoldsEachColumnOfItsRow) {
  // The name is set first, so that each column of the table can be added with a comma before it.
  std::string update = "UPDATE ARTICULO SET NOMBRE = 'Guantes G'";
  for (const ColumnaArticulo& c : ColumnasArticulo()) update += std::string(", ") + c.columna + " = " + c.literal;
  db_.Exec(update + " WHERE ARTICULO_ = 'GUI001'");
  auto p = Nuevo<TPedidoCliente>();
  Linea(*p, "GUI001", 2, 24.0);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  TPedidoCliente leido;
  ASSERT_EQ(Leer(leido, p->Numero), 1);
  ASSERT_EQ(leido.Lineas.Count(), 1);
  const TArticulo& a = *leido.Lineas[0]->Articulo;
  EXPECT_EQ(a.Nombre, "Guantes G");
  for (const ColumnaArticulo& c : ColumnasArticulo()) {
    // Both sides are compared as text, which lets one loop deal with texts, numbers, dates and
    // flags; the column's name is added to the failure because the line is the same for all of
    // them.
    EXPECT_EQ(c.leido(a).ToString(), c.esperado.ToString()) << c.columna;
  }
  // The closing parenthesis belongs to the subselect that each query below opens, so this text
  // can't be used in a query that has none; the read of IVACOMPRA_ spells out its condition for
  // that reason.
  const std::string articulo = " FROM ARTICULO WHERE ARTICULO_ = 'GUI001')";
  EXPECT_DOUBLE_EQ(a.Iva->Recargo, Valor("SELECT REC FROM IVA WHERE IVA_ = (SELECT IVA_" + articulo).ToDouble());
  EXPECT_DOUBLE_EQ(a.IvaCompra->Recargo,
                   Valor("SELECT REC FROM IVA WHERE IVA_ = (SELECT IVACOMPRA_" + articulo).ToDouble());
  EXPECT_EQ(a.IvaCompra->Codigo, Entero("SELECT IVACOMPRA_ FROM ARTICULO WHERE ARTICULO_ = 'GUI001'"));
  EXPECT_EQ(a.Magnitud->Descripcion,
            Valor("SELECT DESCRIPCION FROM MAGNITUD WHERE MAGNITUD_ = (SELECT MAGNITUD_" + articulo).ToString());
}

// Lines of several articles, in no order of theirs and some of one article
// again: each line's article holds its own article's columns, unit and VAT
// types, as the load of an order with one line of that article gives them.
// More articles than one read of the articles takes: the lines of each
// read, and a line of the first read again after those of the second, each
// hold their own article's row.
TEST_F(PedidoClienteDbTest, LinesOfArticlesReadInSeveralReadsEachHoldTheirOwnArticle) {
  // Has to stay above the number of articles that one read takes, or the test would no longer
  // cover a second read.
  constexpr int kArticulos = 70;
  // Starting at 100 gives codes of equal length, T100 to T169, which sort in the same order as k.
  const auto codigo = [](int k) { return "T" + std::to_string(100 + k); };
  for (int k = 0; k < kArticulos; ++k) {
    // Copies VAT types, unit and factor from GUI001 and changes the code, the name and the weight.
    // The weight is k, so each loaded article can be recognised by a number as well as by its
    // name.
    db_.Exec("INSERT INTO ARTICULO (ARTICULO_, NOMBRE, IVA_, IVACOMPRA_, MAGNITUD_, FACTOR, PESO) SELECT '" +
             codigo(k) + "', 'Articulo " + std::to_string(k) + "', IVA_, IVACOMPRA_, MAGNITUD_, FACTOR, " +
             std::to_string(k) + " FROM ARTICULO WHERE ARTICULO_ = 'GUI001'");
  }
  std::vector<int> orden;
  for (int k = 0; k < kArticulos; ++k) orden.push_back(k);
  orden.push_back(0);
  orden.push_back(kArticulos - 1);
  auto p = Nuevo<TPedidoCliente>();
  for (int k : orden) Linea(*p, codigo(k), 1, 10);
  ASSERT_EQ(p->Save(sql_.get()), 1);
  TPedidoCliente leido;
  ASSERT_EQ(Leer(leido, p->Numero), 1);
  ASSERT_EQ(leido.Lineas.Count(), static_cast<int>(orden.size()));
  for (size_t i = 0; i < orden.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const TArticulo& a = *leido.Lineas[i]->Articulo;
    EXPECT_EQ(a.Codigo, codigo(orden[i]));
    EXPECT_EQ(a.Nombre, "Articulo " + std::to_string(orden[i]));
    EXPECT_DOUBLE_EQ(a.Peso, orden[i]);
  }
  EXPECT_EQ(informes_->Count(), 0u);
}

// First stores and loads an order of one line for each of three articles, then an order of seven
// lines that mixes them with GUI001. A line of GUI001 is compared with the table of column values,
// any other with the order of its own article, so a line that took the article of a neighbour
// shows in one or the other.
TEST_F(PedidoClienteDbTest, LinesOfSeveralArticlesEachHoldTheirOwnArticle) {
  std::string update = "UPDATE ARTICULO SET NOMBRE = 'Guantes G'";
  for (const ColumnaArticulo& c : ColumnasArticulo()) update += std::string(", ") + c.columna + " = " + c.literal;
  db_.Exec(update + " WHERE ARTICULO_ = 'GUI001'");
  // Gives BAR001 a unit and a factor that the checks at the end of the loop can tell from those of
  // the other articles.
  db_.Exec("UPDATE ARTICULO SET MAGNITUD_ = 'CJ', FACTOR = 12 WHERE ARTICULO_ = 'BAR001'");
  // Purchase VAT types other than the sales ones, so that each reads its own.
  db_.Exec("UPDATE ARTICULO SET IVACOMPRA_ = 2 WHERE ARTICULO_ = 'GUI001'");
  db_.Exec("UPDATE ARTICULO SET IVACOMPRA_ = 3 WHERE ARTICULO_ = 'MOC001'");
  // A condition for the test to mean anything: if types 2 and 3 had the same surcharge, an article
  // that got the other's purchase VAT would still compare equal.
  ASSERT_NE(Valor("SELECT REC FROM IVA WHERE IVA_ = 2").ToDouble(), Valor("SELECT REC FROM IVA WHERE IVA_ = 3").ToDouble());
  // Owns the loaded orders, and through them the articles used as references below, so it has to
  // live as long as the comparisons do.
  std::map<std::string, std::unique_ptr<TPedidoCliente>> solos;
  for (const char* codigo : {"MOC001", "BAR001", "CAM001"}) {
    auto s = Nuevo<TPedidoCliente>();
    Linea(*s, codigo, 1, 10);
    s->CalcularTotales(q_.get());
    ASSERT_EQ(s->Save(sql_.get()), 1);
    auto leido = std::make_unique<TPedidoCliente>();
    ASSERT_EQ(Leer(*leido, s->Numero), 1);
    ASSERT_EQ(leido->Lineas.Count(), 1);
    // Makes sure that the reference isn't itself carrying the row of GUI001, since two loads with
    // the same mistake would agree.
    ASSERT_NE(leido->Lineas[0]->Articulo->Nombre, "Guantes G");
    solos[codigo] = std::move(leido);
  }
  // GUI001 comes at 1, 3 and 6 and MOC001 at 0 and 5, so no repeated article is next to itself. A
  // load that reused only the previous line's article, or kept the lines in article order, would
  // fail.
  const std::vector<std::string> codigos = {"MOC001", "GUI001", "BAR001", "GUI001", "CAM001", "MOC001", "GUI001"};
  auto p = Nuevo<TPedidoCliente>();
  for (const std::string& codigo : codigos) Linea(*p, codigo, 1, 10);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  TPedidoCliente leido;
  ASSERT_EQ(Leer(leido, p->Numero), 1);
  ASSERT_EQ(leido.Lineas.Count(), static_cast<int>(codigos.size()));
  for (size_t i = 0; i < codigos.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i) + " " + codigos[i]);
    const TArticulo& a = *leido.Lineas[i]->Articulo;
    EXPECT_EQ(a.Codigo, codigos[i]);
    if (codigos[i] == "GUI001") {
      EXPECT_EQ(a.Nombre, "Guantes G");
      for (const ColumnaArticulo& c : ColumnasArticulo()) {
        EXPECT_EQ(c.leido(a).ToString(), c.esperado.ToString()) << c.columna;
      }
    } else {
      const TArticulo& solo = *solos.at(codigos[i])->Lineas[0]->Articulo;
      EXPECT_EQ(a.Nombre, solo.Nombre);
      // The values in the table belong to GUI001, so here just its readers are used, on both
      // articles, to compare them column by column.
      for (const ColumnaArticulo& c : ColumnasArticulo()) {
        EXPECT_EQ(c.leido(a).ToString(), c.leido(solo).ToString()) << c.columna;
      }
    }
    const std::string articulo = " FROM ARTICULO WHERE ARTICULO_ = '" + codigos[i] + "')";
    EXPECT_DOUBLE_EQ(a.Iva->Recargo, Valor("SELECT REC FROM IVA WHERE IVA_ = (SELECT IVA_" + articulo).ToDouble());
    EXPECT_DOUBLE_EQ(a.IvaCompra->Recargo,
                     Valor("SELECT REC FROM IVA WHERE IVA_ = (SELECT IVACOMPRA_" + articulo).ToDouble());
    EXPECT_EQ(a.IvaCompra->Codigo,
              Entero("SELECT IVACOMPRA_ FROM ARTICULO WHERE ARTICULO_ = '" + codigos[i] + "'"));
    EXPECT_EQ(a.Magnitud->Descripcion,
              Valor("SELECT DESCRIPCION FROM MAGNITUD WHERE MAGNITUD_ = (SELECT MAGNITUD_" + articulo).ToString());
    // True for BAR001 alone, the article given the unit CJ above; the others must not pick it up
    // from the line before.
    EXPECT_EQ(a.Magnitud->PorCajas, codigos[i] == "BAR001");
    EXPECT_DOUBLE_EQ(a.Factor, Valor("SELECT FACTOR FROM ARTICULO WHERE ARTICULO_ = '" + codigos[i] + "'").ToDouble());
  }
  EXPECT_EQ(informes_->Count(), 0u);
}

// The e-invoice references of an order's lines, loaded: a line with a row of
// them gets each column of its own row, a line whose row leaves columns null
// gets empty texts, 0 dates and numbers and flags off for them, as does a line
// without a row; a flag is on for any value stored, 'N' too.
TEST_F(PedidoClienteDbTest, EachLineLoadsItsOwnEInvoiceReferences) {
  // Quantities run from 1 to 4, so that each line can be recognised apart from its e-invoice data.
  auto p = Nuevo<TPedidoCliente>();
  for (int i = 0; i < 4; ++i) Linea(*p, i % 2 ? "GUI001" : "MOC001", 1 + i, 10);
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);
  const std::string clave = "9, 1, " + std::to_string(p->Numero);
  db_.Exec("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_CONTRATO_EMI, FECHA_CONTRATO_EMI, "
           "REF_OPE_EMI, FECHA_OPE_EMI, REF_CONTRATO_REC, FECHA_CONTRATO_REC, REF_OPE_REC, FECHA_OPE_REC, "
           "REF_EXPEDIENTE, FECHA_EXPEDIENTE, INFO_ADICIONAL, NUM_LIN_PEDIDO, INDICAR_SERNUM_ALB, INDICAR_NUM_ALB, "
           "INDICAR_REF_ALB) VALUES (" + clave + ", 3, 'CE-3', '2026-01-01', 'OE-3', '2026-02-02', 'CR-3', "
           "'2026-03-03', 'OR-3', '2026-04-04', 'EX-3', '2026-05-05', 'Info 3', 7.5, 'S', 'N', 'S')");
  db_.Exec("INSERT INTO FACE_AMP_LIN_FAC (TIPO_, SERIE_, NUMERO_, NUM_LIN, REF_OPE_EMI, FECHA_EXPEDIENTE, "
           "INDICAR_NUM_ALB) VALUES (" + clave + ", 1, 'OE-1', '2025-12-31', 'N')");
  // The e-invoice fields expected in one line: texts, then dates, then the line number of the
  // order, then the flags. The entries below are filled by position, so a new field has to be
  // added in the same place in all of them.
  struct Esperado {
    std::string refContratoEmi, refOpeEmi, refContratoRec, refOpeRec, refExpediente, info;
    qv::TDateTime contratoEmi, opeEmi, contratoRec, opeRec, expediente;
    double numLinPedido;
    bool sernum, num, ref;
  };
  const auto d = [](int y, int m, int dia) { return qv::EncodeDate(y, m, dia); };
  const Esperado nada{"", "", "", "", "", "", 0, 0, 0, 0, 0, 0, false, false, false};
  const std::vector<Esperado> esperados = {
      nada,
      {"", "OE-1", "", "", "", "", 0, 0, 0, 0, d(2025, 12, 31), 0, false, true, false},
      nada,
      {"CE-3", "OE-3", "CR-3", "OR-3", "EX-3", "Info 3", d(2026, 1, 1), d(2026, 2, 2), d(2026, 3, 3), d(2026, 4, 4),
       d(2026, 5, 5), 7.5, true, true, true},
  };
  TPedidoCliente leido;
  ASSERT_EQ(Leer(leido, p->Numero), 1);
  ASSERT_EQ(leido.Lineas.Count(), 4);
  for (size_t i = 0; i < esperados.size(); ++i) {
    SCOPED_TRACE("line " + std::to_string(i));
    const TLineaAlmacen& l = *leido.Lineas[i];
    const Esperado& e = esperados[i];
    EXPECT_EQ(l.NUM_LIN, static_cast<int32_t>(i));
    EXPECT_DOUBLE_EQ(l.CANTIDAD, 1.0 + static_cast<double>(i));
    EXPECT_EQ(l.REF_CONTRATO_EMI, e.refContratoEmi);
    EXPECT_EQ(l.REF_OPE_EMI, e.refOpeEmi);
    EXPECT_EQ(l.REF_CONTRATO_REC, e.refContratoRec);
    EXPECT_EQ(l.REF_OPE_REC, e.refOpeRec);
    EXPECT_EQ(l.REF_EXPEDIENTE, e.refExpediente);
    EXPECT_EQ(l.INFO_ADICIONAL, e.info);
    EXPECT_DOUBLE_EQ(l.FECHA_CONTRATO_EMI, e.contratoEmi);
    EXPECT_DOUBLE_EQ(l.FECHA_OPE_EMI, e.opeEmi);
    EXPECT_DOUBLE_EQ(l.FECHA_CONTRATO_REC, e.contratoRec);
    EXPECT_DOUBLE_EQ(l.FECHA_OPE_REC, e.opeRec);
    EXPECT_DOUBLE_EQ(l.FECHA_EXPEDIENTE, e.expediente);
    EXPECT_DOUBLE_EQ(l.num_lin_pedido, e.numLinPedido);
    EXPECT_EQ(l.indicar_sernum_alb, e.sernum);
    EXPECT_EQ(l.indicar_num_alb, e.num);
    EXPECT_EQ(l.indicar_ref_alb, e.ref);
  }
  EXPECT_EQ(informes_->Count(), 0u);
}

// The row the line load reads, on an order with a variant, an extra tax and
// e-invoice references: as many rows as a read of the whole rows of the same
// tables, and each column it has the value that read gives under that name.
TEST_F(PedidoClienteDbTest, TheLineLoadsRowGivesWhatAWholeRowReadGaveUnderEachName) {
  // A purchase VAT type other than the sales one, so that the rows tell them apart.
  db_.Exec("UPDATE ARTICULO SET IVACOMPRA_ = 2 WHERE ARTICULO_ = 'GUI001'");
  auto p = Nuevo<TPedidoCliente>();
  TLineaAlmacen* tasa = Linea(*p, "GUI001", 1, 10);
  // Gives the line an extra tax, so that the tax columns of the row hold something to compare;
  // without it they would be equal merely for being empty.
  tasa->Tasa = std::make_unique<TTasa>();
  tasa->Tasa->Codigo = 1;
  tasa->descripcion_tasa = "Tasa envases";
  tasa->porcentaje_tasa = 1.5;
  tasa->importe_tasa = 0.15;
  tasa->SetRefContratoEmi("CONTRATO-1");
  tasa->SetFechaOpeEmi(qv::EncodeDate(2026, 4, 5));
  tasa->SetInfoAdicional("Informacion");
  // Six bytes with a NUL among them, hence the length; the comparison of the rows then covers
  // binary content too.
  tasa->LSIMG = std::string("\x89PNG\0\x01", 6);
  TLineaAlmacen* variante = Linea(*p, "CAM001", 3, 16.49);
  variante->Articulo->Desgloses->Cargar(q_.get(), false);
  ASSERT_GT(variante->Articulo->Desgloses->NumDesgloses(), 1);
  variante->Articulo->Desgloses->GetDesglose(1)->Seleccionado = true;
  Linea(*p, "MOC001", 2, 20, 10)->COMENTARIO = "Regalo";
  p->CalcularTotales(q_.get());
  ASSERT_EQ(p->Save(sql_.get()), 1);

  std::string enviada;
  std::string articulosEnviada;
  std::vector<std::pair<std::string, qv::Variant>> articulosValores;
  // Picks out two statements by a piece of their text: the read of the lines and the read of their
  // articles. The second has its codes as parameters, so its values are kept along with the text
  // in order to run it again.
  qv::db::SetStatementObserver([&](const std::string& texto, const auto& valores) {
    if (texto.find("FROM LINEASALIDA L JOIN ARTICULO A") != std::string::npos) enviada = texto;
    if (texto.find("FROM ARTICULO A") != std::string::npos && texto.find("A.ARTICULO_ IN (") != std::string::npos) {
      articulosEnviada = texto;
      articulosValores = valores;
    }
  });
  TPedidoCliente leido;
  // The result is kept and asserted after the observer is off. An ASSERT that failed before would
  // leave the test at once, with an observer still holding references to variables that are gone.
  const int32_t filas = Leer(leido, p->Numero);
  qv::db::SetStatementObserver(nullptr);
  ASSERT_EQ(filas, 1);
  // If the load's text changed so that the observer no longer knew it, there would be nothing to
  // compare; the test stops here instead of running an empty statement.
  ASSERT_FALSE(enviada.empty());

  // Serves both reads, as the load's statement and the reference name the key's parameters alike.
  // Both must keep those names.
  const auto abrir = [&](qv::db::TIBQuery& q, const std::string& texto) {
    q.SQL().Add(texto);
    q.ParamByName("NUMERO_").SetInteger(p->Numero);
    q.ParamByName("SERIE_").SetInteger(1);
    q.ParamByName("TIPO_").SetInteger(kTipoPedido);
    q.Open();
  };
  qv::db::TIBQuery entera(&db_.Db(), &db_.Tr());
  qv::db::TIBQuery carga(&db_.Db(), &db_.Tr());
  abrir(entera, kLineasFilaEntera);
  // The load's rows in the reference's order (a line's property rows may
  // come in any order).
  abrir(carga, enviada.substr(0, enviada.rfind("ORDER BY")) + "ORDER BY L.NUM_LIN, V.PROPIEDAD_");
  // The two reads are walked side by side below, so they must have the same number of rows before
  // the first is compared.
  ASSERT_EQ(carga.RecordCount(), entera.RecordCount());
  ASSERT_EQ(carga.RecordCount(), 4);  // the variant's line has two property rows
  // The load asks for fewer columns than the whole rows have. Were the counts equal, the
  // comparison might be of one read with itself.
  ASSERT_LT(carga.FieldCount(), entera.FieldCount());
  for (; !carga.Eof(); carga.Next(), entera.Next()) {
    for (int i = 0; i < carga.FieldCount(); ++i) {
      qv::db::TField& f = carga.Fields(i);
      qv::db::TField* g = entera.FindField(f.FieldName());
      ASSERT_NE(g, nullptr) << f.FieldName();
      // NULL is checked apart from the text, because a NULL and an empty value both read as an
      // empty text.
      EXPECT_EQ(f.IsNull(), g->IsNull()) << f.FieldName();
      EXPECT_EQ(f.AsString(), g->AsString()) << f.FieldName() << " of line " << carga.FieldByName("NUM_LIN").AsString();
    }
  }
  // The articles' rows, one per article of the lines: each column of theirs
  // that the line's row has not gives, on every row of a line of that
  // article, what the whole-row read gave under that name.
  ASSERT_FALSE(articulosEnviada.empty());
  qv::db::TIBQuery articulos(&db_.Db(), &db_.Tr());
  articulos.SQL().Add(articulosEnviada);
  // The captured codes are bound again under their own names, so the statement runs with the
  // articles of this order.
  for (const auto& [nombre, valor] : articulosValores) articulos.ParamByName(nombre).SetString(valor.ToString());
  articulos.Open();
  // Three rows for the four rows of lines: CAM001 counts once, although its line has two property
  // rows.
  EXPECT_EQ(articulos.RecordCount(), 3);
  int comparadas = 0;
  // The loop above left this query at its end, so it goes back to the first row.
  for (entera.First(); !entera.Eof(); entera.Next()) {
    const std::string codigo = entera.FieldByName("ARTICULO_").AsString();
    // Moves the articles' read to the article of the current line. If it weren't found, the
    // columns of some other article would be compared, so the test stops.
    ASSERT_TRUE(articulos.Locate("ARTICULO_", qv::Variant(codigo))) << codigo;
    for (int i = 0; i < articulos.FieldCount(); ++i) {
      qv::db::TField& f = articulos.Fields(i);
      if (carga.FindField(f.FieldName()) != nullptr) continue;  // the line's value goes by that name
      qv::db::TField* g = entera.FindField(f.FieldName());
      ASSERT_NE(g, nullptr) << f.FieldName();
      EXPECT_EQ(f.IsNull(), g->IsNull()) << f.FieldName() << " of " << codigo;
      EXPECT_EQ(f.AsString(), g->AsString()) << f.FieldName() << " of " << codigo;
      ++comparadas;
    }
  }
  // The loop skips the columns that the line's row also has. This makes sure that some were left
  // and really compared.
  EXPECT_GT(comparadas, 0);
}

}  // namespace
}  // namespace qv::business::testing

// Direct invoices stored, loaded and deleted as one document against the
// stand-in database: the delivery note and its invoice together.
#include <gtest/gtest.h>

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/tests/DocumentosVentaFixture.h"
#include "business/dormant/FacturaDirecta.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "standins/erp/testing/ColumnRoundTrip.h"

namespace qv::business::testing {
namespace {

class FacturaDirectaOpsTest : public DocumentosVentaTest {
 protected:
  double Stock() {
    return Valor("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_='001' AND ARTICULO_='GUI001'").ToDouble();
  }
  // A new purchase wrapper of supplier P1, series 1, warehouse 001, with a
  // line of the article.
  std::unique_ptr<TFacturaDirectaEntrada> Compra(double cantidad) {
    db_.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('P1', 'Suministros')");
    auto d = std::make_unique<TFacturaDirectaEntrada>();
    d->Albaran->Serie->SetSerie(1);
    d->Albaran->Proveedor->PROVEEDOR_ = "P1";
    d->Albaran->Almacen->Codigo = "001";
    auto* l = new TLineaAlmacen();
    l->EntradaAlmacen = d->Albaran.get();
    l->Articulo->SetCodigo("GUI001");
    l->Articulo->Consulta(q_.get());
    l->CONCEPTO = "GUI001";
    l->CANTIDAD = cantidad;
    l->PRECIO = 10;
    d->Albaran->Lineas.Add(l);
    return d;
  }
  // A new sales wrapper of customer 2, series 1, warehouse 001, one line.
  std::unique_ptr<TFacturaDirectaSalida> Venta(double cantidad = 3) {
    auto d = std::make_unique<TFacturaDirectaSalida>();
    d->Albaran->Serie->SetSerie(1);
    d->Albaran->Cliente->SetCliente(2);
    d->Albaran->Cliente->Consulta(q_.get());
    d->Albaran->Almacen->Codigo = "001";
    d->Albaran->FECHA = qv::EncodeDate(2026, 4, 9);
    d->Albaran->PORDTO = 5;
    Linea(*d->Albaran, "GUI001", cantidad, 20);
    return d;
  }
  // What a served order leaves: a stored order of one line, its delivery
  // note (the line linked both ways with the order's, the order's advance
  // 900 of 20 applied to it, an advance 950 of 10 of its own), invoiced by
  // a direct invoice. The numbers of the order, the note and the invoice.
  struct Servido {
    int pedido, nota, factura;
  };
  Servido NotaServidaYFacturada() {
    auto p = Nuevo<TPedidoCliente>();
    Linea(*p, "GUI001", 2, 24.0);
    p->CalcularTotales(q_.get());
    EXPECT_EQ(p->Save(sql_.get()), 1);
    const std::string pedido = std::to_string(p->Numero);
    db_.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (900, 'A', "
             "'2026-01-10', 'Anticipo', 20)");
    db_.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) "
             "VALUES (900, 2, 1, " + pedido + ", 9, 1)");
    TPedidoCliente leido;
    leido.Serie->SetSerie(1);
    leido.Numero = p->Numero;
    EXPECT_EQ(leido.Consulta(q_.get()), 1);
    leido.GenerarAlbaran(q_.get(), sql_.get());
    const int nota = Entero("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10");
    EXPECT_GT(nota, 0);
    const std::string n = std::to_string(nota);
    // Money paid on account on the note itself.
    db_.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (950, 'A', "
             "'2026-01-12', 'Anticipo', 10)");
    db_.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) "
             "VALUES (950, 2, 1, " + n + ", 10, 1)");
    db_.Exec("UPDATE SALIDAALMACEN SET ANTICIPO=10 WHERE TIPO_=10");
    // The note invoiced as a direct invoice.
    TAlbaranVenta albaran;
    albaran.Serie->SetSerie(1);
    albaran.SetNumero(nota);
    EXPECT_EQ(albaran.Consulta(q_.get()), 1);
    EXPECT_EQ(albaran.Anticipos.Count(), 1);
    EXPECT_EQ(albaran.AnticiposAplicados.Count(), 1);
    TFacturaSalidaAlmacen f;
    EXPECT_TRUE(f.AgregarAlbaran(&albaran, q_.get()));
    f.Serie->SERIE_ = 1;
    f.Serie->Consulta(q_.get());
    f.NuevoNumero(q_.get());
    f.FDIRECTA = 1;
    f.Guardar(sql_.get());
    EXPECT_GT(f.Numero, 0);
    return {p->Numero, nota, f.Numero};
  }
};

// A sales wrapper stores its note (stock moved) and a direct invoice of it,
// numbered from the series and dated as the note; a load moves
// the invoice's lines into the wrapped note and leaves the invoice without
// notes; a delete restores the stock once and removes both rows.
TEST_F(FacturaDirectaOpsTest, SalesDirectInvoiceIsSavedLoadedAndDeleted) {
  const double antes = Stock();
  auto d = Venta();
  d->CalcularTotales(q_.get());
  EXPECT_GT(d->TOTAL, 0);
  EXPECT_DOUBLE_EQ(d->TOTAL, d->Albaran->TOTAL);
  ASSERT_EQ(d->Save(sql_.get()), 1);
  EXPECT_FALSE(d->Nuevo);
  EXPECT_FALSE(d->Modificado);
  ASSERT_GT(d->Numero, 0);
  EXPECT_EQ(d->Serie->SERIE_, 1);
  EXPECT_EQ(d->Numero, d->Factura->Numero);
  EXPECT_DOUBLE_EQ(Stock(), antes - 3);
  const std::string clave = "SERIE_=1 AND FACTURA_=" + std::to_string(d->Numero);
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURA WHERE " + clave), 1);
  // The note's discount is applied once: the invoice of the one note
  // totals what the note does.
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTETOTAL FROM FACTURA WHERE " + clave).ToDouble(), d->Albaran->TOTAL);
  EXPECT_DOUBLE_EQ(d->Factura->FECHACIERRE, qv::EncodeDate(2026, 4, 9));
  EXPECT_EQ(Entero("SELECT SIGUIENTEFACTURA FROM SERIE WHERE SERIE_=1"), d->Numero + 1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIEFAC_=1 AND NUMEROFAC_=" +
                   std::to_string(d->Numero)),
            1);

  TFacturaDirectaSalida leida;
  leida.Serie->SetSerie(1);
  leida.SetNumero(d->Numero);
  ASSERT_EQ(leida.Consulta(q_.get()), 1);
  EXPECT_EQ(leida.Factura->Albaranes.Count(), 0);
  ASSERT_EQ(leida.Albaran->Lineas.Count(), 1);
  EXPECT_DOUBLE_EQ(leida.Albaran->Lineas[0]->CANTIDAD, 3);
  EXPECT_DOUBLE_EQ(leida.Albaran->PORDTO, 5);
  EXPECT_EQ(leida.Albaran->Cliente->CLIENTE_, 2);
  EXPECT_DOUBLE_EQ(leida.TOTAL, leida.Factura->TOTAL);
  EXPECT_GT(leida.TOTAL, 0);

  EXPECT_EQ(leida.Eliminar(sql_.get()), 1);
  EXPECT_DOUBLE_EQ(Stock(), antes);  // restored once, not twice
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA WHERE " + clave), 0);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIEFAC_=1"), 0);
}

// Rewriting a stored sales pair updates its note and its invoice in place:
// still one note, invoiced by the one direct invoice, with the new amount.
TEST_F(FacturaDirectaOpsTest, SalesUpdateRewritesTheStoredPair) {
  const double antes = Stock();
  auto d = Venta(2);
  d->CalcularTotales(q_.get());
  ASSERT_EQ(d->Save(sql_.get()), 1);
  const int numero = d->Numero;
  d->Albaran->Lineas[0]->CANTIDAD = 5;
  d->CalcularTotales(q_.get());
  d->Modificado = true;
  EXPECT_EQ(d->Update(sql_.get()), 1);
  EXPECT_FALSE(d->Modificado);
  EXPECT_EQ(d->Numero, numero);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), 1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA"), 1);
  const std::string clave = "SERIE_=1 AND FACTURA_=" + std::to_string(numero);
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURA WHERE " + clave), 1);
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTETOTAL FROM FACTURA WHERE " + clave).ToDouble(), d->Albaran->TOTAL);
  EXPECT_EQ(Entero("SELECT NUMEROFAC_ FROM SALIDAALMACEN WHERE TIPO_=10"), numero);
  // The stock follows the new quantity, taken out once.
  EXPECT_DOUBLE_EQ(Stock(), antes - 5);
}

// A stored sales pair loaded and then updated rewrites the note it holds:
// still one note under its own number, the goods out of stock once at the
// new quantity, the invoice's amount from the new line.
TEST_F(FacturaDirectaOpsTest, ALoadedSalesPairUpdatedRewritesItsNote) {
  const double antes = Stock();
  auto d = Venta(2);
  d->CalcularTotales(q_.get());
  ASSERT_EQ(d->Save(sql_.get()), 1);
  const int numeroNota = d->Albaran->Numero;
  TFacturaDirectaSalida leida;
  leida.Serie->SetSerie(1);
  leida.SetNumero(d->Numero);
  ASSERT_EQ(leida.Consulta(q_.get()), 1);
  ASSERT_EQ(leida.Albaran->Lineas.Count(), 1);
  leida.Albaran->Lineas[0]->CANTIDAD = 4;
  leida.CalcularTotales(q_.get());
  leida.Modificado = true;
  EXPECT_EQ(leida.Update(sql_.get()), 1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), 1);
  EXPECT_EQ(Entero("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10"), numeroNota);
  EXPECT_EQ(Entero("SELECT NUMEROFAC_ FROM SALIDAALMACEN WHERE TIPO_=10"), d->Numero);
  EXPECT_DOUBLE_EQ(Valor("SELECT CANTIDAD FROM LINEASALIDA WHERE TIPO_=10").ToDouble(), 4);
  EXPECT_DOUBLE_EQ(Stock(), antes - 4);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA"), 1);
  const std::string clave = "SERIE_=1 AND FACTURA_=" + std::to_string(d->Numero);
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTETOTAL FROM FACTURA WHERE " + clave).ToDouble(), leida.Albaran->TOTAL);
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURA WHERE " + clave), 1);
  // Updating it once more moves nothing twice.
  leida.Albaran->Lineas[0]->CANTIDAD = 1;
  leida.CalcularTotales(q_.get());
  EXPECT_EQ(leida.Update(sql_.get()), 1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), 1);
  EXPECT_DOUBLE_EQ(Stock(), antes - 1);
}

// A stored sales pair whose note served an order and holds advances (one
// of its own, one of the order's applied to it), loaded and updated: the
// rewritten note's line is still linked both ways with the order line it
// served and keeps its served quantity, the note's own advance stands on
// the rewritten note with its amount, and the order's advance is still
// applied to it.
TEST_F(FacturaDirectaOpsTest, ALoadedSalesPairUpdatedKeepsItsOrderLinksAndAdvances) {
  const Servido servido = NotaServidaYFacturada();
  const std::string pedido = std::to_string(servido.pedido);
  const int nota = servido.nota;
  const std::string n = std::to_string(nota);
  ASSERT_GT(servido.factura, 0);
  TFacturaDirectaSalida d;
  d.Serie->SetSerie(1);
  d.SetNumero(servido.factura);
  ASSERT_EQ(d.Consulta(q_.get()), 1);
  ASSERT_EQ(d.Albaran->Lineas.Count(), 1);
  d.Albaran->Lineas[0]->PRECIO = 25;
  d.CalcularTotales(q_.get());
  d.Modificado = true;
  EXPECT_EQ(d.Update(sql_.get()), 1);

  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), 1);
  EXPECT_EQ(Entero("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10"), nota);
  EXPECT_DOUBLE_EQ(Valor("SELECT PRECIO FROM LINEASALIDA WHERE TIPO_=10").ToDouble(), 25);
  // The links, one row each way.
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA WHERE TIPO_=10 AND SERIE_=1 AND NUMERO_=" + n +
                   " AND NUM_LIN=0 AND TIPO_REF=9 AND SERIE_REF=1 AND NUMERO_REF=" + pedido +
                   " AND NUM_LIN_REF=0 AND ES='S' AND ES_REF='S'"),
            1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA WHERE TIPO_=9 AND SERIE_=1 AND NUMERO_=" + pedido +
                   " AND NUM_LIN=0 AND TIPO_REF=10 AND SERIE_REF=1 AND NUMERO_REF=" + n + " AND NUM_LIN_REF=0"),
            1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA"), 2);
  EXPECT_DOUBLE_EQ(Valor("SELECT CANT_SERVIDA FROM LINEASALIDA WHERE TIPO_=10").ToDouble(), 2);
  // The note's own advance, on the rewritten note.
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTE FROM VENCIMIENTO WHERE VENCIMIENTO_=950").ToDouble(), 10);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM VTOANTICOBRO WHERE VENCIMIENTO_=950 AND TIPO_=10 AND SERIE_=1 AND "
                   "NUMEROSALIDA_=" + n + " AND CLIENTE_=2"),
            1);
  EXPECT_DOUBLE_EQ(Valor("SELECT ANTICIPO FROM SALIDAALMACEN WHERE TIPO_=10").ToDouble(), 10);
  // The order's advance, still applied to it.
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTE_REF FROM REFERENCIASVTO WHERE VENCIMIENTO_=900 AND TIPO_REF=10 AND "
                         "SERIE_REF=1 AND NUMDOC_REF=" + n)
                       .ToDouble(),
                   20);
  EXPECT_DOUBLE_EQ(Valor("SELECT ANTICIPOTOTAL FROM SALIDAALMACEN WHERE TIPO_=10").ToDouble(), 20);
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTE FROM VENCIMIENTO WHERE VENCIMIENTO_=900").ToDouble(), 20);

  // The note read back holds both advances again.
  TAlbaranVenta otra;
  otra.Serie->SetSerie(1);
  otra.SetNumero(nota);
  ASSERT_EQ(otra.Consulta(q_.get()), 1);
  ASSERT_EQ(otra.Anticipos.Count(), 1);
  EXPECT_EQ(otra.Anticipos[0]->Codigo, 950);
  ASSERT_EQ(otra.AnticiposAplicados.Count(), 1);
  EXPECT_EQ(otra.AnticiposAplicados[0]->Codigo, 900);
}

// A loaded pair whose rewritten note the store refuses (its total now below
// the advance applied to it) raises: the loaded note is gone by then, and
// the caller's rollback gives it back whole, with its links and advances.
TEST_F(FacturaDirectaOpsTest, ARefusedRewriteOfALoadedSalesPairRaisesSoThatTheCallerRollsBack) {
  const Servido servido = NotaServidaYFacturada();
  db_.Tr().Commit();
  db_.Tr().StartTransaction();
  TFacturaDirectaSalida d;
  d.Serie->SetSerie(1);
  d.SetNumero(servido.factura);
  ASSERT_EQ(d.Consulta(q_.get()), 1);
  ASSERT_EQ(d.Albaran->Lineas.Count(), 1);
  d.Albaran->Lineas[0]->PRECIO = 1;  // 2 units: below the 20 applied
  d.CalcularTotales(q_.get());
  d.Modificado = true;
  EXPECT_THROW(d.Update(sql_.get()), qv::Exception);
  db_.Tr().Rollback();
  db_.Tr().StartTransaction();
  const std::string n = std::to_string(servido.nota);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10 AND NUMEROSALIDA_=" + n), 1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA"), 2);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM VTOANTICOBRO WHERE VENCIMIENTO_=950 AND NUMEROSALIDA_=" + n), 1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASVTO WHERE VENCIMIENTO_=900 AND NUMDOC_REF=" + n), 1);
  EXPECT_EQ(Entero("SELECT NUMEROFAC_ FROM SALIDAALMACEN WHERE TIPO_=10"), servido.factura);
}

// A first save that the database refuses once the note's stock moved (the
// invoice's insert fails) leaves the object as before the attempt, so that
// the save retried after the caller's rollback stores the pair as a first
// save does: the stock moved once, the invoice numbered from the series and
// its counter moved past it. On either side.
TEST_F(FacturaDirectaOpsTest, AFirstSaveRefusedAndRetriedMovesTheStockAndTheCounterOnce) {
  db_.Exec("CREATE TABLE QV_RECHAZO (N INTEGER)");
  db_.Exec("CREATE EXCEPTION E_FACTURA_RECHAZADA 'factura rechazada'");
  for (const char* tabla : {"FACTURA", "FACTURACOMPRA"}) {
    db_.Exec(std::string("CREATE TRIGGER T_RECHAZO_") + tabla + " FOR " + tabla +
             " BEFORE INSERT AS BEGIN IF (EXISTS(SELECT 1 FROM QV_RECHAZO)) THEN EXCEPTION E_FACTURA_RECHAZADA; END");
  }
  db_.Tr().Commit();
  db_.Tr().StartTransaction();
  struct Caso {
    const char* nombre;
    bool venta;
  };
  for (const Caso& c : {Caso{"sales", true}, Caso{"purchase", false}}) {
    SCOPED_TRACE(c.nombre);
    const char* contador = c.venta ? "SIGUIENTEFACTURA" : "SIGFACTURACOMPRA";
    const char* facturas = c.venta ? "FACTURA" : "FACTURACOMPRA";
    const std::string leerContador = std::string("SELECT ") + contador + " FROM SERIE WHERE SERIE_=1";
    const double stock = Stock();
    const int antes = Entero(leerContador);
    std::unique_ptr<TDocumento> par;
    TDocumento* nota = nullptr;
    TDocumento* factura = nullptr;
    if (c.venta) {
      auto v = Venta(3);
      nota = v->Albaran.get();
      factura = v->Factura.get();
      par = std::move(v);
    } else {
      auto v = Compra(3);
      nota = v->Albaran.get();
      factura = v->Factura.get();
      par = std::move(v);
    }
    db_.Tr().Commit();
    db_.Tr().StartTransaction();
    // Refused: the invoice's insert fails after the note and its stock.
    db_.Exec("INSERT INTO QV_RECHAZO (N) VALUES (1)");
    EXPECT_THROW(par->Save(sql_.get()), qv::Exception);
    db_.Tr().Rollback();
    db_.Tr().StartTransaction();
    EXPECT_TRUE(par->Nuevo);
    EXPECT_TRUE(nota->Nuevo);
    EXPECT_FALSE(nota->STOCK);
    EXPECT_EQ(nota->Numero, 0);
    EXPECT_TRUE(factura->Nuevo);
    EXPECT_EQ(factura->Numero, 0);
    EXPECT_EQ(par->Numero, 0);
    EXPECT_DOUBLE_EQ(Stock(), stock);

    ASSERT_EQ(par->Save(sql_.get()), 1);
    db_.Tr().Commit();
    db_.Tr().StartTransaction();
    EXPECT_DOUBLE_EQ(Stock(), c.venta ? stock - 3 : stock + 3);
    ASSERT_GT(par->Numero, 0);
    EXPECT_EQ(Entero(leerContador), par->Numero + 1);
    EXPECT_GE(par->Numero, antes);
    EXPECT_EQ(Entero(std::string("SELECT COUNT(*) FROM ") + facturas + " WHERE FDIRECTA=1"), 1);
  }
}

// A stored sales pair whose note's header columns each hold a distinct
// value, loaded and rewritten: every column the user did not change reads
// back as it was stored, also those the note object does not hold; a
// column the user changed takes the new value. Then once more with a line
// changed: the header stays, the amounts follow the line. (FINALIZADO is
// the invoice's: its rewrite releases its notes, which clears it, and
// invoices them again; the amounts follow the lines.)
TEST_F(FacturaDirectaOpsTest, ARewriteOfALoadedSalesPairKeepsEveryHeaderColumn) {
  db_.Exec("INSERT INTO FORMAENVIO (FORMAENVIO_, DESCRIPCION) VALUES ('MRW', 'Mensajero')");
  auto d = Venta(2);
  d->CalcularTotales(q_.get());
  ASSERT_EQ(d->Save(sql_.get()), 1);
  const int nota = d->Albaran->Numero;
  const std::vector<uint8_t> firma = {0x89, 'P', 'N', 'G', 7, 7};
  const auto fecha = [](int dia) { return qv::Variant::FromDateTime(qv::EncodeDate(2026, 3, dia) + 0.25); };
  std::vector<std::pair<std::string, qv::Variant>> columnas = {
      {"FECHA", fecha(2)},
      {"REFERENCIA", "REF-7"},
      {"NUMBULTOS", 7},
      {"PORRECFINANCIERO", 1.5},
      {"COBRADO", "S"},
      {"ENVIO_DIRECCION", "Calle Sol 3"},
      {"ENVIO_POBLACION", "Teruel"},
      {"ENVIO_PROVINCIA", "Aragón"},
      {"ENVIO_CPOSTAL", "44001"},
      {"ENVIO_PAIS", "España"},
      {"ENVIO_TELEFONO1", "978000001"},
      {"ENVIO_TELEFONO2", "978000002"},
      {"ENVIO_FAX", "978000003"},
      {"ENVIO_EMAIL", "envio@example.com"},
      {"ENVIO_OBRA", "Obra norte"},
      {"FORMAENVIO_", "MRW"},
      {"REPARTIDOR", "R9"},
      {"NOMREPARTIDOR", "Repartidor Nueve"},
      {"TRANSPORTISTA", "Transportes Sur"},
      {"CONDUCTOR", "Luisa"},
      {"MATRICULA", "9876-XYZ"},
      {"OBSERVACIONES", "Entregar por la tarde"},
      {"NOMCLI", "Nombre guardado"},
      {"NOMCOMERCIALCLI", "Comercial guardado"},
      {"NIFCLI", "B00000009"},
      {"DIRECCIONCLI", "Dirección guardada"},
      {"CPOSTALCLI", "50001"},
      {"POBLACIONCLI", "Zaragoza"},
      {"PROVINCIACLI", "Zaragoza provincia"},
      {"CAJA_", 4},
      {"PORRETENCION", 2.5},
      {"CCARTANTICIPO", "CARTERA-1"},
      {"SA_FECHAFIRMA", fecha(3)},
      {"ID_TERMINAL", "TERM-3"},
      {"ENVIADO_EMAIL", "S"},
      {"TIPOVENTA_", "TV1"},
      {"DESCTIPOVENTA", "Venta en tienda"},
      {"TFIDE_NUMERO_", "CARD-7"},
      {"TFIDE_MOV_PUNTOS", 12},
  };
  {
    std::string sets;
    for (const auto& [c, v] : columnas) sets += (sets.empty() ? "" : ", ") + c + " = :" + c;
    qv::db::TIBSQL u(&db_.Db(), &db_.Tr());
    u.SQL().Add("UPDATE SALIDAALMACEN SET " + sets + ", SA_FIRMA = :SA_FIRMA WHERE TIPO_ = 10 AND SERIE_ = 1 AND "
                "NUMEROSALIDA_ = " + std::to_string(nota));
    for (const auto& [c, v] : columnas) u.ParamByName(c).SetVariant(v);
    u.ParamByName("SA_FIRMA").SetBlob(firma);
    u.ExecQuery();
  }
  qv::testing::ColumnRoundTrip fila(db_.Db(), db_.Tr(), "SALIDAALMACEN",
                                    {{"TIPO_", 10}, {"SERIE_", 1}, {"NUMEROSALIDA_", nota}});
  ASSERT_TRUE(fila.Expect(columnas, "as stored"));

  for (const char* paso : {"header unchanged", "a line changed"}) {
    SCOPED_TRACE(paso);
    TFacturaDirectaSalida leida;
    leida.Serie->SetSerie(1);
    leida.SetNumero(d->Numero);
    ASSERT_EQ(leida.Consulta(q_.get()), 1);
    ASSERT_EQ(leida.Albaran->Lineas.Count(), 1);
    if (std::string(paso) == "a line changed") {
      leida.Albaran->Lineas[0]->CANTIDAD = 5;
      leida.Albaran->OBSERVACIONES = "Entregar por la mañana";
      for (auto& [c, v] : columnas)
        if (c == "OBSERVACIONES") v = "Entregar por la mañana";
    }
    leida.CalcularTotales(q_.get());
    leida.Modificado = true;
    ASSERT_NO_THROW(leida.Update(sql_.get()));
    EXPECT_TRUE(fila.Expect(columnas, paso));
    TAlbaranVenta guardada;
    guardada.Serie->SetSerie(1);
    guardada.SetNumero(nota);
    ASSERT_EQ(guardada.Consulta(q_.get()), 1);
    ASSERT_NE(guardada.Firma, nullptr);
    EXPECT_EQ(*guardada.Firma, firma);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), 1);
    EXPECT_EQ(Entero("SELECT NUMEROFAC_ FROM SALIDAALMACEN WHERE TIPO_=10"), d->Numero);
    EXPECT_EQ(Entero("SELECT SERIEFAC_ FROM SALIDAALMACEN WHERE TIPO_=10"), 1);
  }
  EXPECT_DOUBLE_EQ(Valor("SELECT CANTIDAD FROM LINEASALIDA WHERE TIPO_=10").ToDouble(), 5);
  EXPECT_DOUBLE_EQ(Valor("SELECT IMPORTETOTAL FROM FACTURA WHERE SERIE_=1 AND FACTURA_=" + std::to_string(d->Numero))
                       .ToDouble(),
                   Valor("SELECT TOTAL FROM SALIDAALMACEN WHERE TIPO_=10").ToDouble());
}

// A rewrite that the note's store refuses (its total below the advance
// applied to it) leaves the object as it was before the attempt: after the
// caller's rollback and a corrected line, the same object is saved, in the
// place of the note it was loaded from. A second refusal, of the pair the
// object stored itself, is retried the same way.
TEST_F(FacturaDirectaOpsTest, AfterARefusedRewriteTheSameObjectIsSavedOnceCorrected) {
  const Servido servido = NotaServidaYFacturada();
  db_.Tr().Commit();
  db_.Tr().StartTransaction();
  double stock = -1;
  const std::string n = std::to_string(servido.nota);
  TFacturaDirectaSalida d;
  d.Serie->SetSerie(1);
  d.SetNumero(servido.factura);
  ASSERT_EQ(d.Consulta(q_.get()), 1);
  ASSERT_EQ(d.Albaran->Lineas.Count(), 1);
  for (double precio : {1.0, 30.0, 2.0, 40.0}) {  // refused, saved, refused, saved
    SCOPED_TRACE(precio);
    d.Albaran->Lineas[0]->PRECIO = precio;
    d.CalcularTotales(q_.get());
    d.Modificado = true;
    if (precio < 20) {
      EXPECT_THROW(d.Update(sql_.get()), qv::Exception);
      db_.Tr().Rollback();
      db_.Tr().StartTransaction();
      EXPECT_TRUE(d.Modificado);
      continue;
    }
    ASSERT_NO_THROW(d.Update(sql_.get()));
    EXPECT_FALSE(d.Modificado);
    db_.Tr().Commit();
    db_.Tr().StartTransaction();
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10"), 1);
    EXPECT_EQ(Entero("SELECT NUMEROSALIDA_ FROM SALIDAALMACEN WHERE TIPO_=10"), servido.nota);
    EXPECT_DOUBLE_EQ(Valor("SELECT PRECIO FROM LINEASALIDA WHERE TIPO_=10").ToDouble(), precio);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM LINEASALIDA WHERE TIPO_=10"), 1);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASSALIDA"), 2);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM VTOANTICOBRO WHERE VENCIMIENTO_=950 AND NUMEROSALIDA_=" + n), 1);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASVTO WHERE VENCIMIENTO_=900 AND NUMDOC_REF=" + n), 1);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA"), 1);
    EXPECT_EQ(Entero("SELECT NUMEROFAC_ FROM SALIDAALMACEN WHERE TIPO_=10"), servido.factura);
    // The same 2 units out, once, however many attempts.
    if (stock < 0) stock = Stock();
    EXPECT_DOUBLE_EQ(Stock(), stock);
  }
}

// A rewrite adds the note to the invoice again, which would date the
// invoice today: a stored invoice keeps its own date, on either side,
// whether the pair was loaded or stored by the same object.
TEST_F(FacturaDirectaOpsTest, ARewriteKeepsTheStoredInvoicesDate) {
  const TDateTime fecha = qv::EncodeDate(2026, 2, 3) + 0.5;
  struct Caso {
    const char* nombre;
    bool compra, cargar;
  };
  for (const Caso& c : {Caso{"sales, stored", false, false}, Caso{"sales, loaded", false, true},
                        Caso{"purchase, stored", true, false}}) {
    SCOPED_TRACE(c.nombre);
    std::unique_ptr<TDocumento> par;
    std::string fechaFactura;
    if (c.compra) {
      auto d = Compra(2);
      d->Albaran->FECHA = fecha;
      d->CalcularTotales(q_.get());
      ASSERT_EQ(d->Save(sql_.get()), 1);
      fechaFactura = "SELECT FECHA FROM FACTURACOMPRA WHERE SERIEFAC_=1 AND FACTURA_=" + std::to_string(d->Numero);
      d->Albaran->Lineas[0]->CANTIDAD = 3;
      par = std::move(d);
    } else {
      auto d = Venta(2);
      d->Albaran->FECHA = fecha;
      d->CalcularTotales(q_.get());
      ASSERT_EQ(d->Save(sql_.get()), 1);
      fechaFactura = "SELECT FECHACIERRE FROM FACTURA WHERE SERIE_=1 AND FACTURA_=" + std::to_string(d->Numero);
      if (c.cargar) {
        auto leida = std::make_unique<TFacturaDirectaSalida>();
        leida->Serie->SetSerie(1);
        leida->SetNumero(d->Numero);
        ASSERT_EQ(leida->Consulta(q_.get()), 1);
        d = std::move(leida);
      }
      d->Albaran->Lineas[0]->CANTIDAD = 3;
      par = std::move(d);
    }
    ASSERT_DOUBLE_EQ(Valor(fechaFactura).ToDateTime(), fecha);
    par->CalcularTotales(q_.get());
    ASSERT_NO_THROW(par->Update(sql_.get()));
    EXPECT_DOUBLE_EQ(Valor(fechaFactura).ToDateTime(), fecha);
  }
}

// Clearing the wrapper's signature clears the invoice's and the note's, and
// a rewrite stores both without it; a document without a picture keeps its
// signature date.
TEST_F(FacturaDirectaOpsTest, ClearingTheSignatureReachesTheInvoiceAndTheNote) {
  auto d = Venta();
  const std::vector<uint8_t> firma = {0x89, 'P', 'N', 'G', 1, 2, 3};
  d->Factura->Firma = std::make_unique<std::vector<uint8_t>>(firma);
  d->Factura->FECHAFIRMA = qv::EncodeDate(2026, 4, 9);
  d->Albaran->Firma = std::make_unique<std::vector<uint8_t>>(firma);
  d->Albaran->FECHAFIRMA = qv::EncodeDate(2026, 4, 8);
  d->CalcularTotales(q_.get());
  ASSERT_EQ(d->Save(sql_.get()), 1);
  const std::string factura = " FROM FACTURA WHERE SERIE_=1 AND FACTURA_=" + std::to_string(d->Numero);
  const std::string nota = " FROM SALIDAALMACEN WHERE TIPO_=10";
  ASSERT_FALSE(Valor("SELECT FV_FIRMA" + factura).IsEmptyOrNull());
  ASSERT_FALSE(Valor("SELECT SA_FIRMA" + nota).IsEmptyOrNull());

  d->FECHAFIRMA = qv::EncodeDate(2026, 4, 7);  // the wrapper holds no picture
  d->BorrarFirma();
  EXPECT_EQ(d->Factura->Firma, nullptr);
  EXPECT_DOUBLE_EQ(d->Factura->FECHAFIRMA, 0);
  EXPECT_EQ(d->Albaran->Firma, nullptr);
  EXPECT_DOUBLE_EQ(d->Albaran->FECHAFIRMA, 0);
  EXPECT_DOUBLE_EQ(d->FECHAFIRMA, qv::EncodeDate(2026, 4, 7));

  d->Modificado = true;
  EXPECT_EQ(d->Update(sql_.get()), 1);
  EXPECT_TRUE(Valor("SELECT FV_FIRMA" + factura).IsEmptyOrNull());
  EXPECT_TRUE(Valor("SELECT FV_FECHAFIRMA" + factura).IsEmptyOrNull());
  EXPECT_TRUE(Valor("SELECT SA_FIRMA" + nota).IsEmptyOrNull());
  EXPECT_TRUE(Valor("SELECT SA_FECHAFIRMA" + nota).IsEmptyOrNull());
}

// Series, customer and warehouse are checked before anything is written.
TEST_F(FacturaDirectaOpsTest, SalesSaveRefusesUnknownSeriesCustomerOrWarehouse) {
  struct Caso {
    const char* nombre;
    void (*estropear)(TFacturaDirectaSalida&);
    const char* mensaje;
  };
  const Caso casos[] = {
      {"series", [](TFacturaDirectaSalida& d) { d.Albaran->Serie->SetSerie(99); }, "¡La serie indicada no existe!"},
      {"customer", [](TFacturaDirectaSalida& d) { d.Albaran->Cliente->SetCliente(999); },
       "¡El cliente indicado no existe!"},
      {"warehouse", [](TFacturaDirectaSalida& d) { d.Albaran->Almacen->Codigo = "ZZZ"; },
       "¡El almacén indicado no existe!"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    auto d = Venta();
    c.estropear(*d);
    try {
      d->Save(sql_.get());
      ADD_FAILURE() << "no exception";
    } catch (const qv::Exception& e) {
      EXPECT_STREQ(e.what(), c.mensaje);
    }
    EXPECT_TRUE(d->Nuevo);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN"), 0);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA"), 0);
  }
}

// A purchase wrapper numbers an invoice without a number from the series
// and moves the purchase-invoice counter past it; one with a number keeps
// it and leaves the counter alone. Either invoice is direct.
TEST_F(FacturaDirectaOpsTest, PurchaseDirectInvoiceIsNumberedFromTheSeriesOnlyWithoutANumber) {
  db_.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('P1', 'Suministros')");
  for (int numero : {0, 40}) {
    SCOPED_TRACE(numero);
    const int contador = Entero("SELECT SIGFACTURACOMPRA FROM SERIE WHERE SERIE_=1");
    TFacturaDirectaEntrada d;
    d.Albaran->Serie->SetSerie(1);
    d.Albaran->Proveedor->PROVEEDOR_ = "P1";
    d.Albaran->Almacen->Codigo = "001";
    d.Albaran->FECHA = qv::EncodeDate(2026, 5, 2);
    d.Factura->SetNumero(numero);
    ASSERT_EQ(d.Save(sql_.get()), 1);
    EXPECT_FALSE(d.Nuevo);
    EXPECT_EQ(d.Numero, d.Factura->Numero);
    const std::string clave = "SERIEFAC_=1 AND FACTURA_=" + std::to_string(d.Numero);
    EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURACOMPRA WHERE " + clave), 1);
    EXPECT_DOUBLE_EQ(d.Factura->FECHA, qv::EncodeDate(2026, 5, 2));
    if (numero == 0) {
      EXPECT_GE(d.Numero, 1);
      EXPECT_EQ(Entero("SELECT SIGFACTURACOMPRA FROM SERIE WHERE SERIE_=1"), d.Numero + 1);
    } else {
      EXPECT_EQ(d.Numero, 40);
      EXPECT_EQ(Entero("SELECT SIGFACTURACOMPRA FROM SERIE WHERE SERIE_=1"), contador);
    }
  }
  TFacturaDirectaEntrada mal;
  mal.Albaran->Serie->SetSerie(1);
  mal.Albaran->Proveedor->PROVEEDOR_ = "NADIE";
  mal.Albaran->Almacen->Codigo = "001";
  EXPECT_THROW(mal.Save(sql_.get()), qv::Exception);
}

// A new purchase wrapper updated through the invoice-update slot stores its
// note once: the save that follows does not insert it a second time.
TEST_F(FacturaDirectaOpsTest, PurchaseInvoiceUpdateOfANewWrapperStoresTheNoteOnce) {
  db_.Exec("INSERT INTO PROVEEDOR (PROVEEDOR_, NOMBRE) VALUES ('P1', 'Suministros')");
  TFacturaDirectaEntrada d;
  d.Albaran->Serie->SetSerie(1);
  d.Albaran->Proveedor->PROVEEDOR_ = "P1";
  d.Albaran->Almacen->Codigo = "001";
  ASSERT_NO_THROW(d.ActualizarFactura(sql_.get(), q_.get()));
  EXPECT_FALSE(d.Nuevo);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM ENTRADAALMACEN WHERE TIPO_=10"), 1);
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURACOMPRA WHERE SERIEFAC_=1 AND FACTURA_=" + std::to_string(d.Numero)),
            1);
}

// A purchase pair moves the stock in; loaded by the keys it carries it
// finds its note and invoice again; deleted it takes the stock back out
// once and leaves neither row.
TEST_F(FacturaDirectaOpsTest, PurchaseDirectInvoiceIsLoadedAndDeletedWithItsStock) {
  const double antes = Stock();
  auto d = Compra(4);
  d->CalcularTotales(q_.get());
  ASSERT_EQ(d->Save(sql_.get()), 1);
  EXPECT_DOUBLE_EQ(Stock(), antes + 4);

  TFacturaDirectaEntrada leida;
  leida.Albaran->Serie->SetSerie(1);
  leida.Albaran->SetNumero(d->Albaran->Numero);
  leida.Factura->Serie->SetSerie(1);
  leida.Factura->SetNumero(d->Numero);
  ASSERT_EQ(leida.Consulta(q_.get()), 1);
  EXPECT_EQ(leida.Numero, d->Numero);
  EXPECT_EQ(leida.Serie->SERIE_, 1);
  ASSERT_EQ(leida.Albaran->Lineas.Count(), 1);
  EXPECT_EQ(leida.Factura->FDIRECTA, 1);
  EXPECT_DOUBLE_EQ(leida.TOTAL, leida.Factura->TOTAL);

  EXPECT_EQ(leida.Eliminar(sql_.get()), 1);
  EXPECT_DOUBLE_EQ(Stock(), antes);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURACOMPRA"), 0);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM ENTRADAALMACEN WHERE TIPO_=10"), 0);
}

// The invoice-insert slot always numbers a purchase invoice from its
// series, whatever number it had; a sales one keeps its own. Both are
// direct.
TEST_F(FacturaDirectaOpsTest, InvoiceInsertSlotNumbersOnlyThePurchaseInvoice) {
  auto c = Compra(1);
  c->Factura->SetNumero(77);
  c->InsertarFactura(sql_.get(), q_.get());
  EXPECT_NE(c->Numero, 77);
  EXPECT_EQ(Entero("SELECT SIGFACTURACOMPRA FROM SERIE WHERE SERIE_=1"), c->Numero + 1);
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURACOMPRA WHERE SERIEFAC_=1 AND FACTURA_=" + std::to_string(c->Numero)),
            1);

  auto v = Venta();
  v->Factura->SetNumero(55);
  v->InsertarFactura(sql_.get(), q_.get());
  EXPECT_EQ(v->Numero, 55);
  EXPECT_FALSE(v->Nuevo);
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURA WHERE SERIE_=1 AND FACTURA_=55"), 1);
}

// An invoice of two delivery notes loads into one wrapped note holding the
// lines of both, in order, with the header of the first only; the invoice
// keeps no note.
TEST_F(FacturaDirectaOpsTest, SalesLoadTakesTheLinesOfEveryNoteAndTheHeaderOfTheFirst) {
  std::vector<std::unique_ptr<TAlbaranVenta>> notas;
  for (const char* referencia : {"PRIMERA", "SEGUNDA"}) {
    auto n = Nuevo<TAlbaranVenta>(1, 2);
    n->REFERENCIA = referencia;
    n->NUMBULTOS = notas.empty() ? 3 : 9;
    Linea(*n, "GUI001", notas.empty() ? 1 : 2, 24);
    n->Guardar(sql_.get());
    notas.push_back(std::move(n));
  }
  TFacturaSalidaAlmacen f;
  for (auto& n : notas) ASSERT_TRUE(f.AgregarAlbaran(n.get(), q_.get()));
  f.Serie->SERIE_ = 1;
  f.Serie->Consulta(q_.get());
  f.NuevoNumero(q_.get());
  f.FDIRECTA = 1;
  f.Guardar(sql_.get());

  TFacturaDirectaSalida d;
  d.Serie->SetSerie(1);
  d.SetNumero(f.Numero);
  ASSERT_EQ(d.Consulta(q_.get()), 1);
  EXPECT_EQ(d.Factura->Albaranes.Count(), 0);
  ASSERT_EQ(d.Albaran->Lineas.Count(), 2);
  EXPECT_DOUBLE_EQ(d.Albaran->Lineas[0]->CANTIDAD, 1);
  EXPECT_DOUBLE_EQ(d.Albaran->Lineas[1]->CANTIDAD, 2);
  EXPECT_EQ(d.Albaran->REFERENCIA, "PRIMERA");
  EXPECT_EQ(d.Albaran->NUMBULTOS, 3);
  EXPECT_EQ(d.Numero, f.Numero);
}

}  // namespace
}  // namespace qv::business::testing

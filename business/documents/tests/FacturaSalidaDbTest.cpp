// The sales invoice against the stand-in database: delivery notes invoiced
// and released, the wide FACTURA row, numbering, deletion and its refusals,
// due dates with the advances of the invoiced notes, the corrective
// invoice and the totals summed over the notes.
#include <gtest/gtest.h>

#include <cfenv>
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaComun.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/FacturaSalidaRectificativa.h"
#include "business/documents/tests/DocumentosVentaFixture.h"
#include "business/documents/tests/FacturaTestComun.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/TipoVenta.h"
#include "business/pos/Turno.h"
#include "business/treasury/Banco.h"
#include "business/treasury/CuentaBancaria.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"
#include "platform/runtime/DateTime.h"
#include "standins/erp/testing/ColumnRoundTrip.h"

namespace qv::business::testing {
namespace {

class FacturaSalidaDbTest : public DocumentosVentaTest {
 protected:
  // A stored delivery note of customer 2 with one line.
  std::unique_ptr<TAlbaranVenta> Albaran(const char* articulo = "GUI001", double cantidad = 2, double precio = 24,
                                         int32_t cliente = 2) {
    auto n = Nuevo<TAlbaranVenta>(1, cliente);
    Linea(*n, articulo, cantidad, precio);
    n->Guardar(sql_.get());
    EXPECT_GT(n->Numero, 0);
    return n;
  }

  // A new invoice of the notes, numbered from series 1, not stored yet.
  std::unique_ptr<TFacturaSalidaAlmacen> Factura(const std::vector<TAlbaranVenta*>& notas) {
    auto f = std::make_unique<TFacturaSalidaAlmacen>();
    for (TAlbaranVenta* n : notas) EXPECT_TRUE(f->AgregarAlbaran(n, q_.get()));
    f->Serie->SERIE_ = 1;
    f->Serie->Consulta(q_.get());
    f->NuevoNumero(q_.get());
    return f;
  }

  // A due date of the invoice-to-be with its amount.
  static TVencimientoCobro* Vencimiento(TFacturaSalidaAlmacen& f, double importe, uint16_t numero) {
    auto* v = new TVencimientoCobro();
    v->Importe = importe;
    v->Numero = numero;
    v->Fecha = qv::EncodeDate(2026, 3, numero);
    v->Concepto = "Vencimiento " + std::to_string(numero);
    f.Vencimientos.Add(v);
    return v;
  }

  std::string Texto(const std::string& select) {
    const qv::Variant v = Valor(select);
    return v.IsEmptyOrNull() ? "<null>" : v.ToString();
  }
  double Real(const std::string& select) {
    const qv::Variant v = Valor(select);
    return v.IsEmptyOrNull() ? 0 : v.ToDouble();
  }
  static std::string Clave(const TDocumento& d) {
    return std::to_string(d.Serie->SERIE_) + " AND NUMEROSALIDA_=" + std::to_string(d.Numero);
  }
};

// Notes invoiced into an invoice are marked with its key and date; the
// invoice reads them back as delivery notes; deleting it releases them and
// takes its e-invoice extension along, so a later invoice given the freed
// number starts without them.
TEST_F(FacturaSalidaDbTest, DeliveryNotesAreInvoicedAndReleasedByTheDelete) {
  struct Caso {
    const char* nombre;
    std::vector<bool> cobrados;  // one note per entry, collected or not
    const char* cobradoFactura;
  };
  const std::vector<Caso> casos = {
      {"one uncollected note", {false}, "N"},
      {"two notes, both collected", {true, true}, "S"},
      {"two notes, one collected", {true, false}, "N"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    std::vector<std::unique_ptr<TAlbaranVenta>> notas;
    std::vector<TAlbaranVenta*> punteros;
    for (bool cobrado : c.cobrados) {
      notas.push_back(Albaran());
      notas.back()->COBRADO = cobrado;
      punteros.push_back(notas.back().get());
    }
    auto f = Factura(punteros);
    f->SetLiteralLegal("Operación exenta");
    f->Guardar(sql_.get());
    const std::string clave = "SERIE_=1 AND FACTURA_=" + std::to_string(f->Numero);
    EXPECT_EQ(Texto("SELECT COBRADO FROM FACTURA WHERE " + clave), c.cobradoFactura);
    EXPECT_EQ(Entero("SELECT NUMLINEAS FROM FACTURA WHERE " + clave), static_cast<int>(notas.size()));
    for (size_t i = 0; i < notas.size(); ++i) {
      const std::string nota = "FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIE_=" + Clave(*notas[i]);
      EXPECT_EQ(Entero("SELECT NUMEROFAC_ " + nota), f->Numero);
      EXPECT_EQ(Entero("SELECT SERIEFAC_ " + nota), 1);
      EXPECT_EQ(Texto("SELECT FACTURADO " + nota), "S");
      EXPECT_EQ(Texto("SELECT COBRADO " + nota), c.cobrados[i] ? "S" : "N");
      EXPECT_TRUE(notas[i]->FACTURADO && notas[i]->FINALIZADO);
    }

    TFacturaSalidaAlmacen leida;
    leida.Serie->SERIE_ = 1;
    leida.Numero = f->Numero;
    ASSERT_EQ(leida.Consulta(q_.get()), 1);
    ASSERT_EQ(leida.Albaranes.Count(), static_cast<int>(notas.size()));
    for (const TSalidaAlmacen* a : leida.Albaranes) {
      EXPECT_NE(dynamic_cast<const TAlbaranVenta*>(a), nullptr);
      EXPECT_EQ(a->Factura, &leida);
      EXPECT_EQ(a->Lineas.Count(), 1);
    }
    EXPECT_EQ(leida.LITERAL_LEGAL, "Operación exenta");

    EXPECT_EQ(leida.Eliminar(sql_.get()), 1);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA WHERE " + clave), 0);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACE_AMP_CABE_FAC WHERE " + clave), 0);
    for (const auto& n : notas) {
      const std::string nota = "FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIE_=" + Clave(*n);
      EXPECT_EQ(Texto("SELECT NUMEROFAC_ " + nota), "<null>");
      EXPECT_EQ(Texto("SELECT FACTURADO " + nota), "N");
      EXPECT_EQ(Texto("SELECT FINALIZADO " + nota), "N");
    }
    // The freed number picks up nothing.
    TFacturaSalidaAlmacen nueva;
    nueva.Serie->SERIE_ = 1;
    nueva.Numero = f->Numero;
    EXPECT_EQ(nueva.CargarLineas(q_.get()), 0);
    EXPECT_EQ(nueva.LeerCabecera(q_.get()), 0);
  }
}

// An invoice with a collected or remitted due date is not deleted, and the
// refusal comes before anything else: a direct invoice keeps its notes and
// their stock, and the notes in memory keep their invoice.
TEST_F(FacturaSalidaDbTest, DeletionIsRefusedBeforeAnythingIsUndone) {
  struct Caso {
    const char* nombre;
    const char* marca;  // the statement that settles the due date
  };
  const std::vector<Caso> casos = {
      {"collected", "UPDATE VENCIMIENTOCOBRO SET COBRADO='S'"},
      {"remitted", "UPDATE VENCIMIENTO SET REMESADO='S'"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    db_.Exec("DELETE FROM VENCIMIENTOCOBRO");
    db_.Exec("DELETE FROM VENCIMIENTO");
    auto n = Albaran();
    n->ActualizarStock(sql_.get());
    auto f = Factura({n.get()});
    f->CalcularTotales(q_.get());
    Vencimiento(*f, f->TOTAL, 1);
    f->Save(sql_.get());
    db_.Exec(c.marca);

    TFacturaSalidaAlmacen leida;
    leida.Serie->SERIE_ = 1;
    leida.Numero = f->Numero;
    ASSERT_EQ(leida.Consulta(q_.get()), 1);
    leida.FDIRECTA = 1;
    informes_->Clear();
    EXPECT_EQ(leida.Eliminar(sql_.get()), 0);
    ASSERT_EQ(informes_->Count(), 1u);
    const auto informe = informes_->Entries()[0];
    EXPECT_EQ(informe.caption, "Eliminar factura");
    char esperado[160];
    std::snprintf(esperado, sizeof esperado,
                  "No se puede eliminar la factura 0001/%07d ya que tiene vencimientos cobrados y/o remesados",
                  f->Numero);
    EXPECT_EQ(informe.text, esperado);
    const std::string nota = "FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIE_=" + Clave(*n);
    EXPECT_EQ(Entero("SELECT COUNT(*) " + nota), 1);
    EXPECT_EQ(Texto("SELECT STOCK " + nota), "S");
    EXPECT_EQ(Entero("SELECT NUMEROFAC_ " + nota), f->Numero);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA WHERE SERIE_=1 AND FACTURA_=" + std::to_string(f->Numero)), 1);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM VENCIMIENTOCOBRO"), 1);
    ASSERT_EQ(leida.Albaranes.Count(), 1);
    EXPECT_EQ(leida.Albaranes[0]->NUMEROFAC_, f->Numero);
    EXPECT_FALSE(leida.Nuevo);
  }
}

// A direct invoice without settled due dates undoes the stock of its notes
// and deletes them along with itself and its due dates.
TEST_F(FacturaSalidaDbTest, DeletingADirectInvoiceUndoesItsNotes) {
  const double antes = Real("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_='001' AND ARTICULO_='GUI001'");
  auto n = Albaran("GUI001", 3);
  n->ActualizarStock(sql_.get());
  auto f = Factura({n.get()});
  f->FDIRECTA = 1;
  f->CalcularTotales(q_.get());
  Vencimiento(*f, f->TOTAL, 1);
  f->Save(sql_.get());
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURA WHERE FACTURA_=" + std::to_string(f->Numero)), 1);
  TFacturaSalidaAlmacen leida;
  leida.Serie->SERIE_ = 1;
  leida.Numero = f->Numero;
  leida.Consulta(q_.get());
  EXPECT_EQ(leida.Eliminar(sql_.get()), 1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIE_=" + Clave(*n)), 0);
  EXPECT_DOUBLE_EQ(Real("SELECT STOCK FROM ARTALMACEN WHERE ALMACEN_='001' AND ARTICULO_='GUI001'"), antes);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM VENCIMIENTO"), 0);
}

// The first free number at or above the larger of the two counters; every
// number taken up to the largest integer is refused rather than reused.
TEST_F(FacturaSalidaDbTest, NewNumbersTakeTheFirstGapAndRefuseAFullSeries) {
  struct Caso {
    const char* nombre;
    int32_t siguiente, inicial;
    std::vector<int32_t> usados;
    int32_t esperado;  // 0: no free number
  };
  const std::vector<Caso> casos = {
      {"gap after the start", 5, 1, {5, 6, 8}, 7},
      {"empty series", 5, 1, {}, 5},
      {"first number above the counter", 12, 100, {3, 12}, 100},
      {"numbers below the start are never taken", 10, 1, {2, 3}, 10},
      {"full up to the largest integer", 1, INT_MAX - 1, {INT_MAX - 1, INT_MAX}, 0},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    db_.Exec("DELETE FROM FACTURA");
    for (int32_t u : c.usados) {
      db_.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (1, " + std::to_string(u) + ")");
    }
    db_.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_) VALUES (2, 7)");  // another series
    TFacturaSalidaAlmacen f;
    f.Serie->SERIE_ = 1;
    f.Serie->SIGUIENTEFACTURA = c.siguiente;
    f.Serie->INIFACTURAVENTA = c.inicial;
    f.Numero = 42;
    if (c.esperado == 0) {
      EXPECT_THROW(f.NuevoNumero(q_.get()), ESinNumeroFactura);
      EXPECT_EQ(f.Numero, 42);
    } else {
      EXPECT_EQ(f.NuevoNumero(q_.get()).ToInt(), c.esperado);
      EXPECT_EQ(f.Numero, c.esperado);
    }
  }
}

// Every FACTURA column the insert and the update write, each with its own
// value, and the NULL rules of the optional ones.
TEST_F(FacturaSalidaDbTest, TheInvoiceRowRoundTripsEveryColumn) {
  TFacturaSalidaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 900;
  auto d = [](const qv::Variant& v) { return v.ToDouble(); };
  auto sn = [](const qv::Variant& v) { return v.ToString() == "S"; };
  using Col = qv::testing::RoundTripColumn;
  std::vector<Col> columnas = {
      {"CLIENTE_", 2, 3, {}, [&](const qv::Variant& v) { f.Cliente->CLIENTE_ = v.ToInt(); }},
      {"VENDEDOR_", "V1", "V2", "", [&](const qv::Variant& v) { f.Vendedor->Vendedor = v.ToString(); }},
      {"NOMVENDEDOR", "Ana", "Luis", {}, [&](const qv::Variant& v) { f.Vendedor->Nombre = v.ToString(); }},
      {"FECHACIERRE", qv::Variant::FromDateTime(qv::EncodeDateTime(2026, 1, 2, 10, 30, 0)),
       qv::Variant::FromDateTime(qv::EncodeDateTime(2026, 2, 3, 11, 0, 0)), {},
       [&](const qv::Variant& v) { f.FECHACIERRE = v.ToDouble(); }},
      {"NOMCLI", "Cliente A", "Cliente B", {}, [&](const qv::Variant& v) { f.Cliente->NOMBRE = v.ToString(); }},
      {"PORDTO", 1.5, 2.5, {}, [&](const qv::Variant& v) { f.PORDTO = d(v); }},
      {"IMPORTEDTO", 3.25, 4.25, {}, [&](const qv::Variant& v) { f.IMPORTEDTO = d(v); }},
      {"PORRECFINANCIERO", 5.5, 6.5, {}, [&](const qv::Variant& v) { f.PORRECFINANCIERO = d(v); }},
      {"IMPORTERECFINANCIERO", 7.5, 8.5, {}, [&](const qv::Variant& v) { f.IMPORTERECFINANCIERO = d(v); }},
      {"BASE1", 11.0, 12.0, {}, [&](const qv::Variant& v) { f.BASE1 = d(v); }},
      {"BASE2", 13.0, 14.0, {}, [&](const qv::Variant& v) { f.BASE2 = d(v); }},
      {"BASE3", 15.0, 16.0, {}, [&](const qv::Variant& v) { f.BASE3 = d(v); }},
      {"BASEEXENTA", 17.0, 18.0, {}, [&](const qv::Variant& v) { f.BASEEXENTA = d(v); }},
      {"IMPORTEIVA1", 21.0, 22.0, {}, [&](const qv::Variant& v) { f.IMPORTEIVA1 = d(v); }},
      {"IMPORTEIVA2", 23.0, 24.0, {}, [&](const qv::Variant& v) { f.IMPORTEIVA2 = d(v); }},
      {"IMPORTEIVA3", 25.0, 26.0, {}, [&](const qv::Variant& v) { f.IMPORTEIVA3 = d(v); }},
      {"RECARGO1", 31.0, 32.0, {}, [&](const qv::Variant& v) { f.RECARGO1 = d(v); }},
      {"RECARGO2", 33.0, 34.0, {}, [&](const qv::Variant& v) { f.RECARGO2 = d(v); }},
      {"RECARGO3", 35.0, 36.0, {}, [&](const qv::Variant& v) { f.RECARGO3 = d(v); }},
      {"BASE", 41.0, 42.0, {}, [&](const qv::Variant& v) { f.BASE = d(v); }},
      {"CUANTIAIVA", 43.0, 44.0, {}, [&](const qv::Variant& v) { f.CUANTIAIVA = d(v); }},
      {"CUANTIARECARGO", 45.0, 46.0, {}, [&](const qv::Variant& v) { f.CUANTIARECARGO = d(v); }},
      {"IMPORTETOTAL", 47.0, 48.0, {}, [&](const qv::Variant& v) { f.TOTAL = d(v); }},
      {"REFERENCIA", "R-1", "R-2", {}, [&](const qv::Variant& v) { f.REFERENCIA = v.ToString(); }},
      {"VALIDADO", "S", "N", {}, [&](const qv::Variant& v) { f.VALIDADO = sn(v); }},
      {"SUBTOTAL", 51.0, 52.0, {}, [&](const qv::Variant& v) { f.SUBTOTAL = d(v); }},
      {"PORTES", 53.0, 54.0, {}, [&](const qv::Variant& v) { f.PORTES = d(v); }},
      {"CODIVAPORTES", 1, 2, {}, [&](const qv::Variant& v) { f.IvaPortes->Codigo = v.ToInt(); }},
      {"OBSERVACIONES", "Nota 1", "Nota 2", {}, [&](const qv::Variant& v) { f.OBSERVACIONES = v.ToString(); }},
      {"NOMCOMERCIALCLI", "Com A", "Com B", {}, [&](const qv::Variant& v) { f.Cliente->NOMCOMERCIAL = v.ToString(); }},
      {"NIF", "B111", "B222", {}, [&](const qv::Variant& v) { f.Cliente->NIF = v.ToString(); }},
      {"DIRECCIONCLI", "Calle 1", "Calle 2", {}, [&](const qv::Variant& v) { f.Cliente->DIRECCION = v.ToString(); }},
      {"CPOSTALCLI", "28001", "28002", {}, [&](const qv::Variant& v) { f.Cliente->CPOSTAL = v.ToString(); }},
      {"POBLACIONCLI", "Madrid", "Getafe", {}, [&](const qv::Variant& v) { f.Cliente->POBLACION = v.ToString(); }},
      {"PROVINCIACLI", "Madrid", "Toledo", {}, [&](const qv::Variant& v) { f.Cliente->PROVINCIA = v.ToString(); }},
      {"IMPRETENCION", 61.0, 62.0, {}, [&](const qv::Variant& v) { f.IMPRETENCION = d(v); }},
      {"TOTALTASAS", 63.0, 64.0, {}, [&](const qv::Variant& v) { f.TOTALTASAS = d(v); }},
      {"ANTICIPOFAC", 65.0, 66.0, {}, [&](const qv::Variant& v) { f.ANTICIPOFAC = d(v); }},
      {"CCARTANTICIPO", "7", "8", {}, [&](const qv::Variant& v) { f.CCARTANTICIPO = v.ToInt(); }},
      {"EFACTURADO", "S", "N", {}, [&](const qv::Variant& v) { f.EFACTURADO = sn(v); }},
      {"TOTALIVA_TASAS", 67.0, 68.0, {}, [&](const qv::Variant& v) { f.TOTALIVA_TASAS = d(v); }},
      {"TOTALRECARGO_TASAS", 69.0, 70.0, {}, [&](const qv::Variant& v) { f.TOTALRECARGO_TASAS = d(v); }},
      {"CRITERIOCAJA", "S", "N", {}, [&](const qv::Variant& v) { f.CRITERIOCAJA = v.ToString()[0]; }},
      {"EFAC_ENVIADA", "N", "S", {}, [&](const qv::Variant& v) { f.EFAC_ENVIADA = sn(v); }},
      {"NUM_REG_FACE", "REG1", "REG2", {}, [&](const qv::Variant& v) { f.NUM_REG_FACE = v.ToString(); }},
      {"FECHA_RECEP_FACE", qv::Variant::FromDateTime(qv::EncodeDateTime(2026, 4, 5, 9, 0, 0)),
       qv::Variant::FromDateTime(qv::EncodeDateTime(2026, 5, 6, 9, 0, 0)), qv::Variant::FromDateTime(0.5),
       [&](const qv::Variant& v) { f.FECHA_RECEP_FACE = v.ToDouble(); }},
      {"ERROR_ENVIO_FACE", "E1", "E2", {}, [&](const qv::Variant& v) { f.ERROR_ENVIO_FACE = v.ToString(); }},
      {"ENTIDAD_COBRO", 2100, 2101, 0, [&](const qv::Variant& v) { f.BancoCobro->Entidad = v.ToInt(); }},
      {"SUCURSAL_COBRO", 25, 26, 0, [&](const qv::Variant& v) { f.BancoCobro->Sucursal = v.ToInt(); }},
      {"CUENTA_COBRO", int64_t{1234567890}, int64_t{987}, 0,
       [&](const qv::Variant& v) { f.CuentaCobro->Cuenta = v.ToDouble() + 0.9; }},
      {"NUMEROCONT_", 1, 2, 0, [&](const qv::Variant& v) { f.Contacto->NUMEROCONT_ = v.ToInt(); }},
      {"ID_TERMINAL", " T1 ", "T2", "   ", [&](const qv::Variant& v) { f.ID_TERMINAL = v.ToString(); }},
      {"ENVIADO_EMAIL", "S", "N", {}, [&](const qv::Variant& v) { f.ENVIADO_EMAIL = sn(v); }},
      {"TIPOVENTA_", "TV1", "TV2", " ", [&](const qv::Variant& v) { f.TipoVenta->Codigo = v.ToString(); }},
      {"DESCTIPOVENTA", "Tienda", "Web", "Web", [&](const qv::Variant& v) { f.TipoVenta->Descripcion = v.ToString(); }},
  };
  qv::testing::ColumnRoundTrip trip(db_.Db(), db_.Tr(), "FACTURA", {{"SERIE_", 1}, {"FACTURA_", 900}});
  f.PORRETENCION = 9;  // kept as read, stored as 0
  trip.Run(columnas, [&] { f.Save(sql_.get()); }, [&] { f.Update(sql_.get()); });
  EXPECT_EQ(Real("SELECT PORRETENCION FROM FACTURA WHERE FACTURA_=900"), 0);
  EXPECT_EQ(Entero("SELECT TIPO_FACTURA FROM FACTURA WHERE FACTURA_=900"), 2);
  EXPECT_EQ(Texto("SELECT ALMACEN_ FROM FACTURA WHERE FACTURA_=900"), "0");
}

// A stored header comes back column by column: every amount, text and flag
// of the row lands in the invoice's field of its own.
TEST_F(FacturaSalidaDbTest, TheHeaderIsReadBackColumnByColumn) {
  using F = TFacturaSalidaAlmacen;
  const std::vector<std::pair<const char*, double F::*>> propios = {
      {"IMPORTEIVA1", &F::IMPORTEIVA1},
      {"IMPORTEIVA2", &F::IMPORTEIVA2},
      {"IMPORTEIVA3", &F::IMPORTEIVA3},
      {"BASE", &F::BASE},
      {"CUANTIAIVA", &F::CUANTIAIVA},
      {"CUANTIARECARGO", &F::CUANTIARECARGO},
      {"IMPORTETOTAL", &F::TOTAL},
  };
  F f;
  f.Serie->SERIE_ = 1;
  f.Numero = 905;
  ComprobarCabeceraLeida(db_, q_.get(), f, "FACTURA", "SERIE_, FACTURA_, CLIENTE_", "1, 905, 2", "COBRADO", propios);
}

// Validating writes the stored flag of the invoice's own row, and only
// of that row.
TEST_F(FacturaSalidaDbTest, ValidatingWritesTheFlagOfItsOwnRow) {
  ComprobarValidacion<TFacturaSalidaAlmacen>(db_, sql_.get(), "FACTURA", "SERIE_", 910);
}

// The TicketBAI id goes into the invoice's own FACTURA row only; an invoice
// not stored has no row to write.
TEST_F(FacturaSalidaDbTest, TheTicketBaiIdIsWrittenIntoTheInvoicesRow) {
  auto n = Albaran();
  auto f = Factura({n.get()});
  f->Save(sql_.get());
  db_.Exec("INSERT INTO FACTURA (FACTURA_, SERIE_, TICKETBAI_ID) VALUES (" + std::to_string(f->Numero + 1) +
           ", 1, 5)");
  f->TICKETBAI_ID = 42;
  TDocumentoVenta& base = *f;
  EXPECT_EQ(base.UpdateTicketBaiId(sql_.get()), 1);
  EXPECT_EQ(Entero("SELECT TICKETBAI_ID FROM FACTURA WHERE SERIE_ = 1 AND FACTURA_ = " + std::to_string(f->Numero)),
            42);
  EXPECT_EQ(Entero("SELECT TICKETBAI_ID FROM FACTURA WHERE SERIE_ = 1 AND FACTURA_ = " +
                   std::to_string(f->Numero + 1)),
            5);
  TFacturaSalidaAlmacen nueva;
  nueva.Serie->SERIE_ = 1;
  nueva.Numero = 9999;
  EXPECT_EQ(nueva.UpdateTicketBaiId(sql_.get()), 0);
}

// The invoiced notes take the invoice's date as their invoice date and
// keep their own date, through an update too; the release clears the
// invoice date.
TEST_F(FacturaSalidaDbTest, InvoicedNotesCarryTheInvoiceDate) {
  auto n = Albaran();
  n->FECHA = qv::EncodeDateTime(2026, 2, 3, 10, 0, 0);
  auto f = Factura({n.get()});
  f->FECHACIERRE = qv::EncodeDateTime(2026, 3, 4, 12, 30, 0);
  const std::string nota = " FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIE_=" + Clave(*n);
  auto fechas = [&] {
    return Texto("SELECT EXTRACT(MONTH FROM FECHAFAC) || '/' || EXTRACT(DAY FROM FECHAFAC) || ' ' || "
                 "EXTRACT(MONTH FROM FECHA) || '/' || EXTRACT(DAY FROM FECHA)" + nota);
  };
  f->Save(sql_.get());
  EXPECT_EQ(fechas(), "3/4 2/3");
  f->FECHACIERRE = qv::EncodeDateTime(2026, 3, 5, 9, 0, 0);
  f->Update(sql_.get());
  EXPECT_EQ(fechas(), "3/5 2/3");
  EXPECT_EQ(f->Eliminar(sql_.get()), 1);
  EXPECT_EQ(Texto("SELECT FECHAFAC" + nota), "<null>");
}

// The columns only the insert writes, and the defaults of a new invoice.
TEST_F(FacturaSalidaDbTest, ANewInvoiceWritesItsDefaultsAndTheInsertOnlyColumns) {
  TFacturaSalidaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 901;
  f.FECHACIERRE = qv::EncodeDateTime(2026, 6, 7, 18, 45, 0);
  f.Save(sql_.get());
  const std::string de = " FROM FACTURA WHERE FACTURA_=901";
  EXPECT_EQ(Entero("SELECT CODIVAPORTES" + de), -1);
  for (const char* c : {"CAJA_", "ENTIDAD_COBRO", "SUCURSAL_COBRO", "CUENTA_COBRO", "NUMEROCONT_", "TIPOVENTA_",
                        "DESCTIPOVENTA", "VENDEDOR_", "ID_TERMINAL", "FECHA_RECEP_FACE"}) {
    EXPECT_EQ(Texto(std::string("SELECT ") + c + de), "<null>") << c;
  }
  EXPECT_EQ(Texto("SELECT COBRADO" + de), "S");  // no notes: collected
  EXPECT_TRUE(f.COBRADO);
  EXPECT_EQ(Entero("SELECT EXTRACT(DAY FROM FECHA_APERTURA)" + de), 7);
  EXPECT_EQ(Entero("SELECT EXTRACT(MONTH FROM FECHA_APERTURA)" + de), 6);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACE_AMP_CABE_FAC"), 0);

  TFacturaSalidaAlmacen g;
  g.Serie->SERIE_ = 1;
  g.Numero = 902;
  g.Turno->Caja->SetCodigo(3);
  g.TICKETBAI_ID = 44;
  g.FDIRECTA = 1;
  g.Save(sql_.get());
  EXPECT_EQ(Entero("SELECT CAJA_ FROM FACTURA WHERE FACTURA_=902"), 3);
  EXPECT_EQ(Entero("SELECT TICKETBAI_ID FROM FACTURA WHERE FACTURA_=902"), 44);
  g.Turno->Caja->SetCodigo(4);
  g.TICKETBAI_ID = 45;
  g.FDIRECTA = 0;
  g.Update(sql_.get());
  EXPECT_EQ(Entero("SELECT CAJA_ FROM FACTURA WHERE FACTURA_=902"), 3);
  EXPECT_EQ(Entero("SELECT TICKETBAI_ID FROM FACTURA WHERE FACTURA_=902"), 44);
  EXPECT_EQ(Entero("SELECT FDIRECTA FROM FACTURA WHERE FACTURA_=902"), 1);
}

// What the update writes back is read by the load: a stored invoice loaded
// and updated keeps its terminal, advance amount and advance code.
TEST_F(FacturaSalidaDbTest, LoadingAndUpdatingKeepsWhatTheUpdateWrites) {
  TFacturaSalidaAlmacen f;
  f.Serie->SERIE_ = 1;
  f.Numero = 903;
  f.Cliente->CLIENTE_ = 2;
  f.ID_TERMINAL = "CAJA-7";
  f.ANTICIPOFAC = 12.5;
  f.CCARTANTICIPO = 31;
  f.SetFechaOperacion(qv::EncodeDate(2026, 1, 31));
  f.Save(sql_.get());

  TFacturaSalidaAlmacen g;
  g.Serie->SERIE_ = 1;
  g.Numero = 903;
  ASSERT_EQ(g.Consulta(q_.get()), 1);
  EXPECT_EQ(g.ID_TERMINAL, "CAJA-7");
  EXPECT_EQ(g.ANTICIPOFAC, 12.5);
  EXPECT_EQ(g.CCARTANTICIPO, 31);
  EXPECT_EQ(g.FECHA_OPERACION, qv::EncodeDate(2026, 1, 31));
  g.Update(sql_.get());
  const std::string de = " FROM FACTURA WHERE FACTURA_=903";
  EXPECT_EQ(Texto("SELECT ID_TERMINAL" + de), "CAJA-7");
  EXPECT_EQ(Real("SELECT ANTICIPOFAC" + de), 12.5);
  EXPECT_EQ(Texto("SELECT CCARTANTICIPO" + de), "31");
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACE_AMP_CABE_FAC WHERE FACTURA_=903"), 1);
}

// Due dates stored with the invoice carry its key and customer, raise the
// customer's debit by their amounts and come back in instalment order.
TEST_F(FacturaSalidaDbTest, DueDatesAreStoredWithTheInvoiceAndMoveTheBalance) {
  auto n = Albaran("MOC001", 1, 100);
  const double debe = Real("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=2");
  const double haber = Real("SELECT HABER FROM CLIENTE WHERE CLIENTE_=2");
  auto f = Factura({n.get()});
  f->CalcularTotales(q_.get());
  ASSERT_NEAR(f->TOTAL, 121, 1e-9);
  Vencimiento(*f, 21, 2);
  Vencimiento(*f, 100, 1);
  Vencimiento(*f, 0, 3);  // stored too while no advance applies
  f->Save(sql_.get());
  const std::string de = " FROM VENCIMIENTOCOBRO WHERE SERIE_=1 AND FACTURA_=" + std::to_string(f->Numero);
  EXPECT_EQ(Entero("SELECT COUNT(*)" + de), 3);
  EXPECT_EQ(Entero("SELECT COUNT(*)" + de + " AND CLIENTE_=2"), 3);
  EXPECT_NEAR(Real("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=2"), debe + 121, 1e-9);
  EXPECT_NEAR(Real("SELECT SALDO FROM CLIENTE WHERE CLIENTE_=2"), debe + 121 - haber, 1e-9);

  TFacturaSalidaAlmacen leida;
  leida.Serie->SERIE_ = 1;
  leida.Numero = f->Numero;
  leida.Consulta(q_.get());
  ASSERT_EQ(leida.Vencimientos.Count(), 3);
  EXPECT_EQ(leida.Vencimientos[0]->Numero, 1);
  EXPECT_EQ(leida.Vencimientos[0]->Importe, 100);
  EXPECT_EQ(leida.Vencimientos[2]->Numero, 3);
  EXPECT_EQ(leida.Vencimientos[0]->Cliente->CLIENTE_, 2);
  EXPECT_EQ(leida.Vencimientos[0]->Factura, &leida);
  // Deleting the invoice takes the due dates; the balance stays as it is.
  EXPECT_EQ(leida.Eliminar(sql_.get()), 1);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM VENCIMIENTO V JOIN VENCIMIENTOCOBRO C ON C.VENCIMIENTO_=V.VENCIMIENTO_"), 0);
  EXPECT_NEAR(Real("SELECT DEBE FROM CLIENTE WHERE CLIENTE_=2"), debe + 121, 1e-9);
}

// Advances received on an invoiced note are referenced to the invoice and
// settled against its last due date once, however many movements the
// advance has and however often the due dates are stored; every due date
// carries the invoice and the customer.
TEST_F(FacturaSalidaDbTest, AdvancesOfTheNotesAreReferencedAndSettledOnce) {
  struct Caso {
    const char* nombre;
    int movimientosPosteriores;  // movements after number 1 of the advance
    int almacenajes;             // calls of GenerarVencimientos
  };
  const std::vector<Caso> casos = {
      {"one advance movement", 1, 1},
      {"advance with two later movements", 2, 1},
      {"due dates stored twice", 1, 2},
  };
  db_.Exec("INSERT INTO CONCEPTOCARTERA (CONCEPTO_, TIPO_, DESCRIPCION, PARTIDA) VALUES (9, 'C', 'Anticipo', 'H')");
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    for (const char* t : {"REFERENCIASVTO", "MOVIMIENTOCARTERA", "VTOANTICOBRO", "VENCIMIENTOCOBRO", "VENCIMIENTO"}) {
      db_.Exec(std::string("DELETE FROM ") + t);
    }
    auto n = Albaran("MOC001", 1, 100);
    const std::string nota = std::to_string(n->Numero);
    db_.Exec("INSERT INTO VENCIMIENTO (VENCIMIENTO_, TIPO, FECHA, CONCEPTO, IMPORTE) VALUES (500, 'A', '2026-01-10', "
             "'Anticipo', 20)");
    db_.Exec("INSERT INTO VTOANTICOBRO (VENCIMIENTO_, CLIENTE_, SERIE_, NUMEROSALIDA_, TIPO_, NUMERO) VALUES (500, 2, "
             "1, " + nota + ", 10, 1)");
    db_.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, CONCEPTO, DEBE, HABER) VALUES "
             "(500, 1, 'C', '2026-01-10', 'Anticipo', 20, 0)");
    for (int m = 0; m < c.movimientosPosteriores; ++m) {
      db_.Exec("INSERT INTO MOVIMIENTOCARTERA (VENCIMIENTO_, NUMERO, TIPO_, FECHA, CONCEPTO_, CONCEPTO, DEBE, HABER, "
               "SUBTIPO, USADO) VALUES (500, " + std::to_string(2 + m) + ", 'C', '2026-01-10', 9, 'Cobro anticipo', "
               "0, " + (m == 0 ? "20" : "0") + ", " + (m == 0 ? "'A'" : "NULL") + ", 0)");
    }
    auto f = Factura({n.get()});
    f->CalcularTotales(q_.get());
    f->SetAnticipoTotal(20);
    Vencimiento(*f, 50, 1);
    Vencimiento(*f, 0.004, 2);  // rounds to 0: not stored
    Vencimiento(*f, f->TOTAL - 50 - 20, 3);
    const double haber = Real("SELECT HABER FROM CLIENTE WHERE CLIENTE_=2");
    f->Save(sql_.get());
    for (int i = 1; i < c.almacenajes; ++i) f->GenerarVencimientos(sql_.get());
    const std::string factura = std::to_string(f->Numero);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM VENCIMIENTOCOBRO"), 2 * c.almacenajes);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM VENCIMIENTOCOBRO WHERE SERIE_=1 AND FACTURA_=" + factura + " AND CLIENTE_=2"),
              2 * c.almacenajes);
    // One reference of the whole advance to the invoice.
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASVTO WHERE ES='S' AND FACTURA_REF=" + factura), 1);
    EXPECT_NEAR(Real("SELECT SUM(IMPORTE_REF) FROM REFERENCIASVTO WHERE ES='S' AND FACTURA_REF=" + factura), 20, 1e-9);
    EXPECT_EQ(Entero("SELECT TIPODOC_ FROM REFERENCIASVTO WHERE FACTURA_REF=" + factura), 10);
    // Each store settles the advance once, for the 20 it applies.
    EXPECT_NEAR(Real("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=500 AND NUMERO=2"), 20 * c.almacenajes,
                1e-9);
    EXPECT_EQ(Entero("SELECT COUNT(*) FROM MOVIMIENTOCARTERA WHERE VTO_REF=500 AND SUBTIPO='F'"), c.almacenajes);
    EXPECT_NEAR(Real("SELECT SUM(HABER) FROM MOVIMIENTOCARTERA WHERE VTO_REF=500"), 20 * c.almacenajes, 1e-9);
    EXPECT_NEAR(Real("SELECT HABER FROM CLIENTE WHERE CLIENTE_=2"), haber + 20 * c.almacenajes, 1e-9);
    // The settlement was booked on the last due date, which was stored first.
    EXPECT_EQ(Entero("SELECT FIRST 1 VC.NUMERO FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO VC ON "
                     "VC.VENCIMIENTO_=M.VENCIMIENTO_ WHERE M.VTO_REF=500"),
              3);

    if (c.almacenajes == 1) {
      TFacturaSalidaAlmacen leida;
      leida.Serie->SERIE_ = 1;
      leida.Numero = f->Numero;
      leida.Consulta(q_.get());
      ASSERT_GE(leida.Anticipos.Count(), 1);
      EXPECT_EQ(leida.Anticipos[0]->Codigo, 500);
      EXPECT_NEAR(leida.Anticipos[0]->ImporteRef, 20, 1e-9);
      // Deleting gives the used amount back and removes the references.
      EXPECT_EQ(leida.Eliminar(sql_.get()), 1);
      EXPECT_EQ(Entero("SELECT COUNT(*) FROM REFERENCIASVTO WHERE ES='S' AND FACTURA_REF=" + factura), 0);
      EXPECT_NEAR(Real("SELECT USADO FROM MOVIMIENTOCARTERA WHERE VENCIMIENTO_=500 AND NUMERO=2"), 0, 1e-9);
      EXPECT_EQ(Entero("SELECT COUNT(*) FROM VENCIMIENTO V JOIN VENCIMIENTOCOBRO C ON C.VENCIMIENTO_=V.VENCIMIENTO_"),
                0);
    }
  }
}

// An advance total without a due date to settle it against is refused
// before the invoice or its notes are written.
TEST_F(FacturaSalidaDbTest, AnAdvanceTotalWithoutDueDatesIsRefusedBeforeWriting) {
  auto n = Albaran();
  auto f = Factura({n.get()});
  f->SetAnticipoTotal(10);
  EXPECT_THROW(f->Guardar(sql_.get()), qv::Exception);
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA"), 0);
  EXPECT_EQ(Texto("SELECT FACTURADO FROM SALIDAALMACEN WHERE TIPO_=10 AND SERIE_=" + Clave(*n)), "N");
  EXPECT_TRUE(f->Nuevo);
}

// Which notes an invoice accepts after the first.
TEST_F(FacturaSalidaDbTest, ANoteMustMatchTheInvoiceToBeAdded) {
  struct Caso {
    const char* nombre;
    int cliente, serie, ivaPortes;
    const char* tipoVenta;
    bool conSerie;  // a series is given to AgregarAlbaran
    bool facturado;
    bool aceptado;
  };
  const std::vector<Caso> casos = {
      {"same customer, series and carriage VAT", 2, 1, 1, "", false, false, true},
      {"another customer", 3, 1, 1, "", false, false, false},
      {"another series", 2, 2, 1, "", false, false, false},
      {"another series with a series given", 2, 2, 1, "", true, false, true},
      {"another carriage VAT type", 2, 1, 2, "", false, false, false},
      {"another sale type", 2, 1, 1, "WEB", false, false, false},
      {"already invoiced", 2, 1, 1, "", false, true, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TAlbaranVenta primera;
    primera.Serie->SERIE_ = 1;
    primera.Cliente->CLIENTE_ = 2;
    primera.Cliente->NOMBRE = "Deportes";
    primera.IvaPortes->Codigo = 1;
    TSerie serie;
    serie.SERIE_ = 1;
    TFacturaSalidaAlmacen f;
    ASSERT_TRUE(f.AgregarAlbaran(&primera, q_.get(), c.conSerie ? &serie : nullptr));
    EXPECT_EQ(f.NOMCLI, "Deportes");
    EXPECT_TRUE(f.Nuevo && f.Modificado);
    TAlbaranVenta otra;
    otra.Serie->SERIE_ = c.serie;
    otra.Cliente->CLIENTE_ = c.cliente;
    otra.IvaPortes->Codigo = c.ivaPortes;
    otra.TipoVenta->Codigo = c.tipoVenta;
    otra.FACTURADO = c.facturado;
    otra.ANTICIPO = 3;
    EXPECT_EQ(f.AgregarAlbaran(&otra, q_.get(), c.conSerie ? &serie : nullptr), c.aceptado);
    EXPECT_EQ(f.Albaranes.Count(), c.aceptado ? 2 : 1);
    EXPECT_EQ(otra.Factura, c.aceptado ? &f : nullptr);
    if (c.aceptado) {
      EXPECT_EQ(f.Albaranes[1]->ANTICIPO, 3);
      EXPECT_EQ(f.Albaranes[1]->Factura, &f);
      EXPECT_TRUE(dynamic_cast<TAlbaranVenta*>(f.Albaranes[1]) == nullptr);
    }
  }
}

// The invoice's totals against amounts worked out by hand: each note's
// lines rounded one by one, its document discount, its carriage with the
// carriage VAT rounded half away from zero.
TEST_F(FacturaSalidaDbTest, TotalsAreTheNotesSumsRoundedToTheCent) {
  struct Caso {
    const char* nombre;
    double pordto, importedto, portes, ivaPortes;
    double base, subtotal, iva, total;
  };
  // Lines of a note: 2 x 24.00 at 4 % and 1 x 100.00 at 21 %: base 148.00,
  // VAT 1.92 + 21.00 = 22.92.
  const std::vector<Caso> casos = {
      {"plain note", 0, 0, 0, 0, 148.00, 148.00, 22.92, 170.92},
      {"10 % document discount", 10, 14.80, 0, 0, 133.20, 133.20, 20.63, 153.83},
      {"carriage with VAT rounded up", 0, 0, 10, 0.126, 158.00, 148.00, 23.05, 181.05},
      {"carriage with VAT rounded down", 0, 0, 10, 0.124, 158.00, 148.00, 23.04, 181.04},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    TFacturaSalidaAlmacen f;
    auto* a = new TSalidaAlmacen();
    a->TIPO_ = kTipoAlbaran;
    a->Cliente->CLIENTE_ = 2;
    a->Cliente->Consulta(q_.get());
    a->Almacen->Codigo = "001";
    Linea(*a, "GUI001", 2, 24.0);
    Linea(*a, "MOC001", 1, 100.0);
    a->PORDTO = c.pordto;
    a->IMPORTEDTO = c.importedto;
    a->PORTES = c.portes;
    a->IVAPORTES = c.ivaPortes;
    f.Albaranes.Add(a);
    std::fesetround(FE_TONEAREST);
    f.CalcularTotales(q_.get());
    EXPECT_EQ(std::fegetround(), FE_TONEAREST);
    EXPECT_NEAR(f.BASE, c.base, 1e-9);
    EXPECT_NEAR(f.SUBTOTAL, c.subtotal, 1e-9);
    EXPECT_NEAR(f.CUANTIAIVA, c.iva, 1e-9);
    EXPECT_NEAR(f.TOTAL, c.total, 1e-9);
    EXPECT_NEAR(f.IMPORTEDTO, c.importedto, 1e-9);
    EXPECT_NEAR(f.PORTES, c.portes, 1e-9);
    EXPECT_EQ(f.BASE1, 0);
    EXPECT_EQ(f.PORDTO, 0);
  }
  TFacturaSalidaAlmacen vacia;
  vacia.TOTAL = vacia.BASE = 5;
  vacia.CalcularTotales(q_.get());
  EXPECT_EQ(vacia.TOTAL, 0);
  EXPECT_EQ(vacia.BASE, 0);
}

// A corrective invoice is stored only when the invoice it corrects exists;
// without due dates of its own it takes that invoice's collected state.
TEST_F(FacturaSalidaDbTest, ACorrectiveInvoiceNamesAnExistingInvoice) {
  db_.Exec("INSERT INTO FACTURA (SERIE_, FACTURA_, COBRADO) VALUES (1, 70, 'N')");
  TFacturaSalidaRectificativa r;
  r.Serie->SERIE_ = 2;
  r.Numero = 5;
  r.FacturaRectificada = std::make_unique<TFacturaSalidaAlmacen>();
  r.FacturaRectificada->Serie->SERIE_ = 1;
  r.FacturaRectificada->Numero = 71;  // not stored
  informes_->Clear();
  EXPECT_EQ(r.Save(sql_.get()), 0);
  ASSERT_EQ(informes_->Count(), 1u);
  EXPECT_EQ(informes_->Entries()[0].caption, "Guardar Factura Rectificativa");
  EXPECT_EQ(informes_->Entries()[0].text, "¡La factura a rectificar no existe!");
  EXPECT_EQ(Entero("SELECT COUNT(*) FROM FACTURA WHERE SERIE_=2"), 0);

  r.FacturaRectificada->Numero = 70;
  EXPECT_EQ(r.Save(sql_.get()), 1);
  const std::string de = " FROM FACTURA WHERE SERIE_=2 AND FACTURA_=5";
  EXPECT_EQ(Entero("SELECT SERIEFRA_RECTIFICADA_" + de), 1);
  EXPECT_EQ(Entero("SELECT NUMFRA_RECTIFICADA_" + de), 70);
  // No due dates of its own: the corrected invoice's state, not its own "S".
  EXPECT_EQ(Texto("SELECT COBRADO" + de), "N");

  // Reading both back: the corrected invoice knows it is corrected, the
  // corrective one names what it corrects (twice read, one object).
  TFacturaSalidaAlmacen original;
  original.Serie->SERIE_ = 1;
  original.Numero = 70;
  EXPECT_EQ(original.LeerCabecera(q_.get()), 1);
  EXPECT_TRUE(original.FRARECTIFICADA);
  EXPECT_FALSE(original.FRARECTIFICATIVA);
  TFacturaSalidaRectificativa leida;
  leida.Serie->SERIE_ = 2;
  leida.Numero = 5;
  leida.LeerCabecera(q_.get());
  leida.LeerCabecera(q_.get());
  ASSERT_TRUE(leida.FacturaRectificada);
  EXPECT_EQ(leida.FacturaRectificada->Numero, 70);
  EXPECT_EQ(leida.FacturaRectificada->Serie->SERIE_, 1);
  EXPECT_TRUE(leida.FRARECTIFICATIVA);

  // With a due date of its own it keeps the state it has.
  db_.Exec("UPDATE FACTURA SET COBRADO='S' WHERE SERIE_=2 AND FACTURA_=5");
  leida.Cliente->CLIENTE_ = 2;
  leida.Vencimientos.Add(new TVencimientoCobro());
  leida.Vencimientos[0]->Importe = 1;
  leida.COBRADO = true;
  EXPECT_EQ(leida.Update(sql_.get()), 1);
  EXPECT_EQ(Texto("SELECT COBRADO" + de), "S");
}

}  // namespace
}  // namespace qv::business::testing

// The purchase invoice's money side: its totals summed over the held
// receipts, its payment due dates with the advances applied from the
// receipts or their orders and the supplier's balance, and their loading
// and removal.
#include <memory>
#include <string>

#include "business/documents/EntradaAlmacen.h"
#include "business/documents/FacturaComun.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/RoundingGuard.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/purchases/AlbaranCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

// Rebuilds the totals from the held receipts alone and ignores its query, so Albaranes must be
// loaded before the call. OnAntesCalcular fires while the old totals still stand and OnCambio once
// the new ones are complete; either may be unset.
void TFacturaEntradaAlmacen::CalcularTotales(TIBQuery*) {
  // Upward for the whole calculation; the explicit roundings decide the
  // cents, and the thread gets its own direction back on every way out.
  RoundingGuard guard(qv::RoundMode::Up);
  if (OnAntesCalcular) OnAntesCalcular(nullptr);
  BorrarTotales(*this, kLadoCompra);
  // BorrarTotales also serves the sales invoice, whose class declares none of these three amounts,
  // so the purchase side zeroes them itself before summing.
  TOTALIMPESPECIAL = IMPIVAIMPESPECIAL = RECIMPESPECIAL = 0;
  for (TEntradaAlmacen* r : Albaranes) SumarDocumento(*this, kLadoCompra, *r, false);
  RedondearTotales(*this, kLadoCompra, RedondearCentimos);
  // Either condition on the supplier is enough. The financial surcharge then becomes part of the
  // base: base 100 and surcharge 2 give TOTAL 102 and TOTALBASE 102. The fees, the special tax and
  // the withholding do not enter this TOTAL.
  if (Proveedor->CEE == 'S' || Proveedor->TIPOOPER == "04") {
    // No VAT on the invoice.
    TOTAL = TOTALBASE + IMPORTERECFINANCIERO;
    TOTALBASE = TOTAL;
    TOTALIVA = 0;
    TOTALRECARGO = 0;
  } else {
    const double otros = TOTALTASAS + TOTALIVA_TASAS + TOTALRECARGO_TASAS + TOTALIMPESPECIAL + IMPIVAIMPESPECIAL +
                         RECIMPESPECIAL;
    // The withholding is the one amount subtracted. Base 100, VAT 21, equivalence surcharge 5.20,
    // withholding 15 and fees 2, the rest 0, give 113.20.
    TOTAL = TOTALBASE + TOTALIVA + TOTALRECARGO + IMPORTERECFINANCIERO - IMPRETENCION + TOTALTASAS + TOTALIVA_TASAS +
            TOTALRECARGO_TASAS + TOTALIMPESPECIAL + IMPIVAIMPESPECIAL + RECIMPESPECIAL;
    // VAT is worked back from TOTAL so that the parts add up to it: 113.20 - 100 - 5.20 + 15 - 2 =
    // 21. The next line does the same for the surcharge using this new TOTALIVA, so the two must
    // keep their order.
    TOTALIVA = TOTAL - TOTALBASE - TOTALRECARGO - IMPORTERECFINANCIERO + IMPRETENCION - otros;
    TOTALRECARGO = TOTAL - TOTALBASE - TOTALIVA - IMPORTERECFINANCIERO + IMPRETENCION - otros;
  }
  if (OnCambio) OnCambio(nullptr);
}

int32_t TFacturaEntradaAlmacen::GenerarVencimientos(TIBSQL* sql) {
  // The lambda copies the invoice's supplier into each due date it is handed. AnticiposAlbaranes
  // receives plain pointers to advances that belong to the receipts in albaranesAnticipos_, so
  // that list has to outlive their use.
  const TotalesVencimientos t = GuardarVencimientosFactura<TAlbaranCompra>(
      *this, Vencimientos, AnticiposAlbaranes, albaranesAnticipos_,
      [&](TVencimientoPago& v) { *v.Proveedor = *Proveedor; }, 'E', sql);
  // The due dates are owed to the supplier, the advances settled were paid.
  MoverSaldoParte(*Proveedor, sql, t.anticipos, t.vencimientos, false);
  return t.filas;
}

void TFacturaEntradaAlmacen::EliminarReferenciasVto(TIBSQL* sql) {
  BorrarReferenciasFactura(sql, Serie->SERIE_, Numero, 'E');
}

int32_t TFacturaEntradaAlmacen::InsertarReferenciasVto(TIBSQL* sql) {
  return InsertarReferenciasFactura(sql, AnticiposAlbaranes, Serie->SERIE_, Numero, 'E');
}

int32_t TFacturaEntradaAlmacen::CargarVencimientos(TIBQuery* query) {
  // The shared loader knows nothing of suppliers, so the callback supplies the party. It sets only
  // the supplier's code from the row and reads no further supplier data.
  return CargarVencimientosFactura(*this, kLadoCompra, Vencimientos, query,
                                   [](TVencimientoPago& v, TIBQuery& q) {
                                     v.Proveedor->SetCodigo(q.FieldByName("PROVEEDOR_").AsString());
                                   });
}

int32_t TFacturaEntradaAlmacen::EliminarVencimientos(TIBSQL* sql) {
  // The stored rows go first and the held objects after them. The count returned is that of the
  // database work, and pointers taken from Vencimientos earlier are invalid afterwards.
  const int32_t filas = BorrarVencimientosFactura(sql, kLadoCompra.enlace, kLadoCompra.importeMovimiento, Serie->SERIE_, Numero);
  LimpiarVencimientos();
  return filas;
}

namespace {

// Builds one advance from the current row of a kAnticipos query without moving the cursor. The
// caller takes ownership; CargarAnticipos hands it to Anticipos at once.
TVtoAnticipoPago* LeerAnticipo(TIBQuery* q) {
  auto* a = new TVtoAnticipoPago();
  a->LeerCampos(q);
  // The movement comes from an outer join and may be missing; the advance then keeps the concept
  // it was constructed with.
  if (!q->FieldByName("CON_CARTERA").IsNull()) a->SetConceptoCartera(q->FieldByName("CON_CARTERA").AsInteger());
  // This document is only a stub carrying type, series, number and supplier code, enough to
  // identify the origin of the advance. Its lines and amounts are not loaded.
  auto* d = new TEntradaAlmacen();
  d->SetTipo(q->FieldByName("TIPODOC_").AsInteger());
  d->Serie->SERIE_ = q->FieldByName("SERIE_").AsInteger();
  d->Numero = q->FieldByName("NUMERODOC_").AsInteger();
  d->Proveedor->SetCodigo(q->FieldByName("PROVEEDOR_").AsString());
  a->Documento = d;
  // The advance frees the document it was given here.
  (d->GetTipo() == kTipoPedido ? a->DocumentoPedido : a->DocumentoAlbaran) = true;
  a->TipoRef = q->FieldByName("TIPO_REF").AsInteger();
  a->SerieRef = q->FieldByName("SERIE_REF").AsInteger();
  a->NumDocRef = q->FieldByName("NUMDOC_REF").AsInteger();
  a->ImporteRef = q->FieldByName("IMPORTE_REF").AsDouble();
  return a;
}

// Both selects of CargarAnticipos share this head, and LeerAnticipo depends on its columns and on
// the CON_CARTERA alias. Since both add conditions on R, advances without a reference row drop out
// despite the outer join.
constexpr const char* kAnticipos[] = {
    "SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA FROM VENCIMIENTO V ",
    "JOIN VTOANTIPAGO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
    "LEFT OUTER JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_",
    "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1"};

}  // namespace

// Works in two passes: first the references that name the invoice itself, then those that name
// each receipt stored with it. One advance in the first pass and two receipts with 2 and 0 in the
// second return 3.
int32_t TFacturaEntradaAlmacen::CargarAnticipos(TIBQuery* query) {
  LimpiarAnticipos();
  SetSQL(query, {kAnticipos[0], kAnticipos[1], kAnticipos[2], kAnticipos[3],
                 "WHERE R.SERIE_REF=:SERIE_REF AND R.FACTURA_REF=:FACTURA_REF AND R.TIPODOC_=10",
                 "ORDER BY R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC;"});
  query->ParamByName("SERIE_REF").SetInteger(Serie->SERIE_);
  query->ParamByName("FACTURA_REF").SetInteger(Numero);
  Abrir(query);
  int32_t filas = 0;
  for (query->First(); !query->Eof(); query->Next(), ++filas) Anticipos.Add(LeerAnticipo(query));
  query->Close();
  // The receipts need a query of their own because the caller's is refilled and reopened for each
  // of them. Sharing its transaction lets both see the same uncommitted changes. They are read
  // from the database, so Albaranes need not be loaded.
  TIBQuery recepciones(query->Database(), query->Transaction());
  SetSQL(&recepciones, {"SELECT SERIE_, NUMEROENTRADA_ FROM ENTRADAALMACEN ",
                        "WHERE TIPO_=10 AND SERIEFAC_=:SERIE_FACTURA AND FACTURA_=:NUMERO_FACTURA",
                        "ORDER BY TIPO_, SERIE_, NUMEROENTRADA_ ASC;"});
  recepciones.ParamByName("SERIE_FACTURA").SetInteger(Serie->SERIE_);
  recepciones.ParamByName("NUMERO_FACTURA").SetInteger(Numero);
  Abrir(&recepciones);
  for (recepciones.First(); !recepciones.Eof(); recepciones.Next()) {
    SetSQL(query, {kAnticipos[0], kAnticipos[1], kAnticipos[2], kAnticipos[3],
                   "WHERE R.TIPO_REF=10 AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND R.TIPODOC_=9",
                   "ORDER BY R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC;"});
    query->ParamByName("SERIE_REF").SetInteger(recepciones.FieldByName("SERIE_").AsInteger());
    query->ParamByName("NUMDOC_REF").SetInteger(recepciones.FieldByName("NUMEROENTRADA_").AsInteger());
    Abrir(query);
    for (query->First(); !query->Eof(); query->Next(), ++filas) Anticipos.Add(LeerAnticipo(query));
    query->Close();
  }
  recepciones.Close();
  return filas;
}

}  // namespace qv::business

// The sales invoice's due dates and advances: storing the due dates when the
// invoice is inserted (applying the advances received on its delivery notes
// or their orders and moving the customer's balance), reading them back,
// and undoing them when the invoice is deleted.
#include <memory>
#include <string>

#include "business/customers/Cliente.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaComun.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/RoundingGuard.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VtoAnticipo.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

int32_t TFacturaSalidaAlmacen::GenerarVencimientos(TIBSQL* sql) {
  // The lambda assigns the invoice's customer into the due date it is handed. The mark 'S' is also
  // the one the two reference methods below pass, so change all three together. The totals
  // returned feed the balance movement, which therefore comes second.
  const TotalesVencimientos t = GuardarVencimientosFactura<TAlbaranVenta>(
      *this, Vencimientos, AnticiposAlbaranes, albaranesAnticipos_,
      [&](TVencimientoCobro& v) { *v.Cliente = *Cliente; }, 'S', sql);
  // The due dates are owed by the customer, the advances settled are paid.
  MoverSaldoParte(*Cliente, sql, t.vencimientos, t.anticipos, true);
  return t.filas;
}

// Works from the invoice's key alone; no advances need to be loaded.
void TFacturaSalidaAlmacen::EliminarReferenciasVto(TIBSQL* sql) {
  BorrarReferenciasFactura(sql, Serie->SERIE_, Numero, 'S');
}

// Takes the advances from AnticiposAlbaranes in memory, so that list must be filled before the
// call.
int32_t TFacturaSalidaAlmacen::InsertarReferenciasVto(TIBSQL* sql) {
  return InsertarReferenciasFactura(sql, AnticiposAlbaranes, Serie->SERIE_, Numero, 'S');
}

int32_t TFacturaSalidaAlmacen::EliminarVencimientos(TIBSQL* sql) {
  const int32_t filas = BorrarVencimientosFactura(sql, kLadoVenta.enlace, kLadoVenta.importeMovimiento, Serie->SERIE_, Numero);
  // Empties the list in memory once the rows are deleted, so the object no longer holds due dates
  // that are gone from the database.
  LimpiarVencimientos();
  return filas;
}

int32_t TFacturaSalidaAlmacen::CargarVencimientos(TIBQuery* query) {
  return CargarVencimientosFactura(*this, kLadoVenta, Vencimientos, query,
                                   [](TVencimientoCobro& v, TIBQuery& q) {
                                     // Sets just the customer's code on the due date; the rest of
                                     // the customer is not looked up here.
                                     v.Cliente->SetCliente(q.FieldByName("CLIENTE_").AsInteger());
                                   });
}

namespace {

// An advance read from a row of the advance selects.
TVtoAnticipoCobro* LeerAnticipo(TIBQuery* q, bool conDocumento) {
  auto* a = new TVtoAnticipoCobro();
  a->LeerCampos(q);
  // A NULL concept keeps the value the new advance was built with.
  if (!q->FieldByName("CON_CARTERA").IsNull()) a->ConceptoCartera = q->FieldByName("CON_CARTERA").AsInteger();
  // The first select of CargarAnticipos passes false, so among its types 10 and 24 only a
  // kTipoAlbaran row gets a document. The second passes true, and its order rows get one as well.
  // A type other than kTipoPedido sets DocumentoAlbaran.
  if (conDocumento || q->FieldByName("TIPODOC_").AsInteger() == kTipoAlbaran) {
    auto* d = new TSalidaAlmacen();
    d->TIPO_ = q->FieldByName("TIPODOC_").AsInteger();
    d->Serie->SERIE_ = q->FieldByName("SERIE_").AsInteger();
    d->Numero = q->FieldByName("NUMERODOC_").AsInteger();
    d->Cliente->SetCliente(q->FieldByName("CLIENTE_").AsInteger());
    a->Documento = d;
    // The advance frees the document it was given here.
    (d->TIPO_ == kTipoPedido ? a->DocumentoPedido : a->DocumentoAlbaran) = true;
  }
  a->TipoRef = q->FieldByName("TIPO_REF").AsInteger();
  a->SerieRef = q->FieldByName("SERIE_REF").AsInteger();
  a->NumDocRef = q->FieldByName("NUMDOC_REF").AsInteger();
  a->ImporteRef = q->FieldByName("IMPORTE_REF").AsDouble();
  return a;
}

}  // namespace

// Gathers the advances in two passes: those whose reference names this invoice, then those of
// orders whose reference names one of its delivery notes. The list is emptied first, so loading
// twice does not double it.
void TFacturaSalidaAlmacen::CargarAnticipos(TIBQuery* query) {
  LimpiarAnticipos();
  // M.NUMERO>1 in an inner join drops an advance that has only movement 1; one with movements 1
  // and 2 comes once, with the concept of movement 2.
  SetSQL(query, {"SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA FROM VENCIMIENTO V ",
                 "JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                 " JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_",
                 " JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1",
                 "WHERE R.SERIE_REF=:SERIE_REF AND R.FACTURA_REF=:FACTURA_REF AND (R.TIPODOC_=10 OR R.TIPODOC_=24)",
                 "ORDER BY R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC;"});
  query->ParamByName("SERIE_REF").SetInteger(Serie->SERIE_);
  query->ParamByName("FACTURA_REF").SetInteger(Numero);
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) Anticipos.Add(LeerAnticipo(query, false));
  query->Close();
  // The notes need a query of their own, because the loop reopens the first one for each note
  // while this cursor stays on its row.
  TIBQuery notas(query->Database(), query->Transaction());
  SetSQL(&notas, {"SELECT SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN ",
                  "WHERE TIPO_=10 AND SERIEFAC_=:SERIE_FACTURA AND NUMEROFAC_=:NUMERO_FACTURA",
                  "ORDER BY TIPO_, SERIE_, NUMEROSALIDA_ ASC;"});
  notas.ParamByName("SERIE_FACTURA").SetInteger(Serie->SERIE_);
  notas.ParamByName("NUMERO_FACTURA").SetInteger(Numero);
  // Without delivery notes the second pass has nothing to look up; the advances of the first pass
  // stay in the list.
  if (Abrir(&notas) == 0) return;
  for (notas.First(); !notas.Eof(); notas.Next()) {
    SetSQL(query, {"SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA FROM VENCIMIENTO V ",
                   "JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                   "JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_",
                   "JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1",
                   "WHERE R.TIPO_REF=10 AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND R.TIPODOC_=9",
                   "ORDER BY R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC;"});
    // SERIE_REF is the delivery note's series here, while in the first select it is the invoice's.
    // For note 2/150 the select looks for references with SERIE_REF 2 and NUMDOC_REF 150.
    query->ParamByName("SERIE_REF").SetInteger(notas.FieldByName("SERIE_").AsInteger());
    query->ParamByName("NUMDOC_REF").SetInteger(notas.FieldByName("NUMEROSALIDA_").AsInteger());
    Abrir(query);
    for (query->First(); !query->Eof(); query->Next()) Anticipos.Add(LeerAnticipo(query, true));
    query->Close();
  }
  notas.Close();
}

}  // namespace qv::business

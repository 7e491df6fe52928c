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

void TFacturaEntradaAlmacen::CalcularTotales(TIBQuery*) {
  // Upward for the whole calculation; the explicit roundings decide the
  // cents, and the thread gets its own direction back on every way out.
  RoundingGuard guard(qv::RoundMode::Up);
  if (OnAntesCalcular) OnAntesCalcular(nullptr);
  TOTALBASE = PORTES = TOTAL = PORDTO = IMPORTEDTO = PORRECFINANCIERO = IMPORTERECFINANCIERO = SUBTOTAL = 0;
  TOTALIVA = TOTALRECARGO = 0;
  BASE1 = BASE2 = BASE3 = BASEEXENTA = IVA1 = IVA2 = IVA3 = RECARGO1 = RECARGO2 = RECARGO3 = 0;
  IMPRETENCION = TOTALTASAS = TOTALIVA_TASAS = TOTALRECARGO_TASAS = 0;
  TOTALIMPESPECIAL = IMPIVAIMPESPECIAL = RECIMPESPECIAL = 0;
  for (const TEntradaAlmacen* r : Albaranes) {
    double importes = 0, retencion = 0, tasas = 0, v = 0, q = 0;
    for (const TLineaAlmacen* l : r->Lineas) {
      importes += RedondearCentimos(l->IMPORTETOTAL);
      retencion += l->IMPRETENCION;
      tasas += l->IMPORTETASAS;
      v += l->IMPORTEIVA;
      q += l->IMPORTERECARGO;
    }
    double b = importes + retencion - tasas;
    SUBTOTAL += b;
    SUBTOTAL -= r->IMPORTEDTO;
    b -= RedondearCentimos(b * r->PORDTO / 100);
    v -= RedondearCentimos(v * r->PORDTO / 100);
    q -= RedondearCentimos(q * r->PORDTO / 100);
    IMPORTEDTO += RedondearCentimos(r->IMPORTEDTO);
    IMPORTERECFINANCIERO += RedondearCentimos(r->IMPORTERECFINANCIERO);
    TOTALBASE += b;
    TOTALIVA += v;
    TOTALRECARGO += q;
    PORTES += RedondearCentimos(r->PORTES);
    TOTALBASE += RedondearCentimos(r->PORTES);
    TOTALIVA += RedondearCentimos(r->IVAPORTES);
    TOTALRECARGO += RedondearCentimos(r->RECPORTES);
  }
  TOTALBASE = RedondearCentimos(TOTALBASE);
  TOTALIVA = RedondearCentimos(TOTALIVA);
  TOTALRECARGO = RedondearCentimos(TOTALRECARGO);
  IMPORTERECFINANCIERO = RedondearCentimos(IMPORTERECFINANCIERO);
  IMPRETENCION = RedondearCentimos(IMPRETENCION);
  TOTALTASAS = RedondearCentimos(TOTALTASAS);
  TOTALIVA_TASAS = RedondearCentimos(TOTALIVA_TASAS);
  TOTALRECARGO_TASAS = RedondearCentimos(TOTALRECARGO_TASAS);
  if (Proveedor->CEE == 'S' || Proveedor->TIPOOPER == "04") {
    // No VAT on the invoice.
    TOTAL = TOTALBASE + IMPORTERECFINANCIERO;
    TOTALBASE = TOTAL;
    TOTALIVA = 0;
    TOTALRECARGO = 0;
  } else {
    const double otros = TOTALTASAS + TOTALIVA_TASAS + TOTALRECARGO_TASAS + TOTALIMPESPECIAL + IMPIVAIMPESPECIAL +
                         RECIMPESPECIAL;
    TOTAL = TOTALBASE + TOTALIVA + TOTALRECARGO + IMPORTERECFINANCIERO - IMPRETENCION + TOTALTASAS + TOTALIVA_TASAS +
            TOTALRECARGO_TASAS + TOTALIMPESPECIAL + IMPIVAIMPESPECIAL + RECIMPESPECIAL;
    TOTALIVA = TOTAL - TOTALBASE - TOTALRECARGO - IMPORTERECFINANCIERO + IMPRETENCION - otros;
    TOTALRECARGO = TOTAL - TOTALBASE - TOTALIVA - IMPORTERECFINANCIERO + IMPRETENCION - otros;
  }
  if (OnCambio) OnCambio(nullptr);
}

int32_t TFacturaEntradaAlmacen::GenerarVencimientos(TIBSQL* sql) {
  // Each store gathers the advances afresh: what an earlier call gathered
  // must not be referenced or settled a second time.
  AnticiposAlbaranes.clear();
  albaranesAnticipos_.Clear();
  if (ANTICIPOTOTAL != 0 && Vencimientos.Empty()) {
    throw qv::Exception("La factura " + GetDescripcion() + " tiene anticipos y ningún vencimiento");
  }
  double debe = Proveedor->DEBE;
  double haber = Proveedor->HABER;
  int32_t filas = 0;
  // A due date stored for this invoice carries the invoice and its supplier.
  auto guardar = [&](TVencimientoPago* v, double importe) {
    if (v->Factura == nullptr) {
      v->Factura = this;
      *v->Proveedor = *Proveedor;
    }
    filas += v->Save(sql);
    haber += importe;
  };
  if (ANTICIPOTOTAL == 0) {
    for (TVencimientoPago* v : Vencimientos) guardar(v, v->Importe);
  } else {
    TVencimientoPago* ultimo = Vencimientos.Items(static_cast<size_t>(Vencimientos.Count() - 1));
    guardar(ultimo, ultimo->Importe);
    for (int i = 0; i + 1 < Vencimientos.Count(); ++i) {
      TVencimientoPago* v = Vencimientos.Items(static_cast<size_t>(i));
      const double a = RedondearCentimos(v->Importe);
      if (a != 0) guardar(v, a);
    }
    TIBQuery q(sql->Database(), sql->Transaction());
    for (const TEntradaAlmacen* held : Albaranes) {
      auto* albaran = new TAlbaranCompra();
      albaranesAnticipos_.Add(albaran);
      albaran->Serie->SERIE_ = held->Serie->SERIE_;
      albaran->Numero = held->Numero;
      albaran->Consulta(&q);
      auto reunir = [&](const TObjectList<TVtoAnticipoPago>& lista, bool propios) {
        if (lista.Empty()) return;
        for (TVtoAnticipoPago* a : lista) {
          // A note's loader lists an advance once per later movement: it is
          // gathered, referenced and settled once.
          if (Reunido(AnticiposAlbaranes, a)) continue;
          AnticiposAlbaranes.push_back(a);
          a->SerieRef = Serie->SERIE_;
          a->FacturaRef = Numero;
          if (propios) a->ImporteRef = a->Importe;
        }
        TIBSQL s(sql->Database(), sql->Transaction());
        EliminarReferenciasVto(&s);
        InsertarReferenciasVto(&s);
      };
      reunir(albaran->Anticipos, true);
      reunir(albaran->AnticiposAplicados, false);
    }
    debe += LiquidarAnticipos(AnticiposAlbaranes, *ultimo, &q, sql, Serie->SERIE_, Numero, 'E');
  }
  Proveedor->ActualizarDebeHaber(sql, debe, haber);
  Proveedor->DEBE = debe;
  Proveedor->HABER = haber;
  Proveedor->SetSaldo(haber - debe);
  Proveedor->ActualizarSaldo(sql);
  return filas;
}

void TFacturaEntradaAlmacen::EliminarReferenciasVto(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM REFERENCIASVTO ", "WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES='E'"});
  sql->ParamByName("serie").SetInteger(Serie->SERIE_);
  sql->ParamByName("doc").SetInteger(Numero);
  Ejecutar(sql);
}

int32_t TFacturaEntradaAlmacen::InsertarReferenciasVto(TIBSQL* sql) {
  int32_t filas = 0;
  for (TVtoAnticipoPago* a : AnticiposAlbaranes) {
    if (a->ImporteRef == 0) continue;
    SetSQL(sql, {"INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, ",
                 "NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ", "FACTURA_REF, IMPORTE_REF, ES) ",
                 "VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, ",
                 ":TIPO_REF, :SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, 'E')"});
    sql->ParamByName("VENCIMIENTO_").SetInteger(a->Codigo);
    if (a->Documento != nullptr) {
      sql->ParamByName("SERIE_").SetInteger(a->Documento->Serie->SERIE_);
      sql->ParamByName("NUMERODOC_").SetInteger(a->Documento->Numero);
      sql->ParamByName("TIPODOC_").SetInteger(a->Documento->GetTipo());
    } else {
      sql->ParamByName("SERIE_").SetNull();
      sql->ParamByName("NUMERODOC_").SetNull();
      sql->ParamByName("TIPODOC_").SetNull();
    }
    sql->ParamByName("TIPO_REF").SetNull();
    sql->ParamByName("SERIE_REF").SetInteger(Serie->SERIE_);
    sql->ParamByName("NUMDOC_REF").SetNull();
    sql->ParamByName("FACTURA_REF").SetInteger(Numero);
    sql->ParamByName("IMPORTE_REF").SetDouble(a->ImporteRef);
    filas += Ejecutar(sql);
  }
  return filas;
}

int32_t TFacturaEntradaAlmacen::CargarVencimientos(TIBQuery* query) {
  LimpiarVencimientos();
  SetSQL(query, {"SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOPAGO P ON V.VENCIMIENTO_=P.VENCIMIENTO_",
                 "WHERE P.SERIE_=:SERIE_ AND P.FACTURA_=:FACTURA_", "ORDER BY NUMERO ASC;"});
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("FACTURA_").SetInteger(Numero);
  const int32_t filas = Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* v = new TVencimientoPago();
    Vencimientos.Add(v);
    v->LeerCampos(query);
    v->Proveedor->SetCodigo(query->FieldByName("PROVEEDOR_").AsString());
    v->Factura = this;
  }
  query->Close();
  return filas;
}

int32_t TFacturaEntradaAlmacen::EliminarVencimientos(TIBSQL* sql) {
  {
    TIBQuery q(sql->Database(), sql->Transaction());
    TIBSQL s(sql->Database(), sql->Transaction());
    SetSQL(&q, {"SELECT M.VTO_REF, M.NUM_REF, M.DEBE from MOVIMIENTOCARTERA M",
                "WHERE (M.VENCIMIENTO_ IN (select V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN VENCIMIENTOPAGO C ON "
                "C.VENCIMIENTO_=V.VENCIMIENTO_ AND C.FACTURA_=:FACTURA_ AND C.SERIE_=:SERIE_)) ",
                "AND M.NUMERO > 1"});
    q.ParamByName("FACTURA_").SetInteger(Numero);
    q.ParamByName("SERIE_").SetInteger(Serie->SERIE_);
    Abrir(&q);
    for (q.First(); !q.Eof(); q.Next()) {
      const double importe = q.FieldByName("DEBE").AsDouble();
      const int32_t vto = q.FieldByName("VTO_REF").AsInteger();
      const int32_t num = q.FieldByName("NUM_REF").AsInteger();
      SetSQL(sql, {"SELECT USADO FROM MOVIMIENTOCARTERA", "WHERE VENCIMIENTO_=:VTO_REF AND NUMERO=:NUM_REF"});
      sql->ParamByName("VTO_REF").SetInteger(vto);
      sql->ParamByName("NUM_REF").SetInteger(num);
      sql->ExecQuery();
      const double usado = sql->Eof() ? 0 : sql->FieldByName("USADO").AsDouble();
      sql->Close();
      SetSQL(&s, {"UPDATE MOVIMIENTOCARTERA SET USADO=:USADO ", "WHERE VENCIMIENTO_=:VTO_REF AND NUMERO=:NUM_REF"});
      s.ParamByName("USADO").SetDouble(usado - importe);
      s.ParamByName("VTO_REF").SetInteger(vto);
      s.ParamByName("NUM_REF").SetInteger(num);
      Ejecutar(&s);
    }
    q.Close();
  }
  SetSQL(sql, {"delete from VENCIMIENTO where VENCIMIENTO_ IN (select V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN "
               "VENCIMIENTOPAGO P ON P.VENCIMIENTO_=V.VENCIMIENTO_ AND P.FACTURA_=:FACTURA_ AND P.SERIE_=:SERIE_)"});
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  const int32_t filas = Ejecutar(sql);
  LimpiarVencimientos();
  return filas;
}

namespace {

TVtoAnticipoPago* LeerAnticipo(TIBQuery* q) {
  auto* a = new TVtoAnticipoPago();
  a->LeerCampos(q);
  if (!q->FieldByName("CON_CARTERA").IsNull()) a->SetConceptoCartera(q->FieldByName("CON_CARTERA").AsInteger());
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

constexpr const char* kAnticipos[] = {
    "SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA FROM VENCIMIENTO V ",
    "JOIN VTOANTIPAGO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
    "LEFT OUTER JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_",
    "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1"};

}  // namespace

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

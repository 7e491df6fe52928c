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
  // Each store gathers the advances afresh: what an earlier call gathered
  // must not be referenced or settled a second time.
  AnticiposAlbaranes.clear();
  albaranesAnticipos_.Clear();
  if (ANTICIPOTOTAL != 0 && Vencimientos.Empty()) {
    throw qv::Exception("La factura " + GetDescripcion() + " tiene anticipos y ningún vencimiento");
  }
  double debe = Cliente->DEBE;
  double haber = Cliente->HABER;
  int32_t filas = 0;
  // A due date stored for this invoice carries the invoice and its customer.
  auto guardar = [&](TVencimientoCobro* v, double importe) {
    if (v->Factura == nullptr) {
      v->Factura = this;
      *v->Cliente = *Cliente;
    }
    filas += v->Save(sql);
    debe += importe;
  };
  if (ANTICIPOTOTAL == 0) {
    for (TVencimientoCobro* v : Vencimientos) guardar(v, v->Importe);
  } else {
    TVencimientoCobro* ultimo = Vencimientos.Items(static_cast<size_t>(Vencimientos.Count() - 1));
    guardar(ultimo, ultimo->Importe);
    for (int i = 0; i + 1 < Vencimientos.Count(); ++i) {
      TVencimientoCobro* v = Vencimientos.Items(static_cast<size_t>(i));
      const double a = RedondearCentimos(v->Importe);
      if (a != 0) guardar(v, a);
    }
    TIBQuery q(sql->Database(), sql->Transaction());
    for (const TSalidaAlmacen* held : Albaranes) {
      auto* albaran = new TAlbaranVenta();
      albaranesAnticipos_.Add(albaran);
      albaran->Serie->SERIE_ = held->Serie->SERIE_;
      albaran->Numero = held->Numero;
      albaran->Consulta(&q);
      auto reunir = [&](const TObjectList<TVtoAnticipoCobro>& lista, bool propios) {
        if (lista.Empty()) return;
        for (TVtoAnticipoCobro* a : lista) {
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
    haber += LiquidarAnticipos(AnticiposAlbaranes, *ultimo, &q, sql, Serie->SERIE_, Numero, 'S');
  }
  Cliente->ActualizarDebeHaber(sql, debe, haber);
  Cliente->DEBE = debe;
  Cliente->HABER = haber;
  Cliente->SetSaldo(debe - haber);
  Cliente->ActualizarSaldo(sql);
  return filas;
}

void TFacturaSalidaAlmacen::EliminarReferenciasVto(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM REFERENCIASVTO ", "WHERE SERIE_REF=:serie and FACTURA_REF=:doc and ES='S'"});
  sql->ParamByName("serie").SetInteger(Serie->SERIE_);
  sql->ParamByName("doc").SetInteger(Numero);
  Ejecutar(sql);
}

int32_t TFacturaSalidaAlmacen::InsertarReferenciasVto(TIBSQL* sql) {
  int32_t filas = 0;
  for (const TVtoAnticipoCobro* a : AnticiposAlbaranes) {
    if (a->ImporteRef == 0) continue;
    SetSQL(sql, {"INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, ",
                 "NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ", "FACTURA_REF, IMPORTE_REF, ES) ",
                 "VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, ",
                 ":TIPO_REF, :SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, 'S')"});
    sql->ParamByName("VENCIMIENTO_").SetInteger(a->Codigo);
    if (a->Documento != nullptr) {
      sql->ParamByName("SERIE_").SetInteger(a->Documento->Serie->SERIE_);
      sql->ParamByName("NUMERODOC_").SetInteger(a->Documento->Numero);
      sql->ParamByName("TIPODOC_").SetInteger(a->Documento->TIPO_);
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

int32_t TFacturaSalidaAlmacen::EliminarVencimientos(TIBSQL* sql) {
  {
    TIBQuery q(sql->Database(), sql->Transaction());
    TIBSQL s(sql->Database(), sql->Transaction());
    SetSQL(&q, {"SELECT M.VTO_REF, M.NUM_REF, M.HABER from MOVIMIENTOCARTERA M",
                "WHERE (M.VENCIMIENTO_ IN (select V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN VENCIMIENTOCOBRO C ON "
                "C.VENCIMIENTO_=V.VENCIMIENTO_ AND C.FACTURA_=:FACTURA_ AND C.SERIE_=:SERIE_)) ",
                "AND M.NUMERO > 1"});
    q.ParamByName("FACTURA_").SetInteger(Numero);
    q.ParamByName("SERIE_").SetInteger(Serie->SERIE_);
    Abrir(&q);
    for (q.First(); !q.Eof(); q.Next()) {
      const double haber = q.FieldByName("HABER").AsDouble();
      const int32_t vto = q.FieldByName("VTO_REF").AsInteger();
      const int32_t num = q.FieldByName("NUM_REF").AsInteger();
      SetSQL(sql, {"SELECT USADO FROM MOVIMIENTOCARTERA", "WHERE VENCIMIENTO_=:VTO_REF AND NUMERO=:NUM_REF"});
      sql->ParamByName("VTO_REF").SetInteger(vto);
      sql->ParamByName("NUM_REF").SetInteger(num);
      sql->ExecQuery();
      const double usado = sql->Eof() ? 0 : sql->FieldByName("USADO").AsDouble();
      sql->Close();
      SetSQL(&s, {"UPDATE MOVIMIENTOCARTERA SET USADO=:USADO ", "WHERE VENCIMIENTO_=:VTO_REF AND NUMERO=:NUM_REF"});
      s.ParamByName("USADO").SetDouble(usado - haber);
      s.ParamByName("VTO_REF").SetInteger(vto);
      s.ParamByName("NUM_REF").SetInteger(num);
      Ejecutar(&s);
    }
    q.Close();
  }
  SetSQL(sql, {"delete from VENCIMIENTO where VENCIMIENTO_ IN (select V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN "
               "VENCIMIENTOCOBRO C ON C.VENCIMIENTO_=V.VENCIMIENTO_ AND C.FACTURA_=:FACTURA_ AND C.SERIE_=:SERIE_)"});
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  const int32_t filas = Ejecutar(sql);
  LimpiarVencimientos();
  return filas;
}

int32_t TFacturaSalidaAlmacen::CargarVencimientos(TIBQuery* query) {
  LimpiarVencimientos();
  SetSQL(query, {"SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOCOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                 "WHERE C.SERIE_=:SERIE_ AND C.FACTURA_=:FACTURA_", "ORDER BY NUMERO ASC;"});
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("FACTURA_").SetInteger(Numero);
  const int32_t filas = Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* v = new TVencimientoCobro();
    Vencimientos.Add(v);
    v->LeerCampos(query);
    v->Cliente->SetCliente(query->FieldByName("CLIENTE_").AsInteger());
    v->Factura = this;
  }
  query->Close();
  return filas;
}

namespace {

// An advance read from a row of the advance selects.
TVtoAnticipoCobro* LeerAnticipo(TIBQuery* q, bool conDocumento) {
  auto* a = new TVtoAnticipoCobro();
  a->LeerCampos(q);
  if (!q->FieldByName("CON_CARTERA").IsNull()) a->ConceptoCartera = q->FieldByName("CON_CARTERA").AsInteger();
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

void TFacturaSalidaAlmacen::CargarAnticipos(TIBQuery* query) {
  LimpiarAnticipos();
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
  TIBQuery notas(query->Database(), query->Transaction());
  SetSQL(&notas, {"SELECT SERIE_, NUMEROSALIDA_ FROM SALIDAALMACEN ",
                  "WHERE TIPO_=10 AND SERIEFAC_=:SERIE_FACTURA AND NUMEROFAC_=:NUMERO_FACTURA",
                  "ORDER BY TIPO_, SERIE_, NUMEROSALIDA_ ASC;"});
  notas.ParamByName("SERIE_FACTURA").SetInteger(Serie->SERIE_);
  notas.ParamByName("NUMERO_FACTURA").SetInteger(Numero);
  if (Abrir(&notas) == 0) return;
  for (notas.First(); !notas.Eof(); notas.Next()) {
    SetSQL(query, {"SELECT V.*, C.*, R.*, M.CONCEPTO_ AS CON_CARTERA FROM VENCIMIENTO V ",
                   "JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                   "JOIN REFERENCIASVTO R ON R.VENCIMIENTO_=V.VENCIMIENTO_",
                   "JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1",
                   "WHERE R.TIPO_REF=10 AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND R.TIPODOC_=9",
                   "ORDER BY R.TIPODOC_, R.SERIE_, R.NUMERODOC_ ASC;"});
    query->ParamByName("SERIE_REF").SetInteger(notas.FieldByName("SERIE_").AsInteger());
    query->ParamByName("NUMDOC_REF").SetInteger(notas.FieldByName("NUMEROSALIDA_").AsInteger());
    Abrir(query);
    for (query->First(); !query->Eof(); query->Next()) Anticipos.Add(LeerAnticipo(query, true));
    query->Close();
  }
  notas.Close();
}

}  // namespace qv::business

// What both sides of the stock documents load and store alike for their
// advances: the advances of a document and those applied to it, the
// reference rows of the applied ones, and, for each
// advance received or paid on a document, after the due date and its
// initial movement (number 1), a movement of the side's kind on the
// advance's portfolio concept with the advance's date, text and amount, the
// concept's counter-account and the part of the advance that invoices
// already use.
#pragma once

#include <cstdint>
#include <string>

#include "business/commercial/Vendedor.h"
#include "business/documents/Documento.h"
#include "business/documents/DocumentoAlmacenComun.h"
#include "business/framework/ObjectList.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/treasury/ConceptoCartera.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/Vencimiento.h"
#include "platform/db/IBX.h"

namespace qv::business {

// What tells the two sides' advances apart.
struct LadoAnticipos {
  const char* vinculo;  // the advance's link table: VTOANTICOBRO, VTOANTIPAGO
  const char* numero;   // its document-number column: NUMEROSALIDA_, NUMEROENTRADA_
  const char* es;       // the side in REFERENCIASVTO: "S", "E"
  const char* suma;     // the name of the used-amount sum: SUMA, IMP_USADO
  // The loads also select the movement's salesperson, and the advance
  // movement takes the advance's (sales).
  bool vendedor;
};
inline constexpr LadoAnticipos kAnticiposCobro{"VTOANTICOBRO", "NUMEROSALIDA_", "S", "SUMA", true};
inline constexpr LadoAnticipos kAnticiposPago{"VTOANTIPAGO", "NUMEROENTRADA_", "E", "IMP_USADO", false};

// Fills propios with the advances received or paid on the document d (of
// type tipo), each pointing to d, and aplicados with the advances that
// REFERENCIASVTO links to it: for a delivery note the references that point
// to it, for an order those it owns. Each applied advance owns a small
// document of the side standing for the one that received or paid it (its
// type, series, number, and the party partido reads from the row). The
// query is left open on the second result.
template <typename Anticipo, typename Doc, typename Partido>
void CargarAnticiposLado(Doc& d, TObjectList<Anticipo>& propios, TObjectList<Anticipo>& aplicados,
                         qv::db::TIBQuery* query, const LadoAnticipos& lado, int32_t tipo, Partido partido) {
  qv::db::TIBQuery q(query->Database(), query->Transaction());
  const std::string vinculo = lado.vinculo, numero = lado.numero, es = lado.es;
  auto concepto = [&](Anticipo& a) {
    if (!query->FieldByName("CON_CARTERA").IsNull()) a.ConceptoCartera = query->FieldByName("CON_CARTERA").AsInteger();
  };
  SetSQL(query, {"SELECT V.*, C.*, M.CONCEPTO_ AS CON_CARTERA, ",
                 std::string("CAST (NULL AS INTEGER) AS TIPO_REF, CAST (NULL AS INTEGER) AS SERIE_REF, CAST (NULL AS "
                             "INTEGER) AS NUMDOC_REF, CAST (NULL AS INTEGER) AS FACTURA_REF, CAST (NULL AS DOUBLE "
                             "PRECISION) AS IMPORTE_REF") +
                     (lado.vendedor ? ", M.VENDEDOR_ as MOV_VENDEDOR_" : ""),
                 "FROM VENCIMIENTO V ", "JOIN " + vinculo + " C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                 "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1",
                 "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C." + numero + "=:" + numero, "ORDER BY C.NUMERO ASC;"});
  query->ParamByName("TIPO_").SetInteger(tipo);
  query->ParamByName("SERIE_").SetInteger(d.Serie->SERIE_);
  query->ParamByName(numero).SetInteger(d.Numero);
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* a = new Anticipo();
    propios.Add(a);
    a->LeerCampos(query);
    concepto(*a);
    a->CargarMovimientos(&q);
    a->Documento = &d;
  }
  query->Close();
  query->SQL().Clear();
  for (const std::string& t :
       {std::string("SELECT R.*,V.*, VA.*, M.CONCEPTO_ AS CON_CARTERA") +
            (lado.vendedor ? ", M.VENDEDOR_ AS MOV_VENDEDOR_" : "") + " FROM REFERENCIASVTO R ",
        std::string("JOIN VENCIMIENTO V ON R.VENCIMIENTO_=V.VENCIMIENTO_"),
        "JOIN " + vinculo + " VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_ ",
        std::string("LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=R.VENCIMIENTO_ AND M.NUMERO>1")}) {
    query->SQL().Add(t);
  }
  if (tipo == kTipoAlbaran) {
    query->SQL().Add("WHERE R.TIPO_REF=:TIPO_REF AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND ES='" +
                     es + "'");
    query->ParamByName("TIPO_REF").SetInteger(tipo);
    query->ParamByName("SERIE_REF").SetInteger(d.Serie->SERIE_);
    query->ParamByName("NUMDOC_REF").SetInteger(d.Numero);
  } else {
    query->SQL().Add("WHERE R.TIPODOC_=:TIPODOC_ AND R.SERIE_=:SERIE_ AND R.NUMERODOC_=:NUMERODOC_ AND ES='" + es +
                     "'");
    query->ParamByName("TIPODOC_").SetInteger(tipo);
    query->ParamByName("SERIE_").SetInteger(d.Serie->SERIE_);
    query->ParamByName("NUMERODOC_").SetInteger(d.Numero);
  }
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* a = new Anticipo();
    aplicados.Add(a);
    a->LeerCampos(query);
    concepto(*a);
    // The document that received or paid the advance, as a shell the
    // advance owns.
    auto* doc = new Doc();
    doc->TIPO_ = query->FieldByName("TIPO_").AsInteger();
    doc->Serie->SetSerie(query->FieldByName("SERIE_").AsInteger());
    doc->Numero = query->FieldByName(numero).AsInteger();
    partido(*doc, query);
    if (a->DocumentoPedido || a->DocumentoAlbaran) a->LiberarDocumento();
    a->Documento = doc;
    if (doc->TIPO_ == kTipoPedido) {
      a->DocumentoPedido = true;
    } else {
      a->DocumentoAlbaran = true;
    }
    a->CargarMovimientos(&q);
  }
}

// Inserts a REFERENCIASVTO row of the side (`lado`, "S" or "E") for each
// applied advance whose IMPORTE_REF is not 0: the advance's own document
// (`documento` when it has none) by series, number and type (`tipo` gives
// the type of a document), the advance's reference fields, FACTURA_REF NULL
// unless above 0. The rows inserted.
template <typename Anticipo, typename Doc, typename Tipo>
int32_t InsertarReferenciasAnticipo(TObjectList<Anticipo>& aplicados, Doc* documento, qv::db::TIBSQL* sql,
                                    const char* lado, Tipo tipo) {
  int32_t filas = 0;
  for (Anticipo* a : aplicados) {
    if (a->ImporteRef == 0) continue;
    SetSQL(sql, {"INSERT INTO REFERENCIASVTO (VENCIMIENTO_, SERIE_, ",
                 "NUMERODOC_, TIPODOC_, TIPO_REF, SERIE_REF, NUMDOC_REF, ", "FACTURA_REF, IMPORTE_REF, ES) ",
                 "VALUES (:VENCIMIENTO_, :SERIE_, :NUMERODOC_, :TIPODOC_, ",
                 ":TIPO_REF, :SERIE_REF, :NUMDOC_REF, :FACTURA_REF, :IMPORTE_REF, '" + std::string(lado) + "')"});
    Doc* propio = a->Documento != nullptr ? a->Documento : documento;
    sql->ParamByName("VENCIMIENTO_").SetInteger(a->Codigo);
    sql->ParamByName("SERIE_").SetInteger(propio->Serie->SERIE_);
    sql->ParamByName("NUMERODOC_").SetInteger(propio->Numero);
    sql->ParamByName("TIPODOC_").SetInteger(tipo(*propio));
    sql->ParamByName("TIPO_REF").SetInteger(a->TipoRef);
    sql->ParamByName("SERIE_REF").SetInteger(a->SerieRef);
    sql->ParamByName("NUMDOC_REF").SetInteger(a->NumDocRef);
    if (a->FacturaRef > 0) {
      sql->ParamByName("FACTURA_REF").SetInteger(a->FacturaRef);
    } else {
      sql->ParamByName("FACTURA_REF").SetNull();
    }
    sql->ParamByName("IMPORTE_REF").SetDouble(a->ImporteRef);
    filas += Ejecutar(sql);
  }
  return filas;
}

template <typename Movimiento, typename Anticipo>
void GuardarMovimientosAnticipo(TObjectList<Anticipo>& anticipos, qv::db::TIBSQL* sql, const LadoAnticipos& lado) {
  qv::db::TIBQuery temporal(sql->Database(), sql->Transaction());
  const std::string alias = lado.suma;
  for (Anticipo* a : anticipos) {
    if (a->Movimientos.Empty()) continue;
    TVencimiento* vto = a->Movimientos.Items(0)->Vencimiento;
    if (vto == nullptr) vto = a;
    auto* m = new Movimiento();
    vto->Movimientos.Add(m);
    m->Vencimiento = vto;
    m->Numero = static_cast<uint16_t>(m->NuevoNumero(&temporal));
    m->Fecha = a->Fecha;
    m->ConceptoCartera->SetCodigo(a->ConceptoCartera);
    m->ConceptoCartera->Consulta(&temporal);
    m->Concepto = a->Concepto;
    m->SetImporte(a->Importe);
    m->Contrapartida = m->ConceptoCartera->Contrapartida;
    if (lado.vendedor) *m->Vendedor = *a->Vendedor;
    // Only the uses by an invoice count: a reference row whose invoice is 0
    // names none.
    SetSQL(&temporal, {"SELECT SUM(IMPORTE_REF) AS " + alias + " FROM REFERENCIASVTO ",
                       "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND ES='" + std::string(lado.es) +
                           "' AND FACTURA_REF IS NOT NULL AND FACTURA_REF > 0"});
    temporal.ParamByName("VENCIMIENTO_").SetInteger(a->Codigo);
    Abrir(&temporal);
    m->Usado = temporal.IsEmpty() || temporal.FieldByName(alias).IsNull() ? 0 : temporal.FieldByName(alias).AsDouble();
    temporal.Close();
    m->Save(sql);
  }
}

// Stores the advances received or paid on the document d after its delete
// removed them: an advance without a document, or whose document has number
// 0, stands on d; its text names its document ("Anticipo Pedido
// 0003/0000025") and it is inserted with its due date, initial movement and
// link row. Then the references of the applied advances (d's
// InsertarReferenciasVto) and one advance movement per advance.
template <typename Movimiento, typename Anticipo, typename Doc, typename Tipo>
void GuardarAnticiposLado(Doc& d, TObjectList<Anticipo>& propios, qv::db::TIBSQL* sql, const LadoAnticipos& lado,
                          Tipo tipo) {
  for (Anticipo* a : propios) {
    if (a->Documento == nullptr || a->Documento->Numero == 0) a->Documento = &d;
    Doc& propio = *a->Documento;
    a->Concepto = TextoAnticipo(tipo(propio), propio.Serie->SERIE_, propio.Numero);
    a->Save(sql);
  }
  d.InsertarReferenciasVto(sql);
  GuardarMovimientosAnticipo<Movimiento>(propios, sql, lado);
}

}  // namespace qv::business

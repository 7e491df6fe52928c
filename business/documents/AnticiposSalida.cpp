// Advance payments of the sales-side stock documents: the advances received
// on the document (Anticipos) and those of other documents applied to it
// (AnticiposAplicados), loaded from and stored to the treasury tables. Each
// stored advance gets its initial movement (number 1, written by the due
// date itself) and an advance movement on its portfolio concept.
#include <cstdio>
#include <string>

#include "business/customers/Cliente.h"
#include "business/documents/MovimientoAnticipo.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/commercial/Vendedor.h"
#include "business/treasury/VtoAnticipo.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

void TSalidaAlmacen::CargarAnticipos(TIBQuery* query) {
  LimpiarAnticipos();
  LimpiarAnticiposAplicados();
  if (TIPO_ != kTipoAlbaran && TIPO_ != kTipoPedido) return;
  TIBQuery q(query->Database(), query->Transaction());
  SetSQL(query, {"SELECT V.*, C.*, M.CONCEPTO_ AS CON_CARTERA, ",
                 "CAST (NULL AS INTEGER) AS TIPO_REF, CAST (NULL AS INTEGER) AS SERIE_REF, CAST (NULL AS INTEGER) AS "
                 "NUMDOC_REF, CAST (NULL AS INTEGER) AS FACTURA_REF, CAST (NULL AS DOUBLE PRECISION) AS IMPORTE_REF, "
                 "M.VENDEDOR_ as MOV_VENDEDOR_",
                 "FROM VENCIMIENTO V ", "JOIN VTOANTICOBRO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                 "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1",
                 "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.NUMEROSALIDA_=:NUMEROSALIDA_", "ORDER BY C.NUMERO ASC;"});
  query->ParamByName("TIPO_").SetInteger(TIPO_);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* a = new TVtoAnticipoCobro();
    Anticipos.Add(a);
    a->LeerCampos(query);
    if (!query->FieldByName("CON_CARTERA").IsNull()) a->ConceptoCartera = query->FieldByName("CON_CARTERA").AsInteger();
    a->CargarMovimientos(&q);
    a->Documento = this;
  }
  std::vector<std::string> texto = {
      "SELECT R.*,V.*, VA.*, M.CONCEPTO_ AS CON_CARTERA, M.VENDEDOR_ AS MOV_VENDEDOR_ FROM REFERENCIASVTO R ",
      "JOIN VENCIMIENTO V ON R.VENCIMIENTO_=V.VENCIMIENTO_", "JOIN VTOANTICOBRO VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_ ",
      "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=R.VENCIMIENTO_ AND M.NUMERO>1"};
  query->Close();
  query->SQL().Clear();
  for (const std::string& t : texto) query->SQL().Add(t);
  if (TIPO_ == kTipoAlbaran) {
    query->SQL().Add("WHERE R.TIPO_REF=:TIPO_REF AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND ES='S'");
    query->ParamByName("TIPO_REF").SetInteger(TIPO_);
    query->ParamByName("SERIE_REF").SetInteger(Serie->SERIE_);
    query->ParamByName("NUMDOC_REF").SetInteger(Numero);
  } else {
    query->SQL().Add("WHERE R.TIPODOC_=:TIPODOC_ AND R.SERIE_=:SERIE_ AND R.NUMERODOC_=:NUMERODOC_ AND ES='S'");
    query->ParamByName("TIPODOC_").SetInteger(TIPO_);
    query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
    query->ParamByName("NUMERODOC_").SetInteger(Numero);
  }
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* a = new TVtoAnticipoCobro();
    AnticiposAplicados.Add(a);
    a->LeerCampos(query);
    if (!query->FieldByName("CON_CARTERA").IsNull()) a->ConceptoCartera = query->FieldByName("CON_CARTERA").AsInteger();
    a->CargarMovimientos(&q);
  }
}

void TSalidaAlmacen::GuardarAnticipos(TIBSQL* sql) {
  for (TVtoAnticipoCobro* a : Anticipos) {
    if (a->Documento == nullptr || a->Documento->Numero == 0) a->Documento = this;
    const TSalidaAlmacen& d = *a->Documento;
    std::string texto = "Anticipo ";
    if (d.TIPO_ == kTipoPedido) texto += "Pedido ";
    if (d.TIPO_ == kTipoAlbaran) texto += "Albarán ";
    char numero[64];
    std::snprintf(numero, sizeof numero, "%04d/%07d", d.Serie->SERIE_, d.Numero);
    a->Concepto = texto + numero;
    a->Save(sql);
  }
  InsertarReferenciasVto(sql);
  GuardarMovimientosAnticipo<TMvtoCarteraCobro>(Anticipos, sql, "S", "SUMA", true);
}

}  // namespace qv::business

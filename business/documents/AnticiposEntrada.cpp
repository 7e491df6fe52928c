// Advance payments of the purchase-side stock documents: the advances paid
// on the document (Anticipos) and those of other documents applied to it
// (AnticiposAplicados), loaded from and stored to the treasury tables
// (VTOANTIPAGO, REFERENCIASVTO with side 'E', the payable movements).
#include <string>
#include <vector>

#include "business/documents/EntradaAlmacen.h"
#include "business/documents/MovimientoAnticipo.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/VtoAnticipo.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

void ConceptoDeFila(TVtoAnticipoPago& a, qv::db::TDataSet* fila) {
  if (!fila->FieldByName("CON_CARTERA").IsNull()) a.ConceptoCartera = fila->FieldByName("CON_CARTERA").AsInteger();
}

}  // namespace

void TEntradaAlmacen::CargarAnticipos(TIBQuery* query) {
  LimpiarAnticipos();
  LimpiarAnticiposAplicados();
  const int32_t tipo = GetTipo();
  if (tipo != kTipoAlbaran && tipo != kTipoPedido) return;
  TIBQuery q(query->Database(), query->Transaction());
  SetSQL(query, {"SELECT V.*, C.*, M.CONCEPTO_ AS CON_CARTERA, ",
                 "CAST (NULL AS INTEGER) AS TIPO_REF, CAST (NULL AS INTEGER) AS SERIE_REF, CAST (NULL AS INTEGER) AS "
                 "NUMDOC_REF, CAST (NULL AS INTEGER) AS FACTURA_REF, CAST (NULL AS DOUBLE PRECISION) AS IMPORTE_REF",
                 "FROM VENCIMIENTO V ", "JOIN VTOANTIPAGO C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                 "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=V.VENCIMIENTO_ AND M.NUMERO>1",
                 "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.NUMEROENTRADA_=:NUMEROENTRADA_",
                 "ORDER BY C.NUMERO ASC;"});
  query->ParamByName("TIPO_").SetInteger(tipo);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("NUMEROENTRADA_").SetInteger(Numero);
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* a = new TVtoAnticipoPago();
    Anticipos.Add(a);
    a->LeerCampos(query);
    ConceptoDeFila(*a, query);
    a->CargarMovimientos(&q);
    a->Documento = this;
  }
  query->Close();
  query->SQL().Clear();
  for (const char* t : {"SELECT R.*,V.*, VA.*, M.CONCEPTO_ AS CON_CARTERA FROM REFERENCIASVTO R ",
                        "JOIN VENCIMIENTO V ON R.VENCIMIENTO_=V.VENCIMIENTO_",
                        "JOIN VTOANTIPAGO VA ON V.VENCIMIENTO_=VA.VENCIMIENTO_ ",
                        "LEFT OUTER JOIN MOVIMIENTOCARTERA M ON M.VENCIMIENTO_=R.VENCIMIENTO_ AND M.NUMERO>1"}) {
    query->SQL().Add(t);
  }
  if (tipo == kTipoAlbaran) {
    query->SQL().Add("WHERE R.TIPO_REF=:TIPO_REF AND R.SERIE_REF=:SERIE_REF AND R.NUMDOC_REF=:NUMDOC_REF AND ES='E'");
    query->ParamByName("TIPO_REF").SetInteger(tipo);
    query->ParamByName("SERIE_REF").SetInteger(Serie->SERIE_);
    query->ParamByName("NUMDOC_REF").SetInteger(Numero);
  } else {
    query->SQL().Add("WHERE R.TIPODOC_=:TIPODOC_ AND R.SERIE_=:SERIE_ AND R.NUMERODOC_=:NUMERODOC_ AND ES='E'");
    query->ParamByName("TIPODOC_").SetInteger(tipo);
    query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
    query->ParamByName("NUMERODOC_").SetInteger(Numero);
  }
  Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* a = new TVtoAnticipoPago();
    AnticiposAplicados.Add(a);
    a->LeerCampos(query);
    ConceptoDeFila(*a, query);
    // The document that paid the advance, as a shell the advance owns.
    auto* doc = new TEntradaAlmacen();
    doc->TIPO_ = query->FieldByName("TIPO_").AsInteger();
    doc->Serie->SetSerie(query->FieldByName("SERIE_").AsInteger());
    doc->Numero = query->FieldByName("NUMEROENTRADA_").AsInteger();
    doc->Proveedor->SetCodigo(query->FieldByName("PROVEEDOR_").AsString());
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

int32_t TEntradaAlmacen::EliminarAnticipos(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_ IN (",
               "SELECT V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN VTOANTIPAGO C ON C.VENCIMIENTO_=V.VENCIMIENTO_ ",
               "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.NUMEROENTRADA_=:NUMEROENTRADA_)"});
  sql->ParamByName("TIPO_").SetInteger(GetTipo());
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMEROENTRADA_").SetInteger(Numero);
  const int32_t filas = Ejecutar(sql);
  EliminarReferenciasVto(sql);
  return filas;
}

int32_t TEntradaAlmacen::EliminarReferenciasVto(TIBSQL* sql) {
  int32_t filas = 0;
  for (const char* donde : {"WHERE TIPO_REF=:TIPO AND SERIE_REF=:SERIE AND NUMDOC_REF=:DOC AND ES='E'",
                            "WHERE TIPODOC_=:TIPO AND SERIE_=:SERIE AND NUMERODOC_=:DOC AND ES='E'"}) {
    SetSQL(sql, {"DELETE FROM REFERENCIASVTO ", donde});
    sql->ParamByName("TIPO").SetInteger(GetTipo());
    sql->ParamByName("SERIE").SetInteger(Serie->SERIE_);
    sql->ParamByName("DOC").SetInteger(Numero);
    filas += Ejecutar(sql);
  }
  return filas;
}

int32_t TEntradaAlmacen::InsertarReferenciasVto(TIBSQL* sql) {
  return InsertarReferenciasAnticipo(AnticiposAplicados, this, sql, "E", [](TEntradaAlmacen& d) { return d.GetTipo(); });
}

void TEntradaAlmacen::GuardarAnticipos(TIBSQL* sql) {
  for (TVtoAnticipoPago* a : Anticipos) {
    if (a->Documento == nullptr || a->Documento->Numero == 0) a->Documento = this;
    TEntradaAlmacen& d = *a->Documento;
    a->Concepto = TextoAnticipo(d.GetTipo(), d.Serie->SERIE_, d.Numero);
    a->Save(sql);
  }
  InsertarReferenciasVto(sql);
  GuardarMovimientosAnticipo<TMvtoCarteraPago>(Anticipos, sql, "E", "IMP_USADO", false);
}

}  // namespace qv::business

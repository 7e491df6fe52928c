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

// Both lists are emptied before the type is checked, so a quote (type 8) ends with empty lists
// instead of keeping those of an earlier load.
void TEntradaAlmacen::CargarAnticipos(TIBQuery* query) {
  LimpiarAnticipos();
  LimpiarAnticiposAplicados();
  const int32_t tipo = GetTipo();
  if (tipo != kTipoAlbaran && tipo != kTipoPedido) return;
  // The lambda is the purchase side's own part: it takes the party from PROVEEDOR_ as text, where
  // the sales side reads an integer CLIENTE_.
  CargarAnticiposLado(*this, Anticipos, AnticiposAplicados, query, kAnticiposPago, tipo,
                      [](TEntradaAlmacen& doc, qv::db::TDataSet* fila) {
                        doc.Proveedor->SetCodigo(fila->FieldByName("PROVEEDOR_").AsString());
                      });
}

int32_t TEntradaAlmacen::EliminarAnticipos(TIBSQL* sql) {
  // The due dates are found through VTOANTIPAGO, which carries the document's key, so its rows
  // must still exist when this runs.
  SetSQL(sql, {"DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_ IN (",
               "SELECT V.VENCIMIENTO_ FROM VENCIMIENTO V JOIN VTOANTIPAGO C ON C.VENCIMIENTO_=V.VENCIMIENTO_ ",
               "WHERE C.TIPO_=:TIPO_ AND C.SERIE_=:SERIE_ AND C.NUMEROENTRADA_=:NUMEROENTRADA_)"});
  sql->ParamByName("TIPO_").SetInteger(GetTipo());
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMEROENTRADA_").SetInteger(Numero);
  // Only the deleted due dates are returned; the count is kept here because the next call reuses
  // the same statement and its own count is dropped.
  const int32_t filas = Ejecutar(sql);
  EliminarReferenciasVto(sql);
  return filas;
}

// The document can stand on either side of a reference, so each pass matches one side. A row that
// matches both goes in the first pass and is counted once. ES='E' spares sales rows with the same
// key, since type 10, series 1, number 25 can exist on both sides.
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

// The side mark written comes from kAnticiposPago.es and has to agree with the 'E' that
// EliminarReferenciasVto filters on, or a later delete would miss these rows.
int32_t TEntradaAlmacen::InsertarReferenciasVto(TIBSQL* sql) {
  return InsertarReferenciasAnticipo(AnticiposAplicados, this, sql, kAnticiposPago.es, [](TEntradaAlmacen& d) { return d.GetTipo(); });
}

void TEntradaAlmacen::GuardarAnticipos(TIBSQL* sql) {
  GuardarAnticiposLado<TMvtoCarteraPago>(*this, Anticipos, sql, kAnticiposPago,
                                         [](TEntradaAlmacen& doc) { return doc.GetTipo(); });
}

}  // namespace qv::business

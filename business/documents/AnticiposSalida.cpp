// Advance payments of the sales-side stock documents: the advances received
// on the document (Anticipos) and those of other documents applied to it
// (AnticiposAplicados), loaded from and stored to the treasury tables. Each
// stored advance gets its initial movement (number 1, written by the due
// date itself) and an advance movement on its portfolio concept.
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
  CargarAnticiposLado(*this, Anticipos, AnticiposAplicados, query, kAnticiposCobro, TIPO_,
                      [](TSalidaAlmacen& doc, qv::db::TDataSet* fila) {
                        doc.Cliente->SetCliente(fila->FieldByName("CLIENTE_").AsInteger());
                      });
}

void TSalidaAlmacen::GuardarAnticipos(TIBSQL* sql) {
  GuardarAnticiposLado<TMvtoCarteraCobro>(*this, Anticipos, sql, kAnticiposCobro,
                                          [](const TSalidaAlmacen& doc) { return doc.TIPO_; });
}

}  // namespace qv::business

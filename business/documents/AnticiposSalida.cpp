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
  CargarAnticiposLado(*this, Anticipos, AnticiposAplicados, query, {"VTOANTICOBRO", "NUMEROSALIDA_", "S", true}, TIPO_,
                      [](TSalidaAlmacen& doc, qv::db::TDataSet* fila) {
                        doc.Cliente->SetCliente(fila->FieldByName("CLIENTE_").AsInteger());
                      });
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

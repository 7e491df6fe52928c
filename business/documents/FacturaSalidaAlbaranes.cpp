// The delivery notes of a sales invoice: accepting a note onto the invoice,
// marking the stored notes as invoiced, and the invoice's totals summed
// over the notes' lines.
#include <memory>

#include "business/catalogue/Iva.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/AlbaranVenta.h"
#include "business/documents/FacturaComun.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/RoundingGuard.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/pos/TipoVenta.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

bool TFacturaSalidaAlmacen::AgregarAlbaran(TSalidaAlmacen* albaran, TIBQuery*, TSerie* serie) {
  if (albaran == nullptr || albaran->FACTURADO) return false;
  auto* venta = dynamic_cast<TAlbaranVenta*>(albaran);
  if (Albaranes.Empty()) {
    Nuevo = true;
    Modificado = true;
    Serie->SERIE_ = serie != nullptr ? serie->SERIE_ : albaran->Serie->SERIE_;
    FECHACIERRE = qv::Now();
    *Vendedor = *albaran->Vendedor;
    *Cliente = *albaran->Cliente;
    NOMCLI = Cliente->NOMBRE;
    if (venta != nullptr) *TipoVenta = *venta->TipoVenta;
  } else {
    if (serie == nullptr && albaran->Serie->SERIE_ != Serie->SERIE_) return false;
    if (albaran->Cliente->CLIENTE_ != Cliente->CLIENTE_) return false;
    if (IvaPortes->Codigo >= 0 && IvaPortes->Codigo != albaran->IvaPortes->Codigo) return false;
    if (venta != nullptr && !(*venta->TipoVenta == *TipoVenta)) return false;
  }
  // The invoice holds a plain outgoing document made from the note.
  TomarCopia(static_cast<TSalidaAlmacen&>(*albaran), *this);
  *IvaPortes = *albaran->IvaPortes;
  return true;
}

int32_t TFacturaSalidaAlmacen::FacturarAlbaranes(TIBSQL* sql) {
  return FacturarAlbaranesFactura(*this, kLadoVenta, sql);
}

void TFacturaSalidaAlmacen::CalcularTotales(TIBQuery*) {
  // Upward for the whole calculation; the explicit roundings decide the
  // cents, and the thread gets its own direction back on every way out.
  RoundingGuard guard(qv::RoundMode::Up);
  if (OnAntesCalcular) OnAntesCalcular(nullptr);
  BorrarTotales(*this, kLadoVenta);
  for (TSalidaAlmacen* a : Albaranes) {
    SumarDocumento(*this, kLadoVenta, *a, true);
    IMPRETENCION = RedondearCentimos(IMPRETENCION);
    TOTALTASAS = RedondearCentimos(TOTALTASAS);
    TOTALIVA_TASAS = RedondearCentimos(TOTALIVA_TASAS);
    TOTALRECARGO_TASAS = RedondearCentimos(TOTALRECARGO_TASAS);
  }
  RedondearTotales(*this, kLadoVenta, RedondearDosDecimales);
  TOTAL = BASE + CUANTIAIVA + CUANTIARECARGO + IMPORTERECFINANCIERO;
  CUANTIAIVA = TOTAL - BASE - CUANTIARECARGO - IMPORTERECFINANCIERO;
  CUANTIARECARGO = TOTAL - BASE - CUANTIAIVA - IMPORTERECFINANCIERO;
  if (OnCambio) OnCambio(nullptr);
}

}  // namespace qv::business

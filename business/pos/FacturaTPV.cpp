#include "business/pos/FacturaTPV.h"

#include "business/lines/LineaVenta.h"
#include "business/pos/TicketBai.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TFacturaTPV::TFacturaTPV() {
  NombreClase = "TFacturaTPV";
  OBSERVACIONES.clear();
  // The line walks (store, totals, stock) need a list even before a load.
  Lineas = new TObjectList<TLineaVenta>();
  ImportesFP = new TConjuntoImportesFP();
}

TFacturaTPV::~TFacturaTPV() {
  if (Lineas != nullptr) {
    LimpiarLineas();
    delete Lineas;
    Lineas = nullptr;
  }
  DocumentosAgrupados.clear();
  Vencimiento.reset();
  delete TicketBai;
  TicketBai = nullptr;
  delete ImportesFP;
  ImportesFP = nullptr;
}

void TFacturaTPV::LimpiarLineas() {
  if (Lineas != nullptr) Lineas->Clear();
}

std::string TFacturaTPV::GetDescripcion() { return std::string(); }

TLineaVenta* TFacturaTPV::GetLinea(int32_t index) const {
  if (Lineas == nullptr || index < 0)
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Lineas->Items(static_cast<size_t>(index));
}

}  // namespace qv::business

#include "business/documents/DocumentoVenta.h"

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/pos/Localizador.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"

namespace qv::business {

TDocumentoVenta::TDocumentoVenta()
    : Turno(std::make_unique<TTurno>()),
      Vendedor(std::make_unique<TVendedor>()),
      Localizador(std::make_unique<TLocalizador>()),
      Cliente(std::make_unique<TCliente>()) {
  EsFactura = true;
  NombreClase = "TDocumentoVenta";
}

// The embedded objects go in reverse order of their creation; Lineas,
// ImportesFP and TicketBai belong to the subclass that made them.
TDocumentoVenta::~TDocumentoVenta() = default;

void TDocumentoVenta::SetTotalImportesFP(double v) {
  if (ImportesFP != nullptr) ImportesFP->SetTotal(v);
}

}  // namespace qv::business

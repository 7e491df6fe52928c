/*
 * Creates the objects embedded in a purchase document and marks it as an invoice.
 */
#include "business/documents/DocumentoCompra.h"

#include "business/commercial/Vendedor.h"
#include "business/pos/Localizador.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"

namespace qv::business {

TDocumentoCompra::TDocumentoCompra()
    : Turno(std::make_unique<TTurno>()),
      Vendedor(std::make_unique<TVendedor>()),
      Localizador(std::make_unique<TLocalizador>()),
      Proveedor(std::make_unique<TProveedor>()) {
  EsFactura = true;
  NombreClase = "TDocumentoCompra";
}

// Defined here because destroying the unique_ptr members needs complete types, which the header
// only declares.
TDocumentoCompra::~TDocumentoCompra() = default;

}  // namespace qv::business

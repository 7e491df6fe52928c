// Direct invoices, entered in one go without an earlier delivery note: the
// library builds the delivery note and the invoice made from it together.
// TFacturaDirectaEntrada holds a purchase delivery note and a purchase
// invoice, TFacturaDirectaSalida a sales delivery note and a sales invoice;
// both are documents whose series and number mirror their invoice's.
#pragma once

#include <memory>
#include <string>

#include "business/documents/Documento.h"

namespace qv::business {

class TAlbaranCompra;
class TAlbaranVenta;
class TFacturaEntradaAlmacen;
class TFacturaSalidaAlmacen;

class TFacturaDirectaEntrada : public TDocumento {
 public:
  // Display name "Factura Compra", type code "FACTC", class name
  // "TFacturaDirectaEntrada"; a new purchase invoice and delivery note.
  TFacturaDirectaEntrada();
  // Frees the delivery note, then the invoice.
  ~TFacturaDirectaEntrada() override;
  TFacturaDirectaEntrada(const TFacturaDirectaEntrada&) = delete;
  TFacturaDirectaEntrada& operator=(const TFacturaDirectaEntrada&) = delete;

  // The invoice that is stored; owned, never null.
  std::unique_ptr<TFacturaEntradaAlmacen> Factura;
  // The delivery note that holds the lines and moves the stock; owned,
  // never null.
  std::unique_ptr<TAlbaranCompra> Albaran;

  // Does nothing: the lines belong to the delivery note.
  void LimpiarLineas() override;
  // Always empty.
  std::string GetDescripcion() override;
};

class TFacturaDirectaSalida : public TDocumento {
 public:
  // Display name "Factura Venta", type code "FACTV", class name
  // "TFacturaDirectaSalida"; a new sales invoice and delivery note.
  TFacturaDirectaSalida();
  // Frees the delivery note, then the invoice.
  ~TFacturaDirectaSalida() override;
  TFacturaDirectaSalida(const TFacturaDirectaSalida&) = delete;
  TFacturaDirectaSalida& operator=(const TFacturaDirectaSalida&) = delete;

  // The invoice that is stored; owned, never null.
  std::unique_ptr<TFacturaSalidaAlmacen> Factura;
  // The delivery note that holds the lines and moves the stock; owned,
  // never null.
  std::unique_ptr<TAlbaranVenta> Albaran;

  // Does nothing: the lines belong to the delivery note.
  void LimpiarLineas() override;
  // Always empty.
  std::string GetDescripcion() override;
};

}  // namespace qv::business

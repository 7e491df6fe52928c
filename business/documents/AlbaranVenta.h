// TAlbaranVenta: the ERP's sales delivery note, a SALIDAALMACEN row of
// TIPO_ 10 with its lines in LINEASALIDA. Besides what the outgoing stock
// document holds it carries the carrier, driver and vehicle texts and owns
// the shipping address, shipping method, delivery point, contact, sale type
// and delivery person of the note. It is also the base of the customer order
// (PedidoCliente.h) and of the sales quote (Presupuesto.h).
#pragma once

#include <memory>
#include <string>

#include "business/documents/SalidaAlmacen.h"

namespace qv::business {

class TDireccionEnvio;
class TFormaEnvio;
class TSubcuenta;
class TTipoVenta;
class TVendedor;

class TAlbaranVenta : public TSalidaAlmacen {
 public:
  // TIPO_ 10, "Albarán Venta", "ALBV", "TAlbaranVenta"; creates the empty
  // shipping address (whose customer is the document's customer), shipping
  // method, delivery point, contact (a TContactoCliente held in Contacto),
  // sale type and delivery person.
  TAlbaranVenta();
  // Frees the shipping address, shipping method, delivery point, contact,
  // sale type and delivery person, then the outgoing stock document.
  ~TAlbaranVenta() override;
  TAlbaranVenta(const TAlbaranVenta&) = delete;
  TAlbaranVenta& operator=(const TAlbaranVenta&) = delete;

  // Margin of the note, written only by the totals calculation; not stored.
  double ImporteMargen = 0;
  double PorcentajeMargen = 0;
  std::string TRANSPORTISTA;  // carrier
  std::string CONDUCTOR;      // driver
  std::string MATRICULA;      // vehicle registration
  // Columns ENVIO_Direccion ... ENVIO_Obra; owned.
  std::unique_ptr<TDireccionEnvio> DireccionEnvio;
  // FORMAENVIO_; owned.
  std::unique_ptr<TFormaEnvio> FormaEnvio;
  // Delivery point: SUBCUENTA, the number of one of the customer's
  // sub-accounts; owned.
  std::unique_ptr<TSubcuenta> Subcuenta;
  // TIPOVENTA_, DESCTIPOVENTA; owned.
  std::unique_ptr<TTipoVenta> TipoVenta;
  // Delivery person: REPARTIDOR (its code) and NOMREPARTIDOR (its name); owned.
  std::unique_ptr<TVendedor> Repartidor;

  // Appends a copy of each line of the other document, in order, with
  // SERVIDO and PEDIDO 0 and this document as its owner; then takes over the
  // other's warehouse, carriage amount and carriage VAT type, contact and
  // sale type (each copied into this document's own). Returns this document.
  TAlbaranVenta* CopiarLineasDe(const TAlbaranVenta& otro);

  void SetTransportista(const std::string& v) { TRANSPORTISTA = v; }
  void SetConductor(const std::string& v) { CONDUCTOR = v; }
  void SetMatricula(const std::string& v) { MATRICULA = v; }
};

}  // namespace qv::business

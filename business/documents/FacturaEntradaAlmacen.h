// TFacturaEntradaAlmacen: the purchase invoice, one row of FACTURACOMPRA
// keyed by SERIEFAC_ and FACTURA_. It invoices goods receipts (incoming
// stock documents) that it holds as its own copies, and owns its payment due
// dates, the advances it applies, the bank account that pays it and the VAT
// types of its carriage and of its special tax.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/documents/DocumentoCompra.h"
#include "business/framework/ObjectList.h"

namespace qv::business {

class TIva;
class TVtoAnticipoPago;
class TVencimientoPago;
class TCuentaBancaria;
class TBanco;
class TEntradaAlmacen;

class TFacturaEntradaAlmacen : public TDocumentoCompra {
 public:
  // "Factura Compra" / "FACTC", COBRADO 0, CRITERIOCAJA 'N', FECHA_CONTABLE
  // the moment of construction; creates the owned VAT types, lists and the
  // paying account with its bank.
  TFacturaEntradaAlmacen();
  // Releases and frees the held receipts, the due dates, the advances, the
  // account and its bank and the VAT types; never the items of
  // AnticiposAlbaranes.
  ~TFacturaEntradaAlmacen() override;

  TDateTime FECHA = 0;
  double TOTALBASE = 0;
  std::string REFERENCIA;
  double PORTES = 0;
  std::unique_ptr<TIva> IvaPortes;  // CODIVAPORTES (-1: none)
  std::string OBSERVACIONES;
  double PORRETENCION = 0;  // read only; stores always write 0
  double IMPRETENCION = 0;
  double TOTALTASAS = 0;
  double TOTALIMPESPECIAL = 0;
  double IMPIVAIMPESPECIAL = 0;
  double RECIMPESPECIAL = 0;
  std::unique_ptr<TIva> IvaImpEspecial;  // PORIVAIMPESPECIAL (-1: none)
  double ANTICIPOFAC = 0;
  double ANTICIPOTOTAL = 0;
  int32_t CCARTANTICIPO = 0;
  // Advances gathered from the receipts while the invoice is stored; the
  // list is the invoice's, the advances belong to the receipts' owners.
  std::vector<TVtoAnticipoPago*> AnticiposAlbaranes;
  double TOTALIVA_TASAS = 0;
  double TOTALRECARGO_TASAS = 0;
  char CRITERIOCAJA = 'N';
  TDateTime FECHA_CONTABLE = 0;
  // The payment due dates; owned with the items.
  TObjectList<TVencimientoPago> Vencimientos;
  // ENTIDAD_PAGO, SUCURSAL_PAGO (its bank) and CUENTA_PAGO; owned, and its
  // bank (BancoPago) is owned by the invoice too.
  std::unique_ptr<TCuentaBancaria> CuentaPago;
  std::unique_ptr<TBanco> BancoPago;
  // Advances applied to the invoice or to its receipts' orders; owned.
  TObjectList<TVtoAnticipoPago> Anticipos;
  // The receipts the invoice invoices (their count is NUMLINEAS); owned,
  // each pointing back to this invoice through its Factura.
  TObjectList<TEntradaAlmacen> Albaranes;

  // Clears each receipt's Factura, then frees the receipts.
  void LimpiarLineas() override;
  std::string GetDescripcion() override;
  // Free every due date (respectively advance) and empty the list.
  void LimpiarVencimientos();
  void LimpiarAnticipos();

  void SetFecha(TDateTime v) { FECHA = v; }
  void SetTotalBase(double v) { TOTALBASE = v; }
  void SetFacRef(std::string v) { REFERENCIA = std::move(v); }
  void SetPortes(double v) { PORTES = v; }
  void SetObservaciones(std::string v) { OBSERVACIONES = std::move(v); }
  void SetPorRetencion(double v) { PORRETENCION = v; }
  void SetImpRetencion(double v) { IMPRETENCION = v; }
  void SetTotalTasas(double v) { TOTALTASAS = v; }
  void SetTotalImpEspecial(double v) { TOTALIMPESPECIAL = v; }
  void SetImpIvaImpEspecial(double v) { IMPIVAIMPESPECIAL = v; }
  void SetRecImpEspecial(double v) { RECIMPESPECIAL = v; }
  void SetAnticipoTotal(double v) { ANTICIPOTOTAL = v; }
  void SetTotalIvaTasas(double v) { TOTALIVA_TASAS = v; }
  void SetTotalRecargoTasas(double v) { TOTALRECARGO_TASAS = v; }
  TDateTime GetFechaContable() const { return FECHA_CONTABLE; }
  void SetFechaContable(TDateTime v) { FECHA_CONTABLE = v; }
};

}  // namespace qv::business

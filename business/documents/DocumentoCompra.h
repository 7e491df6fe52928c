// TDocumentoCompra: the base of the purchase invoice, the supplier-side
// counterpart of TDocumentoVenta, with the supplier and the purchase header
// amounts; it marks its documents as invoices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "business/documents/Documento.h"

namespace qv::business {

class TTurno;
class TVendedor;
class TLocalizador;
class TProveedor;

class TDocumentoCompra : public TDocumento {
 public:
  // Creates the embedded shift, salesperson and locator and the owned
  // supplier, sets EsFactura and NombreClase "TDocumentoCompra".
  TDocumentoCompra();
  ~TDocumentoCompra() override;

  std::unique_ptr<TTurno> Turno;
  std::unique_ptr<TVendedor> Vendedor;  // VENDEDOR_, NOMVENDEDOR
  std::unique_ptr<TLocalizador> Localizador;
  std::unique_ptr<TProveedor> Proveedor;  // PROVEEDOR_; its name is written as NOMPROVEEDOR
  std::string NOMPROVEEDOR;
  double PORDTO = 0;
  double IMPORTEDTO = 0;
  double SUBTOTAL = 0;
  double TOTALIVA = 0;
  double TOTALRECARGO = 0;
  double BASE1 = 0;
  double BASE2 = 0;
  double BASE3 = 0;
  double BASEEXENTA = 0;
  double IVA1 = 0;
  double IVA2 = 0;
  double IVA3 = 0;
  double RECARGO1 = 0;
  double RECARGO2 = 0;
  double RECARGO3 = 0;

  // Reads the header from the current row.
  virtual int32_t SetDatos(qv::db::TDataSet* dataset) = 0;
  // Loads the goods receipts the invoice holds.
  virtual int32_t CargarLineas(qv::db::TIBQuery* query) = 0;
  // Releases those goods receipts.
  virtual int32_t EliminarLineas(qv::db::TIBSQL* sql) = 0;

  void SetNomProveedor(std::string v) { NOMPROVEEDOR = std::move(v); }
  void SetPorDto(double v) { PORDTO = v; }
  void SetImporteDto(double v) { IMPORTEDTO = v; }
  void SetSubtotal(double v) { SUBTOTAL = v; }
  void SetTotalIva(double v) { TOTALIVA = v; }
  void SetTotalRecargo(double v) { TOTALRECARGO = v; }
  void SetBase1(double v) { BASE1 = v; }
  void SetBase2(double v) { BASE2 = v; }
  void SetBase3(double v) { BASE3 = v; }
  void SetBaseExenta(double v) { BASEEXENTA = v; }
  void SetIva1(double v) { IVA1 = v; }
  void SetIva2(double v) { IVA2 = v; }
  void SetIva3(double v) { IVA3 = v; }
  void SetRecargo1(double v) { RECARGO1 = v; }
  void SetRecargo2(double v) { RECARGO2 = v; }
  void SetRecargo3(double v) { RECARGO3 = v; }
};

}  // namespace qv::business

// TSalidaAlmacen: the sales-side warehouse document, one row of
// SALIDAALMACEN keyed by TIPO_, SERIE_ and NUMEROSALIDA_, with its lines
// (LINEASALIDA) and its two advance lists. The base of the sales delivery
// note, and through it of the customer order and the sales quote, which
// read and write the header row.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "business/documents/Documento.h"
#include "business/framework/ObjectList.h"

namespace qv::business {

class TAlmacen;
class TCliente;
class TVendedor;
class TIva;
class TVtoAnticipoCobro;
class TFormaPago;
class TLineaAlmacen;
class TFacturaSalidaAlmacen;

class TSalidaAlmacen : public TDocumento {
 public:
  // Creates the owned warehouse, customer, salesperson, carriage VAT type
  // and payment method; FECHA is the moment of construction, NUMBULTOS 1,
  // COBRADO 0, MueveStock and EsAlbaran 1.
  TSalidaAlmacen();
  // Frees both advance lists, the owned objects and the lines (through
  // LimpiarLineas).
  ~TSalidaAlmacen() override;

  std::unique_ptr<TAlmacen> Almacen;    // ALMACEN_
  std::unique_ptr<TCliente> Cliente;    // CLIENTE_
  std::unique_ptr<TVendedor> Vendedor;  // VENDEDOR_, NOMVENDEDOR
  double TOTALIVA = 0;
  double TOTALRECARGO = 0;
  TDateTime FECHA = 0;
  double IMPORTEDTO = 0;
  std::string NOMCLI;
  int32_t NUMBULTOS = 1;
  double PORDTO = 0;
  double PORTES = 0;
  std::string REFERENCIA;
  double SUBTOTAL = 0;
  double TOTALBASE = 0;
  std::unique_ptr<TIva> IvaPortes;  // CODIVAPORTES
  double IVAPORTES = 0;
  double RECPORTES = 0;
  TDateTime FECHAFAC = 0;
  std::string OBSERVACIONES;
  double IMPRETENCION = 0;
  double TOTALTASAS = 0;
  double ANTICIPO = 0;
  double ANTICIPOTOTAL = 0;
  bool FINALIZADO = false;
  double TOTALIVA_TASAS = 0;
  double TOTALRECARGO_TASAS = 0;
  // Advances of other documents applied to this one; owned with the items.
  TObjectList<TVtoAnticipoCobro> AnticiposAplicados;
  std::unique_ptr<TFormaPago> FormaPago;  // FORMAPAGO_
  // Advances received on this document; owned with the items.
  TObjectList<TVtoAnticipoCobro> Anticipos;
  // The lines in line order; owned with the items.
  TObjectList<TLineaAlmacen> Lineas;
  int32_t TIPO_ = 0;
  double BASE1 = 0;
  double BASE2 = 0;
  double BASE3 = 0;
  double BASEEXENTA = 0;
  std::string VENDEDOR_;
  double IVA1 = 0;
  double IVA2 = 0;
  double IVA3 = 0;
  int32_t NUMLINEAS = 0;
  double RECARGO1 = 0;
  double RECARGO2 = 0;
  double RECARGO3 = 0;
  int32_t SERIEFAC_ = 0;
  int32_t NUMEROFAC_ = 0;
  // The sales invoice holding this document; not owned, set and cleared by
  // the invoice.
  TFacturaSalidaAlmacen* Factura = nullptr;

  // Copies the header, the owned objects (each by its own copy) and a deep
  // copy of the lines, which point back to this document; not the advances,
  // ANTICIPO, ANTICIPOTOTAL, the invoice fields, ENVIADO_EMAIL, the
  // signature nor Nuevo/Modificado.
  TSalidaAlmacen& operator=(const TSalidaAlmacen& o);

  void LimpiarLineas() override;
  std::string GetDescripcion() override;
  void LimpiarAnticipos();
  void LimpiarAnticiposAplicados();

  void SetTipo(int32_t v) { TIPO_ = v; }
  void SetFecha(TDateTime v) { FECHA = v; }
  void SetNomCli(std::string v) { NOMCLI = std::move(v); }
  void SetNumBultos(int32_t v) { NUMBULTOS = v; }
  void SetPorDto(double v) { PORDTO = v; }
  void SetPortes(double v) { PORTES = v; }
  void SetReferencia(std::string v) { REFERENCIA = std::move(v); }
  void SetSubtotal(double v) { SUBTOTAL = v; }
  void SetObservaciones(std::string v) { OBSERVACIONES = std::move(v); }
  void SetImpRetencion(double v) { IMPRETENCION = v; }
  void SetTotalTasas(double v) { TOTALTASAS = v; }
  void SetAnticipo(double v) { ANTICIPO = v; }
  void SetAnticipoTotal(double v) { ANTICIPOTOTAL = v; }
  void SetFinalizado(bool v) { FINALIZADO = v; }
  void SetTotalIvaTasas(double v) { TOTALIVA_TASAS = v; }
  void SetTotalRecargoTasas(double v) { TOTALRECARGO_TASAS = v; }
};

}  // namespace qv::business

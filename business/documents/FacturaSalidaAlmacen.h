// TFacturaSalidaAlmacen: the sales invoice, one row of FACTURA keyed by
// SERIE_ and FACTURA_ ("Factura Venta", "FACTV"). It holds its own copies of
// the delivery notes it invoices and owns its due dates, the advances it
// applies, its collection bank account, its sale type, the carriage VAT
// type and the e-invoice header extension (FACE_AMP_CABE_FAC).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/documents/DocumentoVenta.h"
#include "business/framework/ObjectList.h"

namespace qv::business {

class TIva;
class TVtoAnticipoCobro;
class TVencimientoCobro;
class TCuentaBancaria;
class TBanco;
class TTipoVenta;
class TContactoCliente;
class TSalidaAlmacen;
class TFacturaSalidaRectificativa;

class TFacturaSalidaAlmacen : public TDocumentoVenta {
 public:
  // Every amount 0, texts empty, CRITERIOCAJA 'N', both corrective flags
  // false, COBRADO 0; creates the owned lists, the carriage VAT type, the
  // collection account with its bank, a customer contact (the document's
  // Contacto) and the sale type.
  TFacturaSalidaAlmacen();
  // Releases and frees the held notes, the due dates, the corrective
  // invoice, the advances, the account and its bank, the contact and the
  // sale type; never the items of AnticiposAlbaranes.
  ~TFacturaSalidaAlmacen() override;

  // The invoice date; the invoice keeps its own, not the till sale's field
  // of the same name.
  TDateTime FECHACIERRE = 0;
  double BASE = 0;
  std::string REFERENCIA;
  double PORTES = 0;
  std::unique_ptr<TIva> IvaPortes;  // CODIVAPORTES (-1: none)
  // The invoice's notes; its own, not the till sale's field of the same name.
  std::string OBSERVACIONES;
  double PORRETENCION = 0;  // read only; stores always write 0
  double IMPRETENCION = 0;
  double TOTALTASAS = 0;
  double ANTICIPOFAC = 0;
  double ANTICIPOTOTAL = 0;
  int32_t CCARTANTICIPO = 0;
  // Advances gathered from the invoiced notes while the due dates are
  // stored; the list is the invoice's, the advances are not.
  std::vector<TVtoAnticipoCobro*> AnticiposAlbaranes;
  double TOTALIVA_TASAS = 0;
  double TOTALRECARGO_TASAS = 0;
  char CRITERIOCAJA = 'N';
  TDateTime FECHA_OPERACION = 0;  // FACE_AMP_CABE_FAC
  TDateTime PERIODO_FAC_INI = 0;  // FACE_AMP_CABE_FAC
  TDateTime PERIODO_FAC_FIN = 0;  // FACE_AMP_CABE_FAC
  std::string LITERAL_LEGAL;      // FACE_AMP_CABE_FAC
  std::string NUM_REG_FACE;
  TDateTime FECHA_RECEP_FACE = 0;
  std::string ERROR_ENVIO_FACE;
  bool FRARECTIFICADA = false;    // another invoice corrects this one
  bool FRARECTIFICATIVA = false;  // this invoice corrects another one
  // The invoice that corrects this one; owned, may be null.
  std::unique_ptr<TFacturaSalidaRectificativa> Rectificativa;
  std::unique_ptr<TTipoVenta> TipoVenta;  // TIPOVENTA_, DESCTIPOVENTA
  // The due dates; owned with the items.
  TObjectList<TVencimientoCobro> Vencimientos;
  // Advance due dates referenced by the stored invoice; owned with the items.
  TObjectList<TVtoAnticipoCobro> Anticipos;
  // ENTIDAD_COBRO, SUCURSAL_COBRO (its bank) and CUENTA_COBRO; owned, and
  // its bank (BancoCobro) is owned by the invoice too.
  std::unique_ptr<TCuentaBancaria> CuentaCobro;
  std::unique_ptr<TBanco> BancoCobro;
  // The invoiced warehouse documents (their count is NUMLINEAS); owned,
  // each pointing back to this invoice through its Factura.
  TObjectList<TSalidaAlmacen> Albaranes;

  // Clears each note's Factura, then frees the notes.
  void LimpiarLineas() override;
  std::string GetDescripcion() override;
  // Free every due date (respectively advance), empty the list and return
  // how many there were.
  int32_t LimpiarVencimientos();
  int32_t LimpiarAnticipos();
  // The due-date clean-up under the name some callers use.
  int32_t LimpiarAlbaranes() { return LimpiarVencimientos(); }

  void SetFechaCierre(TDateTime v) { FECHACIERRE = v; }
  void SetBase(double v) { BASE = v; }
  void SetReferencia(std::string v) { REFERENCIA = std::move(v); }
  void SetPortes(double v) { PORTES = v; }
  void SetObservaciones(std::string v) { OBSERVACIONES = std::move(v); }
  void SetPorRetencion(double v) { PORRETENCION = v; }
  void SetImpRetencion(double v) { IMPRETENCION = v; }
  void SetTotalTasas(double v) { TOTALTASAS = v; }
  void SetAnticipoTotal(double v) { ANTICIPOTOTAL = v; }
  void SetTotalIvaTasas(double v) { TOTALIVA_TASAS = v; }
  void SetTotalRecargoTasas(double v) { TOTALRECARGO_TASAS = v; }
  void SetFechaOperacion(TDateTime v) { FECHA_OPERACION = v; }
  void SetPeriodoFacIni(TDateTime v) { PERIODO_FAC_INI = v; }
  void SetPeriodoFacFin(TDateTime v) { PERIODO_FAC_FIN = v; }
  void SetLiteralLegal(std::string v) { LITERAL_LEGAL = std::move(v); }
  void SetFraRectificada(bool v) { FRARECTIFICADA = v; }
  void SetFraRectificativa(bool v) { FRARECTIFICATIVA = v; }

 private:
  // The contact the constructor makes (the base's Contacto points to it).
  std::unique_ptr<TContactoCliente> ContactoCliente;
};

}  // namespace qv::business

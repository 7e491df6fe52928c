// TBono: the prepaid voucher, a pack of articles with units each, sold at
// once and consumed over later visits. One object plays two roles: the
// voucher type (BONO with its components in ARTBONO, days to expiry) and a
// customer voucher sold from it (CLIBONO, numbered by IDCLIBONO_, with its
// selling document, dates and remarks; its components' units in ARTCLIBONO).
#pragma once

#include <cstdint>
#include <string>

#include "business/commercial/Pack.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TBono : public TPack {
 public:
  // The pack, then table BONO, key BONO_ (text, 14 characters), display name
  // "Bono", object code "BONO" and the article defaults (family and
  // subfamily empty, VAT and purchase VAT 21, unit "U").
  TBono();
  ~TBono() override;
  TBono(const TBono&) = delete;
  // The pack part through TPack::Copiar (code, name, price, article and
  // components), then the days to expiry; the customer-voucher members stay.
  TBono& operator=(const TBono& o);

  int32_t DiasCaducidad = 0;           // DIASCADUCIDAD of BONO
  int32_t IdCliBono = 0;               // IDCLIBONO_ of CLIBONO
  qv::TDateTime FechaCaducidad = 0;    // FECHACADUCIDAD, 0 = none
  qv::TDateTime Fecha = 0;             // FECHA, the issue date, 0 = none
  bool Consumido = false;              // CONSUMIDO, true when not 0
  // For an insert the CLIBONO column that takes the selling document's
  // number ("ticket_" or "factura_"); after a load the document's kind
  // ("TICKET", "FACTURA" or empty).
  std::string CampoDocumento;
  int32_t Serie = 0;                   // SERIE_
  int32_t NumeroDocumento = 0;         // TICKET_ or FACTURA_
  std::string Observaciones;           // OBSERVACIONES
  int32_t Delegacion = 0;              // DELEGACION

  // The pack's reset, the article's own reset and the voucher's article
  // defaults, then every voucher member to 0, false or empty except the
  // remarks and the delegation.
  void Limpiar() override;
  // The code from BBONO_ or else BONO_, the name from BNOMBRE or else NOMBRE
  // (kit and article), the days from BDIASCADUCIDAD or else DIASCADUCIDAD
  // when present; then, each when present, FECHACADUCIDAD, CONSUMIDO, FECHA,
  // DOCVENTA, SERIE_, NUMDOC, DELEGACION and OBSERVACIONES. Flags new 0,
  // modified 0, updated 1.
  void LeerCampos(TDataSet* dataset) override;
  // BONO_ and NOMBRE into the voucher's own code and name (the article
  // stays) and DIASCADUCIDAD; the flags stay.
  void LeerCabecera(TDataSet* dataset) override;

  void SetDiasCaducidad(int32_t v) { DiasCaducidad = v; }
  void SetIdCliBono(int32_t v) { IdCliBono = v; }
  void SetFechaCaducidad(qv::TDateTime v) { FechaCaducidad = v; }
  void SetCampoDocumento(const std::string& v) { CampoDocumento = v; }
  void SetSerie(int32_t v) { Serie = v; }
  void SetNumeroDocumento(int32_t v) { NumeroDocumento = v; }
  void SetObservaciones(const std::string& v) { Observaciones = v; }
  void SetDelegacion(int32_t v) { Delegacion = v; }

 private:
  void PonerDefectosArticulo();
};

}  // namespace qv::business

// The three concrete offer kinds, each adding the row of its own kind table
// to TOferta: TOfertaDto (OFERTA_DTO, Tipo 1: a percentage discount or a fixed
// unit price), TOfertaVol (OFERTA_VOL, Tipo 3: the same between a lowest and
// a highest quantity) and TOfertaXY (OFERTA_XY, Tipo 2: take X, pay Y).
#pragma once

#include <cstdint>
#include <string>

#include "business/commercial/Oferta.h"

namespace qv::business {

class TOfertaDto : public TOferta {
 public:
  // "Oferta Descuento", "OFEDTO", Tipo 1, both amounts 0.
  TOfertaDto();
  ~TOfertaDto() override;

  double Dto = 0;     // DTO, discount percentage
  double Precio = 0;  // PRECIO, fixed unit price

  // Dto and Precio 0, Tipo 1, then the offer's reset.
  void Limpiar() override;
  // OFERTA_ (required), then, each only when the row has it: TIPO_,
  // FECHAINI, HORAINI, FECHAFIN, HORAFIN, CODIGO_PROMOCION, DTO, PRECIO,
  // SINCRONIZADO, ACUMULA_POR_ART, TEXTO_MAILING, ENVIADA, DIASEMANA.
  void LeerCampos(TDataSet* dataset) override;
  // Loads the offer of Codigo joined with OFERTA_DTO, its scope entries and
  // its time windows; 0 when there is no such offer.
  int32_t Consulta(TIBQuery* query) override;
  // The base row and windows, the kind's row, the scope rows (without APLICADTO);
  // every flag off; rows affected by the kind's insert. A conflict raises
  // qv::Exception before anything is written.
  int32_t Save(TIBSQL* sql) override;
  // In place when document lines carry the offer (rows affected by the
  // kind's update), else deleted and stored afresh under its number.
  int32_t Update(TIBSQL* sql) override;
  // The base's delete; new and modified off, updated on.
  int32_t Eliminar(TIBSQL* sql) override;
  // On the document's last line: the fixed price when Precio is above 0,
  // else the discount when Dto is; nothing without lines. A failure is
  // swallowed and leaves the line's text as it was.
  void Aplicar(TDocumentoVenta* documento) override;
  void AplicarDescuento(TDocumentoVenta* documento);
  void AplicarPrecio(TDocumentoVenta* documento);
};

class TOfertaVol : public TOferta {
 public:
  // "Oferta Volumen", "OFEVOL", Tipo 3, the four amounts 0.
  TOfertaVol();
  ~TOfertaVol() override;

  double VolVentaMin = 0;  // VOLVENTAMIN, lowest quantity covered
  double VolVentaMax = 0;  // VOLVENTAMAX, highest quantity covered
  double Dto = 0;          // DTO
  double Precio = 0;       // PRECIO

  // The four amounts 0, Tipo 3, then the offer's reset.
  void Limpiar() override;
  // As TOfertaDto, with VOLVENTAMIN and VOLVENTAMAX before DTO and PRECIO.
  void LeerCampos(TDataSet* dataset) override;
  // As TOfertaDto's, joined with OFERTA_VOL.
  int32_t Consulta(TIBQuery* query) override;
  // The base row and windows, the kind's row, the scope rows (without APLICADTO);
  // every flag off; rows affected by the kind's insert. A conflict raises
  // qv::Exception before anything is written.
  int32_t Save(TIBSQL* sql) override;
  // In place when document lines carry the offer (rows affected by the
  // kind's update), else deleted and stored afresh under its number.
  int32_t Update(TIBSQL* sql) override;
  // The base's delete; new and modified off, updated on.
  int32_t Eliminar(TIBSQL* sql) override;
  // As TOfertaDto's (the volume bounds are the caller's choice).
  void Aplicar(TDocumentoVenta* documento) override;
  void AplicarDescuento(TDocumentoVenta* documento);
  void AplicarPrecio(TDocumentoVenta* documento);
};

class TOfertaXY : public TOferta {
 public:
  // "Oferta X por Y", "OFEXY", Tipo 2, X and Y 0, the 2-for-1 switch off.
  TOfertaXY();
  ~TOfertaXY() override;

  int32_t X = 0;               // X, units taken
  int32_t Y = 0;               // Y, units paid
  bool Tipo2x1DtoArt = false;  // TIPO2X1DTOARTCHECKED, stored 1/0

  // X and Y 0, Tipo 2, the switch off, then the offer's reset.
  void Limpiar() override;
  // As TOfertaDto with X and Y in place of the amounts, and
  // TIPO2X1DTOARTCHECKED (on when not 0) after ENVIADA; with the switch on,
  // X becomes 2 and Y 1 whatever the row holds.
  void LeerCampos(TDataSet* dataset) override;
  // As TOfertaDto's, joined with OFERTA_XY; each scope entry also takes its
  // APLICADTO mark (in Dato1).
  int32_t Consulta(TIBQuery* query) override;
  // The base row and windows, the kind's row, the scope rows (with APLICADTO);
  // every flag off; rows affected by the kind's insert. A conflict raises
  // qv::Exception before anything is written.
  int32_t Save(TIBSQL* sql) override;
  // In place when document lines carry the offer (rows affected by the
  // kind's update), else deleted and stored afresh under its number.
  int32_t Update(TIBSQL* sql) override;
  // The base's delete; new and modified off, updated on.
  int32_t Eliminar(TIBSQL* sql) override;
  // Merges the lines of SubfamiliaAplicar's articles (when set), else of
  // ArticuloAplicar, into paid and free units; failures are swallowed.
  void Aplicar(TDocumentoVenta* documento) override;
  void AplicarArticulo(TDocumentoVenta* documento);
  void AplicarSubfamilia(TDocumentoVenta* documento);
  // trunc(cantidad / X) * (X - Y); 0 while X is 0.
  double UnidadesGratis(double cantidad) const;

  using TOferta::IncluyeArticulo;
  using TOferta::IncluyeMarca;
  using TOferta::IncluyeSubfamilia;
  // The first entry with exactly that code decides: true, or with
  // conAplicaDto only when its APLICADTO mark is above 0.
  bool IncluyeArticulo(const std::string& codigo, bool conAplicaDto) const;
  bool IncluyeSubfamilia(const std::string& codigo, bool conAplicaDto) const;
  bool IncluyeMarca(const std::string& codigo, bool conAplicaDto) const;
};

}  // namespace qv::business

#include "business/commercial/OfertaDto.h"

namespace qv::business {

// ---- TOfertaDto ----

TOfertaDto::TOfertaDto() {
  NombreObjeto = "Oferta Descuento";
  CodigoObjeto = "OFEDTO";
  Tipo = kTipoDto;
}

TOfertaDto::~TOfertaDto() = default;

void TOfertaDto::Limpiar() {
  Dto = 0;
  Precio = 0;
  Tipo = kTipoDto;
  TOferta::Limpiar();
}

void TOfertaDto::LeerCampos(TDataSet* dataset) {
  LeerInicio(dataset, kTipoDto);
  if (auto* f = dataset->FindField("DTO")) Dto = f->AsFloat();
  if (auto* f = dataset->FindField("PRECIO")) Precio = f->AsFloat();
  LeerIndicadores(dataset);
  LeerDiasSemana(dataset);
}

int32_t TOfertaDto::Consulta(TIBQuery* query) {
  return ConsultarOferta(query,
                         "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_DTO OD ON "
                         "OD.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_",
                         false);
}

// ---- TOfertaVol ----

TOfertaVol::TOfertaVol() {
  NombreObjeto = "Oferta Volumen";
  CodigoObjeto = "OFEVOL";
  Tipo = kTipoVol;
}

TOfertaVol::~TOfertaVol() = default;

void TOfertaVol::Limpiar() {
  VolVentaMin = 0;
  VolVentaMax = 0;
  Dto = 0;
  Precio = 0;
  Tipo = kTipoVol;
  TOferta::Limpiar();
}

void TOfertaVol::LeerCampos(TDataSet* dataset) {
  LeerInicio(dataset, kTipoVol);
  if (auto* f = dataset->FindField("VOLVENTAMIN")) VolVentaMin = f->AsFloat();
  if (auto* f = dataset->FindField("VOLVENTAMAX")) VolVentaMax = f->AsFloat();
  if (auto* f = dataset->FindField("DTO")) Dto = f->AsFloat();
  if (auto* f = dataset->FindField("PRECIO")) Precio = f->AsFloat();
  LeerIndicadores(dataset);
  LeerDiasSemana(dataset);
}

int32_t TOfertaVol::Consulta(TIBQuery* query) {
  return ConsultarOferta(query,
                         "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_VOL OV ON "
                         "OV.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_",
                         false);
}

// ---- TOfertaXY ----

TOfertaXY::TOfertaXY() {
  NombreObjeto = "Oferta X por Y";
  CodigoObjeto = "OFEXY";
  Tipo = kTipoXY;
}

TOfertaXY::~TOfertaXY() = default;

void TOfertaXY::Limpiar() {
  X = 0;
  Y = 0;
  Tipo = kTipoXY;
  Tipo2x1DtoArt = false;
  TOferta::Limpiar();
}

void TOfertaXY::LeerCampos(TDataSet* dataset) {
  LeerInicio(dataset, kTipoXY);
  if (auto* f = dataset->FindField("X")) X = f->AsInteger();
  if (auto* f = dataset->FindField("Y")) Y = f->AsInteger();
  LeerIndicadores(dataset);
  if (auto* f = dataset->FindField("TIPO2X1DTOARTCHECKED")) Tipo2x1DtoArt = f->AsInteger() != 0;
  if (Tipo2x1DtoArt) {
    X = 2;
    Y = 1;
  }
  LeerDiasSemana(dataset);
}

int32_t TOfertaXY::Consulta(TIBQuery* query) {
  return ConsultarOferta(query,
                         "SELECT * FROM OFERTA O LEFT OUTER JOIN OFERTA_XY OXY ON "
                         "OXY.OFERTA_=O.OFERTA_ WHERE O.OFERTA_=:OFERTA_",
                         true);
}

}  // namespace qv::business

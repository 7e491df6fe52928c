// TMonitorCocina: a kitchen display, a row of MONITORCOCINA (display mode,
// order width, alert, preparation time, hour setting and the fonts of an
// order's header and body). An output device: articles are routed to it
// through ARTMONITOR.
#pragma once

#include <cstdint>
#include <string>

#include "business/pos/DispositivoSalida.h"
#include "platform/runtime/Font.h"

namespace qv::business {

class TMonitorCocina : public TDispositivoSalida {
 public:
  // The system window-text colour as MONITORCOCINA stores it (-16777208).
  static constexpr int32_t kColorTextoVentana = static_cast<int32_t>(0xFF000008u);
  static constexpr const char* kFuenteNombre = "Arial";
  static constexpr int32_t kFuenteTamano = 11;

  TMonitorCocina();
  ~TMonitorCocina() override;
  TMonitorCocina(const TMonitorCocina&) = delete;
  // Copies code, description, mode, order width, alert kind, sound path,
  // spoken text, hour setting and both fonts; not the preparation time nor
  // the voice. The receiver's routed articles are freed, its flags stay.
  TMonitorCocina& operator=(const TMonitorCocina& o);

  // Codigo is CODMON_, Descripcion is DESCMON.
  int16_t Modo = 0;                  // MODO
  int16_t AnchoComanda = 270;        // ANCHOCOMANDA
  int16_t TipoAviso = 1;             // TIPOAVISO
  std::string PathSonidoAviso;       // PATHSONIDOAVISO
  std::string TextoTtsAviso;         // TEXTOTTSAVISO
  int16_t MaxTiempoPreparacion = 0;  // MAXTIEMPOPREPARACION
  int16_t IdxVoice = 0;              // IDXVOICE
  int16_t UltHoraFinal = 4;          // ULTHORAFINAL; below 1 reads as 4
  // HEADERFONTNAME/COLOR/SIZE and CONTENTFONTNAME/COLOR/SIZE; styles are
  // not stored.
  qv::TFont FuenteCabecera;
  qv::TFont FuenteContenido;

  // Mode 0, alert kind 1, sound path and spoken text empty, hour setting 4,
  // both fonts Arial 11 in the window-text colour without style, then the
  // device's Limpiar. Order width, preparation time and voice stay.
  void Limpiar() override;
  // Limpiar, then the row; a font whose name column is empty keeps its
  // defaults.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the MONITORCOCINA row with both fonts; flags cleared.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row of the code; updated 1.
  int32_t Update(TIBSQL* sql) override;
  // By the description (DESCMON) when the flag is set, else by the code;
  // when found the code becomes the stored one (the first row's).
  bool BuscarCodigo(TIBQuery* query, bool porDescripcion) override;
};

}  // namespace qv::business

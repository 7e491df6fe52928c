// The places where a point-of-sale sale is served and kept open: TLocalizador,
// a row of LOCALIZADOR (a restaurant table, a place at the bar...), and
// TSalon, the room a locator may belong to (a row of SALON), which the
// locator only refers to.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/Font.h"

namespace qv::business {

class TConjuntoDocsVenta;
class TLocalizador;

// A room of the floor plan. Nothing in this system creates rooms; a locator
// reads its code, name, image code and the list of its locators.
class TSalon {
 public:
  TSalon();
  virtual ~TSalon();
  TSalon(const TSalon&) = delete;
  TSalon& operator=(const TSalon&) = delete;

  int32_t Codigo = 0;     // SALON_
  std::string Nombre;     // NOMBRE
  int32_t CodImagen = 0;  // CODIMAGEN_
  // The room's locators; the room owns them.
  TObjectList<TLocalizador> Localizadores;
};

class TLocalizador : public TObjetoGestion {
 public:
  TLocalizador();
  // Frees the document list (with its documents), the font and the picture;
  // never the room.
  ~TLocalizador() override;
  TLocalizador(const TLocalizador&) = delete;
  TLocalizador& operator=(const TLocalizador&) = delete;

  std::string Codigo;        // LOCALIZADOR_ (3 characters, stored upper-case)
  std::string Tipo;          // TIPO ("BARRA", "MESA", ...)
  std::string Descripcion;   // DESCLOC
  std::string Tarifa = "1";  // TARIFA
  int32_t NComensales = 0;   // NCOMENSALES
  int32_t PixelsLeft = 0;    // PIXELS_LEFT
  int32_t PixelsTop = 0;     // PIXELS_TOP
  int32_t PixelsWidth = 0;   // PIXELS_WIDTH
  int32_t PixelsHeight = 0;  // PIXELS_HEIGHT
  int32_t CodImagen = 0;     // CODIMAGEN_ (read from the alias IMAGENLOC)
  // The label's font (FONT_NAME, FONT_COLOR, FONT_SIZE, FONT_STYLE); a
  // fresh font with the library's defaults after construction and Limpiar.
  qv::TFont Fuente;
  bool Visible = true;  // LOCVISIBLE (1 or 0)
  int16_t Angulo = 0;   // LOCANGLE
  // The room (SALON); not owned, none while null.
  TSalon* Salon = nullptr;
  // The place's picture (bytes); no operation here loads it.
  std::string Imagen;
  // The sales documents open at the place; owned with its documents.
  std::unique_ptr<TConjuntoDocsVenta> DocsVenta;

  // Rate "1", no diners, shown, angle 0, empty description, position and
  // size 0, the document list emptied, a new font and an empty picture,
  // image code 0, no room; new 1, modified 0, updated 0. The code and the
  // kind keep their values.
  void Limpiar() override;
  // Reads the row by column name (IMAGENLOC only when present; the room's
  // salon, NOMBRESALON and IMAGENSALON only while there is a room); a
  // missing required column raises the dataset's error.
  void LeerCampos(TDataSet* dataset) override;
  // The code as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description, or the code when the description is empty.
  std::string GetDescripcion() override;
  // The image code in decimal.
  std::string GetImagen() override;

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetTipo(const std::string& v) { Tipo = v; }
  void SetNComensales(int32_t v) { NComensales = v; }
};

}  // namespace qv::business

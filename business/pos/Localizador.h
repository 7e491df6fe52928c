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
  // The first free code of the kind: "B" for "BARRA", "M" for "MESA", then
  // a number of at least two digits, skipping the codes of the room's
  // locators; empty for any other kind. A kind whose codes up to 99 are all
  // taken has no free code that fits the 3-character key: qv::Exception.
  Variant NuevoCodigo(TIBQuery* query) override;
  // Whether a row holds the code; the locator is not changed.
  bool Existe(TIBQuery* query) override;
  // Loads the code's row with its room's name and image code; the rows
  // found.
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the row (the code upper-cased by the database; the font style as
  // the bit set LeerCampos reads; no room stores NULL); the rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row (a room without a code above 0 stores NULL).
  int32_t Update(TIBSQL* sql) override;
  // Deletes the row; the rows affected.
  int32_t Eliminar(TIBSQL* sql) override;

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

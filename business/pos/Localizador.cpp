#include "business/pos/Localizador.h"

#include "business/documents/ConjuntoDocsVenta.h"

namespace qv::business {

// ---- TSalon ----

TSalon::TSalon() = default;
TSalon::~TSalon() = default;

// ---- TLocalizador ----

TLocalizador::TLocalizador()
    : DocsVenta(std::make_unique<TConjuntoDocsVenta>()) {
  Tabla = "LOCALIZADOR";
  CamposClave = "LOCALIZADOR_";
  ClaveNumerica = 0;
  LongitudCodigo = 3;
  NombreObjeto = "Localizador";
  CodigoObjeto = "LOCAL";
}

TLocalizador::~TLocalizador() = default;

void TLocalizador::Limpiar() {
  Tarifa = "1";
  NComensales = 0;
  Visible = true;
  Angulo = 0;
  Descripcion.clear();
  PixelsLeft = 0;
  PixelsTop = 0;
  PixelsWidth = 0;
  PixelsHeight = 0;
  DocsVenta->Limpiar();
  Fuente = qv::TFont();
  Imagen.clear();
  CodImagen = 0;
  Salon = nullptr;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TLocalizador::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("localizador_").AsString();
  if (auto* f = dataset->FindField("IMAGENLOC")) CodImagen = f->AsInteger();
  Tipo = dataset->FieldByName("tipo").AsString();
  Descripcion = dataset->FieldByName("DESCLOC").AsString();
  Tarifa = dataset->FieldByName("tarifa").AsString();
  NComensales = dataset->FieldByName("ncomensales").AsInteger();
  PixelsLeft = dataset->FieldByName("pixels_left").AsInteger();
  PixelsTop = dataset->FieldByName("pixels_top").AsInteger();
  PixelsWidth = dataset->FieldByName("PIXELS_WIDTH").AsInteger();
  PixelsHeight = dataset->FieldByName("PIXELS_HEIGHT").AsInteger();
  Fuente.Name = dataset->FieldByName("font_name").AsString();
  Fuente.Color = dataset->FieldByName("font_color").AsInteger();
  Fuente.Size = dataset->FieldByName("font_size").AsInteger();
  // The low byte holds the style set: bit 0 bold, 1 italic, 2 underlined,
  // 3 struck out.
  const int32_t estilo = dataset->FieldByName("font_style").AsInteger();
  Fuente.Style.Clear();
  for (uint8_t bit = 0; bit < 4; ++bit) {
    if ((estilo & (1 << bit)) != 0) Fuente.Style.Include(static_cast<qv::TFontStyle>(bit));
  }
  Visible = dataset->FieldByName("LOCVISIBLE").AsInteger() != 0;
  Angulo = static_cast<int16_t>(dataset->FieldByName("LOCANGLE").AsInteger());
  if (Salon != nullptr) {
    Salon->Codigo = dataset->FieldByName("salon").AsInteger();
    Salon->Nombre = dataset->FieldByName("NOMBRESALON").AsString();
    Salon->CodImagen = dataset->FieldByName("IMAGENSALON").AsInteger();
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TLocalizador::GetClave() { return Variant(Codigo); }
void TLocalizador::SetClave(Variant clave) { Codigo = clave.ToString(); }

std::string TLocalizador::GetDescripcion() { return Descripcion.empty() ? Codigo : Descripcion; }

std::string TLocalizador::GetImagen() { return std::to_string(CodImagen); }

}  // namespace qv::business

/*
 * Keeps one point-of-sale place in step with its LOCALIZADOR row and picks a free code for a new
 * one. Consulta finds the row by Codigo and hands it to LeerCampos, while Save and Update bind
 * their common columns through one helper, so a new column has to be added on both the reading and
 * the writing side. Codigo must be set before a row is read, written or deleted, and Tipo before a
 * code is asked for. The room is only pointed to, yet reading a row also writes into that room
 * object.
 */
#include "business/pos/Localizador.h"

#include <cstdio>

#include "business/documents/ConjuntoDocsVenta.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Comun.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

// ---- TSalon ----

TSalon::TSalon() = default;
// Defined here and not in the header because the room's list destroys its locators, and
// TLocalizador is only declared, not complete, where TSalon is defined.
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

// The unique_ptr can delete the document list only where TConjuntoDocsVenta is a complete type,
// which the include above provides.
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
  // Only the pointer is dropped. The room object stays alive, and its Localizadores list is not
  // touched here.
  Salon = nullptr;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TLocalizador::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("localizador_").AsString();
  // Without the IMAGENLOC alias in the dataset, CodImagen keeps the value it had before the read.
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
  // The loop only adds styles, so those of an earlier read would survive without this. A stored 5
  // (bits 0 and 2) gives bold and underlined.
  Fuente.Style.Clear();
  for (uint8_t bit = 0; bit < 4; ++bit) {
    if ((estilo & (1 << bit)) != 0) Fuente.Style.Include(static_cast<qv::TFontStyle>(bit));
  }
  Visible = dataset->FieldByName("LOCVISIBLE").AsInteger() != 0;
  Angulo = static_cast<int16_t>(dataset->FieldByName("LOCANGLE").AsInteger());
  // The room must be attached before the read. While Salon is null the room columns are ignored
  // and no room is created; otherwise the attached object is overwritten, for everyone who points
  // to it.
  if (Salon != nullptr) {
    Salon->Codigo = dataset->FieldByName("salon").AsInteger();
    Salon->Nombre = dataset->FieldByName("NOMBRESALON").AsString();
    Salon->CodImagen = dataset->FieldByName("IMAGENSALON").AsInteger();
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

namespace {

// Zero padding makes text order agree with numeric order for 1 to 99, which the comparison in
// NuevoCodigo relies on: "M" with 7 gives "M07", before "M10". From 100 on the result has four
// characters.
std::string Candidato(const std::string& letra, int32_t n) {
  char numero[16];
  std::snprintf(numero, sizeof numero, "%02d", n);
  return letra + numero;
}

// Exact, case-sensitive comparison with the codes held in memory, stored or not. No room means no
// match; the list must hold no null entries.
bool EnSalon(const TSalon* salon, const std::string& codigo) {
  if (salon == nullptr) return false;
  for (const TLocalizador* l : salon->Localizadores) {
    if (l->Codigo == codigo) return true;
  }
  return false;
}

// Goes together with LongitudCodigo in the constructor and the length 3 in the SQL of NuevoCodigo;
// the three have to change as one.
constexpr size_t kLargoCodigo = 3;

}  // namespace

// Only stored codes made of the letter and two digits are compared, so a code such as "MA1" takes
// no number. The rows must come in ascending order, because the number and the cursor advance
// together. With no room attached and M01, M02 and M04 stored, M01 and M02 each push the number
// on, M04 is greater than M03, and M03 is returned.
Variant TLocalizador::NuevoCodigo(TIBQuery* query) {
  SetSQL(query, {"SELECT LOCALIZADOR_", "FROM LOCALIZADOR",
                 "WHERE LOCALIZADOR_ LIKE :CODPREFIXLIKE AND STRLEN(LOCALIZADOR_)=3 AND "
                 "SUBSTR(LOCALIZADOR_,2,2) SIMILAR TO '[0-9]*'",
                 "ORDER BY LOCALIZADOR_ ASC"});
  const std::string letra = Tipo == "BARRA" ? "B" : Tipo == "MESA" ? "M" : "";
  // The kind is matched exactly, upper case included. Any other kind leaves before the query is
  // opened.
  if (letra.empty()) {
    query->Close();
    return Variant(std::string());
  }
  query->ParamByName("CODPREFIXLIKE").SetString(letra + "%");
  Abrir(query);
  int32_t n = 1;
  std::string candidato = Candidato(letra, n);
  if (!query->IsEmpty()) {
    query->First();
    bool ocupado = EnSalon(Salon, candidato);
    while (ocupado ||
           (!query->Eof() && query->FieldByName("LOCALIZADOR_").AsString() <= candidato)) {
      candidato = Candidato(letra, ++n);
      ocupado = EnSalon(Salon, candidato);
      query->Next();
    }
  }
  query->Close();
  // "B100" and on do not fit the key.
  if (candidato.size() > kLargoCodigo) {
    throw qv::Exception("No hay ningún código libre en LOCALIZADOR");
  }
  return Variant(candidato);
}

bool TLocalizador::Existe(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM LOCALIZADOR WHERE localizador_ = :localizador_"});
  query->ParamByName("localizador_").SetString(Codigo);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

int32_t TLocalizador::Consulta(TIBQuery* query) {
  // Outer joins keep a place that has no room or no picture in the result. The aliases separate
  // the image codes of place and room, and LeerCampos looks them up by those names.
  SetSQL(query, {"SELECT L.LOCALIZADOR_, L.CODIMAGEN_ AS IMAGENLOC, L.TIPO, L.SALON, L.TARIFA, "
                 "L.NCOMENSALES, L.PIXELS_LEFT, L.PIXELS_TOP, L.PIXELS_WIDTH, L.PIXELS_HEIGHT, ",
                 "L.DESCLOC, L.FONT_NAME, L.FONT_COLOR, L.FONT_SIZE, L.FONT_STYLE, L.LOCVISIBLE, "
                 "L.LOCANGLE, S.NOMBRE AS NOMBRESALON, S.CODIMAGEN_ AS IMAGENSALON, i.imagen",
                 "FROM LOCALIZADOR L LEFT OUTER JOIN SALON S ON L.SALON=S.SALON_",
                 "LEFT OUTER JOIN IMAGENES_SALON I ON I.CODIMAGEN_=L.CODIMAGEN_",
                 "WHERE L.LOCALIZADOR_ = :LOCALIZADOR_"});
  query->ParamByName("LOCALIZADOR_").SetString(Codigo);
  const int32_t filas = Abrir(query);
  // When no row is found the locator keeps its fields and state flags as they were.
  if (filas > 0) {
    query->First();
    LeerCampos(query);
  }
  query->Close();
  return filas;
}

namespace {

// The columns the insert and the update share.
void EnlazarLocalizador(TIBSQL* sql, const TLocalizador& l) {
  // Both statements must contain every parameter bound here. The position is left to the callers
  // because its parameters are named differently, left and top in the insert, pixels_left and
  // pixels_top in the update; the room is left to them too, as each treats it in its own way.
  sql->ParamByName("localizador_").SetString(l.Codigo);
  sql->ParamByName("CODIMAGEN_").SetInteger(l.CodImagen);
  sql->ParamByName("tipo").SetString(l.Tipo);
  sql->ParamByName("DESCLOC").SetString(l.Descripcion);
  sql->ParamByName("tarifa").SetString(l.Tarifa);
  sql->ParamByName("ncomensales").SetInteger(l.NComensales);
  sql->ParamByName("width").SetInteger(l.PixelsWidth);
  sql->ParamByName("height").SetInteger(l.PixelsHeight);
  sql->ParamByName("font_name").SetString(l.Fuente.Name);
  sql->ParamByName("font_color").SetInteger(static_cast<int32_t>(l.Fuente.Color));
  sql->ParamByName("font_size").SetSmallInt(static_cast<int16_t>(l.Fuente.Size));
  // The bit set that LeerCampos reads back.
  sql->ParamByName("font_style").SetSmallInt(static_cast<int16_t>(l.Fuente.Style.Bits()));
  sql->ParamByName("LOCVISIBLE").SetSmallInt(l.Visible ? 1 : 0);
  sql->ParamByName("LOCANGLE").SetSmallInt(l.Angulo);
}

}  // namespace

int32_t TLocalizador::Save(TIBSQL* sql) {
  SetSQL(sql, {"INSERT INTO LOCALIZADOR (localizador_, CODIMAGEN_, tipo, DESCLOC, salon, tarifa, "
               "ncomensales, pixels_left, pixels_top, pixels_width, pixels_height, font_name, "
               "font_color, font_size, font_style,LOCVISIBLE,LOCANGLE) ",
               "VALUES (UPPER(:localizador_), :CODIMAGEN_, :tipo, :DESCLOC, :salon, :tarifa, "
               ":ncomensales, :left, :top, :width, :height, :font_name, :font_color, :font_size, "
               ":font_style,:LOCVISIBLE,:LOCANGLE)"});
  EnlazarLocalizador(sql, *this);
  if (Salon != nullptr) {
    sql->ParamByName("salon").SetInteger(Salon->Codigo);
  } else {
    sql->ParamByName("salon").SetNull();
  }
  sql->ParamByName("left").SetInteger(PixelsLeft);
  sql->ParamByName("top").SetInteger(PixelsTop);
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TLocalizador::Update(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE LOCALIZADOR SET tipo = :tipo, CODIMAGEN_=:CODIMAGEN_, DESCLOC=:DESCLOC, "
               "salon = :salon, tarifa = :tarifa, ncomensales = :ncomensales, pixels_left = "
               ":pixels_left, pixels_top = :pixels_top, pixels_width=:width, pixels_height=:height, "
               "font_name=:font_name, font_color=:font_color, font_size=:font_size, "
               "font_style=:font_style,LOCVISIBLE=:LOCVISIBLE,LOCANGLE=:LOCANGLE WHERE "
               "localizador_ = :localizador_"});
  EnlazarLocalizador(sql, *this);
  // A null room is passed as 0 and so takes the same path to NULL as a room without a positive
  // code.
  BindNullIfNotAboveZero(sql->ParamByName("salon"), Salon != nullptr ? Salon->Codigo : 0);
  sql->ParamByName("pixels_left").SetInteger(PixelsLeft);
  sql->ParamByName("pixels_top").SetInteger(PixelsTop);
  return EjecutarEscritura(*this, sql, 1);
}

int32_t TLocalizador::Eliminar(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM LOCALIZADOR WHERE localizador_ = :localizador_"});
  sql->ParamByName("localizador_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  // The flags are cleared whether or not a row was deleted; the caller learns that from the count.
  // The other fields stay in memory.
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

Variant TLocalizador::GetClave() { return Variant(Codigo); }
void TLocalizador::SetClave(Variant clave) { Codigo = clave.ToString(); }

std::string TLocalizador::GetDescripcion() { return Descripcion.empty() ? Codigo : Descripcion; }

std::string TLocalizador::GetImagen() { return std::to_string(CodImagen); }

}  // namespace qv::business

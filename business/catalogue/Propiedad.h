// Properties of the articles: TPropiedad (a row of PROPIEDAD, owning its
// values), TValorPropiedad (a row of VALOR_PROP, or a variant's value of
// DESG_PROP_VAL) and TConjuntoPropiedades (an owned collection of
// properties, as articles and subfamilies hold them).
#pragma once

#include <cstdint>
#include <string>

#include "business/framework/ConjuntoBase.h"
#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TPropiedad;
class TDesglose;

class TValorPropiedad {
 public:
  TValorPropiedad();
  // Never frees the property or the variant.
  ~TValorPropiedad();
  TValorPropiedad(const TValorPropiedad&) = delete;
  // Copies value text, description, order and the combinable flag;
  // Propiedad and Desglose keep their own values.
  TValorPropiedad& operator=(const TValorPropiedad& o);

  std::string Valor;        // VALOR (or VALOR_ of a variant's row)
  std::string Descripcion;  // DESCRIPCION
  uint16_t Orden = 1;       // ORDEN
  bool ValCombinable = false;  // VALCOMBINABLE, stored 0/1, true only when 1
  // The property the value belongs to (its code is the row's PROPIEDAD_);
  // not owned.
  TPropiedad* Propiedad = nullptr;
  // The variant that holds the value; not owned.
  TDesglose* Desglose = nullptr;

  // Reads VALOR, then VALOR_ (which wins when both are there), DESCRIPCION,
  // ORDEN and VALCOMBINABLE, each only when the dataset has it.
  void LeerCampos(TDataSet* dataset);
  // Inserts the value row of VALOR_PROP under its property's code; returns
  // the rows affected, 0 (running nothing) without a property.
  int32_t Save(TIBSQL* sql);
  // Whether VALOR_PROP holds this value text under the property's code;
  // the property must be set.
  bool Existe(TIBQuery* query);
  // Value text equal to the given text, both trimmed.
  bool operator==(const std::string& valor) const;
  // The two value texts differ, both trimmed.
  bool operator!=(const TValorPropiedad& o) const;

  void SetValor(const std::string& v) { Valor = v; }
  void SetDescripcion(const std::string& v) { Descripcion = v; }
  void SetOrden(int16_t v) { Orden = static_cast<uint16_t>(v); }
};

class TPropiedad : public TObjetoGestion {
 public:
  TPropiedad();
  // Frees every value of the list.
  ~TPropiedad() override;
  TPropiedad(const TPropiedad&) = delete;
  // Copies the fields (not the base), then replaces the value list by
  // copies of the source's values, each pointing at this property.
  TPropiedad& operator=(const TPropiedad& o);

  std::string Codigo;       // PROPIEDAD_, at most 8 characters
  std::string Nombre;       // NOMBRE
  std::string Descripcion;  // DESCRIPCION
  std::string Imagen;       // IMAGEN, an image file path
  // The flags are stored as 0/1 and read as true only when 1.
  bool ValoresVariables = false;  // VALORESVARIABLES
  bool ValoresNumericos = false;  // VALORESNUMERICOS
  bool ValoresFecha = false;      // VALORESFECHA
  bool ValoresFechaCad = false;   // VALORESFECHACAD
  int32_t Contador = 1;           // CONTADOR_GA
  std::string Mascara;            // MASCARA_GA
  int16_t NumDigitContador = 4;   // NUMDIGITCONTADOR
  // The values in display order; the property owns them, and each points
  // back at it (whoever inserts one sets that).
  TObjectList<TValorPropiedad> Valores;
  bool ValoresDinamicos = false;  // VALORESDINAMICOS

  // Frees the values, then every field to its default; flags of a new object.
  void Limpiar() override;
  // Reads the columns of PROPIEDAD (not the values); each is required, so a
  // dataset without one raises EIBFieldNotFound.
  void LeerCampos(TDataSet* dataset) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description, not the name.
  std::string GetDescripcion() override;
  std::string GetImagen() override;
  // Loads the row into the fields (values untouched); true when found.
  bool Existe(TIBQuery* query) override;
  // Inserts the property, then its values; returns the property's rows.
  int32_t Save(TIBSQL* sql) override;
  // ConsultaPropiedad with no article.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the PROPIEDAD row only (its values stay, in the table and here).
  int32_t Eliminar(TIBSQL* sql) override;
  // Updates the row, then rewrites every value of the list; returns the
  // property's rows.
  int32_t Update(TIBSQL* sql) override;

  // Loads the row by code and its values; with dynamic values and an
  // article code, only the values the article's variants use. Returns the
  // record count (0: nothing changed).
  int32_t ConsultaPropiedad(TIBQuery* query, const std::string& articulo);
  // Replaces the value list as ConsultaPropiedad describes; returns the
  // rows read.
  int32_t CargarValores(TIBQuery* query, const std::string& articulo);
  // Inserts every value of the list in order; returns how many.
  int32_t GuardarValores(TIBSQL* sql);
  // Deletes the VALOR_PROP rows of the (trimmed) code; rows affected.
  int32_t EliminarValores(TIBSQL* sql);
  // Frees every value and empties the list; returns how many there were.
  int32_t LimpiarValores();
  // Index of the first value whose value text equals the given text (both
  // trimmed), or -1.
  int32_t BuscarValor(const std::string& valor) const;
  // Index of the first value whose description, or else value text, equals
  // the given value's description (all trimmed), or -1.
  int32_t BuscarValorPropiedad(const TValorPropiedad& valor) const;
  // The codes differ after trimming.
  bool operator!=(const TPropiedad& o) const;
  // The counter mask with its date, time and counter tokens replaced; the
  // counter is not advanced.
  std::string GenerarValorContador() const;
  // Advances the stored counter by one (not the field); rows affected.
  int32_t IncrementarContador(TIBSQL* sql);

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetNombre(const std::string& v) { Nombre = v; }
  void SetDescripcion(const std::string& v) { Descripcion = v; }
  void SetValoresVariables(bool v) { ValoresVariables = v; }
};

class TConjuntoPropiedades : public TConjuntoBaseClass {
 public:
  TConjuntoPropiedades() = default;
  // Frees every property.
  ~TConjuntoPropiedades() override;
  TConjuntoPropiedades(const TConjuntoPropiedades&) = delete;
  // Frees its properties, then holds a copy of each source property (values
  // included), in order.
  TConjuntoPropiedades& operator=(const TConjuntoPropiedades& o);

  // The properties; the collection owns them.
  TObjectList<TPropiedad> Elementos;

  // Replaces the collection by every property of PROPIEDAD in ascending code
  // order, without their values. Returns the record count.
  int32_t Cargar(TIBQuery* query) override;
  // Frees every property; returns how many there were.
  int32_t Vaciar() override;
  TObjetoGestion* GetElemento(int32_t index) override;
  int32_t NumElementos() override;
  // The property at index (from 0); raises EListError outside the collection.
  TPropiedad* GetPropiedad(int32_t index);
  // Index of the first property with the given one's code (both trimmed),
  // or -1.
  int32_t BuscarPropiedad(const TPropiedad& propiedad) const;
  // No property has variable values (true when empty).
  bool SinValoresVariables() const;
  // Some property has dynamic values.
  bool TieneValoresDinamicos() const;
};

}  // namespace qv::business

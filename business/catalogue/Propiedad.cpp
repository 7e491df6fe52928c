/*
 * Maps properties and their lists of permitted values to the tables PROPIEDAD and VALOR_PROP, and
 * generates texts from a mask and a running counter. A property owns its values, and each value
 * points back to it, because the value's SQL takes the property code through that pointer. A
 * lookup reads the property row first and then its values, since a flag in the row decides which
 * values are fetched. Saving writes the row and then the values, while updating replaces the whole
 * stored list with the one in memory. The set type at the end loads property rows without their
 * values and searches them by code.
 */
#include "business/catalogue/Propiedad.h"

#include <cstdlib>

#include "business/framework/Sentencia.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/Format.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

// A yes/no flag as its stored 16-bit 0/1.
int16_t Flag(bool v) { return v ? 1 : 0; }

// The counter written with leading zeros up to the given width, never cut.
std::string Rellenar(int32_t valor, int digitos) {
  // The sign stays outside the width: with 4 digits, 7 gives "0007", -7 gives "-0007" and 12345
  // stays as it is. Widening to long long before taking the absolute value keeps the lowest
  // int32_t representable.
  const bool negativo = valor < 0;
  std::string cifras = std::to_string(std::llabs(static_cast<long long>(valor)));
  if (digitos > 0 && cifras.size() < static_cast<size_t>(digitos)) {
    cifras.insert(0, static_cast<size_t>(digitos) - cifras.size(), '0');
  }
  return negativo ? "-" + cifras : cifras;
}

// A 0/1 column: true only when it holds 1 (NULL and any other value are false).
bool LeerUno(const qv::db::TField& f) { return !f.IsNull() && f.AsInteger() == 1; }

}  // namespace

// ---- TValorPropiedad ----

TValorPropiedad::TValorPropiedad() = default;

TValorPropiedad::~TValorPropiedad() = default;

// Propiedad is deliberately left alone: the back pointer belongs to the list the value sits in, so
// whoever copies a value has to set it, as TPropiedad::operator= does.
TValorPropiedad& TValorPropiedad::operator=(const TValorPropiedad& o) {
  if (this == &o) return *this;
  Valor = o.Valor;
  Descripcion = o.Descripcion;
  Orden = o.Orden;
  ValCombinable = o.ValCombinable;
  return *this;
}

// Columns are optional here, so an absent one leaves its field as it was. The value is accepted
// under either VALOR or VALOR_; if a dataset carries both, VALOR_ wins because it is read last.
void TValorPropiedad::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("VALOR")) Valor = f->AsString();
  if (auto* f = dataset->FindField("VALOR_")) Valor = f->AsString();
  if (auto* f = dataset->FindField("DESCRIPCION")) Descripcion = f->AsString();
  if (auto* f = dataset->FindField("ORDEN")) Orden = static_cast<uint16_t>(f->AsInteger());
  if (auto* f = dataset->FindField("VALCOMBINABLE")) ValCombinable = LeerUno(*f);
}

// The row is keyed by the owner's code, so a value without an owner writes nothing and returns 0.
// Existe treats the same state as an error and raises instead.
int32_t TValorPropiedad::Save(TIBSQL* sql) {
  if (Propiedad == nullptr) return 0;
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO VALOR_PROP (propiedad_, valor, descripcion, orden, valcombinable) "
      "VALUES (:propiedad_, :valor, :descripcion, :orden, :valcombinable)");
  sql->ParamByName("propiedad_").SetString(Propiedad->Codigo);
  sql->ParamByName("valor").SetString(Valor);
  sql->ParamByName("descripcion").SetString(Descripcion);
  sql->ParamByName("orden").SetInteger(Orden);
  sql->ParamByName("valcombinable").SetSmallInt(Flag(ValCombinable));
  return Ejecutar(sql);
}

// Looks for the pair of property code and value text in the table. Only the query is used up; the
// fields of this value do not change.
bool TValorPropiedad::Existe(TIBQuery* query) {
  if (Propiedad == nullptr) throw qv::Exception("El valor de propiedad no tiene propiedad");
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT propiedad_,valor FROM VALOR_PROP WHERE propiedad_=:propiedad_ AND valor=:valor_");
  query->ParamByName("propiedad_").SetString(Propiedad->Codigo);
  query->ParamByName("valor_").SetString(Valor);
  Abrir(query);
  const bool encontrado = query->RecordCount() > 0;
  query->Close();
  return encontrado;
}

// Blanks at both ends are ignored, so "Rojo " equals "Rojo", but upper and lower case still
// differ. BuscarValor relies on this comparison.
bool TValorPropiedad::operator==(const std::string& valor) const {
  return qv::Trim(Valor) == qv::Trim(valor);
}

bool TValorPropiedad::operator!=(const TValorPropiedad& o) const {
  return qv::Trim(Valor) != qv::Trim(o.Valor);
}

// ---- TPropiedad ----

TPropiedad::TPropiedad() {
  Tabla = "PROPIEDAD";
  CamposClave = "PROPIEDAD_";
  LongitudCodigo = 8;
  NombreObjeto = "Propiedad";
  CodigoObjeto = "PROPIE";
}

TPropiedad::~TPropiedad() { LimpiarValores(); }

// The values are rebuilt as new objects instead of sharing pointers, so each property can free its
// own list. Nuevo, Modificado and Actualizado are not copied and keep what the target had.
TPropiedad& TPropiedad::operator=(const TPropiedad& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Descripcion = o.Descripcion;
  Imagen = o.Imagen;
  ValoresVariables = o.ValoresVariables;
  ValoresNumericos = o.ValoresNumericos;
  ValoresFecha = o.ValoresFecha;
  ValoresFechaCad = o.ValoresFechaCad;
  ValoresDinamicos = o.ValoresDinamicos;
  Contador = o.Contador;
  Mascara = o.Mascara;
  NumDigitContador = o.NumDigitContador;
  LimpiarValores();
  for (const TValorPropiedad* origen : o.Valores) {
    // The entry joins the list before it is filled, so a copy that throws leaves it reachable from
    // the list. A null source entry becomes a default value, which keeps positions equal in both
    // lists.
    auto* v = new TValorPropiedad();
    Valores.Add(v);
    if (origen != nullptr) *v = *origen;
    // Without this the copied value would have no owner, and its Save would insert nothing.
    v->Propiedad = this;
  }
  return *this;
}

// Leaves a blank record marked as new. With the counter at 1 and a width of 4, the first counter
// text it would produce is "0001".
void TPropiedad::Limpiar() {
  LimpiarValores();
  Codigo.clear();
  Nombre.clear();
  Descripcion.clear();
  Imagen.clear();
  ValoresVariables = false;
  ValoresNumericos = false;
  ValoresFecha = false;
  ValoresFechaCad = false;
  ValoresDinamicos = false;
  Contador = 1;
  Mascara.clear();
  NumDigitContador = 4;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TPropiedad::LeerCampos(TDataSet* dataset) {
  // Every column is required: a row without one raises (EIBFieldNotFound)
  // instead of leaving the field of an earlier row.
  auto F = [dataset](const char* columna) -> qv::db::TField& { return dataset->FieldByName(columna); };
  Codigo = F("PROPIEDAD_").AsString();
  Nombre = F("NOMBRE").AsString();
  Descripcion = F("DESCRIPCION").AsString();
  ValoresVariables = LeerUno(F("VALORESVARIABLES"));
  ValoresNumericos = LeerUno(F("VALORESNUMERICOS"));
  ValoresDinamicos = LeerUno(F("VALORESDINAMICOS"));
  ValoresFecha = LeerUno(F("VALORESFECHA"));
  ValoresFechaCad = LeerUno(F("VALORESFECHACAD"));
  Imagen = F("IMAGEN").AsString();
  Contador = F("CONTADOR_GA").AsInteger();
  Mascara = F("MASCARA_GA").AsString();
  NumDigitContador = static_cast<int16_t>(F("NUMDIGITCONTADOR").AsInteger());
  // The flags change only after every column has been read, so a read that raises halfway leaves
  // them untouched, although the fields already assigned keep the new row's contents.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TPropiedad::GetClave() { return Variant(Codigo); }
void TPropiedad::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TPropiedad::GetDescripcion() { return Descripcion; }
std::string TPropiedad::GetImagen() { return Imagen; }

int32_t TPropiedad::LimpiarValores() { return Valores.Clear(); }

// A hit also loads the row into this object, overwriting its fields and flags, so unsaved edits
// are lost. The value list is not touched, and with no hit nothing changes.
bool TPropiedad::Existe(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM PROPIEDAD WHERE propiedad_ = :propiedad_");
  query->ParamByName("propiedad_").SetString(Codigo);
  Abrir(query);
  const bool encontrado = query->RecordCount() > 0;
  if (encontrado) {
    query->First();
    LeerCampos(query);
  }
  query->Close();
  return encontrado;
}

// Inserts the property row first and then one row per value under the same code. The result counts
// only the property row, which is why it is kept before the statement object is reused for the
// values.
int32_t TPropiedad::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO PROPIEDAD (propiedad_, nombre, descripcion, valoresvariables,");
  sql->SQL().Add("valoresnumericos, VALORESDINAMICOS, VALORESFECHA, VALORESFECHACAD, imagen,");
  sql->SQL().Add("CONTADOR_GA, MASCARA_GA, NUMDIGITCONTADOR)");
  sql->SQL().Add("VALUES (:propiedad_, :nombre, :descripcion, :valoresvariables,");
  sql->SQL().Add(":valoresnumericos, :VALORESDINAMICOS, :VALORESFECHA, :VALORESFECHACAD, :imagen,");
  sql->SQL().Add(":CONTADOR_GA, :MASCARA_GA, :NUMDIGITCONTADOR)");
  sql->ParamByName("propiedad_").SetString(Codigo);
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("descripcion").SetString(Descripcion);
  sql->ParamByName("valoresvariables").SetSmallInt(Flag(ValoresVariables));
  sql->ParamByName("valoresnumericos").SetSmallInt(Flag(ValoresNumericos));
  sql->ParamByName("VALORESDINAMICOS").SetSmallInt(Flag(ValoresDinamicos));
  sql->ParamByName("VALORESFECHA").SetSmallInt(Flag(ValoresFecha));
  sql->ParamByName("VALORESFECHACAD").SetSmallInt(Flag(ValoresFechaCad));
  sql->ParamByName("imagen").SetString(Imagen);
  sql->ParamByName("CONTADOR_GA").SetInteger(Contador);
  sql->ParamByName("MASCARA_GA").SetString(Mascara);
  sql->ParamByName("NUMDIGITCONTADOR").SetSmallInt(NumDigitContador);
  const int32_t n = Ejecutar(sql);
  GuardarValores(sql);
  SetNuevo(0);
  SetModificado(0);
  SetActualizado(0);
  return n;
}

// The empty article means no filter, so the complete value list is loaded.
int32_t TPropiedad::Consulta(TIBQuery* query) { return ConsultaPropiedad(query, std::string()); }

// The statement names only PROPIEDAD; removing rows of VALOR_PROP is the separate job of
// EliminarValores. The object keeps its fields and values in memory.
int32_t TPropiedad::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM PROPIEDAD WHERE propiedad_ = :propiedad_");
  sql->ParamByName("propiedad_").SetString(Codigo);
  const int32_t n = Ejecutar(sql);
  SetNuevo(0);
  SetModificado(0);
  SetActualizado(0);
  return n;
}

// Valores must hold the complete list before this call, because the stored one is replaced by it.
// An object filled by Existe or by TConjuntoPropiedades::Cargar has not had its values read, and
// one loaded for an article may hold only some of them.
int32_t TPropiedad::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE PROPIEDAD SET nombre = :nombre, descripcion = :descripcion,");
  sql->SQL().Add("valoresvariables = :valoresvariables, valoresnumericos = :valoresnumericos,");
  sql->SQL().Add("VALORESDINAMICOS = :VALORESDINAMICOS, VALORESFECHA = :VALORESFECHA,");
  sql->SQL().Add("VALORESFECHACAD = :VALORESFECHACAD, imagen = :imagen,");
  sql->SQL().Add("CONTADOR_GA = :CONTADOR_GA, MASCARA_GA = :MASCARA_GA,");
  sql->SQL().Add("NUMDIGITCONTADOR = :NUMDIGITCONTADOR");
  sql->SQL().Add("WHERE propiedad_ = :propiedad_");
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("descripcion").SetString(Descripcion);
  sql->ParamByName("valoresvariables").SetSmallInt(Flag(ValoresVariables));
  sql->ParamByName("valoresnumericos").SetSmallInt(Flag(ValoresNumericos));
  sql->ParamByName("VALORESDINAMICOS").SetSmallInt(Flag(ValoresDinamicos));
  sql->ParamByName("VALORESFECHA").SetSmallInt(Flag(ValoresFecha));
  sql->ParamByName("VALORESFECHACAD").SetSmallInt(Flag(ValoresFechaCad));
  sql->ParamByName("imagen").SetString(Imagen);
  sql->ParamByName("CONTADOR_GA").SetInteger(Contador);
  sql->ParamByName("MASCARA_GA").SetString(Mascara);
  sql->ParamByName("NUMDIGITCONTADOR").SetSmallInt(NumDigitContador);
  sql->ParamByName("propiedad_").SetString(Codigo);
  const int32_t n = Ejecutar(sql);
  // Deleting has to come first: the delete goes by property code alone and would also remove rows
  // just inserted.
  EliminarValores(sql);
  GuardarValores(sql);
  SetActualizado(1);
  SetNuevo(0);
  SetModificado(0);
  return n;
}

// Loads the row of Codigo and then its values, narrowed to one article where CargarValores allows
// it. When no row is found it returns 0 and leaves the fields, flags and values as they were.
int32_t TPropiedad::ConsultaPropiedad(TIBQuery* query, const std::string& articulo) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT PROPIEDAD_, NOMBRE, DESCRIPCION, VALORESVARIABLES, VALORESNUMERICOS, "
      "VALORESDINAMICOS, VALORESFECHA, VALORESFECHACAD, IMAGEN, CONTADOR_GA, MASCARA_GA, "
      "NUMDIGITCONTADOR");
  query->SQL().Add("FROM PROPIEDAD");
  query->SQL().Add("WHERE PROPIEDAD_ = :PROPIEDAD_");
  query->ParamByName("PROPIEDAD_").SetString(Codigo);
  Abrir(query);
  int32_t n = 0;
  if (query->RecordCount() > 0) {
    query->First();
    // This must precede CargarValores, which uses the ValoresDinamicos and Codigo just read.
    LeerCampos(query);
    // The count is taken now because CargarValores closes this same query and runs another
    // statement on it.
    n = query->RecordCount();
    CargarValores(query, articulo);
    SetNuevo(0);
    SetModificado(0);
  }
  query->Close();
  return n;
}

// Replaces the list in memory with the stored values, sorted by ORDEN, and returns how many rows
// were opened. The earlier entries are dropped even when nothing is found.
int32_t TPropiedad::CargarValores(TIBQuery* query, const std::string& articulo) {
  LimpiarValores();
  query->Close();
  query->SQL().Clear();
  // Both conditions are needed to filter. A property without dynamic values gets its full list
  // even when an article is given, and so does a dynamic one when the article is empty.
  const bool porArticulo = ValoresDinamicos && !articulo.empty();
  if (porArticulo) {
    // A value that several variants use comes once.
    query->SQL().Add(
        "SELECT DISTINCT VP.PROPIEDAD_, VP.VALOR, VP.DESCRIPCION, VP.ORDEN, VP.VALCOMBINABLE");
    query->SQL().Add(
        "FROM VALOR_PROP VP JOIN DESG_PROP_VAL DPV ON VP.PROPIEDAD_=DPV.PROPIEDAD_ AND "
        "VP.VALOR=DPV.VALOR_");
    query->SQL().Add("WHERE VP.PROPIEDAD_=:PROPIEDAD_ AND DPV.ARTICULO_=:ARTICULO_");
  } else {
    query->SQL().Add("SELECT PROPIEDAD_, VALOR, DESCRIPCION, ORDEN, VALCOMBINABLE");
    query->SQL().Add("FROM VALOR_PROP");
    query->SQL().Add("WHERE PROPIEDAD_=:PROPIEDAD_");
  }
  query->SQL().Add("ORDER BY ORDEN ASC;");
  query->ParamByName("PROPIEDAD_").SetString(Codigo);
  // The parameter exists only in the joined statement, so it is set under the same condition that
  // chose that text.
  if (porArticulo) query->ParamByName("ARTICULO_").SetString(articulo);
  const int32_t n = Abrir(query);
  if (n > 0) {
    query->First();
    while (!query->Eof()) {
      auto* v = new TValorPropiedad();
      Valores.Add(v);
      v->LeerCampos(query);
      // The value's own LeerCampos does not set its owner, which its Save and Existe need.
      v->Propiedad = this;
      query->Next();
    }
  }
  query->Close();
  return n;
}

// The result is the length of the list, null entries included, and not the number of rows the
// inserts affected.
int32_t TPropiedad::GuardarValores(TIBSQL* sql) {
  for (TValorPropiedad* v : Valores) {
    if (v != nullptr) v->Save(sql);
  }
  return Valores.Count();
}

// Clears every stored value of this code, whatever the list in memory holds. TRIM takes the blanks
// off the stored code before it is compared.
int32_t TPropiedad::EliminarValores(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM VALOR_PROP WHERE TRIM(propiedad_) = :propiedad_");
  sql->ParamByName("propiedad_").SetString(Codigo);
  return Ejecutar(sql);
}

// Gives the position of the first match, or -1. Null entries are skipped but still count as
// positions, so the result can be used directly as an index into Valores.
int32_t TPropiedad::BuscarValor(const std::string& valor) const {
  for (int i = 0; i < Valores.Count(); ++i) {
    const TValorPropiedad* v = Valores.Items(static_cast<size_t>(i));
    if (v != nullptr && *v == valor) return i;
  }
  return -1;
}

// Matches the description of the given value, not its Valor, against both texts of each entry.
// Searching with description "Rojo" finds an entry described as "Rojo" or one whose value is
// "Rojo", whichever comes first.
int32_t TPropiedad::BuscarValorPropiedad(const TValorPropiedad& valor) const {
  const std::string buscada = qv::Trim(valor.Descripcion);
  for (int i = 0; i < Valores.Count(); ++i) {
    const TValorPropiedad* v = Valores.Items(static_cast<size_t>(i));
    if (v == nullptr) continue;
    if (buscada == qv::Trim(v->Descripcion) || buscada == qv::Trim(v->Valor)) return i;
  }
  return -1;
}

// Only the trimmed code counts as identity; two properties with the same code and different names
// are not considered different.
bool TPropiedad::operator!=(const TPropiedad& o) const {
  return qv::Trim(Codigo) != qv::Trim(o.Codigo);
}

// Fills the placeholders of the mask with the current date and time and the padded counter. With
// mask "LT-<CONTADOR>", Contador 7 and NumDigitContador 4 the result is "LT-0007". Nothing
// advances here: repeated calls use the same number until Contador changes.
std::string TPropiedad::GenerarValorContador() const {
  std::string r = Mascara;
  r = qv::StringReplace(r, "<ANO>", qv::FormatDateTime("yyyy", qv::Now()));
  r = qv::StringReplace(r, "<MES>", qv::FormatDateTime("mm", qv::Now()));
  r = qv::StringReplace(r, "<DIA>", qv::FormatDateTime("dd", qv::Now()));
  r = qv::StringReplace(r, "<HORA>", qv::FormatDateTime("hh", qv::Now()));
  // Minutes are "nn" because "mm" already stands for the month in these format strings.
  r = qv::StringReplace(r, "<MIN>", qv::FormatDateTime("nn", qv::Now()));
  r = qv::StringReplace(r, "<CONTADOR>", Rellenar(Contador, NumDigitContador));
  return r;
}

// The database adds the one to its own stored number, so the result does not depend on the
// Contador held here, which may be out of date. That field is not changed: read the row again
// before generating the next text or calling Update, which writes the held number back.
int32_t TPropiedad::IncrementarContador(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE PROPIEDAD SET CONTADOR_GA = CONTADOR_GA+1 WHERE PROPIEDAD_ = :PROPIEDAD_");
  sql->ParamByName("PROPIEDAD_").SetString(Codigo);
  return Ejecutar(sql);
}

// ---- TConjuntoPropiedades ----

TConjuntoPropiedades::~TConjuntoPropiedades() { Vaciar(); }

// Each property is copied into a new object with its own values, so the two sets share nothing. A
// null entry in the source becomes a default property in the same position.
TConjuntoPropiedades& TConjuntoPropiedades::operator=(const TConjuntoPropiedades& o) {
  if (this == &o) return *this;
  Vaciar();
  for (const TPropiedad* origen : o.Elementos) {
    auto* p = new TPropiedad();
    Elementos.Add(p);
    if (origen != nullptr) *p = *origen;
  }
  return *this;
}

// Replaces the set with every property in code order. Only the rows are read; to get the values of
// an element, call its Consulta afterwards.
int32_t TConjuntoPropiedades::Cargar(TIBQuery* query) {
  Vaciar();
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT *");
  query->SQL().Add("FROM PROPIEDAD");
  query->SQL().Add("ORDER BY PROPIEDAD_ ASC");
  const int32_t n = Abrir(query);
  if (n > 0) {
    query->First();
    while (!query->Eof()) {
      auto* p = new TPropiedad();
      Elementos.Add(p);
      // Selecting all columns matters here, since this read raises if one it expects is missing.
      p->LeerCampos(query);
      query->Next();
    }
  }
  query->Close();
  return n;
}

int32_t TConjuntoPropiedades::Vaciar() { return Elementos.Clear(); }

// Compares by trimmed code through TPropiedad's operator!=, so a property holding nothing but its
// code is enough to search with. Returns the first position, or -1.
int32_t TConjuntoPropiedades::BuscarPropiedad(const TPropiedad& propiedad) const {
  for (int i = 0; i < Elementos.Count(); ++i) {
    const TPropiedad* p = Elementos.Items(static_cast<size_t>(i));
    if (p != nullptr && !(*p != propiedad)) return i;
  }
  return -1;
}

// One property with the flag is enough to answer false; an empty set answers true.
bool TConjuntoPropiedades::SinValoresVariables() const {
  for (const TPropiedad* p : Elementos) {
    if (p != nullptr && p->ValoresVariables) return false;
  }
  return true;
}

// The opposite default from SinValoresVariables: an empty set answers false, because at least one
// property must carry the flag.
bool TConjuntoPropiedades::TieneValoresDinamicos() const {
  for (const TPropiedad* p : Elementos) {
    if (p != nullptr && p->ValoresDinamicos) return true;
  }
  return false;
}

// Gives generic code the same element as GetPropiedad, seen through the base type. The set keeps
// ownership, so the pointer must not be used after Vaciar, Cargar or an assignment to the set.
TObjetoGestion* TConjuntoPropiedades::GetElemento(int32_t index) { return GetPropiedad(index); }

int32_t TConjuntoPropiedades::NumElementos() { return Elementos.Count(); }

TPropiedad* TConjuntoPropiedades::GetPropiedad(int32_t index) {
  return Elementos.At(index);
}

}  // namespace qv::business

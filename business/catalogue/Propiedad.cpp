#include "business/catalogue/Propiedad.h"

namespace qv::business {

namespace {

// A 0/1 column: true only when it holds 1 (NULL and any other value are false).
bool LeerUno(const qv::db::TField& f) { return !f.IsNull() && f.AsInteger() == 1; }

}  // namespace

// ---- TValorPropiedad ----

TValorPropiedad::TValorPropiedad() = default;

TValorPropiedad::~TValorPropiedad() = default;

TValorPropiedad& TValorPropiedad::operator=(const TValorPropiedad& o) {
  if (this == &o) return *this;
  Valor = o.Valor;
  Descripcion = o.Descripcion;
  Orden = o.Orden;
  ValCombinable = o.ValCombinable;
  return *this;
}

void TValorPropiedad::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("VALOR")) Valor = f->AsString();
  if (auto* f = dataset->FindField("VALOR_")) Valor = f->AsString();
  if (auto* f = dataset->FindField("DESCRIPCION")) Descripcion = f->AsString();
  if (auto* f = dataset->FindField("ORDEN")) Orden = static_cast<uint16_t>(f->AsInteger());
  if (auto* f = dataset->FindField("VALCOMBINABLE")) ValCombinable = LeerUno(*f);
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
    auto* v = new TValorPropiedad();
    Valores.Add(v);
    if (origen != nullptr) *v = *origen;
    v->Propiedad = this;
  }
  return *this;
}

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
  if (auto* f = dataset->FindField("PROPIEDAD_")) Codigo = f->AsString();
  if (auto* f = dataset->FindField("NOMBRE")) Nombre = f->AsString();
  if (auto* f = dataset->FindField("DESCRIPCION")) Descripcion = f->AsString();
  if (auto* f = dataset->FindField("VALORESVARIABLES")) ValoresVariables = LeerUno(*f);
  if (auto* f = dataset->FindField("VALORESNUMERICOS")) ValoresNumericos = LeerUno(*f);
  if (auto* f = dataset->FindField("VALORESDINAMICOS")) ValoresDinamicos = LeerUno(*f);
  if (auto* f = dataset->FindField("VALORESFECHA")) ValoresFecha = LeerUno(*f);
  if (auto* f = dataset->FindField("VALORESFECHACAD")) ValoresFechaCad = LeerUno(*f);
  if (auto* f = dataset->FindField("IMAGEN")) Imagen = f->AsString();
  if (auto* f = dataset->FindField("CONTADOR_GA")) Contador = f->AsInteger();
  if (auto* f = dataset->FindField("MASCARA_GA")) Mascara = f->AsString();
  if (auto* f = dataset->FindField("NUMDIGITCONTADOR")) {
    NumDigitContador = static_cast<int16_t>(f->AsInteger());
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TPropiedad::GetClave() { return Variant(Codigo); }
void TPropiedad::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TPropiedad::GetDescripcion() { return Descripcion; }
std::string TPropiedad::GetImagen() { return Imagen; }

int32_t TPropiedad::LimpiarValores() { return Valores.Clear(); }

// ---- TConjuntoPropiedades ----

TConjuntoPropiedades::~TConjuntoPropiedades() { Vaciar(); }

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

int32_t TConjuntoPropiedades::Cargar(TIBQuery* query) {
  Vaciar();
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT *");
  query->SQL().Add("FROM PROPIEDAD");
  query->SQL().Add("ORDER BY PROPIEDAD_ ASC");
  if (!query->Prepared()) query->Prepare();
  query->Open();
  const int32_t n = query->RecordCount();
  if (n > 0) {
    query->First();
    while (!query->Eof()) {
      auto* p = new TPropiedad();
      Elementos.Add(p);
      p->LeerCampos(query);
      query->Next();
    }
  }
  query->Close();
  return n;
}

int32_t TConjuntoPropiedades::Vaciar() { return Elementos.Clear(); }

TObjetoGestion* TConjuntoPropiedades::GetElemento(int32_t index) { return GetPropiedad(index); }

int32_t TConjuntoPropiedades::NumElementos() { return Elementos.Count(); }

TPropiedad* TConjuntoPropiedades::GetPropiedad(int32_t index) {
  if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Elementos.Items(static_cast<size_t>(index));
}

}  // namespace qv::business

#include "business/catalogue/GrupoExtra.h"

#include "business/catalogue/Articulo.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

[[noreturn]] void FueraDeRango(int32_t index) {
  throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

}  // namespace

// ---- TExtraArticulo ----

TExtraArticulo::TExtraArticulo() = default;

TExtraArticulo::~TExtraArticulo() {
  Articulo.reset();
  Comentario.reset();
}

TExtraArticulo& TExtraArticulo::operator=(const TExtraArticulo& o) {
  if (this == &o) return *this;
  Factor = o.Factor;
  Incremento = o.Incremento;
  Orden = o.Orden;
  GrupoExtra = o.GrupoExtra;
  Articulo.reset();
  Comentario.reset();
  if (o.Articulo) *CrearArticulo() = *o.Articulo->Articulo();
  if (o.Comentario) CrearComentario(o.Comentario->Texto);
  return *this;
}

std::string TExtraArticulo::GetDescripcion() const {
  if (Articulo) return Articulo->Articulo()->Nombre;
  if (Comentario) return Comentario->Texto;
  return std::string();
}

TArticulo* TExtraArticulo::GetArticulo() const { return Articulo ? Articulo->Articulo() : nullptr; }

TArticulo* TExtraArticulo::CrearArticulo() {
  Articulo = std::make_unique<TArticuloPropio>(TArticuloPropio::TFamiliaSubfamilia::Propia);
  return Articulo->Articulo();
}

TComentario* TExtraArticulo::CrearComentario(const std::string& texto) {
  Comentario = std::make_unique<TComentario>(texto);
  return Comentario.get();
}

// ---- TGrupoExtraArticulo ----

TGrupoExtraArticulo::TGrupoExtraArticulo() {
  Tabla = "GRUPOEXTRA";
  CamposClave = "GRUPOEXTRA_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  NombreObjeto = "Grupo Extras";
  CodigoObjeto = "GREXTR";
}

TGrupoExtraArticulo::~TGrupoExtraArticulo() {
  LimpiarExtras();
  LimpiarArticulos();
}

TGrupoExtraArticulo& TGrupoExtraArticulo::operator=(const TGrupoExtraArticulo& o) {
  if (this == &o) return *this;
  LimpiarExtras();
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  Minimo = o.Minimo;
  Maximo = o.Maximo;
  for (const TExtraArticulo* e : o.Extras) {
    auto* copia = new TExtraArticulo();
    Extras.Add(copia);
    if (e != nullptr) *copia = *e;
  }
  return *this;
}

void TGrupoExtraArticulo::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  Orden = 1;
  Minimo = 0;
  Maximo = 0;
  LimpiarExtras();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TGrupoExtraArticulo::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("GRUPOEXTRA_").AsString();
  Descripcion = dataset->FieldByName("DESCGRUPOEXTRA").AsString();
  if (auto* f = dataset->FindField("ORDENEXTRA")) Orden = f->AsInteger();
  if (auto* f = dataset->FindField("MINIMO")) Minimo = f->AsInteger();
  if (auto* f = dataset->FindField("MAXIMO")) Maximo = f->AsInteger();
  if (auto* f = dataset->FindField("MINEXTRAS")) Minimo = f->AsInteger();
  if (auto* f = dataset->FindField("MAXEXTRAS")) Maximo = f->AsInteger();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TGrupoExtraArticulo::GetClave() { return Variant(Codigo); }
std::string TGrupoExtraArticulo::GetDescripcion() { return Descripcion; }

int32_t TGrupoExtraArticulo::LimpiarExtras() { return Extras.Clear(); }

TExtraArticulo* TGrupoExtraArticulo::GetExtra(int32_t index) const {
  if (index < 0) FueraDeRango(index);
  return Extras.Items(static_cast<size_t>(index));
}

void TGrupoExtraArticulo::LimpiarArticulos() { Articulos.Clear(); }

TArticulo* TGrupoExtraArticulo::GetArticulo(int32_t index) const { return Articulos.Items(index); }

// ---- TGrupo ----

TGrupo::TGrupo() = default;

TGrupo::~TGrupo() {
  LimpiarArticulos();
  Menu = nullptr;
}

TGrupo& TGrupo::operator=(const TGrupo& o) {
  if (this == &o) return *this;
  Nombre = o.Nombre;
  Numero = o.Numero;
  MinPlatos = o.MinPlatos;
  MaxPlatos = o.MaxPlatos;
  LimpiarArticulos();
  for (int32_t i = 0; i < o.Articulos.Count(); ++i) {
    const TArticulo* otro = o.Articulos.Items(i);
    TArticulo* a = Articulos.Nuevo();
    *a = *otro;
    a->IncPrecio = otro->IncPrecio;
    a->SetFactor(otro->Factor);
    a->SetOrdArt(otro->OrdArt);
    a->SetOrdenEnviado(otro->OrdenEnviado);
    a->Grupo = this;
  }
  return *this;
}

void TGrupo::LimpiarArticulos() { Articulos.Clear(); }

TArticulo* TGrupo::GetArticulo(int32_t index) const { return Articulos.Items(index); }

}  // namespace qv::business

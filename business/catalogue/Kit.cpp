#include "business/catalogue/Kit.h"

#include "business/catalogue/Articulo.h"

namespace qv::business {

TKit::TKit() : ArticuloKit(std::make_unique<TArticuloPropio>()) {
  TArticulo* a = ArticuloKit->Articulo();
  a->SetCodigo(Codigo);
  a->SetNombre(Nombre);
  a->SetPtp(0);
  a->SetTarifa1(0);
  a->SetTarifa2(0);
  a->SetTarifa3(0);
  a->SetPuntoVerde(0);
}

TKit::~TKit() {
  LiberarSubobjetosArticulo();
  LimpiarComponentes();
}

void TKit::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Precio = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

Variant TKit::GetClave() { return Variant(Codigo); }
void TKit::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TKit::GetDescripcion() { return Nombre; }

void TKit::CargarComponentes(TIBQuery* /*query*/) {}

void TKit::LeerCabecera(TDataSet* /*dataset*/) {}

double TKit::CalcularPrecioCoste() {
  double suma = 0;
  for (int32_t i = 0; i < Componentes.Count(); ++i) {
    const TArticulo* c = Componentes.Items(i);
    if (c != nullptr) suma += c->PrecioCoste * c->Factor;
  }
  if (TArticulo* a = GetArticulo()) a->SetPrecioCoste(suma);
  return suma;
}

void TKit::SetCodigo(const std::string& v) {
  Codigo = v;
  if (TArticulo* a = GetArticulo()) a->SetCodigo(v);
}

void TKit::SetNombre(const std::string& v) {
  Nombre = v;
  if (TArticulo* a = GetArticulo()) a->SetNombre(v);
}

void TKit::SetPrecio(double v) {
  Precio = v;
  if (TArticulo* a = GetArticulo()) a->SetTarifa1(v);
}

double TKit::GetPrecio() const {
  const TArticulo* a = GetArticulo();
  return a != nullptr ? a->Tarifa1 : 0;
}

TArticulo* TKit::GetComponente(int32_t index) const { return Componentes.Items(index); }

TArticulo* TKit::NuevoComponente() { return Componentes.Nuevo(); }

void TKit::LimpiarComponentes() { Componentes.Clear(); }

void TKit::LiberarSubobjetosArticulo() { ArticuloKit.reset(); }

}  // namespace qv::business

#include "business/catalogue/Almacen.h"

#include "business/catalogue/Articulo.h"
#include "business/catalogue/ArticuloPropio.h"

namespace qv::business {

TAlmacen::TAlmacen() {
  Tabla = "ALMACEN";
  CamposClave = "ALMACEN_";
  ClaveNumerica = 0;
  LongitudCodigo = 3;
  NombreObjeto = "Álmacén";
  CodigoObjeto = "ALMA";
  ObjPais.Limpiar();
}

TAlmacen::~TAlmacen() = default;

TAlmacen& TAlmacen::operator=(const TAlmacen& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Direccion = o.Direccion;
  Poblacion = o.Poblacion;
  CPostal = o.CPostal;
  Provincia = o.Provincia;
  Pais = o.Pais;
  Telefono1 = o.Telefono1;
  Telefono2 = o.Telefono2;
  Fax = o.Fax;
  Email = o.Email;
  Stock = o.Stock;
  ExMax = o.ExMax;
  ExMin = o.ExMin;
  Sincronizado = o.Sincronizado;
  ObjProvincia = o.ObjProvincia;
  ObjPais = o.ObjPais;
  IdDispositivo = o.IdDispositivo;
  VentaMovil = o.VentaMovil;
  if (Articulo != nullptr && o.Articulo != nullptr && Articulo != o.Articulo) *Articulo = *o.Articulo;
  if (Articulos != nullptr && o.Articulos != nullptr && Articulos != o.Articulos) {
    // The list's earlier items are dropped, not freed: they belong to whoever
    // put them there, except those an earlier copy made, freed here.
    Articulos->clear();
    std::vector<std::unique_ptr<TArticuloPropio>> anteriores;
    anteriores.swap(articulosCopiados_);
    for (TArticulo* origen : *o.Articulos) {
      auto propio = std::make_unique<TArticuloPropio>(TArticuloPropio::TFamiliaSubfamilia::Propia);
      if (origen != nullptr) *propio->Articulo() = *origen;
      Articulos->push_back(propio->Articulo());
      articulosCopiados_.push_back(std::move(propio));
    }
  }
  return *this;
}

void TAlmacen::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Direccion.clear();
  Poblacion.clear();
  CPostal.clear();
  Provincia.clear();
  Pais.clear();
  Telefono1.clear();
  Telefono2.clear();
  Fax.clear();
  Email.clear();
  Stock = 0;
  ExMin = 0;
  ExMax = 0;
  Sincronizado = false;
  ObjProvincia.Limpiar();
  ObjPais.Limpiar();
  VentaMovil = false;
  IdDispositivo.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TAlmacen::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("almacen_").AsString();
  Nombre = dataset->FieldByName("nombre").AsString();
  Direccion = dataset->FieldByName("direccion").AsString();
  Poblacion = dataset->FieldByName("poblacion").AsString();
  CPostal = dataset->FieldByName("cpostal").AsString();
  Provincia = dataset->FieldByName("provincia").AsString();
  Pais = dataset->FieldByName("pais").AsString();
  ObjProvincia.SetCodigo(dataset->FieldByName("PROVINCIA_").AsInteger());
  const int32_t pais = dataset->FieldByName("PAIS_").AsInteger();
  if (ObjProvincia.Pais) ObjProvincia.Pais->SetCodigo(pais);
  ObjPais.SetCodigo(pais);
  Telefono1 = dataset->FieldByName("telefono1").AsString();
  Telefono2 = dataset->FieldByName("telefono2").AsString();
  Fax = dataset->FieldByName("fax").AsString();
  Email = dataset->FieldByName("email").AsString();
  VentaMovil = dataset->FieldByName("FIELDORA").AsString() == "S";
  IdDispositivo = dataset->FieldByName("IDDISPOSITIVO").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TAlmacen::GetClave() { return Variant(Codigo); }
void TAlmacen::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TAlmacen::GetDescripcion() { return Nombre; }
std::string TAlmacen::GetImagen() { return std::string(); }

}  // namespace qv::business

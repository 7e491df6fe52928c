#include "business/commercial/Perfil.h"

#include "business/framework/ConjuntoBase.h"

namespace qv::business {

// ---- TPerfil ----

TPerfil::TPerfil() : Permisos(std::make_unique<TConjuntoPermisos>()) {
  NombreObjeto = "Perfil de usuario";
  CodigoObjeto = "PERUSR";
  Tabla = "PERFIL";
  CamposClave = "PERFIL_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  Permisos->Perfil = this;
}

TPerfil::~TPerfil() { Permisos.reset(); }

void TPerfil::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Permisos->Vaciar();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TPerfil::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("PERFIL_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TPerfil::GetClave() { return Variant(Codigo); }
void TPerfil::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TPerfil::GetDescripcion() { return Nombre; }

// ---- TPermiso ----

TPermiso::TPermiso() {
  NombreObjeto = "Permiso";
  Tabla = "PERMISO";
  CamposClave = "PERMISO_";
  ClaveNumerica = 0;
}

TPermiso::~TPermiso() = default;

void TPermiso::Limpiar() {}

void TPermiso::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("PERM_PERMISO_").AsString();
  Nombre = dataset->FieldByName("PERM_NOMBRE").AsString();
  Descripcion = dataset->FieldByName("PERM_DESCRIPCION").AsString();
  Categoria = dataset->FieldByName("PERM_CATEGORIA").AsString();
  ValorActivo = dataset->FieldByName("PERM_VALORACTIVO").AsInteger();
  if (auto* f = dataset->FindField("PERM_VALOR")) Valor = f->AsInteger();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

// ---- TPerfilTerminal ----

TPerfilTerminal::TPerfilTerminal() {
  NombreObjeto = "Perfil Terminal";
  CodigoObjeto = "PERTER";
  Tabla = "PERFIL_TERM";
  CamposClave = "PERFIL_";
  ClaveNumerica = 0;
}

TPerfilTerminal::~TPerfilTerminal() = default;

void TPerfilTerminal::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TPerfilTerminal::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("PERFIL_").AsString();
  Descripcion = dataset->FieldByName("DESCPERFIL").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TPerfilTerminal::GetClave() { return Variant(Codigo); }
void TPerfilTerminal::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TPerfilTerminal::GetDescripcion() { return Descripcion; }

}  // namespace qv::business

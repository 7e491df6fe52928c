#include "business/customers/GrupoCliente.h"

#include "platform/runtime/Exception.h"

namespace qv::business {

TGrupoCliente::TGrupoCliente() {
  Tabla = "GRUPO_CLIENTE";
  CamposClave = "GRUPO_CLIENTE_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
}

TGrupoCliente::~TGrupoCliente() = default;

TGrupoCliente& TGrupoCliente::operator=(const TGrupoCliente& o) {
  if (this == &o) return *this;
  GRUPO_CLIENTE_ = o.GRUPO_CLIENTE_;
  DESC_GRUPO_CLIENTE = o.DESC_GRUPO_CLIENTE;
  OBS_GRUPO_CLIENTE = o.OBS_GRUPO_CLIENTE;
  return *this;
}

void TGrupoCliente::Limpiar() {
  GRUPO_CLIENTE_.clear();
  DESC_GRUPO_CLIENTE.clear();
  OBS_GRUPO_CLIENTE.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TGrupoCliente::LeerCampos(TDataSet* dataset) {
  try {
    if (auto* f = dataset->FindField("GRUPO_CLIENTE_")) GRUPO_CLIENTE_ = f->AsString();
    if (auto* f = dataset->FindField("DESC_GRUPO_CLIENTE")) DESC_GRUPO_CLIENTE = f->AsString();
    if (auto* f = dataset->FindField("OBS_GRUPO_CLIENTE")) OBS_GRUPO_CLIENTE = f->AsString();
  } catch (const qv::Exception&) {
    // What was read stays; the flags say the object was not read.
    return;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TGrupoCliente::GetClave() { return Variant(GRUPO_CLIENTE_); }
void TGrupoCliente::SetClave(Variant clave) { GRUPO_CLIENTE_ = clave.ToString(); }
std::string TGrupoCliente::GetDescripcion() { return DESC_GRUPO_CLIENTE; }

}  // namespace qv::business

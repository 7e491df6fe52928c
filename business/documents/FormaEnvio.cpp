#include "business/documents/FormaEnvio.h"

namespace qv::business {

TFormaEnvio::TFormaEnvio() {
  Tabla = "FORMAENVIO";
  CamposClave = "FORMAENVIO_";
  ClaveNumerica = 0;
  LongitudCodigo = 3;
  NombreObjeto = "Forma Envío";
  CodigoObjeto = "FRMENV";
}

TFormaEnvio::~TFormaEnvio() = default;

TFormaEnvio& TFormaEnvio::operator=(const TFormaEnvio& o) {
  if (this == &o) return *this;
  FORMAENVIO_ = o.FORMAENVIO_;
  DESCRIPCION = o.DESCRIPCION;
  return *this;
}

void TFormaEnvio::Limpiar() {
  FORMAENVIO_.clear();
  DESCRIPCION.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TFormaEnvio::LeerCampos(TDataSet* dataset) {
  FORMAENVIO_ = dataset->FieldByName("formaenvio_").AsString();
  DESCRIPCION = dataset->FieldByName("Descripcion").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TFormaEnvio::GetClave() { return Variant(FORMAENVIO_); }
void TFormaEnvio::SetClave(Variant clave) { FORMAENVIO_ = clave.ToString(); }
std::string TFormaEnvio::GetDescripcion() { return DESCRIPCION; }

}  // namespace qv::business

#include "business/pos/TipoVenta.h"

#include "platform/runtime/StrUtils.h"

namespace qv::business {

TTipoVenta::TTipoVenta() {
  Tabla = "TIPOVENTA";
  CamposClave = "TIPOVENTA_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  NombreObjeto = "Tipo venta";
  CodigoObjeto = "TIPVEN";
}

TTipoVenta::~TTipoVenta() = default;

TTipoVenta& TTipoVenta::operator=(const TTipoVenta& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  return *this;
}

bool TTipoVenta::operator!=(const TTipoVenta& o) const {
  if (Codigo != o.Codigo) return true;
  return qv::Trim(Descripcion) != qv::Trim(o.Descripcion);
}

void TTipoVenta::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTipoVenta::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("TIPOVENTA_").AsString();
  Descripcion = dataset->FieldByName("DESCTIPOVENTA").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TTipoVenta::GetClave() { return Variant(Codigo); }
void TTipoVenta::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TTipoVenta::GetDescripcion() { return Descripcion; }

}  // namespace qv::business

#include "business/commercial/TarifaVenta.h"

#include <string>

#include "business/catalogue/LineaTarifaVenta.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TTarifaVenta::TTarifaVenta() {
  NombreObjeto = "Tarifa venta";
  CodigoObjeto = "TARVEN";
  Tabla = "TARIFAVENTA";
  CamposClave = "TARIFA_";
  ClaveNumerica = 1;
}

TTarifaVenta::~TTarifaVenta() { LimpiarLineas(); }

TTarifaVenta& TTarifaVenta::operator=(const TTarifaVenta& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  LimpiarLineas();
  for (const TLineaTarifaVenta* linea : o.Lineas) *NuevaLinea() = *linea;
  return *this;
}

void TTarifaVenta::Limpiar() {
  Codigo = 0;
  Descripcion.clear();
  LimpiarLineas();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TTarifaVenta::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("TARIFA_").AsInteger();
  Descripcion = dataset->FieldByName("DESCTARIFA").AsString();
  LimpiarLineas();
  dataset->First();
  if (dataset->FindField("NUMLIN_") != nullptr) {
    while (!dataset->Eof()) {
      if (dataset->FieldByName("NUMLIN_").IsNull()) break;
      NuevaLinea()->LeerCampos(dataset);
      dataset->Next();
    }
  }
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 1;
}

Variant TTarifaVenta::GetClave() { return Variant(static_cast<uint32_t>(Codigo)); }
void TTarifaVenta::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TTarifaVenta::GetDescripcion() { return Descripcion; }

int32_t TTarifaVenta::LimpiarLineas() { return Lineas.Clear(); }

TLineaTarifaVenta* TTarifaVenta::GetLinea(int32_t index) const {
  if (index < 0) throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return Lineas.Items(static_cast<size_t>(index));
}

TLineaTarifaVenta* TTarifaVenta::NuevaLinea() {
  auto* linea = new TLineaTarifaVenta();
  linea->Tarifa = this;
  Lineas.Add(linea);
  return linea;
}

void TTarifaVenta::NumerarLineas() {
  int32_t n = 0;
  for (TLineaTarifaVenta* linea : Lineas) linea->SetNumLinea(n++);
}

}  // namespace qv::business

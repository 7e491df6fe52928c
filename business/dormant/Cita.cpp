#include "business/dormant/Cita.h"

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"

namespace qv::business {

// ---- TEstadoCita ----

TEstadoCita::TEstadoCita() {
  NombreObjeto = "Estado Cita";
  CodigoObjeto = "ESTCIT";
  Tabla = "ESTADOCITA";
  CamposClave = "ESTADO_";
  ClaveNumerica = 1;
}

TEstadoCita::~TEstadoCita() = default;

void TEstadoCita::Limpiar() {
  Codigo = 0;
  Nombre.clear();
  Descripcion.clear();
  Color = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TEstadoCita::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("estado_").AsInteger();
  Nombre = dataset->FieldByName("nombre").AsString();
  Descripcion = dataset->FieldByName("descripcion").AsString();
  Color = dataset->FieldByName("color").AsInteger();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TEstadoCita::GetClave() { return Variant(Codigo); }
void TEstadoCita::SetClave(Variant /*clave*/) {}
std::string TEstadoCita::GetDescripcion() { return Descripcion; }
std::string TEstadoCita::GetImagen() { return std::string(); }

// ---- TCita ----

TCita::TCita()
    : Cliente(std::make_unique<TCliente>()),
      Vendedor(std::make_unique<TVendedor>()),
      Estado(std::make_unique<TEstadoCita>()) {
  NombreObjeto = "Cita";
  CodigoObjeto = "CITA";
  Tabla = "CITA";
  CamposClave = "CITA_";
  ClaveNumerica = 1;
}

TCita::~TCita() {
  Cliente.reset();
  Vendedor.reset();
  Estado.reset();
  LimpiarArticulos();
}

void TCita::Limpiar() {
  Codigo = 0;
  Contacto.clear();
  Telefono.clear();
  EventId.clear();
  EventCalendarId.clear();
  Email.clear();
  FechaIni = 0;
  FechaFin = 0;
  Cliente->Limpiar();
  Vendedor->Limpiar();
  if (Estado) Estado->Limpiar();
  LimpiarArticulos();
  EventSequence = 0;
  Enviada = false;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TCita::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("cita_").AsInteger();
  Cliente->SetCliente(dataset->FieldByName("cliente_").AsInteger());
  Vendedor->SetVendedor(dataset->FieldByName("vendedor_").AsString());
  Contacto = dataset->FieldByName("contacto").AsString();
  Telefono = dataset->FieldByName("telefono").AsString();
  FechaIni = dataset->FieldByName("fecha_ini").AsDateTime();
  FechaFin = dataset->FieldByName("fecha_fin").AsDateTime();
  Estado->SetEstado(dataset->FieldByName("ESTADO_").AsInteger());
  if (auto* f = dataset->FindField("COLORESTADO"); f != nullptr && Estado->Codigo != 0) {
    Estado->SetColor(f->AsInteger());
  }
  EventId = dataset->FieldByName("EventId").AsString();
  EventCalendarId = dataset->FieldByName("EventCalendarId").AsString();
  EventSequence = dataset->FieldByName("EventSequence").AsInteger();
  Enviada = dataset->FieldByName("enviada").AsString() == "S";
  Email = dataset->FieldByName("email").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TCita::GetClave() { return Variant(Codigo); }

void TCita::LimpiarArticulos() { Articulos.Clear(); }

}  // namespace qv::business

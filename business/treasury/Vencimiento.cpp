#include "business/treasury/Vencimiento.h"

#include "business/commercial/Vendedor.h"
#include "business/treasury/MovimientoCartera.h"

namespace qv::business {

TVencimiento::TVencimiento() : Vendedor(std::make_unique<TVendedor>()) {}

TVencimiento::~TVencimiento() {
  VaciarMovimientos();
  Vendedor.reset();
}

int32_t TVencimiento::VaciarMovimientos() { return Movimientos.Clear(); }

void TVencimiento::LiberarDocumento() {}

void TVencimiento::LeerReferencias(TDataSet*) {}

void TVencimiento::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("VENCIMIENTO_").AsInteger();
  Fecha = dataset->FieldByName("FECHA").AsDateTime();
  Numero = static_cast<uint16_t>(dataset->FieldByName("NUMERO").AsInteger());
  Concepto = dataset->FieldByName("CONCEPTO").AsString();
  Importe = dataset->FieldByName("IMPORTE").AsDouble();
  TipoPago = dataset->FieldByName("TIPOPAGO").AsString();
  const std::string estado = dataset->FieldByName("ESTADO").AsString();
  Estado = estado.empty() ? '\0' : estado[0];
  Remesado = dataset->FieldByName("REMESADO").AsString() == "S";
  Contabilizado = dataset->FieldByName("CONTABILIZADO").AsString() == "S";
  Referencia = dataset->FieldByName("REFERENCIA").AsString();
  LeerReferencias(dataset);
  Devuelto = dataset->FieldByName("DEVUELTO").AsString() == "S";
  if (auto* mov = dataset->FindField("MOV_VENDEDOR_")) {
    // The advance movement's salesperson wins, even when it is NULL.
    if (!mov->IsNull()) Vendedor->SetVendedor(mov->AsString());
  } else if (auto* f = dataset->FindField("VENDEDOR_")) {
    if (!f->IsNull()) Vendedor->SetVendedor(f->AsString());
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

}  // namespace qv::business

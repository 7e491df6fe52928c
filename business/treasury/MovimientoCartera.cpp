#include "business/treasury/MovimientoCartera.h"

#include "business/commercial/Vendedor.h"
#include "business/treasury/ConceptoCartera.h"

namespace qv::business {

TMovimientoCartera::TMovimientoCartera() : Vendedor(std::make_unique<TVendedor>()) {}

TMovimientoCartera::~TMovimientoCartera() {
  ConceptoCartera.reset();
  Vendedor.reset();
}

char TMovimientoCartera::GetTipo() const { return '\0'; }

void TMovimientoCartera::Limpiar() {
  Fecha = 0;
  Concepto.clear();
  Numero = 0;
  Debe = 0;
  Haber = 0;
  Contrapartida.clear();
  Contabilizado = false;
  Usado = 0;
  VtoRef = 0;
  NumRef = 0;
  Subtipo = SinSubtipo;
  Remesa = 0;
  if (ConceptoCartera) ConceptoCartera->Limpiar();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
}

void TMovimientoCartera::LeerCampos(TDataSet* dataset) {
  auto& concepto = dataset->FieldByName("CONCEPTO_");
  if (!concepto.IsNull() && ConceptoCartera) {
    ConceptoCartera->SetCodigo(concepto.AsInteger());
    if (auto* f = dataset->FindField("PARTIDA")) {
      const std::string partida = f->AsString();
      ConceptoCartera->SetPartida(partida.empty() ? '\0' : partida[0]);
    }
    if (auto* f = dataset->FindField("DESCRIPCION")) ConceptoCartera->SetDescripcion(f->AsString());
  }
  Fecha = dataset->FieldByName("FECHA").AsDateTime();
  Numero = static_cast<uint16_t>(dataset->FieldByName("NUMERO").AsInteger());
  Concepto = dataset->FieldByName("CONCEPTO").AsString();
  Debe = dataset->FieldByName("DEBE").AsDouble();
  Haber = dataset->FieldByName("HABER").AsDouble();
  Contrapartida = dataset->FieldByName("CONTRAPARTIDA").AsString();
  Contabilizado = dataset->FieldByName("CONTABILIZADO").AsString() == "S";
  const std::string subtipo = dataset->FieldByName("SUBTIPO").AsString();
  Subtipo = subtipo.empty() ? '\0' : subtipo[0];
  Usado = dataset->FieldByName("USADO").AsDouble();
  auto& vtoRef = dataset->FieldByName("VTO_REF");
  if (!vtoRef.IsNull()) VtoRef = vtoRef.AsInteger();
  auto& numRef = dataset->FieldByName("NUM_REF");
  if (!numRef.IsNull()) NumRef = numRef.AsInteger();
  auto& vendedor = dataset->FieldByName("VENDEDOR_");
  if (!vendedor.IsNull()) Vendedor->SetVendedor(vendedor.AsString());
  auto* remesa = dataset->FindField("Remesa_");
  Remesa = remesa != nullptr ? remesa->AsInteger() : 0;
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

void TMovimientoCartera::SetImporte(double importe) {
  if (!ConceptoCartera) return;
  if (ConceptoCartera->Partida == 'D') {
    Debe = importe;
  } else if (ConceptoCartera->Partida == 'H') {
    Haber = importe;
  }
}

TMvtoCarteraCobro::TMvtoCarteraCobro() {
  NombreObjeto = "Mvto Cartera Cliente";
  CodigoObjeto = "CARCLI";
  ConceptoCartera = std::make_unique<TConceptoCarteraCliente>();
}

TMvtoCarteraPago::TMvtoCarteraPago() {
  NombreObjeto = "Mvto Cartera Proveedor";
  CodigoObjeto = "CARPRV";
  ConceptoCartera = std::make_unique<TConceptoCarteraProveedor>();
}

}  // namespace qv::business

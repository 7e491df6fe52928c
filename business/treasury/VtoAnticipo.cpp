#include "business/treasury/VtoAnticipo.h"

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/purchases/Proveedor.h"

namespace qv::business {

namespace {

// The five reference columns of a REFERENCIASVTO row (NULL reads as 0).
void LeerRef(TDataSet* ds, int32_t& tipo, int32_t& serie, int32_t& numDoc, double& importe,
             int32_t& factura) {
  tipo = ds->FieldByName("TIPO_REF").AsInteger();
  serie = ds->FieldByName("SERIE_REF").AsInteger();
  numDoc = ds->FieldByName("NUMDOC_REF").AsInteger();
  importe = ds->FieldByName("IMPORTE_REF").AsDouble();
  factura = ds->FieldByName("FACTURA_REF").AsInteger();
}

}  // namespace

// ---- TVtoAnticipoCobro ----

TVtoAnticipoCobro::TVtoAnticipoCobro() : Cliente(std::make_unique<TCliente>()) {}

TVtoAnticipoCobro::~TVtoAnticipoCobro() {
  Cliente.reset();
  if (DocumentoPedido || DocumentoAlbaran) LiberarDocumento();
}

void TVtoAnticipoCobro::LiberarDocumento() {
  delete Documento;
  Documento = nullptr;
  DocumentoPedido = false;
  DocumentoAlbaran = false;
}

TVtoAnticipoCobro& TVtoAnticipoCobro::operator=(const TVtoAnticipoCobro& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Fecha = o.Fecha;
  Numero = o.Numero;
  Concepto = o.Concepto;
  Importe = o.Importe;
  TipoPago = o.TipoPago;
  Estado = o.Estado;
  Remesado = o.Remesado;
  Contabilizado = o.Contabilizado;
  Referencia = o.Referencia;
  *Cliente = *o.Cliente;
  ConceptoCartera = o.ConceptoCartera;
  Devuelto = o.Devuelto;
  *Vendedor = *o.Vendedor;
  return *this;
}

void TVtoAnticipoCobro::Limpiar() {}

void TVtoAnticipoCobro::LeerReferencias(TDataSet* dataset) {
  LeerRef(dataset, TipoRef, SerieRef, NumDocRef, ImporteRef, FacturaRef);
}

// ---- TVtoAnticipoPago ----

TVtoAnticipoPago::TVtoAnticipoPago() : Proveedor(std::make_unique<TProveedor>()) {}

TVtoAnticipoPago::~TVtoAnticipoPago() {
  Proveedor.reset();
  if (DocumentoPedido || DocumentoAlbaran) LiberarDocumento();
}

void TVtoAnticipoPago::LiberarDocumento() {
  delete Documento;
  Documento = nullptr;
  DocumentoPedido = false;
  DocumentoAlbaran = false;
}

void TVtoAnticipoPago::Limpiar() {}

void TVtoAnticipoPago::LeerReferencias(TDataSet* dataset) {
  LeerRef(dataset, TipoRef, SerieRef, NumDocRef, ImporteRef, FacturaRef);
}

}  // namespace qv::business

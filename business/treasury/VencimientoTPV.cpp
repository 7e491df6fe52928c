#include "business/treasury/VencimientoTPV.h"

#include "business/customers/Cliente.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"

namespace qv::business {

namespace {

// A new document of the source's kind with the source's number, a copy of
// its customer, and its till's series and code.
template <typename TDoc>
TDoc* CopiarDocumento(const TDoc& origen) {
  auto* doc = new TDoc();
  doc->SetNumero(origen.GetNumero());
  if (doc->Cliente && origen.Cliente) *doc->Cliente = *origen.Cliente;
  const TCaja* cajaOrigen =
      origen.Turno && origen.Turno->Caja ? origen.Turno->Caja.get() : nullptr;
  TCaja* caja = doc->Turno && doc->Turno->Caja ? doc->Turno->Caja.get() : nullptr;
  if (caja != nullptr && cajaOrigen != nullptr) {
    if (caja->Serie && cajaOrigen->Serie) caja->Serie->SERIE_ = cajaOrigen->Serie->SERIE_;
    caja->SetCodigo(cajaOrigen->Codigo);
  }
  return doc;
}

}  // namespace

TVencimientoTPV::TVencimientoTPV() : Cliente(std::make_unique<TCliente>()) {}

TVencimientoTPV::~TVencimientoTPV() {
  Cliente.reset();
  if (FacturaPropia) {
    delete Factura;
    Factura = nullptr;
  }
  if (TicketPropio) {
    delete Ticket;
    Ticket = nullptr;
  }
}

void TVencimientoTPV::LiberarDocumento() {
  delete Factura;
  Factura = nullptr;
  FacturaPropia = false;
  delete Ticket;
  Ticket = nullptr;
  TicketPropio = false;
}

TVencimientoTPV& TVencimientoTPV::operator=(const TVencimientoTPV& o) {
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
  // The new document is built before the one this due date owns is freed:
  // the source may point at that very document. A document built by an
  // earlier copy or load is not left behind.
  if (o.Factura != nullptr) {
    TFacturaTPV* factura = CopiarDocumento(*o.Factura);
    if (FacturaPropia) delete Factura;
    Factura = factura;
    FacturaPropia = true;
  }
  if (o.Ticket != nullptr) {
    TTicket* ticket = CopiarDocumento(*o.Ticket);
    if (TicketPropio) delete Ticket;
    Ticket = ticket;
    TicketPropio = true;
  }
  *Cliente = *o.Cliente;
  Devuelto = o.Devuelto;
  return *this;
}

void TVencimientoTPV::Limpiar() {}

void TVencimientoTPV::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("VENCIMIENTO_").AsInteger();
  Fecha = dataset->FieldByName("FECHA").AsDateTime();
  Numero = static_cast<uint16_t>(dataset->FieldByName("NUMERO").AsInteger());
  Concepto = dataset->FieldByName("CONCEPTO").AsString();
  Importe = dataset->FieldByName("IMPORTE").AsDouble();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

}  // namespace qv::business

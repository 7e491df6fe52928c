/*
 * Stores, loads and copies a point-of-sale due date, whose document is an invoice or a ticket.
 * Save writes the base row first and then one VENCIMIENTOTPV row that names the document by
 * series, till and number; Consulta reads it back and builds a light document holding little more
 * than those keys and the customer. Either document pointer may be borrowed, so FacturaPropia and
 * TicketPropio decide what the destructor, a copy or a reload deletes. Codigo has to be set before
 * Consulta, and a document attached before Save.
 */
#include "business/treasury/VencimientoTPV.h"

#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/treasury/Comun.h"
#include "business/treasury/MovimientoCartera.h"

namespace qv::business {

namespace {

// A new document of the source's kind with the source's number, a copy of
// its customer, and its till's series and code.
template <typename TDoc>
TDoc* CopiarDocumento(const TDoc& origen) {
  // The caller owns the result. Each link is tested on both sides, so a missing customer, till or
  // series is skipped and the new document keeps its default. The closing date is not carried
  // over.
  auto* doc = new TDoc();
  doc->SetNumero(origen.GetNumero());
  if (doc->Cliente && origen.Cliente) *doc->Cliente = *origen.Cliente;
  const TCaja* cajaOrigen = origen.Turno && origen.Turno->Caja ? origen.Turno->Caja.get() : nullptr;
  TCaja* caja = doc->Turno && doc->Turno->Caja ? doc->Turno->Caja.get() : nullptr;
  if (caja != nullptr && cajaOrigen != nullptr) {
    if (caja->Serie && cajaOrigen->Serie) caja->Serie->SERIE_ = cajaOrigen->Serie->SERIE_;
    caja->SetCodigo(cajaOrigen->Codigo);
  }
  return doc;
}

const TCaja* CajaDe(const TDocumentoVenta* doc) {
  return doc != nullptr && doc->Turno && doc->Turno->Caja ? doc->Turno->Caja.get() : nullptr;
}

// Customer, till series, till and number of the document (each NULL when
// not above 0), under the number parameter given.
void ParametrosDocumento(TIBSQL* sql, const TDocumentoVenta& doc, const char* numero) {
  // A missing customer goes in as 0, while the three keys below turn 0 into NULL. With till 2,
  // series 1 and number 0, CAJA_ and SERIE_ are stored and the number column is NULL.
  sql->ParamByName("CLIENTE_").SetInteger(doc.Cliente ? doc.Cliente->CLIENTE_ : 0);
  const TCaja* caja = CajaDe(&doc);
  const int32_t serie = caja != nullptr && caja->Serie ? caja->Serie->SERIE_ : 0;
  const int32_t codigo = caja != nullptr ? caja->Codigo : 0;
  BindNullIfNotAboveZero(sql->ParamByName("SERIE_"), serie);
  BindNullIfNotAboveZero(sql->ParamByName("CAJA_"), codigo);
  BindNullIfNotAboveZero(sql->ParamByName(numero), doc.Numero);
}

// Fills a document built by the load from the row.
void RellenarDocumento(TDocumentoVenta& doc, TIBQuery* q, const char* numero) {
  doc.SetNumero(q->FieldByName(numero).AsInteger());
  if (doc.Turno && doc.Turno->Caja) {
    TCaja& caja = *doc.Turno->Caja;
    if (caja.Serie) caja.Serie->SetSerie(q->FieldByName("SERIE_").AsInteger());
    caja.SetCodigo(q->FieldByName("CAJA_").AsInteger());
  }
  if (doc.Cliente) {
    doc.Cliente->SetCliente(q->FieldByName("TERCERO_").AsInteger());
    doc.Cliente->SetNombre(q->FieldByName("NOMTERCERO").AsString());
    doc.Cliente->SetCtaContable(q->FieldByName("CTACONTABLE").AsString());
  }
}

}  // namespace

// Defined here because unique_ptr must see the complete TCliente to destroy it, and the header
// only forward-declares the class.
TVencimientoTPV::TVencimientoTPV() : Cliente(std::make_unique<TCliente>()) {}

// Each flag is tested by itself, since one document can be owned while the other is borrowed.
// LiberarDocumento would not do here: it deletes both whatever the flags say.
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

// Does not consult the flags, so call it only when both documents may go. Nulling the pointers
// keeps the destructor from deleting them a second time.
void TVencimientoTPV::LiberarDocumento() {
  delete Factura;
  Factura = nullptr;
  FacturaPropia = false;
  delete Ticket;
  Ticket = nullptr;
  TicketPropio = false;
}

TVencimientoTPV& TVencimientoTPV::operator=(const TVencimientoTPV& o) {
  // Without this, assigning an object to itself would swap its documents for copies that carry
  // only the keys and the customer.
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
  // The cast keeps 16 bits, so a column value of 65537 would read as 1.
  Numero = static_cast<uint16_t>(dataset->FieldByName("NUMERO").AsInteger());
  Concepto = dataset->FieldByName("CONCEPTO").AsString();
  Importe = dataset->FieldByName("IMPORTE").AsDouble();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TVencimientoTPV::Save(TIBSQL* sql) {
  // Tested before the base Save, so a due date without a document fails before a row is written.
  if (Factura == nullptr && Ticket == nullptr) {
    throw qv::Exception("Vencimiento TPV " + ConCeros(Codigo, 7) + " sin factura ni ticket");
  }
  TVencimiento::Save(sql);
  sql->Close();
  // The invoice wins when both are set, and the ticket is then not stored. Each insert names only
  // its own document column, the one Consulta later tests for NULL.
  if (Factura != nullptr) {
    SetSQL(sql,
           {"INSERT INTO VENCIMIENTOTPV (CLIENTE_, SERIE_, CAJA_, FACTURA_, NUMERO,VENCIMIENTO_,"
            "COBRADO) VALUES (:CLIENTE_,:SERIE_,:CAJA_,:FACTURA_,:NUMERO,:VENCIMIENTO_,"
            ":COBRADO)"});
    ParametrosDocumento(sql, *Factura, "FACTURA_");
  } else {
    SetSQL(sql,
           {"INSERT INTO VENCIMIENTOTPV (CLIENTE_, SERIE_, CAJA_, TICKET_, NUMERO,VENCIMIENTO_,"
            "COBRADO) VALUES (:CLIENTE_,:SERIE_,:CAJA_,:TICKET_,:NUMERO,:VENCIMIENTO_,"
            ":COBRADO)"});
    ParametrosDocumento(sql, *Ticket, "TICKET_");
  }
  sql->ParamByName("NUMERO").SetInteger(Numero);
  sql->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  sql->ParamByName("COBRADO").SetString(TextoLetra(Cobrado));
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TVencimientoTPV::Consulta(TIBQuery* query) {
  static constexpr const char* kCampos =
      "SELECT VENCIMIENTO_, VTO.FECHA, VTO.CONCEPTO, VTO.IMPORTE, VTO.ESTADO, VTO.REMESADO, "
      "VTO.TIPOPAGO, VTO.REMESA_, VTO.CAJA_, VTO.SERIE_, VTO.FACTURA_, VTO.TICKET_, "
      "CAST(F.FECHACIERRE AS DATE) AS FECHAFACTURA, VTO.NUMERO, VTO.TERCERO_, VTO.NOMTERCERO, "
      "VTO.CONTABILIZADO, VTO.COBRO_PAGO, VTO.CTACONTABLE, VTO.REFERENCIA, VTO.DEVUELTO";
  query->Close();
  // Both halves use an outer join, so each returns the due date even when its document table has
  // no match, and UNION ALL keeps duplicates. One stored due date therefore gives filas = 2, so
  // compare the result with 0 and not with 1.
  SetSQL(query, {kCampos,
                 "FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN FACTURA F ON VTO.CAJA_=F.CAJA_ AND "
                 "VTO.SERIE_=F.SERIE_ AND VTO.FACTURA_=F.FACTURA_",
                 "WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_", "UNION ALL ", kCampos,
                 "FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN TICKET F ON VTO.CAJA_=F.CAJA_ AND "
                 "VTO.SERIE_=F.SERIE_ AND VTO.TICKET_=F.TICKET_",
                 "WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  const int32_t filas = AbrirYLeer(query);
  if (filas == 0) return 0;
  const std::string cobrado = query->FieldByName("COBRO_PAGO").AsString();
  // An empty COBRO_PAGO becomes '\0', which is neither 'N' nor 'S'.
  Cobrado = cobrado.empty() ? '\0' : cobrado[0];
  const TDateTime fecha = query->FieldByName("FECHAFACTURA").AsDateTime();
  if (!query->FieldByName("FACTURA_").IsNull()) {
    // Only an owned invoice is freed before the pointer is replaced; a borrowed one is just let
    // go. The ticket below follows the same rule with its own flag.
    if (FacturaPropia) delete Factura;
    auto* f = new TFacturaTPV();
    f->SetFechaCierre(fecha);
    RellenarDocumento(*f, query, "FACTURA_");
    Factura = f;
    FacturaPropia = true;
  }
  if (!query->FieldByName("TICKET_").IsNull()) {
    if (TicketPropio) delete Ticket;
    auto* t = new TTicket();
    t->SetFechaCierre(fecha);
    RellenarDocumento(*t, query, "TICKET_");
    Ticket = t;
    TicketPropio = true;
  }
  Cliente->SetCliente(query->FieldByName("TERCERO_").AsInteger());
  Cliente->SetNombre(query->FieldByName("NOMTERCERO").AsString());
  Cliente->SetCtaContable(query->FieldByName("CTACONTABLE").AsString());
  return TerminarConsulta(query, filas);
}

int32_t TVencimientoTPV::NuevoNumero(TIBQuery* query) {
  query->Close();
  SetSQL(query, {"SELECT numero FROM vencimientotpv WHERE caja_=:caja_ and "
                 "serie_=:serie_ AND factura_=:factura_ ORDER BY numero ASC;"});
  // CajaDe accepts null, so without an invoice the query runs with 0 in its three keys instead of
  // failing.
  const TCaja* caja = CajaDe(Factura);
  query->ParamByName("caja_").SetInteger(caja != nullptr ? caja->Codigo : 0);
  query->ParamByName("serie_").SetInteger(caja != nullptr && caja->Serie ? caja->Serie->SERIE_ : 0);
  query->ParamByName("factura_").SetInteger(Factura != nullptr ? Factura->Numero : 0);
  Abrir(query);
  // The ceiling is UINT16_MAX because LeerCampos narrows the number to 16 bits.
  const int32_t n = PrimerNumeroLibre(query, UINT16_MAX, "el número de vencimiento de la factura");
  query->Close();
  return n;
}

TMovimientoCartera* TVencimientoTPV::CrearMovimientoInicial() { return MovimientoInicial(true); }

double TVencimientoTPV::Saldo(TIBQuery* query) { return SaldoMovimientos(query, true); }

int32_t TVencimientoTPV::EliminarMovimientosPosteriores(TIBSQL* sql) {
  // Movements of this kind carry TIPO_ 'C', with its own letter 'T' in SUBTIPO. Of movements 1, 2
  // and 3, the last two go and number 1 stays.
  return BorrarMovimientosPosteriores(sql,
                                      "DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='C' AND "
                                      "VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1 AND SUBTIPO='T'");
}

void TVencimientoTPV::MarcarSaldado(TIBSQL*) { Cobrado = 'S'; }

}  // namespace qv::business

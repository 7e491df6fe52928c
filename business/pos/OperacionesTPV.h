// What the ticket and the point-of-sale invoice do alike: the first-gap
// numbering of a series, the split-payment rows, the point-of-sale due date
// with the customer's balance, the guard against removing due dates that
// were collected or remitted, the load of the stored sale lines (one line
// may span several rows: variant values, set-menu courses, extras), and the
// stock and rebate walk over the lines. Each document names its own tables
// and key column; nothing here commits.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "platform/db/IBX.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TCliente;
class TConjuntoImportesFP;
class TDocumentoVenta;
class TLineaVenta;
class TVencimientoTPV;

// The tables of one kind of point-of-sale document.
struct TablasTPV {
  const char* cabecera;  // "TICKET" / "FACTURA"
  const char* clave;     // "TICKET_" / "FACTURA_"
  const char* lineas;    // "LINEAVENTA" / "LINEAFACTURA"
  const char* valores;   // "VAL_PROP_LINEAVENTA" / "VAL_PROP_LINEAFACTURA"
  const char* pagos;     // "TICKET_FP" / "FACTURA_FP"
  bool factura;          // the invoice's variations of the line load
  bool aparcado;         // the parked ticket's: kitchen-order state, no rebates
  const char* unionValores;  // how a line row meets its property values
  // The reserved ticket's: no series, salesperson name, offer, voucher kit
  // nor kitchen state; variants matched against the article's stored ones.
  bool reservado = false;
};

extern const TablasTPV kTablasTicket;
extern const TablasTPV kTablasFacturaTPV;
extern const TablasTPV kTablasAparcado;
extern const TablasTPV kTablasReservado;

// The texts of a header row's insert, every column of the list bound from
// the parameter of its name: "INSERT INTO tabla (C1, C2, ...)" and
// "VALUES (:C1, :C2, ...)".
std::array<std::string, 2> TextoInsertTPV(const std::string& tabla, std::span<const char* const> columnas);
// The set list of an update, "C1 = :C1, C2 = :C2, ...", without the columns
// that salta (when given) names.
std::string ListaSetTPV(std::span<const char* const> columnas, bool (*salta)(const std::string&) = nullptr);

// The key a document's rows carry: its number, its till and the till's series.
int32_t SerieTPV(const TDocumentoVenta& d);
int32_t CajaTPV(const TDocumentoVenta& d);

// The first number of the series that no header row holds (rows numbered 0
// ignored; 1 for an empty series; stops at 2147483647).
int32_t PrimerNumeroLibreTPV(qv::db::TIBQuery* query, const TablasTPV& t, int32_t serie);

// Split payment: one row per item, NUMERO its position from 0 and
// CTACONTABLEFP NULL for a blank account; the item count.
int32_t InsertarPagosTPV(qv::db::TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d);
// Empties the document's split payment and reloads it in NUMERO order, the
// stored description and account coming first; the row count.
int32_t CargarPagosTPV(qv::db::TIBQuery* query, const TablasTPV& t, TDocumentoVenta& d);
int32_t EliminarPagosTPV(qv::db::TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d);

// The cash amount, and the change with the notes, of the stored header;
// rows affected.
int32_t UpdateContadoTPV(qv::db::TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d);
int32_t UpdateCambioTPV(qv::db::TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d);

// Whether a due date of the document carries a movement after its initial
// one (a collection) or is remitted: such a due date must not be removed.
bool VencimientosCobradosTPV(qv::db::TIBQuery* query, const TablasTPV& t, const TDocumentoVenta& d);
// VencimientosCobradosTPV on a query of its own; when it holds, reports the
// refusal (titulo; "No se puede <accion> <documento> ... ya que tiene
// vencimientos cobrados y/o remesados") and answers true.
bool RechazadoPorVencimientosTPV(qv::db::TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d,
                                 const std::string& titulo, const std::string& accion,
                                 const std::string& documento);
// The key of the document as its messages give it: series/number.
std::string ClaveTPV(const TDocumentoVenta& d);
// The TicketBAI record named by the row's TICKETBAI_ID (or the id the
// document holds when the row has no such column), loaded on temporal, in
// place of any record held before; none below 1. A failure is reported.
void CargarTicketBaiTPV(qv::db::TIBQuery* ds, qv::db::TIBQuery* temporal, TDocumentoVenta& d,
                        const std::string& documento);

// Adds amount to the stored DEBE and SALDO of the customer, in SQL so that
// concurrent bookings add up, and to the object's figures; nothing at all
// for an amount of 0 or a customer without code.
void SumarDebeCliente(qv::db::TIBSQL* sql, TCliente& cliente, double importe);

// Stores the due date (when there is one) and books its amount on the
// document's customer; the rows of the due date's save, 0 without one.
int32_t InsertarVencimientoTPV(qv::db::TIBSQL* sql, TVencimientoTPV* vencimiento, TCliente& cliente);
// Deletes the document's due dates and takes their movements' debit and
// credit off the customer they were booked on (in SQL, nothing when the sums
// are 0).
void EliminarVencimientosTPV(qv::db::TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d);
// The document's first stored due date (lowest instalment), read into a due
// date that points back at the document; the row count. Null when none.
int32_t CargarVencimientoTPV(qv::db::TIBQuery* query, const TablasTPV& t, TDocumentoVenta& d,
                             TVencimientoTPV*& vencimiento);
// A due date of the document for amount, dated at its closing date, with a
// copy of its customer, instalment 1 and concepto as its text.
TVencimientoTPV* CrearVencimientoTPV(TDocumentoVenta& d, double importe, const std::string& concepto);

// The parts a point-of-sale document holds through its sales-document base:
// its constructor gives it an empty line list and an empty split payment,
// its destructor frees the lines and their list, the TicketBAI record and
// the split payment.
void CrearPartesTPV(TDocumentoVenta& d);
void LiberarPartesTPV(TDocumentoVenta& d);
// The line at index of the list (may be empty); EListError outside it.
TLineaVenta* LineaTPV(const TDocumentoVenta& d, int32_t index);

// Stores every line of the list in order into tabla, each numbered by its
// position (empty entries skipped); the length of the list.
int32_t InsertarLineasTPV(qv::db::TIBSQL* sql, TDocumentoVenta& d, const std::string& tabla);

// Rebuilds the document's line list from its stored rows; the row count.
int32_t CargarLineasTPV(qv::db::TIBQuery* query, const TablasTPV& t, TDocumentoVenta& d);

// Moves the goods of the document's lines out of (signo 1) or back into
// (signo -1) the stock of its till's warehouse; an undo gives back exactly
// what the move took (an article sold by boxes moves by its boxes both ways).
void MoverStockTPV(qv::db::TIBSQL* sql, TDocumentoVenta& d, double signo);
// The customer's rebates of each line at fecha: after a stock move each line
// gets its own share of the rebate's generated amount; after an undo the
// rebate is recomputed without the line and the line's values cleared.
void RapelesTPV(qv::db::TIBSQL* sql, TDocumentoVenta& d, qv::TDateTime fecha, bool deshacer);

}  // namespace qv::business

// TTicket: the point-of-sale ticket, a TICKET row with its sale lines in
// LINEAVENTA, its split payment in TICKET_FP and, when part of it is sold on
// account, one point-of-sale due date; also the state it carries while it
// stands for a parked ticket (TICKET_APARCADO, kitchen orders) or was taken
// from one.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/documents/DocumentoVenta.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Variant.h"

namespace qv::business {

class TVencimientoTPV;

// A record a caller links to a ticket: a business object stored (Save) with
// the ticket, under the ticket's number and its till's series, with a flag
// and the text of where it came from.
class TRegistroVinculadoTicket : public TObjetoGestion {
 public:
  int32_t Serie = 0;
  int32_t Numero = 0;
  bool Marca = false;
  std::string Origen;
};

class TTicket : public TDocumentoVenta {
 public:
  // NombreClase "TTicket", an empty line list and an empty split payment; no
  // TicketBAI record and no due date; printed.
  TTicket();
  // Frees the lines and their list, the due date, the TicketBAI record and
  // the split payment.
  ~TTicket() override;

  qv::TDateTime FECHAAPERTURA = 0;  // FECHAAPERTURA, when the ticket was opened
  float MARVINO = 0;                // MARVINO, amount charged to a hotel room
  std::string HABITACION_MARVINO;   // HABITACION_MARVINO, the hotel room
  bool IMPRESO = true;              // IMPRESO ('S'/'N')
  bool IMPRESOBORRADOR = false;     // IMPRESOBORRADOR of a parked ticket
  // True while the ticket stands for a parked ticket of the database.
  bool Aparcado = false;
  int32_t NUMCOMANDA = 0;           // NUMCOMANDA, kitchen-order number
  std::string REFERENCIA;           // REFERENCIA
  qv::TDateTime HORAIMPCUENTA = 0;  // HORAIMPCUENTA, when the bill was printed
  qv::TDateTime HORAENVORDEN = 0;   // HORAENVORDEN of a parked ticket
  // Highest ESTADO_PREP of the parked ticket's kitchen-order lines; "0" when
  // there is none.
  std::string ESTADO_PREP = "0";
  std::string ID;              // ID, the GUID across parked and stored forms
  std::string TPVPC_CECABANK;  // TPVPC_CECABANK, card-terminal data
  // Due date of the amount sold on account; owned, null when none.
  std::unique_ptr<TVencimientoTPV> Vencimiento;
  // The stored ticket a parked ticket became (TICKET_DEF, SERIE_DEF).
  int32_t TICKET_DEF = 0;
  int32_t SERIE_DEF = 0;
  // Key of the parked row the ticket was loaded from (TICKET_, SERIE_, CAJA_
  // of TICKET_APARCADO); 0 when it was not.
  int32_t TicketAparcado = 0;
  int32_t SerieAparcado = 0;
  int32_t CajaAparcado = 0;
  // MAXORDENVIADO, highest course sent; the column is 16-bit and the parked
  // update sends the low 16 bits.
  int32_t MAXORDENVIADO = 0;
  bool ValidadoAparcado = false;   // VALIDADO of the parked row
  // Voucher numbering of the vouchers sold on the ticket: the block of the
  // delegation number, used only when the switch is neither 0 nor -1.
  int32_t DelegacionBono = 0;
  int32_t SwitchBono = -1;
  // A record the caller attaches; the ticket's insert gives it the ticket's
  // key, clears its flag, sets its origin "platora" and stores it. Not owned.
  TRegistroVinculadoTicket* RegistroVinculado = nullptr;

  // The stored ticket, keyed by its number and its till's series; every
  // operation takes the caller's query or statement and never commits.

  // The first free number of the till's series (shared by every till of
  // the series), given to the ticket and returned.
  qv::Variant NuevoNumero(qv::db::TIBQuery* query);
  // The highest number of the till in its series; 0 when none.
  int32_t UltimoNumero(qv::db::TIBQuery* query);
  // Frees the lines, loads the header (SetDatos) when the row exists, then
  // the payments; the header rows found (0 or 1).
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // Reads the header of the positioned TICKET row, then the lines, the due
  // date and the TicketBAI record. A failing column or load ends the read
  // where it failed; the failure is reported (not raised).
  int32_t SetDatos(qv::db::TDataSet* dataset) override;
  // Whether exactly one TICKET row has the ticket's number and series.
  bool ConsultaCabecera(qv::db::TIBQuery* query) override;
  // Rebuilds the line list from LINEAVENTA; the rows read.
  int32_t CargarLineas(qv::db::TIBQuery* query) override;
  // InsertarTicket, deleting the parked copy first.
  int32_t Save(qv::db::TIBSQL* sql) override;
  // Inserts the header, then the TicketBAI link, the lines, the due date and
  // the payments; new and modified cleared. Rows of the header insert.
  int32_t InsertarTicket(qv::db::TIBSQL* sql, bool eliminarAparcado);
  // Rewrites the header, then replaces lines, payments and due date. Refused
  // (0, a warning, nothing written) while a due date of the ticket was
  // collected or remitted. Rows of the header update.
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Deletes lines, due dates, payment rows, property values and header;
  // refused like Update. Rows of the header delete.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  // Stores every line (its position as its line number) into LINEAVENTA,
  // under the till of the stored header when the ticket has a definitive
  // number; the till is put back in every case.
  void InsertarLineas(qv::db::TIBSQL* sql);
  int32_t EliminarLineas(qv::db::TIBSQL* sql) override;
  virtual int32_t UpdateImpreso(qv::db::TIBSQL* sql);
  int32_t Validar(qv::db::TIBSQL* sql) override;
  int32_t UpdateTicketBaiId(qv::db::TIBSQL* sql) override;
  int32_t UpdateContado(qv::db::TIBSQL* sql);
  int32_t UpdateCambio(qv::db::TIBSQL* sql);

  // Split payment in TICKET_FP.
  int32_t InsertarPagos(qv::db::TIBSQL* sql);
  int32_t CargarPagos(qv::db::TIBQuery* query);
  int32_t EliminarPagos(qv::db::TIBSQL* sql);
  // The due date of the amount sold on account, booked on the customer's
  // DEBE and SALDO in SQL (nothing for no due date); rows of its save.
  int32_t InsertarVencimiento(qv::db::TIBSQL* sql);
  // A new due date for amount: "Vto. Ticket: " number/series/till.
  void CrearVencimiento(qv::db::TIBQuery* query, double importe);
  int32_t CargarVencimiento(qv::db::TIBQuery* query);
  // Deletes the ticket's due dates and takes their movements off the
  // customer's balance.
  void EliminarVencimientos(qv::db::TIBSQL* sql);
  // Parked tickets (TICKET_APARCADO with their lines in
  // LINEAVENTA_APARCADO), always written back under the parked key they were
  // loaded with.

  // Rewrites the parked header and its lines; parked. A definitive number
  // whose ticket no longer exists is cleared first. Rows of the header.
  virtual int32_t ModificarAparcado(qv::db::TIBSQL* sql);
  // Deletes the parked copy (its lines and header) by the parked key when
  // porClaveAparcado, else by the ticket's own (the number then becomes 0);
  // not parked, parked key 0. The rows of the header.
  virtual int32_t EliminarAparcado(qv::db::TIBSQL* sql, bool porClaveAparcado);
  // Loads the parked ticket of the number and the till's series (its
  // customer must exist); the line rows read, 0 when there is none or its
  // header could not be read (the failure is reported). Parked when lines
  // were read.
  virtual int32_t ConsultaAparcado(qv::db::TIBQuery* query);
  // The same by the parked ticket's GUID (ID).
  virtual int32_t ConsultaAparcadoPorId(qv::db::TIBQuery* query);
  // The next value of ID_TICKETAPARCADO, which becomes the number.
  virtual int32_t NuevoIdAparcado(qv::db::TIBQuery* query);
  // Marks the parked lines sent to the kitchen; rows affected.
  virtual int32_t MarcarComandaImpresa(qv::db::TIBSQL* sql);
  // Reads a parked header row; false (after reporting) when a column could
  // not be read, the fields read before it keeping their new values.
  bool LeerCabeceraAparcado(qv::db::TIBQuery* dataset);
  int32_t CargarLineasAparcado(qv::db::TIBQuery* query);
  void InsertarLineasAparcado(qv::db::TIBSQL* sql);
  int32_t EliminarLineasAparcado(qv::db::TIBSQL* sql, bool porClaveAparcado);
  // Whether TICKET holds the definitive number and series.
  bool ExisteDefinitivo(qv::db::TIBSQL* sql);

  // Reserved tickets (TICKET_RESERVADO, LINEAVENTA_RESERVADO): keyed by
  // their number alone, shared by every till.

  // The first free reserved number, which becomes the number.
  virtual int32_t NuevoNumeroReservado(qv::db::TIBQuery* query);
  // Loads the reserved ticket of the number with its lines; 1 when found, 0
  // when not or when its header could not be read (the failure reported).
  virtual int32_t ConsultaReservado(qv::db::TIBQuery* query);
  virtual int32_t EliminarReservado(qv::db::TIBSQL* sql);
  // Rewrites the reserved header (under the till's code) and its lines.
  virtual int32_t ModificarReservado(qv::db::TIBSQL* sql);
  // Reads a reserved header row, then its lines; false (after reporting)
  // when a column could not be read.
  bool LeerCabeceraReservado(qv::db::TIBQuery* dataset);
  int32_t CargarLineasReservado(qv::db::TIBQuery* query);
  // The lines written as reserved lines, their row numbers going on from
  // the running row number; the number of lines.
  int32_t InsertarLineasReservado(qv::db::TIBSQL* sql);
  int32_t EliminarLineasReservado(qv::db::TIBSQL* sql);

  // Base, VAT, surcharge and total from the recalculated lines less the
  // customer's discount, which becomes the document's; APAGAR = total -
  // BONIFICACION.
  void CalcularTotales(qv::db::TIBQuery* query) override;
  // The same from the lines' amounts as they stand.
  virtual void AplicarDescuentoDocumento();
  // The customer's discount on base, VAT and surcharge (it becomes the
  // document's), then total, VAT and surcharge rounded to the cent and the
  // base what is left of the total.
  void AplicarDescuentoCliente();
  // Removes the offers the ticket applied, then (when asked, on a new or
  // modified ticket) applies the offers in force to the open lines, and
  // recomputes each line's VAT and surcharge for prices with or without
  // them (conIva, conRecargo) and the totals; hotel charge and allowance 0.
  virtual void AplicarOfertas(bool conIva, bool conRecargo, bool aplicar, qv::db::TIBQuery* query);
  // Frees the offers the ticket applied and clears their discounts; the
  // lines changed.
  int32_t QuitarOfertas();
  void AplicarOfertasLineas(qv::db::TIBQuery* query);
  // The goods of the lines out of (back into) the till's warehouse, then
  // the customer's rebates of each line.
  int32_t ActualizarStock(qv::db::TIBSQL* sql) override;
  int32_t DeshacerStock(qv::db::TIBSQL* sql) override;

  // Frees every line and empties the list.
  void LimpiarLineas() override;
  // A ticket gives no caption.
  std::string GetDescripcion() override;
  // Resets the whole ticket: lines, due date and TicketBAI record freed;
  // amounts, dates, number, row counter, shift, parked and definitive keys
  // zeroed; texts
  // emptied; till, salesperson and customer cleared; the locator back to a
  // cleared locator with no code nor kind; printed, not validated, not
  // parked, preparation state "0".
  void Limpiar() override;

  // The number of lines of the list that are not empty.
  int32_t ContarLineas() const;
  // The line at index of the list (may be empty); EListError outside it.
  TLineaVenta* GetLinea(int32_t index) const;

  void SetMarvino(float v) { MARVINO = v; }
  void SetHabitacionMarvino(const std::string& v) { HABITACION_MARVINO = v; }
  void SetAparcado(bool v) { Aparcado = v; }
  void SetNumComanda(int32_t v) { NUMCOMANDA = v; }
  void SetTicketDefinitivo(int32_t v) { TICKET_DEF = v; }
  void SetSerieDefinitiva(int32_t v) { SERIE_DEF = v; }
  void SetTicketAparcado(int32_t v) { TicketAparcado = v; }
  void SetSerieAparcado(int32_t v) { SerieAparcado = v; }
  void SetCajaAparcado(int32_t v) { CajaAparcado = v; }
  void SetValidadoAparcado(bool v) { ValidadoAparcado = v; }
  bool GetValidadoAparcado() const { return ValidadoAparcado; }
  void SetReferencia(const std::string& v) { REFERENCIA = v; }
  void SetId(const std::string& v) { ID = v; }
};

}  // namespace qv::business

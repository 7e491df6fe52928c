// TFacturaTPV: the invoice made at a point-of-sale till, a FACTURA row with
// TIPO_FACTURA 1 carrying the till, the shift and the locator, its lines in
// LINEAFACTURA, its split payment in FACTURA_FP and, when part of it is sold
// on account, one point-of-sale due date.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/DocumentoVenta.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Variant.h"

namespace qv::business {

class TVencimientoTPV;

class TFacturaTPV : public TDocumentoVenta {
 public:
  // NombreClase "TFacturaTPV", empty notes, an empty line list, an empty
  // split payment and an empty list of grouped documents; no TicketBAI
  // record and no due date.
  TFacturaTPV();
  // Frees the lines and their list, empties the grouped documents (never
  // freeing them), then frees the due date, the TicketBAI record and the
  // split payment.
  ~TFacturaTPV() override;

  int32_t NUMCOMANDA = 0;           // NUMCOMANDA, kitchen-order number
  std::string REFERENCIA;           // REFERENCIA
  qv::TDateTime HORAIMPCUENTA = 0;  // HORAIMPCUENTA, when the bill was printed
  std::string ID;                   // ID, global identifier
  std::string TPVPC_CECABANK;       // TPVPC_CECABANK, card-terminal reference
  // Sales documents whose totals make up the invoice's; not owned.
  std::vector<TDocumentoVenta*> DocumentosAgrupados;
  // Due date of the amount sold on account; owned, null when none.
  std::unique_ptr<TVencimientoTPV> Vencimiento;
  // Voucher numbering of the vouchers sold on the invoice: the block of the
  // delegation number, used only when the switch is neither 0 nor -1.
  int32_t DelegacionBono = 0;
  int32_t SwitchBono = -1;

  // The stored invoice, a FACTURA row of TIPO_FACTURA 1 keyed by its number
  // and its till's series (numbers shared with every invoice of the
  // series); every operation takes the caller's query or statement and
  // never commits.

  // The first free number of the series, given to the invoice and returned.
  qv::Variant NuevoNumero(qv::db::TIBQuery* query);
  // Loads the header (SetDatos) when the row exists, then the payments;
  // the header rows found.
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // Reads the header of the positioned FACTURA row, then the lines, the due
  // date and the TicketBAI record; a failure ends the read where it failed
  // and is reported (not raised).
  int32_t SetDatos(qv::db::TDataSet* dataset) override;
  bool ConsultaCabecera(qv::db::TIBQuery* query) override;
  int32_t CargarLineas(qv::db::TIBQuery* query) override;
  // Inserts the header, the lines, the due date and the payments; new and
  // modified cleared. Rows of the header insert.
  int32_t Save(qv::db::TIBSQL* sql) override;
  // Rewrites the header, then replaces lines, payments and due date.
  // Refused (0, a warning, nothing written) while a due date of the invoice
  // was collected or remitted. Rows of the header update.
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Deletes lines, due dates, payment rows, property values and header, or
  // refuses like Update. Rows of the header delete.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  int32_t InsertarLineas(qv::db::TIBSQL* sql);
  int32_t EliminarLineas(qv::db::TIBSQL* sql) override;
  int32_t Validar(qv::db::TIBSQL* sql) override;
  int32_t UpdateTicketBaiId(qv::db::TIBSQL* sql) override;
  int32_t UpdateContado(qv::db::TIBSQL* sql);
  int32_t UpdateCambio(qv::db::TIBSQL* sql);

  int32_t CargarPagos(qv::db::TIBQuery* query);
  int32_t InsertarPagos(qv::db::TIBSQL* sql);
  int32_t EliminarPagos(qv::db::TIBSQL* sql);
  // A new due date for amount: "Vto. Fac TPV: " till/series/number.
  void CrearVencimiento(double importe);
  // The due date booked on the customer's DEBE and SALDO in SQL; rows of
  // its save, 0 (and no booking) without one.
  int32_t InsertarVencimiento(qv::db::TIBSQL* sql);
  void EliminarVencimientos(qv::db::TIBSQL* sql);
  int32_t CargarVencimiento(qv::db::TIBQuery* query);

  // Base, taxes and total from the lines as they stand (or from the grouped
  // documents) less the customer's discount; APAGAR = total - BONIFICACION.
  void CalcularTotales(qv::db::TIBQuery* query) override;
  // The goods of the lines out of (back into) the till's warehouse, then
  // the rebates.
  int32_t ActualizarStock(qv::db::TIBSQL* sql) override;
  int32_t DeshacerStock(qv::db::TIBSQL* sql) override;
  void ActualizarRapeles(qv::db::TIBSQL* sql);
  void DeshacerRapeles(qv::db::TIBSQL* sql);

  // Frees every line and empties the list.
  void LimpiarLineas() override;
  // An invoice of the till gives no caption.
  std::string GetDescripcion() override;

  // The line at index of the line list; EListError outside it.
  TLineaVenta* GetLinea(int32_t index) const;
  void SetNumComanda(int32_t v) { NUMCOMANDA = v; }
  void SetReferencia(const std::string& v) { REFERENCIA = v; }
  void SetId(const std::string& v) { ID = v; }
};

}  // namespace qv::business

// Direct invoices, entered in one go without an earlier delivery note: the
// library builds the delivery note and the invoice made from it together.
// TFacturaDirectaEntrada holds a purchase delivery note and a purchase
// invoice, TFacturaDirectaSalida a sales delivery note and a sales invoice;
// both are documents whose series and number mirror their invoice's.
#pragma once

#include <memory>
#include <string>

#include "business/documents/Documento.h"

namespace qv::business {

class TAlbaranCompra;
class TAlbaranVenta;
class TFacturaEntradaAlmacen;
class TFacturaSalidaAlmacen;

class TFacturaDirectaEntrada : public TDocumento {
 public:
  // Display name "Factura Compra", type code "FACTC", class name
  // "TFacturaDirectaEntrada"; a new purchase invoice and delivery note.
  TFacturaDirectaEntrada();
  // Frees the delivery note, then the invoice.
  ~TFacturaDirectaEntrada() override;
  TFacturaDirectaEntrada(const TFacturaDirectaEntrada&) = delete;
  TFacturaDirectaEntrada& operator=(const TFacturaDirectaEntrada&) = delete;

  // The invoice that is stored; owned, never null.
  std::unique_ptr<TFacturaEntradaAlmacen> Factura;
  // The delivery note that holds the lines and moves the stock; owned,
  // never null.
  std::unique_ptr<TAlbaranCompra> Albaran;

  // Does nothing: the lines belong to the delivery note.
  void LimpiarLineas() override;
  // Always empty.
  std::string GetDescripcion() override;
  // Restores the stock the stored delivery note moved and deletes it, then
  // deletes the invoice; the invoice's rows deleted. A note that is not
  // stored (the sales wrapper after a load holds the lines in a note of its
  // own) is left to the invoice, which restores and deletes the notes it
  // invoices itself.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  // Stores the note and moves its stock, adds it to the invoice again and
  // rewrites the invoice (FDIRECTA 1); the invoice's rows.
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Checks series, supplier and warehouse, inserts the note, moves its stock
  // and inserts the invoice made from it, numbering the invoice from its
  // series when it has no number; the note's rows (0: nothing stored).
  int32_t Save(qv::db::TIBSQL* sql) override;
  // Loads the note and the invoice by the keys they carry; the invoice's rows.
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // The note's totals, then the invoice's over the note added to it again.
  void CalcularTotales(qv::db::TIBQuery* query) override;
  // Stores the note, moves its stock and rewrites the invoice, adding the
  // note with the caller's query; a new wrapper is saved
  // whole instead (its note stored once).
  virtual int32_t ActualizarFactura(qv::db::TIBSQL* sql, qv::db::TIBQuery* query);
  // Inserts the note, moves its stock and inserts the invoice, adding the
  // note with the caller's query; the invoice always takes the
  // series' next number. No checks.
  virtual int32_t InsertarFactura(qv::db::TIBSQL* sql, qv::db::TIBQuery* query);

 private:
  // Empties the invoice and adds the note to it again.
  void AgregarAlbaran(qv::db::TIBQuery* query);
  // Takes the invoice's series code and number.
  void TomarClave();
  // Save after the note's store (already done when `notaGuardada`).
  int32_t GuardarNuevo(qv::db::TIBSQL* sql, bool notaGuardada);
};

class TFacturaDirectaSalida : public TDocumento {
 public:
  // Display name "Factura Venta", type code "FACTV", class name
  // "TFacturaDirectaSalida"; a new sales invoice and delivery note.
  TFacturaDirectaSalida();
  // Frees the delivery note, then the invoice.
  ~TFacturaDirectaSalida() override;
  TFacturaDirectaSalida(const TFacturaDirectaSalida&) = delete;
  TFacturaDirectaSalida& operator=(const TFacturaDirectaSalida&) = delete;

  // The invoice that is stored; owned, never null.
  std::unique_ptr<TFacturaSalidaAlmacen> Factura;
  // The delivery note that holds the lines and moves the stock; owned,
  // never null.
  std::unique_ptr<TAlbaranVenta> Albaran;

  // Does nothing: the lines belong to the delivery note.
  void LimpiarLineas() override;
  // Always empty.
  std::string GetDescripcion() override;
  // Restores the stock the stored delivery note moved and deletes it, then
  // deletes the invoice; the invoice's rows deleted. A note that is not
  // stored (the sales wrapper after a load holds the lines in a note of its
  // own) is left to the invoice, which restores and deletes the notes it
  // invoices itself.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  // Stores the note and moves its stock, adds it to the invoice again and
  // rewrites the invoice (FDIRECTA 1); the invoice's rows.
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Checks series, customer and warehouse, inserts the note, moves its stock
  // and inserts the invoice made from it, numbering the invoice from its
  // series when it has no number; the note's rows (0: nothing stored).
  int32_t Save(qv::db::TIBSQL* sql) override;
  // Loads the invoice by the wrapper's key and moves the lines of the
  // notes it invoices into the wrapped note (the header from the first);
  // the invoice then holds no note. The invoice's rows.
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // The note's totals, then the invoice's over the note added to it again.
  void CalcularTotales(qv::db::TIBQuery* query) override;
  // Stores the note, moves its stock and rewrites the invoice, adding the
  // note with the caller's query; the invoice is
  // rewritten.
  virtual int32_t ActualizarFactura(qv::db::TIBSQL* sql, qv::db::TIBQuery* query);
  // Inserts the note, moves its stock and inserts the invoice, adding the
  // note with the caller's query; the invoice keeps its number. No checks.
  virtual int32_t InsertarFactura(qv::db::TIBSQL* sql, qv::db::TIBQuery* query);

 private:
  // Empties the invoice and adds the note to it again.
  void AgregarAlbaran(qv::db::TIBQuery* query);
  // Takes the invoice's series code and number.
  void TomarClave();
  // Save after the note's store (already done when `notaGuardada`).
  int32_t GuardarNuevo(qv::db::TIBSQL* sql, bool notaGuardada);
};

}  // namespace qv::business

// Direct invoices, entered in one go without an earlier delivery note: the
// library builds the delivery note and the invoice made from it together.
// TFacturaDirectaEntrada holds a purchase delivery note and a purchase
// invoice, TFacturaDirectaSalida a sales delivery note and a sales invoice;
// both are documents whose series and number mirror their invoice's.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/documents/Documento.h"

namespace qv::business {

class TAlbaranCompra;
class TAlbaranVenta;
class TFacturaEntradaAlmacen;
class TFacturaSalidaAlmacen;

// What both sides share: the owned pair and the operations that treat it
// alike. Every operation runs on the caller's statement or query; database
// errors reach the caller.
template <class Factura_, class Albaran_>
class TFacturaDirecta : public TDocumento {
 public:
  // A new invoice and delivery note of the side.
  TFacturaDirecta();
  // Frees the delivery note, then the invoice.
  ~TFacturaDirecta() override;
  TFacturaDirecta(const TFacturaDirecta&) = delete;
  TFacturaDirecta& operator=(const TFacturaDirecta&) = delete;

  // The invoice that is stored; owned, never null.
  std::unique_ptr<Factura_> Factura;
  // The delivery note that holds the lines and moves the stock; owned,
  // never null.
  std::unique_ptr<Albaran_> Albaran;

  // Restores the stock the stored delivery note moved and deletes it, then
  // deletes the invoice; the invoice's rows deleted. A note that is not
  // stored (the sales wrapper after a load holds the lines in a note of its
  // own) is left to the invoice, which restores and deletes the notes it
  // invoices itself.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  // Stores the note and moves its stock, adds it to the invoice again and
  // rewrites the invoice (FDIRECTA 1), which keeps its date; 1. A note
  // whose store is refused raises; after any failure the object is as
  // before the call (the caller rolls back), so that it can be corrected
  // and saved again.
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Does nothing: the lines belong to the delivery note.
  void LimpiarLineas() override;
  // The note's totals, then the invoice's over the note added to it again.
  void CalcularTotales(qv::db::TIBQuery* query) override;
  // Always empty.
  std::string GetDescripcion() override;
  // Stores the note, moves its stock and rewrites the invoice, adding the
  // note with the caller's query (a new purchase wrapper is saved whole
  // instead, its note stored once); 1.
  virtual int32_t ActualizarFactura(qv::db::TIBSQL* sql, qv::db::TIBQuery* query);
  // Inserts the note, moves its stock and inserts the invoice, adding the
  // note with the caller's query; no checks (the purchase invoice always
  // takes the series' next number, the sales one keeps its own). The
  // note's rows.
  virtual int32_t InsertarFactura(qv::db::TIBSQL* sql, qv::db::TIBQuery* query);
  // Checks series, party (supplier or customer) and warehouse, inserts the
  // note, moves its stock and inserts the invoice made from it, numbering
  // the invoice from its series when it has no number; the note's rows (0:
  // nothing stored, the flags as they were). A save that is refused (0, or
  // a failure after the note's stock moved) leaves the object as before
  // the attempt, so that, saved again after the caller's rollback, it moves
  // the stock and numbers the invoice once.
  int32_t Save(qv::db::TIBSQL* sql) override;
  // Clears the signature of the wrapper, of its invoice and of its note.
  void BorrarFirma() override;

 protected:
  // Before a rewrite stores the note: the stock the stored note moved goes
  // back (as it was stored, whatever its lines say now), so that the store
  // moves the new quantities once.
  virtual void DevolverStockGuardado(qv::db::TIBSQL* sql);
  // After a rewrite stored the note: nothing here.
  virtual void TrasGuardarNota(qv::db::TIBSQL*) {}
  // Empties the invoice and adds the note to it again; a stored invoice
  // keeps its date.
  void AgregarAlbaran(qv::db::TIBQuery* query);
  // Takes the invoice's series code and number.
  void TomarClave();
  // Stores the note, moves its stock and adds it with the query, then
  // rewrites the invoice (or, with `guardarNuevo`, saves the rest of the
  // pair as a new one); clears the wrapper's flags; 1.
  int32_t Reescribir(qv::db::TIBSQL* sql, qv::db::TIBQuery* query, bool guardarNuevo);
  // Inserts the invoice as a direct one, takes its key and clears the
  // wrapper's flags.
  void InsertarDirecta(qv::db::TIBSQL* sql);
  // Save; the note is stored and its stock moved already when
  // `notaGuardada`.
  int32_t GuardarNuevo(qv::db::TIBSQL* sql, bool notaGuardada);
  // Before a rewrite: what the rewrite changes in the object of its own
  // (beyond the flags and keys kept here), to give back when it fails.
  virtual void RecordarIntento() {}
  // After a failed rewrite: the object of its own as before the attempt.
  virtual void DeshacerIntento() {}

 private:
  // The flags, keys and stored line numbers of the pair that a rewrite
  // changes on its way: a failed rewrite gives them back, so that the
  // object matches the database the caller rolls back.
  struct TEstadoPrevio {
    bool nuevo = true, modificado = false;
    int32_t serie = 0, numero = 0;
    bool notaNueva = true, notaModificada = false, notaStock = false, notaFacturada = false;
    int32_t notaSerie = 0, notaNumero = 0;
    std::vector<std::pair<int32_t, int32_t>> lineas;  // NUM_LIN, NumLinGuardada
    bool facturaNueva = true, facturaModificada = false;
    int32_t facturaNumero = 0, facturaDirecta = 0;
  };
  TEstadoPrevio RecordarEstado() const;
  void RestaurarEstado(const TEstadoPrevio& e);
};

extern template class TFacturaDirecta<TFacturaEntradaAlmacen, TAlbaranCompra>;
extern template class TFacturaDirecta<TFacturaSalidaAlmacen, TAlbaranVenta>;

class TFacturaDirectaEntrada : public TFacturaDirecta<TFacturaEntradaAlmacen, TAlbaranCompra> {
 public:
  // Display name "Factura Compra", type code "FACTC", class name
  // "TFacturaDirectaEntrada".
  TFacturaDirectaEntrada();
  // Loads the note and the invoice by the keys they carry; the invoice's
  // rows.
  int32_t Consulta(qv::db::TIBQuery* query) override;
};

class TFacturaDirectaSalida : public TFacturaDirecta<TFacturaSalidaAlmacen, TAlbaranVenta> {
 public:
  // Display name "Factura Venta", type code "FACTV", class name
  // "TFacturaDirectaSalida".
  TFacturaDirectaSalida();
  // Loads the invoice by the wrapper's key and moves the lines of the notes
  // it invoices into the wrapped note, which takes the whole header of the
  // first (its key and warehouse too); the invoice then holds no note. The
  // invoice's rows.
  int32_t Consulta(qv::db::TIBQuery* query) override;

  // The notes (series, number) whose lines the load moved into the wrapped
  // note; a rewrite replaces them by that note. The wrapped note holds what
  // they held besides their lines: each line its links to the lines it
  // served (and its served state), the note their advances, own and
  // applied, and their advance amounts.
  std::vector<std::pair<int32_t, int32_t>> NotasCargadas;

 protected:
  // After a load: the loaded notes give their stock back; the first one
  // found keeps its header row, which the wrapped note (keyed as it) then
  // updates, while its lines, links and advances go; the others go whole.
  // The applied advances point to the note that stays. Otherwise as the
  // base.
  void DevolverStockGuardado(qv::db::TIBSQL* sql) override;
  // After the rewrite of a load: the note's lines are linked again, both
  // ways, with the lines they were linked with.
  void TrasGuardarNota(qv::db::TIBSQL* sql) override;
  void RecordarIntento() override;
  void DeshacerIntento() override;

 private:
  // The rewrite after a load still has the links to write.
  bool enlacesPendientes_ = false;
  // The loaded notes as a rewrite found them, given back when it fails.
  std::vector<std::pair<int32_t, int32_t>> notasAntes_;
};

}  // namespace qv::business

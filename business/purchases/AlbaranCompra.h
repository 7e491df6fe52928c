// TAlbaranCompra: the purchase delivery note (a goods receipt from a
// supplier), a row of ENTRADAALMACEN with TIPO_ 10. It adds no fields to the
// purchase warehouse document; it fixes the document's type and names, reads
// and writes the header row, loads its lines, computes its totals, moves the
// stock in and serves purchase orders. It is the base of the purchase order
// and the purchase quote, which reuse these operations for their types.
//
// Every statement runs on the caller's statement or query, in the caller's
// transaction; nothing here commits. Failures reach the caller as
// exceptions (the stores also report them under their usual captions first),
// so that the caller can roll back what already ran.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "business/documents/EntradaAlmacen.h"

namespace qv::business {

class TPosibleProveedor;

class TAlbaranCompra : public TEntradaAlmacen {
 public:
  // TIPO_ 10, "Albarán Compra", type code "ALBC", class name
  // "TAlbaranCompra"; everything else as the warehouse document sets it.
  TAlbaranCompra();
  ~TAlbaranCompra() override;
  TAlbaranCompra(const TAlbaranCompra&) = delete;
  TAlbaranCompra& operator=(const TAlbaranCompra&) = delete;

  // "Albarán de Compra : 0001/0000025" (series code and number).
  std::string GetDescripcion() override;
  // Does nothing: the class fixes the document type.
  void SetTipo(int32_t v) override;

  // InsertarDocumento with the party check on.
  int32_t Save(qv::db::TIBSQL* sql) override;
  // Validates (advance against total, series, payment terms, party,
  // warehouse), numbers a new document of type 9 or 10 from the series'
  // counter, inserts the header and the lines and, for a delivery note, the
  // advances. The rows of the header insert.
  virtual int32_t InsertarDocumento(qv::db::TIBSQL* sql, bool comprobarTercero);
  // Validates, updates the header, then the advances (type 10) and the
  // lines. The rows of the header update.
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Deletes the links, the Intrastat rows, the lines, the advances and the
  // header. The rows of the header delete.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  // Loads the header (with the payment terms and the Intrastat header) and
  // the lines. The header rows found.
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // Reads the header from the current row of the load and loads its
  // sub-objects.
  void SetDatos(qv::db::TDataSet* dataset) override;
  // Rereads the header columns only. The rows found.
  int32_t RecargarCabecera(qv::db::TIBQuery* query) override;
  // Rewrites SERVIDO of each purchase order of the list from its lines.
  int32_t UpdateServido(qv::db::TIBSQL* sql, TObjectList<TEntradaAlmacen>* pedidos) override;
  // Appends one new, unloaded purchase order per order linked to the note.
  int32_t ConsultaReferencias(qv::db::TIBSQL* sql, TObjectList<TEntradaAlmacen>* documentos) override;
  // True when exactly one header row has the document's key.
  bool Existe(qv::db::TIBQuery* query);
  // Deletes the note's links in both directions, then its Intrastat rows
  // and lines. The rows of the link delete.
  virtual int32_t EliminarReferencias(qv::db::TIBSQL* sql);
  // Moves the stored header and lines of (serieAnterior, numeroAnterior)
  // of the document's own type to its current series and number.
  virtual int32_t UpdateNumeracion(qv::db::TIBSQL* sql, int32_t serieAnterior, int32_t numeroAnterior);
  // Rebuilds the lines from the stored ones; the rows read.
  virtual int32_t CargarLineas(qv::db::TIBQuery* query);

  // Totals and stock.
  void CalcularTotales(qv::db::TIBQuery* query) override;
  virtual void CalcularDescuentosLinea(TLineaAlmacen* linea);
  int32_t ActualizarStock(qv::db::TIBSQL* sql) override;
  int32_t DeshacerStock(qv::db::TIBSQL* sql) override;
  int32_t UpdateStock(qv::db::TIBSQL* sql);

  // Serves the lines of a purchase order (or quote) that are not served yet
  // into this note: 1 when the source was accepted, 0 otherwise.
  virtual int32_t ServirPedido(TEntradaAlmacen* origen, qv::db::TIBQuery* query, qv::db::TIBSQL* sql);

 protected:
  // The caption part of the failure reports ("Albarán de Compra",
  // "Pedido de Compra", "Presupuesto de Compra").
  virtual std::string NombreInforme() const { return "Albarán de Compra"; }
  // The prospect supplier of an order or a quote; null for a note.
  virtual const TPosibleProveedor* Posible() const { return nullptr; }
  // Series, payment terms, party and warehouse, in this order.
  void Validar(qv::db::TIBQuery* query, bool comprobarTercero);
  // The advance check: refused over the total; sets COBRADO when it reaches
  // it and `cobrar` is set.
  void ComprobarAnticipo(bool cobrar);
  // Gives a new document of type 9 or 10 its number and moves the counter.
  void Numerar(qv::db::TIBQuery* query, qv::db::TIBSQL* sql);
  // Appends to the list one new, unloaded document (made by `crear`) per
  // document of the type that REFERENCIASENTRADA links to this one; the
  // rows read.
  int32_t DocumentosEnlazados(qv::db::TIBSQL* sql, int32_t tipo, const std::function<TEntradaAlmacen*()>& crear,
                              TObjectList<TEntradaAlmacen>* lista);
};

}  // namespace qv::business

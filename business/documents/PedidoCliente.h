// TPedidoCliente: the customer (sales) order, a SALIDAALMACEN row of TIPO_ 9
// built on the sales delivery note. On top of the note it keeps the lead
// customer the order may be for, the expected and the actual delivery dates
// and the bought state computed from its lines.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "business/documents/AlbaranVenta.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TPosibleCliente;

class TPedidoCliente : public TAlbaranVenta {
 public:
  // TIPO_ 9, "Pedido Cliente", "PEDV", "TPedidoCliente"; moves no stock, is
  // no delivery kind, keeps a served state and no ordered state; both dates
  // and COMPRADO 0; a new empty lead (code 0).
  TPedidoCliente();
  // Frees the lead, then the delivery-note part.
  ~TPedidoCliente() override;
  TPedidoCliente(const TPedidoCliente&) = delete;
  TPedidoCliente& operator=(const TPedidoCliente&) = delete;

  // The lead customer (POSIBLECLIENTE_); owned, never null: an order
  // without one keeps the empty lead, whose code 0 is what is stored.
  std::unique_ptr<TPosibleCliente> PosibleCliente;
  // Expected delivery date; 0 = none (stored as NULL).
  qv::TDateTime FECHAPREVENTREGA = 0;
  // Date on which the order was served.
  qv::TDateTime FECHAREALENTREGA = 0;
  // Bought state from the lines' COMPRADO: 2 when every line has 2 (also
  // without lines), else 1 when some line has 1, else 0.
  int32_t COMPRADO = 0;

  // "Pedido de Venta : %0.4d/%0.7d" with the series code and the number.
  std::string GetDescripcion() override;

  // Inserts the order: the advance check, the delivery note's insert with
  // the order's own columns, then its advances. A refused advance is shown and
  // answered with 0 before anything is written; every failure after the
  // first write is reported and passed on, so that the caller can roll back.
  // The rows inserted.
  int32_t Save(qv::db::TIBSQL* sql) override;
  // Updates the stored order the same way.
  int32_t Update(qv::db::TIBSQL* sql) override;
  int32_t SetDatos(qv::db::TDataSet* dataset) override;
  int32_t CargarLineas(qv::db::TIBQuery* query) override;
  int32_t RecargarCabecera(qv::db::TIBQuery* query) override;
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  int32_t EliminarReferencias(qv::db::TIBSQL* sql) override;
  void CalcularDescuentosLinea(TLineaAlmacen* linea) override;
  // Serves the order into a new delivery note stored in the caller's
  // transaction (ServirPedido.cpp). Nothing is committed here: the caller
  // commits once, so that the order, its note and the links are stored
  // together or not at all.
  // The number of the note the last call stored is kept in AlbaranGenerado
  // (0 when nothing could be served and no note was stored).
  // The lines it could not serve in full are named in LineasSinServir, one
  // text each ("ssss/nnnnnnn: Sin stock artículo ..." for a line left out,
  // "... servidas 3 de 5 ..." for a line served in part); empty when the
  // note serves the whole order, whose totals the note then carries to the
  // cent (a line split over variants rounds its parts on their own).
  void GenerarAlbaran(qv::db::TIBQuery* query, qv::db::TIBSQL* sql) override;
  int32_t AlbaranGenerado = 0;
  std::vector<std::string> LineasSinServir;
  // Brings the lines' stored served states in line with their served
  // quantities, takes the order's served state from them and its bought
  // state as stored (its own when the order has no stored row), sets the
  // finished flag when served in full and writes the order's own columns.
  int32_t ActualizarEstadoServido(qv::db::TIBSQL* sql);
  int32_t ImportarLinea(TLineaAlmacen* origen, qv::db::TIBQuery* query, double cantidad) override;
  // Takes over every line of a quote (or another sales document) not yet
  // fully ordered, each with the quantity still pending, and links both
  // lines; an empty order takes the document's header first. An order that
  // already has lines takes them only from a document of its own series and
  // customer. Either way the expected delivery becomes the document's
  // delivery date (0 when it lies in the past). 1 when lines were taken.
  // Database errors reach the caller.
  int32_t ImportarPresupuesto(TSalidaAlmacen* documento, qv::db::TIBQuery* query);
  // The amount of the order not yet served (unrounded).
  double ImportePendienteServir(qv::db::TIBQuery* query);

 protected:
  std::string NombreInforme() const override { return "Pedido de Venta"; }
  // The prospect, the expected date and, once served, the actual one.
  std::vector<const char*> ColumnasPropiasInsert() override;
  void AsignarPropiasInsert(qv::db::TIBSQL* sql) override;

 private:
  // The order's own update; without the lead when sinPosible.
  int32_t ActualizarPropio(qv::db::TIBSQL* sql, bool sinPosible);
  // The own columns' values, on the own update or the header insert.
  void AsignarPropias(qv::db::TIBSQL* sql, bool sinPosible);
  // After the delivery note's part of an update: the states from the lines,
  // the own update and the advances; a failure is reported under the step's
  // name and passed on.
  int32_t GuardarPropio(qv::db::TIBSQL* sql, const char* paso);

 public:

  void SetFechaPrevEntrega(qv::TDateTime v) { FECHAPREVENTREGA = v; }
  void SetComprado(int32_t v) { COMPRADO = v; }
};

// The order's prospect becomes the note's customer: the customer it already
// became, or a new customer made from it (numbered, stored, the prospect
// pointed at it, the user told). Nothing without a prospect.
void TraspasarPosibleCliente(TAlbaranVenta& nota, TPedidoCliente& pedido, TIBQuery* query, TIBSQL* sql);

}  // namespace qv::business

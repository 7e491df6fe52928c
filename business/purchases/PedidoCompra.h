// TPedidoCompra: the purchase order, a row of ENTRADAALMACEN with TIPO_ 9.
// Beyond the delivery note it carries the expected and the actual receipt
// dates and the lead supplier it may be addressed to, which it owns.
#pragma once

#include <memory>
#include <string>

#include "business/purchases/AlbaranCompra.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TPosibleProveedor;

class TPedidoCompra : public TAlbaranCompra {
 public:
  // TIPO_ 9, "Pedido Compra", type code "PEDC", class name "TPedidoCompra";
  // moves no stock, is no delivery note, not paid, keeps its served state;
  // a new, empty lead.
  TPedidoCompra();
  // Frees the lead.
  ~TPedidoCompra() override;
  TPedidoCompra(const TPedidoCompra&) = delete;
  TPedidoCompra& operator=(const TPedidoCompra&) = delete;

  qv::TDateTime FECHAPREVRECEPCION = 0;  // expected receipt date; 0 = none
  qv::TDateTime FECHAREALRECEPCION = 0;  // actual receipt date; 0 = none
  // POSIBLEPROVEEDOR_ is its code; owned, never null.
  std::unique_ptr<TPosibleProveedor> PosibleProveedor;

  // "Pedido de Compra : 0001/0000025".
  std::string GetDescripcion() override;

  int32_t Save(qv::db::TIBSQL* sql) override;
  // Refuses an advance over the total, inserts the order as the delivery
  // note does (numbered from SIGPEDIDOCOMPRA), then writes the order columns
  // and the advances. The rows of the header insert; failures reach the
  // caller.
  int32_t InsertarDocumento(qv::db::TIBSQL* sql, bool comprobarTercero) override;
  // Validates first (advance, series, payment terms, party, warehouse), then
  // writes the order columns, the header, the lines and the advances. The
  // rows of the order-columns statement; failures reach the caller.
  int32_t Update(qv::db::TIBSQL* sql) override;
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  void SetDatos(qv::db::TDataSet* dataset) override;
  int32_t RecargarCabecera(qv::db::TIBQuery* query) override;
  // The delivery note's line load, the query closed; the rows read.
  int32_t CargarLineas(qv::db::TIBQuery* query) override;
  // Deletes the order's links in both link tables, then its Intrastat rows
  // and lines. The rows of the second link delete.
  int32_t EliminarReferencias(qv::db::TIBSQL* sql) override;
  // Appends one new, unloaded quote per quote linked to the order.
  int32_t ConsultaPropuestas(qv::db::TIBSQL* sql, TObjectList<TEntradaAlmacen>* lista);
  // Copies the quote's lines not yet ordered (each with what is left of
  // it) into the order, adds the copied quantity to each quote line's
  // ordered quantity (in memory and stored) and links the lines. 1 when the
  // quote was accepted.
  int32_t GenerarDesdePropuesta(TEntradaAlmacen* propuesta, qv::db::TIBQuery* query);
  // Adds `cantidad` of one quote line. 1 when accepted.
  int32_t AgregarLineaPropuesta(TLineaAlmacen* linea, qv::db::TIBQuery* query, double cantidad);
  // Orders `cantidad` of the article of a sales document's line from its
  // supplier. 1 when accepted.
  int32_t AgregarLineaVenta(TLineaAlmacen* linea, qv::db::TIBQuery* query, qv::db::TIBSQL* sql, double cantidad);
  // The amount still to be received.
  double ImportePendiente(qv::db::TIBQuery* query);

  void SetFechaPrevRecepcion(qv::TDateTime v) { FECHAPREVRECEPCION = v; }

 protected:
  std::string NombreInforme() const override { return "Pedido de Compra"; }
  const TPosibleProveedor* Posible() const override { return PosibleProveedor.get(); }

 private:
  int32_t EscribirColumnasPedido(qv::db::TIBSQL* sql);
  void GuardarAnticiposPedido(qv::db::TIBSQL* sql);
  // The order takes the header of the document a line or quote comes from.
  void TomarCabeceraDe(TEntradaAlmacen& origen, qv::db::TIBQuery* query);
};

}  // namespace qv::business

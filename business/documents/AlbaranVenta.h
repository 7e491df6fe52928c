// TAlbaranVenta: the ERP's sales delivery note, a SALIDAALMACEN row of
// TIPO_ 10 with its lines in LINEASALIDA. Besides what the outgoing stock
// document holds it carries the carrier, driver and vehicle texts and owns
// the shipping address, shipping method, delivery point, contact, sale type
// and delivery person of the note. It is also the base of the customer order
// (PedidoCliente.h) and of the sales quote (Presupuesto.h).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "business/documents/SalidaAlmacen.h"

namespace qv::business {

class TDireccionEnvio;
class TFormaEnvio;
class TSubcuenta;
class TTipoVenta;
class TVendedor;
class TLineaAlmacen;
class TPedidoCliente;
class TStringList;

class TAlbaranVenta : public TSalidaAlmacen {
 public:
  // TIPO_ 10, "Albarán Venta", "ALBV", "TAlbaranVenta"; creates the empty
  // shipping address (whose customer is the document's customer), shipping
  // method, delivery point, contact (a TContactoCliente held in Contacto),
  // sale type and delivery person.
  TAlbaranVenta();
  // Frees the shipping address, shipping method, delivery point, contact,
  // sale type and delivery person, then the outgoing stock document.
  ~TAlbaranVenta() override;
  TAlbaranVenta(const TAlbaranVenta&) = delete;
  TAlbaranVenta& operator=(const TAlbaranVenta&) = delete;

  // Set by a caller whose Cliente holds, as loaded in this transaction, the
  // customer the document names: the next header load (SetDatos) keeps it
  // instead of loading it again, and clears the mark. A document naming
  // another customer loads its own.
  bool ClienteCargado = false;
  // Margin of the note, written only by the totals calculation; not stored.
  double ImporteMargen = 0;
  double PorcentajeMargen = 0;
  std::string TRANSPORTISTA;  // carrier
  std::string CONDUCTOR;      // driver
  std::string MATRICULA;      // vehicle registration
  // Columns ENVIO_Direccion ... ENVIO_Obra; owned.
  std::unique_ptr<TDireccionEnvio> DireccionEnvio;
  // FORMAENVIO_; owned.
  std::unique_ptr<TFormaEnvio> FormaEnvio;
  // Delivery point: SUBCUENTA, the number of one of the customer's
  // sub-accounts; owned.
  std::unique_ptr<TSubcuenta> Subcuenta;
  // TIPOVENTA_, DESCTIPOVENTA; owned.
  std::unique_ptr<TTipoVenta> TipoVenta;
  // Delivery person: REPARTIDOR (its code) and NOMREPARTIDOR (its name); owned.
  std::unique_ptr<TVendedor> Repartidor;

  // Header persistence. Consulta loads the note of TIPO_, series and
  // number with its header objects and lines; the header rows found.
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // Reads the header from the current row; always 0. Failures are reported
  // ("SetDatos - ..."); what was read before stays.
  int32_t SetDatos(qv::db::TDataSet* dataset) override;
  // Inserts the document (header, lines, advances). A failure before the
  // first write (validation, advance check) is reported and answered with 0;
  // a failure after it is reported and passed on to the caller, who rolls
  // its transaction back. The rows inserted into SALIDAALMACEN.
  int32_t Save(qv::db::TIBSQL* sql) override;
  // Updates the stored document the same way; writes back only columns
  // that a load reads. The rows updated.
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Deletes the note with its links, lines, advances and header (not when
  // it carries a loyalty-points movement, which raises); the rows deleted.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  // Deletes the links in both directions and the lines; the line rows deleted.
  virtual int32_t EliminarReferencias(qv::db::TIBSQL* sql);
  int32_t CargarLineas(qv::db::TIBQuery* query) override;

  // Operations on the note.
  void CalcularTotales(qv::db::TIBQuery* query) override;
  // Points on the card's type when the rounded total reaches its minimum
  // sale: over every line (but the "^FIDE" redemption lines) when the type
  // counts all articles, else line by line with the detail rule found for
  // the line's article, subfamily and brand on the note's date (a rule
  // without both points and amount falls back on the type's pair). An
  // accrual amount of 0 earns nothing. Always 0; database errors of the rule
  // look-ups reach the caller.
  int32_t CalcularPuntosFidelizacion(qv::db::TIBQuery* query, TTarjetaFidelizacion* tarjeta) override;
  virtual void CalcularDescuentosLinea(TLineaAlmacen* linea);
  int32_t ActualizarStock(qv::db::TIBSQL* sql) override;
  int32_t DeshacerStock(qv::db::TIBSQL* sql) override;
  bool Existe(qv::db::TIBQuery* query);
  int32_t ActualizarColumnaStock(qv::db::TIBSQL* sql);
  void GenerarRapeles(qv::db::TIBSQL* sql);
  void DeshacerRapeles(qv::db::TIBSQL* sql);
  int32_t ConsultaReferencias(qv::db::TIBSQL* sql, TObjectList<TSalidaAlmacen>* documentos) override;
  int32_t UpdateServido(qv::db::TIBSQL* sql, TObjectList<TSalidaAlmacen>* pedidos) override;
  int32_t RecargarCabecera(qv::db::TIBQuery* query) override;
  std::string GetDescripcion() override;
  // Serves the not yet served lines of the order into this note (see
  // ServirPedido.cpp); 1 when the note took the order, else 0.
  virtual int32_t ServirPedido(TSalidaAlmacen* pedido, qv::db::TIBQuery* query, qv::db::TIBSQL* sql,
                               std::vector<std::string>* mensajes = nullptr);
  virtual int32_t ImportarLinea(TLineaAlmacen* lineaPedido, qv::db::TIBQuery* query, double cantidad);
  // Moves the stored document (of its own type) and its lines from the former
  // series and number to the current ones; the rows of the last update.
  virtual int32_t UpdateNumeracion(qv::db::TIBSQL* sql, int32_t serieAnterior, int32_t numeroAnterior);

  // An empty document takes the header of the one it takes lines from:
  // series (loaded), date, salesperson, customer, warehouse, carriage VAT
  // type and the first free number.
  void TomarCabeceraDe(TSalidaAlmacen& origen, qv::db::TIBQuery* query);

  // Appends a copy of each line of the other document, in order, with
  // SERVIDO and PEDIDO 0 and this document as its owner; then takes over the
  // other's warehouse, carriage amount and carriage VAT type, contact and
  // sale type (each copied into this document's own). Returns this document.
  TAlbaranVenta* CopiarLineasDe(const TAlbaranVenta& otro);

  void SetTransportista(const std::string& v) { TRANSPORTISTA = v; }
  void SetConductor(const std::string& v) { CONDUCTOR = v; }
  void SetMatricula(const std::string& v) { MATRICULA = v; }

 protected:
  // The document's word in its reports: "Albarán de Venta", "Pedido de
  // Venta", "Presupuesto de Venta".
  virtual std::string NombreInforme() const { return "Albarán de Venta"; }
  // Reports a failure of a store step as "<paso> - <document>: ", two line
  // breaks and the message (an advance message alone, as information).
  void InformarFallo(const std::string& paso, const qv::Exception& e) const;
  // The number taken from the series, when the document has none yet: the
  // first free number, with the series' counter written past it.
  void Numerar(qv::db::TIBQuery* query, qv::db::TIBSQL* sql);
  // The header's own values as both the load and the re-read take them from
  // a SALIDAALMACEN row: key, amounts, texts and flags (codes of the owned
  // objects and the invoice link are the callers').
  void LeerCifrasCabecera(qv::db::TDataSet* dataset);
  // Opens the document's header row by its key; the rows found.
  int32_t AbrirCabecera(qv::db::TIBQuery* query);
  // The columns of its header row that a kind stores with the insert besides
  // the note's (asked for once the header has passed its checks), and their
  // values (bound after the note's, so that they may also give the note's
  // state columns and the order's columns, which every kind's insert holds
  // with the table's defaults, their own values): none for a note.
  virtual std::vector<const char*> ColumnasPropiasInsert() { return {}; }
  virtual void AsignarPropiasInsert(qv::db::TIBSQL*) {}
};

}  // namespace qv::business

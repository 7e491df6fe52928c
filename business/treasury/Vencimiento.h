// TVencimiento: the abstract due date, one instalment of a receivable or a
// payable (a row of VENCIMIENTO tagged with its kind letter), with its
// salesperson and the list of its portfolio movements, which it owns. The
// kinds live in VencimientoFactura.h ('C', 'P'), VencimientoTPV.h ('T') and
// VtoAnticipo.h ('A', 'B').
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TMovimientoCartera;
class TVendedor;

class TVencimiento : public TObjetoGestion {
 public:
  // The defaults below, the salesperson constructed empty, no movements.
  TVencimiento();
  // Frees the movements and the salesperson.
  ~TVencimiento() override;
  TVencimiento(const TVencimiento&) = delete;
  TVencimiento& operator=(const TVencimiento&) = delete;

  int32_t Codigo = 0;          // VENCIMIENTO_; 0 = not yet numbered
  TDateTime Fecha = 0;         // FECHA
  uint16_t Numero = 0;         // NUMERO of the kind's link row (instalment)
  std::string Referencia;      // REFERENCIA
  std::string Concepto;        // CONCEPTO (the due date's text)
  double Importe = 0;          // IMPORTE
  std::string TipoPago;        // TIPOPAGO
  char Estado = 'N';           // ESTADO
  bool Remesado = false;       // REMESADO = 'S'
  bool Contabilizado = false;  // CONTABILIZADO = 'S'
  bool Devuelto = false;       // DEVUELTO = 'S'
  // VENDEDOR_ is its code; owned, never null.
  std::unique_ptr<TVendedor> Vendedor;
  // The due date's movements in memory; owned, each pointing back here.
  TObjectList<TMovimientoCartera> Movimientos;
  // Set when the kind's own load built the invoice it points to.
  bool FacturaPropia = false;
  // Set when the point-of-sale kind's own load built its ticket.
  bool TicketPropio = false;
  // Set when an advance kind's own load built its document and the document
  // is a delivery note (type 10) / an order (type 9).
  bool DocumentoAlbaran = false;
  bool DocumentoPedido = false;

  // The kind letter: 'C', 'P', 'T', 'A' or 'B'.
  virtual char GetTipo() const = 0;

  // Frees every movement of the list and empties it; returns how many.
  int32_t VaciarMovimientos();

  // Frees the document hung on the due date (invoice, ticket or the
  // advance's document), whether or not the due date built it, and forgets
  // it. A portfolio, which owns the documents its loads hang on its due
  // dates, calls it before freeing the due date.
  virtual void LiberarDocumento();

  // Navigation does nothing for due dates.
  void Localizar() override {}
  bool BuscarPrimero() override { return false; }
  bool Siguiente() override { return false; }
  bool Anterior() override { return false; }
  bool Primero() override { return false; }
  bool Ultimo() override { return false; }

  // The first free VENCIMIENTO_ (an integer); raises ESinNumeroLibre when
  // none is left. The number is not reserved.
  Variant NuevoCodigo(TIBQuery* query) override;
  // True when a VENCIMIENTO row with this number exists.
  bool Existe(TIBQuery* query) override;
  // Inserts the VENCIMIENTO row (drawing a number when this one is 0 or
  // taken) and its initial movement, which is then the only movement of
  // the list. The kinds add their link row. All three flags 0; the rows of
  // the VENCIMIENTO insert.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the row (never REMESADO); updated = 1. Rows affected.
  int32_t Update(TIBSQL* sql) override;
  // Deletes the VENCIMIENTO row unless it is remitted or posted, which is
  // reported under "Eliminar vencimiento" and answers 0.
  int32_t Eliminar(TIBSQL* sql) override;

  // The first free instalment number of the due date's origin.
  virtual int32_t NuevoNumero(TIBQuery* query) = 0;
  // A new, unsaved movement number 1 carrying the amount; the caller owns it.
  virtual TMovimientoCartera* CrearMovimientoInicial() = 0;
  // The pending balance of the stored movements.
  virtual double Saldo(TIBQuery* query) = 0;
  // Deletes the stored movements after number 1; rows deleted.
  virtual int32_t EliminarMovimientosPosteriores(TIBSQL* sql) = 0;

  // Replaces the list by the stored movements (with their concepts' side
  // and description), ordered by number; the rows read.
  int32_t CargarMovimientos(TIBQuery* query);
  // True when the stored movements' debit and credit sums read the same to
  // the cent; false without movements.
  bool SaldoCero(TIBQuery* query);
  // Adds and stores, against another movement, a settlement movement of
  // the amount (subtype 'F', referring to it) on the due date of the first
  // movement of the list, and marks that due date settled when it then
  // balances. Does nothing while the list is empty.
  void AnadirMovimientoCompensacion(TIBQuery* query, TMovimientoCartera* otro, double importe);
  // The part of this advance that a document (number above 0) or else an
  // invoice uses, from REFERENCIASVTO of the series and side; 0 without
  // rows.
  double ImporteUsadoDocumento(TIBQuery* query, int32_t tipoDoc, int32_t serie, int32_t numDoc,
                               int32_t factura, char es);
  // The amount less what REFERENCIASVTO uses of it, counting the rows with
  // an invoice when the flag is set and those without one otherwise.
  double ImportePendiente(TIBQuery* query, bool facturas);

  // Reads VENCIMIENTO_, FECHA, NUMERO, CONCEPTO, IMPORTE, TIPOPAGO, ESTADO,
  // REMESADO, CONTABILIZADO, REFERENCIA and DEVUELTO (all required), the
  // advance kinds' reference columns, and the salesperson from
  // MOV_VENDEDOR_ when the row has that column, else from VENDEDOR_ (each
  // only when not NULL). updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;

 protected:
  // The advance kinds read their reference columns here.
  virtual void LeerReferencias(TDataSet* dataset);
  // A new movement of the kind's class (customer or supplier).
  TMovimientoCartera* NuevoMovimiento() const;
  // Marks the due date collected or paid once it balances, storing the
  // flag where the kind has a column for it.
  virtual void MarcarSaldado(TIBSQL* sql);
  // The side letter of REFERENCIASVTO ('S' sales, 'E' purchases); zero for
  // the point-of-sale kind.
  char LadoReferencias() const;
  // The stored movements' debit less credit (a receivable, `deudor`) or
  // credit less debit, each sum rounded to the cent first (a NULL sum
  // counts 0).
  double SaldoMovimientos(TIBQuery* query, bool deudor);
  // A new movement of the kind's class, number 1, with the due date's date
  // and text and its amount on the debit side (`alDebe`) or the credit
  // side; not stored.
  TMovimientoCartera* MovimientoInicial(bool alDebe);
  // Runs a delete of the later movements with this due date's number.
  int32_t BorrarMovimientosPosteriores(TIBSQL* sql, const std::string& texto);
  // Opens the kind's load query; on its first row reads it with
  // LeerCampos. The rows found; the query is closed when there is none.
  int32_t AbrirYLeer(TIBQuery* query);
  // Ends a load that found its row: new = 0, modified = 0, the query
  // closed; answers the rows.
  int32_t TerminarConsulta(TIBQuery* query, int32_t filas);
};

}  // namespace qv::business

// TFacturaSalidaAlmacen: the sales invoice, one row of FACTURA keyed by
// SERIE_ and FACTURA_ ("Factura Venta", "FACTV"). It holds its own copies of
// the delivery notes it invoices and owns its due dates, the advances it
// applies, its collection bank account, its sale type, the carriage VAT
// type and the e-invoice header extension (FACE_AMP_CABE_FAC).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/documents/DocumentoVenta.h"
#include "business/framework/ObjectList.h"
#include "platform/runtime/Variant.h"

namespace qv::business {

class TIva;
class TVtoAnticipoCobro;
class TVencimientoCobro;
class TCuentaBancaria;
class TBanco;
class TTipoVenta;
class TContactoCliente;
class TSalidaAlmacen;
class TFacturaSalidaRectificativa;
class TAlbaranVenta;
class TTicketBai;
class TSerie;

class TFacturaSalidaAlmacen : public TDocumentoVenta {
 public:
  // Every amount 0, texts empty, CRITERIOCAJA 'N', both corrective flags
  // false, COBRADO 0; creates the owned lists, the carriage VAT type, the
  // collection account with its bank, a customer contact (the document's
  // Contacto) and the sale type.
  TFacturaSalidaAlmacen();
  // Releases and frees the held notes, the due dates, the corrective
  // invoice, the advances, the account and its bank, the contact and the
  // sale type; never the items of AnticiposAlbaranes.
  ~TFacturaSalidaAlmacen() override;

  // The invoice date; the invoice keeps its own, not the till sale's field
  // of the same name.
  TDateTime FECHACIERRE = 0;
  double BASE = 0;
  std::string REFERENCIA;
  double PORTES = 0;
  std::unique_ptr<TIva> IvaPortes;  // CODIVAPORTES (-1: none)
  // The invoice's notes; its own, not the till sale's field of the same name.
  std::string OBSERVACIONES;
  double PORRETENCION = 0;  // read only; stores always write 0
  double IMPRETENCION = 0;
  double TOTALTASAS = 0;
  double ANTICIPOFAC = 0;
  double ANTICIPOTOTAL = 0;
  int32_t CCARTANTICIPO = 0;
  // Advances gathered from the invoiced notes while the due dates are
  // stored; the list is the invoice's, the advances are not.
  std::vector<TVtoAnticipoCobro*> AnticiposAlbaranes;
  double TOTALIVA_TASAS = 0;
  double TOTALRECARGO_TASAS = 0;
  char CRITERIOCAJA = 'N';
  TDateTime FECHA_OPERACION = 0;  // FACE_AMP_CABE_FAC
  TDateTime PERIODO_FAC_INI = 0;  // FACE_AMP_CABE_FAC
  TDateTime PERIODO_FAC_FIN = 0;  // FACE_AMP_CABE_FAC
  std::string LITERAL_LEGAL;      // FACE_AMP_CABE_FAC
  std::string NUM_REG_FACE;
  TDateTime FECHA_RECEP_FACE = 0;
  std::string ERROR_ENVIO_FACE;
  bool FRARECTIFICADA = false;    // another invoice corrects this one
  bool FRARECTIFICATIVA = false;  // this invoice corrects another one
  // The invoice that corrects this one; owned, may be null.
  std::unique_ptr<TFacturaSalidaRectificativa> Rectificativa;
  std::unique_ptr<TTipoVenta> TipoVenta;  // TIPOVENTA_, DESCTIPOVENTA
  // The due dates; owned with the items.
  TObjectList<TVencimientoCobro> Vencimientos;
  // Advance due dates referenced by the stored invoice; owned with the items.
  TObjectList<TVtoAnticipoCobro> Anticipos;
  // ENTIDAD_COBRO, SUCURSAL_COBRO (its bank) and CUENTA_COBRO; owned, and
  // its bank (BancoCobro) is owned by the invoice too.
  std::unique_ptr<TCuentaBancaria> CuentaCobro;
  std::unique_ptr<TBanco> BancoCobro;
  // The invoiced warehouse documents (their count is NUMLINEAS); owned,
  // each pointing back to this invoice through its Factura.
  TObjectList<TSalidaAlmacen> Albaranes;

  // Storage. Save inserts the invoice (after refusing an advance total
  // without due dates, before anything is written), marks its notes
  // invoiced, stores its due dates and the e-invoice header extension; the
  // rows of the FACTURA insert. Update rewrites the row, releases and marks
  // the notes again and rewrites the extension; the due dates stay. Both
  // catch nothing.
  int32_t Save(qv::db::TIBSQL* sql) override;
  int32_t Update(qv::db::TIBSQL* sql) override;
  // Deletes the stored invoice: refused (reported under "Eliminar factura",
  // answering 0, nothing touched) while a due date is collected or remitted;
  // otherwise (a corrective or direct invoice first undoing the stock of its
  // notes and deleting them) gives back the advance amounts its due dates
  // used, deletes the due dates and advance references, releases its notes,
  // deletes its e-invoice extension and its row; the FACTURA rows deleted.
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  // Header (LeerCabecera), signature, notes and due dates; the header rows.
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // Clears each note's Factura, then frees the notes.
  void LimpiarLineas() override;
  // The sum of the held notes' lines (see FacturaSalidaAlbaranes.cpp).
  void CalcularTotales(qv::db::TIBQuery* query) override;
  // Writes the stored VALIDADO flag; the rows affected.
  int32_t Validar(qv::db::TIBSQL* sql) override;
  std::string GetDescripcion() override;

  // Loading (FacturaSalidaCarga.cpp). SetDatos reads the whole header from
  // a FACTURA row (0); SetDatosResumen the summary of a list row (1).
  int32_t SetDatos(qv::db::TDataSet* dataset) override;
  virtual int32_t SetDatosResumen(qv::db::TDataSet* dataset);
  // True when exactly one FACTURA row has the invoice's key; query closed.
  bool ConsultaCabecera(qv::db::TIBQuery* query) override;
  // Selects the header row with its joined rows and reads it; the rows
  // selected, the query left open on the first.
  virtual int32_t LeerCabecera(qv::db::TIBQuery* query);
  // Replaces the held notes by those stored as invoiced by this invoice,
  // each read in full; the notes read.
  int32_t CargarLineas(qv::db::TIBQuery* query) override;
  // Reads every held note in full again; the number held.
  virtual int32_t ConsultaAlbaranes(qv::db::TIBQuery* query);
  // Releases in the database every SALIDAALMACEN row invoiced by this
  // invoice (Albaranes stays as it is); the rows affected.
  int32_t EliminarLineas(qv::db::TIBSQL* sql) override;
  // Writes the stored ENVIADO_EMAIL flag; the rows affected.
  virtual int32_t UpdateEnviadoEmail(qv::db::TIBSQL* sql);
  // Writes the invoice link into each held note's row; the rows affected.
  virtual int32_t FacturarAlbaranes(qv::db::TIBSQL* sql);
  // The first invoice number of the series at or above the greater of its
  // next-invoice counter and first sales-invoice number that no invoice
  // uses; made the document's number and returned. The series' counters
  // stay. Raises ESinNumeroFactura when none is free.
  qv::Variant NuevoNumero(qv::db::TIBQuery* query);

  // Takes a copy of the delivery note when it fits the invoice (the first
  // one shapes it); true when taken. The query is not used.
  bool AgregarAlbaran(TSalidaAlmacen* albaran, qv::db::TIBQuery* query, TSerie* serie = nullptr);

  // Due dates and advances (FacturaSalidaVencimientos.cpp).
  // Stores the due dates, applies the advances of the held notes and moves
  // the customer's balance; the rows of the due dates' inserts.
  int32_t GenerarVencimientos(qv::db::TIBSQL* sql);
  // Gives back the advance amounts used by the due dates and deletes them;
  // the rows of the final delete.
  int32_t EliminarVencimientos(qv::db::TIBSQL* sql);
  // Replaces Vencimientos by the stored due dates; how many.
  int32_t CargarVencimientos(qv::db::TIBQuery* query);
  // Deletes the invoice's advance references (REFERENCIASVTO, side 'S').
  void EliminarReferenciasVto(qv::db::TIBSQL* sql);
  // One reference row per gathered advance with an amount; how many.
  int32_t InsertarReferenciasVto(qv::db::TIBSQL* sql);
  // Replaces Anticipos by the advances applied to the invoice and to its
  // delivery notes from their orders.
  void CargarAnticipos(qv::db::TIBQuery* query);
  // Free every due date (respectively advance), empty the list and return
  // how many there were.
  int32_t LimpiarVencimientos();
  int32_t LimpiarAnticipos();
  // The due-date clean-up under the name some callers use.
  int32_t LimpiarAlbaranes() { return LimpiarVencimientos(); }

  void SetFechaCierre(TDateTime v) { FECHACIERRE = v; }
  void SetBase(double v) { BASE = v; }
  void SetReferencia(std::string v) { REFERENCIA = std::move(v); }
  void SetPortes(double v) { PORTES = v; }
  void SetObservaciones(std::string v) { OBSERVACIONES = std::move(v); }
  void SetPorRetencion(double v) { PORRETENCION = v; }
  void SetImpRetencion(double v) { IMPRETENCION = v; }
  void SetTotalTasas(double v) { TOTALTASAS = v; }
  void SetAnticipoTotal(double v) { ANTICIPOTOTAL = v; }
  void SetTotalIvaTasas(double v) { TOTALIVA_TASAS = v; }
  void SetTotalRecargoTasas(double v) { TOTALRECARGO_TASAS = v; }
  void SetFechaOperacion(TDateTime v) { FECHA_OPERACION = v; }
  void SetPeriodoFacIni(TDateTime v) { PERIODO_FAC_INI = v; }
  void SetPeriodoFacFin(TDateTime v) { PERIODO_FAC_FIN = v; }
  void SetLiteralLegal(std::string v) { LITERAL_LEGAL = std::move(v); }
  void SetFraRectificada(bool v) { FRARECTIFICADA = v; }
  void SetFraRectificativa(bool v) { FRARECTIFICATIVA = v; }

 private:
  // The contact the constructor makes (the base's Contacto points to it).
  std::unique_ptr<TContactoCliente> ContactoCliente;
  // The delivery notes read afresh while the due dates are stored: the
  // advances of AnticiposAlbaranes are theirs.
  TObjectList<TAlbaranVenta> albaranesAnticipos_;
  // The TicketBAI record a header read makes (the base's TicketBai).
  std::unique_ptr<TTicketBai> ticketBai_;
  // Deletes, then writes again, the FACE_AMP_CABE_FAC row.
  void GuardarCabeceraFace(qv::db::TIBSQL* sql);
  // Binds the FACTURA columns common to the insert and the update.
  void AsignarParametros(qv::db::TIBSQL* sql, bool insercion);
};

}  // namespace qv::business

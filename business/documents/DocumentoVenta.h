// TDocumentoVenta: the base of the sales invoice (and through it of the
// corrective invoice) and of the point-of-sale invoice and ticket. It holds
// the customer, the salesperson, the shift and locator of a till sale, the
// amounts of an invoice header and of a till sale and the TicketBAI id, and
// marks its documents as invoices.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "business/documents/Documento.h"
#include "business/framework/ObjectList.h"

namespace qv::business {

class TTurno;
class TVendedor;
class TLocalizador;
class TCliente;
class TLineaVenta;
class TTicketBai;
class TConjuntoImportesFP;

class TDocumentoVenta : public TDocumento {
 public:
  // Creates the embedded shift, salesperson, locator and customer, sets
  // EsFactura and NombreClase "TDocumentoVenta".
  TDocumentoVenta();
  // Frees the embedded objects; Lineas, ImportesFP and TicketBai are their
  // creators' to free.
  ~TDocumentoVenta() override;

  std::unique_ptr<TTurno> Turno;              // point-of-sale shift, with its till
  std::unique_ptr<TVendedor> Vendedor;        // VENDEDOR_, NOMVENDEDOR
  std::unique_ptr<TLocalizador> Localizador;  // locator of a till sale
  std::unique_ptr<TCliente> Cliente;          // CLIENTE_ and the customer columns
  std::string NOMCLI;
  double BONIFICACION = 0;
  double APAGAR = 0;
  std::string OBSERVACIONES;
  // The lines; created and owned by the point-of-sale invoice and the ticket.
  TObjectList<TLineaVenta>* Lineas = nullptr;
  // The TicketBAI record; set and owned by the subclasses.
  TTicketBai* TicketBai = nullptr;
  // Payment-method amounts; created and owned by the point-of-sale invoice
  // and the ticket.
  TConjuntoImportesFP* ImportesFP = nullptr;
  TDateTime FECHACIERRE = 0;
  double PORCOMI_VENDEDOR = 0;
  double PORDTO = 0;
  double IMPORTEDTO = 0;
  double SUBTOTAL = 0;
  double CUANTIAIVA = 0;
  double CUANTIARECARGO = 0;
  double BASE1 = 0;
  double BASE2 = 0;
  double BASE3 = 0;
  double BASEEXENTA = 0;
  double IMPORTEIVA1 = 0;
  double IMPORTEIVA2 = 0;
  double IMPORTEIVA3 = 0;
  double RECARGO1 = 0;
  double RECARGO2 = 0;
  double RECARGO3 = 0;
  double CONTADO = 0;
  double CAMBIO = 0;
  double CUENTA = 0;
  double TARJETA = 0;
  double VALE = 0;
  int32_t TICKETBAI_ID = 0;

  // Reads the header from the current row of the subclass's own table.
  virtual int32_t SetDatos(qv::db::TDataSet* dataset) = 0;
  // Re-reads the header row by the document's key; true when it is found.
  virtual bool ConsultaCabecera(qv::db::TIBQuery* query) = 0;
  // Does nothing here; the ticket resets itself.
  virtual void Limpiar() {}
  // Writes TICKETBAI_ID into the invoice's FACTURA row (the point-of-sale
  // documents write their own tables); the rows affected. Database errors
  // reach the caller.
  virtual int32_t UpdateTicketBaiId(qv::db::TIBSQL* sql);
  // Loads the lines, or the delivery notes the invoice holds; the rows read.
  virtual int32_t CargarLineas(qv::db::TIBQuery* query) = 0;
  // Deletes the lines, or releases the held delivery notes.
  virtual int32_t EliminarLineas(qv::db::TIBSQL* sql) = 0;

  void SetFechaCierre(TDateTime v) { FECHACIERRE = v; }
  void SetNomCli(std::string v) { NOMCLI = std::move(v); }
  void SetPorDto(double v) { PORDTO = v; }
  void SetImporteDto(double v) { IMPORTEDTO = v; }
  void SetSubtotal(double v) { SUBTOTAL = v; }
  void SetCuantiaIva(double v) { CUANTIAIVA = v; }
  void SetCuantiaRecargo(double v) { CUANTIARECARGO = v; }
  void SetBase1(double v) { BASE1 = v; }
  void SetBase2(double v) { BASE2 = v; }
  void SetBase3(double v) { BASE3 = v; }
  void SetBaseExenta(double v) { BASEEXENTA = v; }
  void SetImporteIva1(double v) { IMPORTEIVA1 = v; }
  void SetImporteIva2(double v) { IMPORTEIVA2 = v; }
  void SetImporteIva3(double v) { IMPORTEIVA3 = v; }
  void SetRecargo1(double v) { RECARGO1 = v; }
  void SetRecargo2(double v) { RECARGO2 = v; }
  void SetRecargo3(double v) { RECARGO3 = v; }
  void SetBonificacion(double v) { BONIFICACION = v; }
  void SetAPagar(double v) { APAGAR = v; }
  void SetObservaciones(std::string v) { OBSERVACIONES = std::move(v); }
  // Sets the running total of ImportesFP; nothing while there is none.
  void SetTotalImportesFP(double v);
};

}  // namespace qv::business

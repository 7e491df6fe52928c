// Advance-payment due dates: TVtoAnticipoCobro (kind 'A', money received
// from a customer on a sales document, link row in VTOANTICOBRO) and
// TVtoAnticipoPago (kind 'B', paid to a supplier on a purchase document,
// link row in VTOANTIPAGO), with the reference under which the advance is
// applied to a later document or invoice (REFERENCIASVTO). Each owns its
// party, and its document only when its own load built it.
#pragma once

#include <cstdint>
#include <memory>

#include "business/treasury/Vencimiento.h"

namespace qv::business {

class TCliente;
class TEntradaAlmacen;
class TProveedor;
class TSalidaAlmacen;

class TVtoAnticipoCobro : public TVencimiento {
 public:
  // References and concept 0, no document, a new customer.
  TVtoAnticipoCobro();
  // Frees the customer and the document it built itself.
  ~TVtoAnticipoCobro() override;
  // Copies number, date, instalment, text, amount, payment type, state,
  // remitted, posted, reference, the customer, the concept, the returned
  // flag and the salesperson; not the reference fields, the document, the
  // flags or the movements.
  TVtoAnticipoCobro& operator=(const TVtoAnticipoCobro& o);

  int32_t TipoRef = 0;          // TIPO_REF
  int32_t SerieRef = 0;         // SERIE_REF
  int32_t NumDocRef = 0;        // NUMDOC_REF
  double ImporteRef = 0;        // IMPORTE_REF
  int32_t FacturaRef = 0;       // FACTURA_REF; 0 = none
  int32_t ConceptoCartera = 0;  // concept of the advance movement (number 2)
  // CLIENTE_; owned, never null.
  std::unique_ptr<TCliente> Cliente;
  // The sales document of the advance; owned only when DocumentoPedido or
  // DocumentoAlbaran is set.
  TSalidaAlmacen* Documento = nullptr;

  char GetTipo() const override { return 'A'; }
  void LiberarDocumento() override;
  // Does nothing.
  void Limpiar() override;

  // The VENCIMIENTO row and its initial movement, then the link row with
  // the document's party, series, number and type (NULL without a
  // document) and the instalment; the rows of the link insert.
  int32_t Save(TIBSQL* sql) override;
  // Loads the advance with its first reference row, its party and, when
  // the row names a document type, a new document of its own; the rows
  // found (one per reference).
  int32_t Consulta(TIBQuery* query) override;
  // The documents number their advances: answers 0.
  int32_t NuevoNumero(TIBQuery*) override { return 0; }
  TMovimientoCartera* CrearMovimientoInicial() override;
  // Always 0.
  double Saldo(TIBQuery*) override { return 0; }
  // Deletes the advance movements after number 1.
  int32_t EliminarMovimientosPosteriores(TIBSQL* sql) override;

  void SetTipoRef(int32_t v) { TipoRef = v; }
  void SetSerieRef(int32_t v) { SerieRef = v; }
  void SetNumDocRef(int32_t v) { NumDocRef = v; }
  void SetImporteRef(double v) { ImporteRef = v; }
  void SetFacturaRef(int32_t v) { FacturaRef = v; }
  void SetConceptoCartera(int32_t v) { ConceptoCartera = v; }

 protected:
  void LeerReferencias(TDataSet* dataset) override;
};

class TVtoAnticipoPago : public TVencimiento {
 public:
  // References and concept 0, no document, a new supplier.
  TVtoAnticipoPago();
  // Frees the supplier and the document it built itself.
  ~TVtoAnticipoPago() override;

  int32_t TipoRef = 0;          // TIPO_REF
  int32_t SerieRef = 0;         // SERIE_REF
  int32_t NumDocRef = 0;        // NUMDOC_REF
  double ImporteRef = 0;        // IMPORTE_REF
  int32_t FacturaRef = 0;       // FACTURA_REF; 0 = none
  int32_t ConceptoCartera = 0;  // concept of the advance movement (number 2)
  // PROVEEDOR_; owned, never null.
  std::unique_ptr<TProveedor> Proveedor;
  // The purchase document of the advance; owned only when DocumentoPedido
  // or DocumentoAlbaran is set.
  TEntradaAlmacen* Documento = nullptr;

  char GetTipo() const override { return 'B'; }
  void LiberarDocumento() override;
  // Does nothing.
  void Limpiar() override;

  // The VENCIMIENTO row and its initial movement, then the link row with
  // the document's party, series, number and type (NULL without a
  // document) and the instalment; the rows of the link insert.
  int32_t Save(TIBSQL* sql) override;
  // Loads the advance with its first reference row, its party and, when
  // the row names a document type, a new document of its own; the rows
  // found (one per reference).
  int32_t Consulta(TIBQuery* query) override;
  // The documents number their advances: answers 0.
  int32_t NuevoNumero(TIBQuery*) override { return 0; }
  TMovimientoCartera* CrearMovimientoInicial() override;
  // Always 0.
  double Saldo(TIBQuery*) override { return 0; }
  // Deletes the advance movements after number 1.
  int32_t EliminarMovimientosPosteriores(TIBSQL* sql) override;

  void SetTipoRef(int32_t v) { TipoRef = v; }
  void SetSerieRef(int32_t v) { SerieRef = v; }
  void SetNumDocRef(int32_t v) { NumDocRef = v; }
  void SetImporteRef(double v) { ImporteRef = v; }
  void SetFacturaRef(int32_t v) { FacturaRef = v; }
  void SetConceptoCartera(int32_t v) { ConceptoCartera = v; }

 protected:
  void LeerReferencias(TDataSet* dataset) override;
};

}  // namespace qv::business

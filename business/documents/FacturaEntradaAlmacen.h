// TFacturaEntradaAlmacen: the purchase invoice, one row of FACTURACOMPRA
// keyed by SERIEFAC_ and FACTURA_. It invoices goods receipts (incoming
// stock documents) that it holds as its own copies, and owns its payment due
// dates, the advances it applies, the bank account that pays it and the VAT
// types of its carriage and of its special tax.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "business/documents/DocumentoCompra.h"
#include "business/framework/ObjectList.h"
#include "platform/runtime/Variant.h"

namespace qv::business {

class TIva;
class TVtoAnticipoPago;
class TVencimientoPago;
class TCuentaBancaria;
class TBanco;
class TEntradaAlmacen;

class TFacturaEntradaAlmacen : public TDocumentoCompra {
 public:
  // "Factura Compra" / "FACTC", COBRADO 0, CRITERIOCAJA 'N', FECHA_CONTABLE
  // the moment of construction; creates the owned VAT types, lists and the
  // paying account with its bank.
  TFacturaEntradaAlmacen();
  // Releases and frees the held receipts, the due dates, the advances, the
  // account and its bank and the VAT types; never the items of
  // AnticiposAlbaranes.
  ~TFacturaEntradaAlmacen() override;

  TDateTime FECHA = 0;
  double TOTALBASE = 0;
  std::string REFERENCIA;
  double PORTES = 0;
  std::unique_ptr<TIva> IvaPortes;  // CODIVAPORTES (-1: none)
  std::string OBSERVACIONES;
  double PORRETENCION = 0;  // read only; stores always write 0
  double IMPRETENCION = 0;
  double TOTALTASAS = 0;
  double TOTALIMPESPECIAL = 0;
  double IMPIVAIMPESPECIAL = 0;
  double RECIMPESPECIAL = 0;
  std::unique_ptr<TIva> IvaImpEspecial;  // PORIVAIMPESPECIAL (-1: none)
  double ANTICIPOFAC = 0;
  double ANTICIPOTOTAL = 0;
  int32_t CCARTANTICIPO = 0;
  // Advances gathered from the receipts while the invoice is stored; the
  // list is the invoice's, the advances belong to the receipts' owners.
  std::vector<TVtoAnticipoPago*> AnticiposAlbaranes;
  double TOTALIVA_TASAS = 0;
  double TOTALRECARGO_TASAS = 0;
  char CRITERIOCAJA = 'N';
  TDateTime FECHA_CONTABLE = 0;
  // The payment due dates; owned with the items.
  TObjectList<TVencimientoPago> Vencimientos;
  // ENTIDAD_PAGO, SUCURSAL_PAGO (its bank) and CUENTA_PAGO; owned, and its
  // bank (BancoPago) is owned by the invoice too.
  std::unique_ptr<TCuentaBancaria> CuentaPago;
  std::unique_ptr<TBanco> BancoPago;
  // Advances applied to the invoice or to its receipts' orders; owned.
  TObjectList<TVtoAnticipoPago> Anticipos;
  // The receipts the invoice invoices (their count is NUMLINEAS); owned,
  // each pointing back to this invoice through its Factura.
  TObjectList<TEntradaAlmacen> Albaranes;

  // Storage. Save inserts the invoice (after refusing an advance total
  // without due dates, before anything is written), links its receipts and
  // stores its due dates; the rows of the FACTURACOMPRA insert. Update
  // rewrites the row, releases the receipts stored with it and links the
  // held ones again. Eliminar refuses (reported under "Eliminar factura",
  // answering 0) while a due date is paid or remitted; otherwise releases
  // the receipts (deleting them first for a direct invoice), gives back the
  // advance amounts its due dates used, deletes the due dates, the advance
  // references and the row. None catches a database error.
  int32_t Save(qv::db::TIBSQL* sql) override;
  int32_t Update(qv::db::TIBSQL* sql) override;
  int32_t Eliminar(qv::db::TIBSQL* sql) override;
  // Header, signature, receipts and due dates; the header rows (0 or 1).
  int32_t Consulta(qv::db::TIBQuery* query) override;
  // Clears each receipt's Factura, then frees the receipts.
  void LimpiarLineas() override;
  // The sum of the held receipts' lines (FacturaEntradaVencimientos.cpp).
  void CalcularTotales(qv::db::TIBQuery* query) override;
  // Writes the stored VALIDADO flag; the rows affected.
  int32_t Validar(qv::db::TIBSQL* sql) override;
  std::string GetDescripcion() override;

  // Reads the header from a FACTURACOMPRA row; 0.
  int32_t SetDatos(qv::db::TDataSet* dataset) override;
  // Replaces the held receipts by those stored with this invoice; how many.
  int32_t CargarLineas(qv::db::TIBQuery* query) override;
  // Releases every stored receipt of this invoice; the rows affected.
  int32_t EliminarLineas(qv::db::TIBSQL* sql) override;
  // Selects the header row and reads it; the rows found, the query open.
  int32_t LeerCabecera(qv::db::TIBQuery* query);
  // Writes the invoice link into each held receipt; the rows affected.
  int32_t FacturarAlbaranes(qv::db::TIBSQL* sql);
  // Takes a copy of the receipt when it fits the invoice (the first one
  // shapes it); 1 when taken, else 0.
  int32_t AgregarAlbaran(TEntradaAlmacen* albaran);
  // The first number of the series at or above the greater of its
  // purchase-invoice counters that no purchase invoice uses; made the
  // invoice's number and returned. Raises ESinNumeroFactura when none is
  // free.
  qv::Variant NuevoNumero(qv::db::TIBQuery* query);

  // Due dates and advances.
  int32_t GenerarVencimientos(qv::db::TIBSQL* sql);
  int32_t CargarVencimientos(qv::db::TIBQuery* query);
  int32_t EliminarVencimientos(qv::db::TIBSQL* sql);
  void EliminarReferenciasVto(qv::db::TIBSQL* sql);
  int32_t InsertarReferenciasVto(qv::db::TIBSQL* sql);
  int32_t CargarAnticipos(qv::db::TIBQuery* query);
  // Free every due date (respectively advance) and empty the list.
  void LimpiarVencimientos();
  void LimpiarAnticipos();

  void SetFecha(TDateTime v) { FECHA = v; }
  void SetTotalBase(double v) { TOTALBASE = v; }
  void SetFacRef(std::string v) { REFERENCIA = std::move(v); }
  void SetPortes(double v) { PORTES = v; }
  void SetObservaciones(std::string v) { OBSERVACIONES = std::move(v); }
  void SetPorRetencion(double v) { PORRETENCION = v; }
  void SetImpRetencion(double v) { IMPRETENCION = v; }
  void SetTotalTasas(double v) { TOTALTASAS = v; }
  void SetTotalImpEspecial(double v) { TOTALIMPESPECIAL = v; }
  void SetImpIvaImpEspecial(double v) { IMPIVAIMPESPECIAL = v; }
  void SetRecImpEspecial(double v) { RECIMPESPECIAL = v; }
  void SetAnticipoTotal(double v) { ANTICIPOTOTAL = v; }
  void SetTotalIvaTasas(double v) { TOTALIVA_TASAS = v; }
  void SetTotalRecargoTasas(double v) { TOTALRECARGO_TASAS = v; }
  TDateTime GetFechaContable() const { return FECHA_CONTABLE; }
  void SetFechaContable(TDateTime v) { FECHA_CONTABLE = v; }

 private:
  // The purchase delivery notes read afresh while the due dates are stored:
  // the advances of AnticiposAlbaranes are theirs.
  TObjectList<TEntradaAlmacen> albaranesAnticipos_;
  void AsignarParametros(qv::db::TIBSQL* sql, bool insercion);
};

}  // namespace qv::business

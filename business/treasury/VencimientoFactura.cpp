/*
 * Implements the two due dates that come from invoices: one collected from a customer, one paid to
 * a supplier. Each saves the common row through the base class and then its own link row, which
 * ties the due date to a series, an invoice and an instalment number. Loading reads a view joined
 * to the invoice table and hangs a partly filled invoice on the object, with FacturaPropia
 * recording that the load built it. The two halves mirror each other, so a change in one usually
 * has its counterpart in the other; they differ in the side of the account, the tables and the
 * type of the third party's code.
 */
#include "business/treasury/VencimientoFactura.h"

#include "business/customers/Cliente.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/Comun.h"
#include "business/treasury/MovimientoCartera.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business {

namespace {

// The invoice's series and number, each NULL when not above 0 or when there
// is no invoice.
void ParametrosFactura(TIBSQL* sql, const TDocumento* factura) {
  const int32_t serie = factura != nullptr && factura->Serie ? factura->Serie->SERIE_ : 0;
  const int32_t numero = factura != nullptr ? factura->Numero : 0;
  // The two are judged separately: an invoice with a series but no number yet stores the series
  // beside a NULL FACTURA_.
  BindNullIfNotAboveZero(sql->ParamByName("SERIE_"), serie);
  BindNullIfNotAboveZero(sql->ParamByName("FACTURA_"), numero);
}

// The first free instalment of an invoice in a link table.
int32_t NumeroLibreFactura(TIBQuery* query, const char* texto, const TDocumento* factura) {
  query->Close();
  SetSQL(query, {texto});
  // Without an invoice this searches for series 0 and invoice 0. ParametrosFactura stores NULL
  // rather than 0, so link rows written here do not match.
  query->ParamByName("SERIE_").SetInteger(
      factura != nullptr && factura->Serie ? factura->Serie->SERIE_ : 0);
  query->ParamByName("FACTURA_").SetInteger(factura != nullptr ? factura->Numero : 0);
  Abrir(query);
  // With instalments 1 and 3 stored it answers 2. The ceiling is that of the uint16_t Numero that
  // will hold it, and an empty result is a normal case, so the outcome of Abrir is not tested.
  const int32_t n = PrimerNumeroLibre(query, UINT16_MAX, "el número de vencimiento de la factura");
  query->Close();
  return n;
}

// The refusals of an invoice due date before the base rules; empty when
// none applies.
std::string RechazoFactura(const TVencimiento& v, bool saldado, const char* textoSaldado,
                           const TDocumento* factura) {
  // Settlement is tested first, so a settled due date with an invoice reports the settlement.
  if (saldado) return std::string(textoSaldado) + " (" + ConCeros(v.Codigo, 7) + ")";
  // The mere presence of the invoice object blocks the delete, whoever built it. The test sees
  // only memory, so a due date that was never loaded has no invoice to show here.
  if (factura != nullptr) {
    const int32_t serie = factura->Serie ? factura->Serie->SERIE_ : 0;
    return "No se puede eliminar el vencimiento " + ConCeros(v.Codigo, 7) +
           ".\r\nEstá asociado a la factura " + ConCeros(serie, 4) + "/" +
           ConCeros(factura->Numero, 7);
  }
  return {};
}

// Writes one flag of a link table. The name in columna must match the parameter in the text, and
// the answer is 0 when the due date has no link row.
int32_t EscribirMarca(TIBSQL* sql, const char* texto, const char* columna, char marca,
                      int32_t codigo) {
  sql->Close();
  SetSQL(sql, {texto});
  sql->ParamByName(columna).SetString(TextoLetra(marca));
  sql->ParamByName("VENCIMIENTO_").SetInteger(codigo);
  return Ejecutar(sql);
}

}  // namespace

// ---- TVencimientoCobro ----

TVencimientoCobro::TVencimientoCobro() : Cliente(std::make_unique<TCliente>()) {
  NombreObjeto = "Vencimiento cobro";
  CodigoObjeto = "VTOCOB";
}

TVencimientoCobro::~TVencimientoCobro() {
  // LiberarDocumento deletes without looking at the flag, so the test belongs here: an invoice
  // supplied from outside stays with whoever supplied it.
  if (FacturaPropia) LiberarDocumento();
  Cliente.reset();
}

// The pointer is cleared after the delete, so a second call does nothing.
void TVencimientoCobro::LiberarDocumento() {
  delete Factura;
  Factura = nullptr;
  FacturaPropia = false;
}

void TVencimientoCobro::Limpiar() {}

int32_t TVencimientoCobro::Save(TIBSQL* sql) {
  // Goes first because it may give the due date a new Codigo, which the link row must carry. Its
  // row count is dropped; the answer is that of the link insert.
  TVencimiento::Save(sql);
  sql->Close();
  SetSQL(sql,
         {"INSERT INTO VENCIMIENTOCOBRO (CLIENTE_, SERIE_,FACTURA_,NUMERO,VENCIMIENTO_,COBRADO) "
          "VALUES (:CLIENTE_,:SERIE_,:FACTURA_,:NUMERO,:VENCIMIENTO_,:COBRADO)"});
  sql->ParamByName("CLIENTE_").SetInteger(Cliente->CLIENTE_);
  ParametrosFactura(sql, Factura);
  // Numero is stored as it stands: Save does not call NuevoNumero, so the caller has to assign the
  // instalment beforehand.
  sql->ParamByName("NUMERO").SetInteger(Numero);
  sql->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  sql->ParamByName("COBRADO").SetString(TextoLetra(Cobrado));
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TVencimientoCobro::Consulta(TIBQuery* query) {
  query->Close();
  // The outer join keeps due dates without an invoice, whose F columns come back NULL. LeerCampos
  // fixes the minimum: every column it reads with FieldByName must stay in this list.
  SetSQL(query,
         {"SELECT VTO.VENCIMIENTO_, VTO.TIPO, VTO.FECHA, VTO.CONCEPTO, VTO.IMPORTE, VTO.ESTADO, "
          "VTO.REMESADO, VTO.TIPOPAGO, VTO.REMESA_, VTO.SERIE_, VTO.FACTURA_, "
          "CAST(F.FECHACIERRE AS DATE) AS FECHAFACTURA, VTO.NUMERO, VTO.TERCERO_, "
          "VTO.NOMTERCERO, VTO.CONTABILIZADO, VTO.COBRO_PAGO, VTO.CTACONTABLE, VTO.REFERENCIA, "
          "F.CAJA_, VTO.DEVUELTO",
          "FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN FACTURA F ON VTO.SERIE_=F.SERIE_ AND "
          "VTO.FACTURA_=F.FACTURA_",
          "WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  const int32_t filas = AbrirYLeer(query);
  // AbrirYLeer has already closed the query in this case, so no further column may be read.
  if (filas == 0) return 0;
  Cobrado = PrimeraLetra(query->FieldByName("COBRO_PAGO"));
  // The third party is copied out because it is used twice, for the invoice's customer and for the
  // due date's own.
  const int32_t tercero = query->FieldByName("TERCERO_").AsInteger();
  const std::string nombre = query->FieldByName("NOMTERCERO").AsString();
  const std::string cuenta = query->FieldByName("CTACONTABLE").AsString();
  if (!query->FieldByName("FACTURA_").IsNull()) {
    // A reload frees the invoice built by the previous load. One supplied from outside is not
    // deleted; only the pointer to it is replaced below.
    if (FacturaPropia) LiberarDocumento();
    // Only the fields set below come from the database, so this object identifies the invoice but
    // is no substitute for loading it.
    auto* f = new TFacturaSalidaAlmacen();
    f->SetFechaCierre(query->FieldByName("FECHAFACTURA").AsDateTime());
    f->SetNumero(query->FieldByName("FACTURA_").AsInteger());
    f->Serie->SetSerie(query->FieldByName("SERIE_").AsInteger());
    f->Cliente->SetCliente(tercero);
    f->Cliente->SetNombre(nombre);
    f->Cliente->SetCtaContable(cuenta);
    // The cash register is set only if the new invoice has both a shift and a register to receive
    // it.
    if (f->Turno && f->Turno->Caja)
      f->Turno->Caja->SetCodigo(query->FieldByName("CAJA_").AsInteger());
    // Pointer and flag change together; the flag is what makes the destructor and the next load
    // delete this object.
    Factura = f;
    FacturaPropia = true;
  }
  // Filled with or without an invoice, since Save takes CLIENTE_ from here and not from the
  // invoice.
  Cliente->SetCliente(tercero);
  Cliente->SetNombre(nombre);
  Cliente->SetCtaContable(cuenta);
  return TerminarConsulta(query, filas);
}

int32_t TVencimientoCobro::Eliminar(TIBSQL* sql) {
  // The invoice rules run before the base ones, which still test the remittance and posting flags.
  // A refusal at either level answers 0 and runs no SQL.
  const std::string rechazo =
      RechazoFactura(*this, Cobrado == 'S', "No se puede eliminar un vencimiento cobrado", Factura);
  if (!rechazo.empty()) {
    qv::ReportError("Eliminar vencimiento de cobro", rechazo);
    return 0;
  }
  return TVencimiento::Eliminar(sql);
}

int32_t TVencimientoCobro::NuevoNumero(TIBQuery* query) {
  return NumeroLibreFactura(query,
                            "SELECT numero FROM vencimientocobro WHERE serie_=:serie_ AND "
                            "factura_=:factura_ ORDER BY numero ASC;",
                            Factura);
}

// A receivable opens on the debit side. Saldo below passes the same true, and the two must agree:
// 100.00 opened and 30.00 collected gives 70.00, not -70.00.
TMovimientoCartera* TVencimientoCobro::CrearMovimientoInicial() { return MovimientoInicial(true); }

double TVencimientoCobro::Saldo(TIBQuery* query) { return SaldoMovimientos(query, true); }

// Narrows the delete to movements of type 'C'; the opening movement stays, so the due date returns
// to its full balance in the database.
int32_t TVencimientoCobro::EliminarMovimientosPosteriores(TIBSQL* sql) {
  return BorrarMovimientosPosteriores(sql,
                                      "DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='C' AND "
                                      "VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1");
}

// Stores just the COBRADO letter, so Codigo and Cobrado are all it needs from the object.
int32_t TVencimientoCobro::ActualizarCobrado(TIBSQL* sql) {
  const int32_t filas = EscribirMarca(
      sql, "UPDATE VENCIMIENTOCOBRO SET COBRADO=:COBRADO WHERE VENCIMIENTO_=:VENCIMIENTO_",
      "COBRADO", Cobrado, Codigo);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// Reached from AnadirMovimientoCompensacion once the stored sums balance. The member is set first
// because ActualizarCobrado writes whatever it holds, and from then on Eliminar refuses this due
// date.
void TVencimientoCobro::MarcarSaldado(TIBSQL* sql) {
  Cobrado = 'S';
  ActualizarCobrado(sql);
}

// ---- TVencimientoPago ----

TVencimientoPago::TVencimientoPago() : Proveedor(std::make_unique<TProveedor>()) {
  NombreObjeto = "Vencimiento pago";
  CodigoObjeto = "VTOPAG";
}

TVencimientoPago::~TVencimientoPago() {
  // As with collections, only an invoice built by Consulta is deleted here.
  if (FacturaPropia) LiberarDocumento();
  Proveedor.reset();
}

void TVencimientoPago::LiberarDocumento() {
  delete Factura;
  Factura = nullptr;
  FacturaPropia = false;
}

void TVencimientoPago::Limpiar() {}

int32_t TVencimientoPago::Save(TIBSQL* sql) {
  // The base insert settles Codigo before the link row uses it, and leaves the statement holding
  // other SQL, hence the Close and the new text.
  TVencimiento::Save(sql);
  sql->Close();
  SetSQL(sql,
         {"INSERT INTO VENCIMIENTOPAGO (PROVEEDOR_, SERIE_,FACTURA_,NUMERO,VENCIMIENTO_,PAGADO) "
          "VALUES (:PROVEEDOR_,:SERIE_,:FACTURA_,:NUMERO,:VENCIMIENTO_,:PAGADO)"});
  // The supplier's code is text, whereas the customer's is an integer; the load below reads
  // TERCERO_ accordingly.
  sql->ParamByName("PROVEEDOR_").SetString(Proveedor->PROVEEDOR_);
  ParametrosFactura(sql, Factura);
  sql->ParamByName("NUMERO").SetInteger(Numero);
  sql->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  sql->ParamByName("PAGADO").SetString(TextoLetra(Pagado));
  return EjecutarEscritura(*this, sql, 0);
}

int32_t TVencimientoPago::Consulta(TIBQuery* query) {
  query->Close();
  // Purchase invoices are matched on SERIEFAC_ and dated by FECHA. The invoice's REFERENCIA is
  // renamed FACREF so that it does not clash with the due date's own REFERENCIA, which LeerCampos
  // reads by that name.
  SetSQL(query,
         {"SELECT VTO.VENCIMIENTO_, VTO.TIPO, VTO.FECHA, VTO.CONCEPTO, VTO.IMPORTE, VTO.ESTADO, "
          "VTO.REMESADO, VTO.TIPOPAGO, VTO.REMESA_, VTO.SERIE_, VTO.FACTURA_, "
          "CAST(F.FECHA AS DATE) AS FECHAFACTURA, VTO.NUMERO, VTO.TERCERO_, VTO.NOMTERCERO, "
          "VTO.CONTABILIZADO, VTO.COBRO_PAGO, VTO.CTACONTABLE, F.REFERENCIA AS FACREF, "
          "VTO.REFERENCIA, VTO.DEVUELTO",
          "FROM VIEW_VENCIMIENTOS VTO LEFT OUTER JOIN FACTURACOMPRA F ON "
          "VTO.SERIE_=F.SERIEFAC_ AND VTO.FACTURA_=F.FACTURA_",
          "WHERE VTO.VENCIMIENTO_=:VENCIMIENTO_"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  const int32_t filas = AbrirYLeer(query);
  if (filas == 0) return 0;
  Pagado = PrimeraLetra(query->FieldByName("COBRO_PAGO"));
  const std::string tercero = query->FieldByName("TERCERO_").AsString();
  const std::string nombre = query->FieldByName("NOMTERCERO").AsString();
  const std::string cuenta = query->FieldByName("CTACONTABLE").AsString();
  if (!query->FieldByName("FACTURA_").IsNull()) {
    // Must run before Factura is overwritten, or the invoice from the previous load would leak.
    if (FacturaPropia) LiberarDocumento();
    auto* f = new TFacturaEntradaAlmacen();
    f->SetFecha(query->FieldByName("FECHAFACTURA").AsDateTime());
    f->SetNumero(query->FieldByName("FACTURA_").AsInteger());
    f->Serie->SetSerie(query->FieldByName("SERIE_").AsInteger());
    // This is the reference of the purchase invoice; the due date's own is already in Referencia.
    f->SetFacRef(query->FieldByName("FACREF").AsString());
    f->Proveedor->SetCodigo(tercero);
    f->Proveedor->SetNombre(nombre);
    f->Proveedor->SetCuentaContable(cuenta);
    Factura = f;
    FacturaPropia = true;
  }
  // Set even when there is no invoice, because Save writes PROVEEDOR_ from this object.
  Proveedor->SetCodigo(tercero);
  Proveedor->SetNombre(nombre);
  Proveedor->SetCuentaContable(cuenta);
  // The values needed have all been copied by now, so the query can be closed.
  return TerminarConsulta(query, filas);
}

// Checks Pagado and the invoice before handing over to the base class, which applies its own
// refusals and runs the DELETE.
int32_t TVencimientoPago::Eliminar(TIBSQL* sql) {
  const std::string rechazo =
      RechazoFactura(*this, Pagado == 'S', "No se puede eliminar un vencimiento pagado", Factura);
  if (!rechazo.empty()) {
    qv::ReportError("Eliminar vencimiento de pago", rechazo);
    return 0;
  }
  return TVencimiento::Eliminar(sql);
}

// Numbers are counted per series and invoice within VENCIMIENTOPAGO, so they are independent of
// the instalments of sales invoices.
int32_t TVencimientoPago::NuevoNumero(TIBQuery* query) {
  return NumeroLibreFactura(query,
                            "SELECT numero FROM vencimientopago WHERE serie_=:serie_ AND "
                            "factura_=:factura_ ORDER BY numero ASC;",
                            Factura);
}

// A payable opens on the credit side, and Saldo passes false to match: 100.00 owed with 25.00 paid
// gives 75.00.
TMovimientoCartera* TVencimientoPago::CrearMovimientoInicial() { return MovimientoInicial(false); }

double TVencimientoPago::Saldo(TIBQuery* query) { return SaldoMovimientos(query, false); }

// Differs from the collection version in the type letter, which must stay 'P' for the delete to
// find supplier movements.
int32_t TVencimientoPago::EliminarMovimientosPosteriores(TIBSQL* sql) {
  return BorrarMovimientosPosteriores(sql,
                                      "DELETE FROM MOVIMIENTOCARTERA WHERE TIPO_='P' AND "
                                      "VENCIMIENTO_=:VENCIMIENTO_ AND NUMERO>1");
}

// Writes the PAGADO letter held in memory, so a caller changes Pagado first and calls this
// afterwards.
int32_t TVencimientoPago::ActualizarPagado(TIBSQL* sql) {
  const int32_t filas = EscribirMarca(
      sql, "UPDATE VENCIMIENTOPAGO SET PAGADO=:PAGADO WHERE VENCIMIENTO_=:VENCIMIENTO_", "PAGADO",
      Pagado, Codigo);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// The base class calls this through the virtual method, on the due date that received the
// settlement movement.
void TVencimientoPago::MarcarSaldado(TIBSQL* sql) {
  Pagado = 'S';
  ActualizarPagado(sql);
}

}  // namespace qv::business

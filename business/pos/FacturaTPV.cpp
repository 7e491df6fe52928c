/*
 * Stores, loads, totals and deletes point-of-sale invoices together with their lines, payments and
 * due date. Most of the work goes to shared functions ending in TPV, which receive
 * kTablasFacturaTPV to know the invoice tables; what is written out here is the SQL and the rules
 * particular to invoices. A row is identified by number and series, and several statements add the
 * till. Update and Eliminar first ask whether the due dates allow the change. CalcularTotales
 * works in memory only, so it has to run before the header is stored.
 */
#include "business/pos/FacturaTPV.h"

#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"
#include "business/lines/LineaVenta.h"
#include "business/pos/CabeceraTPV.h"
#include "business/pos/TicketBai.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/Comun.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

// The header columns of the invoice in the insert's order; the update
// leaves out the key and the columns only an insert writes.
constexpr const char* kColumnas[] = {
    "FACTURA_", "CAJA_", "TURNO", "VENDEDOR_", "NOMVENDEDOR", "ALMACEN_", "SERIE_", "FECHA_APERTURA",
    "CLIENTE_", "LOCALIZADOR", "TIPOLOCALIZADOR", "NCOMENSALES", "FECHACIERRE", "NUMLINEAS", "NOMCLI",
    "APELLIDOSCLI", "NIF", "PORDTO", "IMPORTEDTO", "PORCOMI_VENDEDOR", "BASE", "CUANTIAIVA",
    "CUANTIARECARGO", "IMPORTETOTAL", "CONTADO", "CUENTA", "TARJETA", "VALE", "OTRASFP", "BASE1", "BASE2",
    "BASE3", "BASEEXENTA", "IMPORTEIVA1", "IMPORTEIVA2", "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3",
    "CAMBIO", "VALIDADO", "TIPO_FACTURA", "BONIFICACION", "APAGAR", "SINCRONIZADO", "OBSERVACIONES",
    "NUMCOMANDA", "REFERENCIA", "ID_TERMINAL", "HORAIMPCUENTA", "ID", "TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS",
    "TPVPC_CECABANK", "TICKETBAI_ID"};

// Tells ListaSetTPV which columns to leave out of the update. FACTURA_ and SERIE_ select the row,
// and the other four keep the value the insert gave them; TICKETBAI_ID is changed later through
// UpdateTicketBaiId.
bool SoloAlInsertar(const std::string& c) {
  return c == "FACTURA_" || c == "SERIE_" || c == "ID_TERMINAL" || c == "HORAIMPCUENTA" || c == "ID" ||
         c == "TICKETBAI_ID";
}

// Serves both insert and update. The parameters are looked up with FindParam and skipped when
// absent, so a statement may leave some of them out.
void EnlazarCabecera(TIBSQL* sql, const TFacturaTPV& f) {
  EnlazarCabeceraTPV(sql, f, "FACTURA_");
  // An invoice without a list counts as having 0 lines.
  if (auto* x = sql->FindParam("NUMLINEAS")) x->SetInteger(f.Lineas != nullptr ? f.Lineas->Count() : 0);
  if (auto* x = sql->FindParam("NOMCLI")) x->SetString(f.Cliente->NOMBRE);
  if (auto* x = sql->FindParam("APELLIDOSCLI")) x->SetString(f.Cliente->APELLIDO1 + " " + f.Cliente->APELLIDO2);
  if (auto* x = sql->FindParam("NIF")) x->SetString(f.Cliente->NIF);
  if (auto* x = sql->FindParam("TIPO_FACTURA")) x->SetInteger(1);
}

// Runs a statement for this invoice's key. The flag conCaja must agree with the text: true exactly
// when the SQL contains :CAJA_.
int32_t PorClave(TIBSQL* sql, const TFacturaTPV& f, const std::string& texto, bool conCaja) {
  SetSQL(sql, {texto});
  sql->ParamByName("FACTURA_").SetInteger(f.Numero);
  sql->ParamByName("SERIE_").SetInteger(SerieTPV(f));
  if (conCaja) sql->ParamByName("CAJA_").SetInteger(CajaTPV(f));
  return Ejecutar(sql);
}

}  // namespace

qv::Variant TFacturaTPV::NuevoNumero(TIBQuery* query) {
  // Numbers are searched within the invoice's series. The number found is kept only in the object
  // until Save inserts the row.
  Numero = PrimerNumeroLibreTPV(query, kTablasFacturaTPV, SerieTPV(*this));
  return qv::Variant(Numero);
}

int32_t TFacturaTPV::Consulta(TIBQuery* query) {
  return ConsultaTPV(*this, query, kTablasFacturaTPV);
}

bool TFacturaTPV::ConsultaCabecera(TIBQuery* query) { return ConsultaCabeceraTPV(*this, query, kTablasFacturaTPV); }

int32_t TFacturaTPV::SetDatos(TDataSet* ds) {
  SetDatosTPV(*this, ds, "FACTURA_", "Factura TPV", [&] {
    Cliente->NIF = ds->FieldByName("NIF").AsString();
    // Relies on NOMCLI having been read already when SetDatosTPV runs this callback.
    Cliente->NOMBRE = NOMCLI;
  });
  return 0;
}

int32_t TFacturaTPV::CargarLineas(TIBQuery* query) { return CargarLineasTPV(query, kTablasFacturaTPV, *this); }

int32_t TFacturaTPV::Save(TIBSQL* sql) {
  const auto texto = TextoInsertTPV("FACTURA", kColumnas);
  SetSQL(sql, {texto[0], texto[1]});
  EnlazarCabecera(sql, *this);
  // The result counts the header row alone; what the parts insert afterwards is not added to it.
  const int32_t filas = Ejecutar(sql);
  InsertarPartesTPV(*this, sql);
  return filas;
}

int32_t TFacturaTPV::Update(TIBSQL* sql) {
  // A refusal ends the call before anything is written. The caller then gets 0, the same result as
  // when no row matches.
  if (RechazadoPorVencimientosTPV(sql, kTablasFacturaTPV, *this, "Modificar factura", "modificar", "la factura")) {
    return 0;
  }
  SetSQL(sql, {"UPDATE FACTURA SET " + ListaSetTPV(kColumnas, SoloAlInsertar),
               "WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_"});
  EnlazarCabecera(sql, *this);
  const int32_t filas = Ejecutar(sql);
  // The due date is built again from CUENTA, so that it follows an amount on account that changed
  // since the last store.
  ReescribirPartesTPV(*this, sql, [&](TIBQuery*) { CrearVencimiento(CUENTA); });
  return filas;
}

int32_t TFacturaTPV::Eliminar(TIBSQL* sql) {
  if (RechazadoPorVencimientosTPV(sql, kTablasFacturaTPV, *this, "Eliminar factura", "eliminar", "la factura")) {
    return 0;
  }
  // Everything that hangs from the invoice is deleted before its header, and the result counts
  // only the header row.
  EliminarLineas(sql);
  EliminarVencimientos(sql);
  // The payments and the property values go with the invoice: an invoice
  // given the freed number later must not inherit them.
  EliminarPagos(sql);
  // This statement selects by number and series without the till, hence the false.
  PorClave(sql, *this, "DELETE FROM VAL_PROP_LINEAFACTURA WHERE FACTURA_ = :FACTURA_ AND SERIE_ = :SERIE_", false);
  return PorClave(sql, *this,
                  "DELETE FROM FACTURA WHERE factura_ = :FACTURA_ AND caja_ = :CAJA_ AND serie_ = :SERIE_", true);
}

int32_t TFacturaTPV::InsertarLineas(TIBSQL* sql) {
  // Restarts the line count for each full insertion, so that lines written again do not carry on
  // from the previous count.
  ContadorLineas = 0;
  return InsertarLineasTPV(sql, *this, "LINEAFACTURA");
}

int32_t TFacturaTPV::EliminarLineas(TIBSQL* sql) {
  return PorClave(sql, *this,
                  "DELETE FROM LINEAFACTURA WHERE factura_ = :FACTURA_ AND caja_ = :CAJA_ AND serie_ = :SERIE_", true);
}

int32_t TFacturaTPV::Validar(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE FACTURA SET VALIDADO = :VALIDADO WHERE FACTURA_ = :FACTURA_ AND CAJA_ = :CAJA_ AND "
               "SERIE_ = :SERIE_"});
  // Writes the value already held in VALIDADO, so the caller sets the field first; no other column
  // changes.
  sql->ParamByName("VALIDADO").SetString(TextoSN(VALIDADO));
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  sql->ParamByName("CAJA_").SetInteger(CajaTPV(*this));
  sql->ParamByName("SERIE_").SetInteger(SerieTPV(*this));
  return Ejecutar(sql);
}

int32_t TFacturaTPV::UpdateTicketBaiId(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE FACTURA SET TICKETBAI_ID = :TICKETBAI_ID WHERE FACTURA_ = :FACTURA_ AND CAJA_ = :CAJA_ "
               "AND SERIE_ = :SERIE_"});
  sql->ParamByName("TICKETBAI_ID").SetString(std::to_string(TICKETBAI_ID));
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  sql->ParamByName("CAJA_").SetInteger(CajaTPV(*this));
  sql->ParamByName("SERIE_").SetInteger(SerieTPV(*this));
  return Ejecutar(sql);
}

int32_t TFacturaTPV::UpdateContado(TIBSQL* sql) { return UpdateContadoTPV(sql, kTablasFacturaTPV, *this); }

int32_t TFacturaTPV::UpdateCambio(TIBSQL* sql) { return UpdateCambioTPV(sql, kTablasFacturaTPV, *this); }

int32_t TFacturaTPV::CargarPagos(TIBQuery* query) { return CargarPagosTPV(query, kTablasFacturaTPV, *this); }

int32_t TFacturaTPV::InsertarPagos(TIBSQL* sql) { return InsertarPagosTPV(sql, kTablasFacturaTPV, *this); }

int32_t TFacturaTPV::EliminarPagos(TIBSQL* sql) { return EliminarPagosTPV(sql, kTablasFacturaTPV, *this); }

void TFacturaTPV::CrearVencimiento(double importe) {
  // Till, series and number are padded with zeros to 3, 4 and 7 digits: till 2, series 15, number
  // 1234 give "Vto. Fac TPV: 002/0015/0001234". The due date held before is freed when the new one
  // takes its place.
  const std::string concepto = "Vto. Fac TPV: " + ConCeros(CajaTPV(*this), 3) + "/" + ConCeros(SerieTPV(*this), 4) +
                               "/" + ConCeros(Numero, 7);
  Vencimiento.reset(CrearVencimientoTPV(*this, importe, concepto));
}

int32_t TFacturaTPV::InsertarVencimiento(TIBSQL* sql) {
  return InsertarVencimientoTPV(sql, Vencimiento.get(), *Cliente);
}

void TFacturaTPV::EliminarVencimientos(TIBSQL* sql) { EliminarVencimientosTPV(sql, kTablasFacturaTPV, *this); }

int32_t TFacturaTPV::CargarVencimiento(TIBQuery* query) {
  TVencimientoTPV* v = nullptr;
  const int32_t filas = CargarVencimientoTPV(query, kTablasFacturaTPV, *this, v);
  // The invoice takes ownership of the loaded due date. When none was found the pointer is still
  // null and the one already held is kept.
  if (v != nullptr) Vencimiento.reset(v);
  return filas;
}

void TFacturaTPV::CalcularTotales(TIBQuery*) {
  SUBTOTAL = CUANTIAIVA = CUANTIARECARGO = TOTAL = 0;
  double totalLineas = 0;
  for (TLineaVenta* l : *Lineas) {
    if (l == nullptr) continue;
    SUBTOTAL += l->BASE;
    CUANTIAIVA += l->IMPORTEIVA;
    CUANTIARECARGO += l->IMPORTERECARGO;
    totalLineas += l->IMPORTETOTAL;
  }
  // For an invoice that groups documents, their amounts replace the sums of the lines, and the
  // customer's percentage is not applied on top. totalLineas still comes from the lines and is
  // needed below.
  if (!DocumentosAgrupados.empty()) {
    PORDTO = 0;
    IMPORTEDTO = SUBTOTAL = CUANTIAIVA = CUANTIARECARGO = 0;
    for (const TDocumentoVenta* d : DocumentosAgrupados) {
      IMPORTEDTO += d->IMPORTEDTO;
      SUBTOTAL += d->SUBTOTAL;
      CUANTIAIVA += d->CUANTIAIVA;
      CUANTIARECARGO += d->CUANTIARECARGO;
    }
  } else if (Cliente->DTO != 0) {
    PORDTO = Cliente->DTO;
    // The discount must be taken before SUBTOTAL is reduced. With a subtotal of 100, VAT of 21 and
    // 10 percent, IMPORTEDTO is 10, SUBTOTAL 90 and CUANTIAIVA 18.9, which makes a total of 108.9.
    IMPORTEDTO = SUBTOTAL * PORDTO / 100;
    SUBTOTAL -= SUBTOTAL * PORDTO / 100;
    CUANTIAIVA -= CUANTIAIVA * PORDTO / 100;
    CUANTIARECARGO -= CUANTIARECARGO * PORDTO / 100;
  } else {
    PORDTO = 0;
    IMPORTEDTO = 0;
  }
  TOTAL = SUBTOTAL + CUANTIAIVA + CUANTIARECARGO;
  // Lines adding up to 0 give no percentage: it stays 0.
  if (TOTAL != 0 && IMPORTEDTO != 0 && PORDTO == 0 && totalLineas != 0) {
    // Reached only with grouped documents, since the other branches leave either a percentage or
    // no discount. Lines of 121 against a total of 108.9 give 10 percent.
    PORDTO = RedondearCentimos((1 - TOTAL / totalLineas) * 100);
  }
  TOTAL = RedondearCentimos(TOTAL);
  CUANTIAIVA = RedondearCentimos(CUANTIAIVA);
  CUANTIARECARGO = RedondearCentimos(CUANTIARECARGO);
  // Derived from the rounded figures so that the parts add up to TOTAL. A subtotal of 10.004 and
  // VAT of 2.104 give 12.11 and 2.10, so the subtotal becomes 10.01 and not 10.00.
  SUBTOTAL = TOTAL - (CUANTIAIVA + CUANTIARECARGO);
  APAGAR = TOTAL - BONIFICACION;
}

int32_t TFacturaTPV::ActualizarStock(TIBSQL* sql) {
  // The sign gives the direction: 1 when the invoice is applied and -1 in DeshacerStock, which
  // mirrors these steps. OnCambio is called last, after stock and rebates are done, and only if a
  // handler is set.
  MoverStockTPV(sql, *this, 1);
  ActualizarRapeles(sql);
  if (OnCambio) OnCambio(nullptr);
  return 0;
}

int32_t TFacturaTPV::DeshacerStock(TIBSQL* sql) {
  MoverStockTPV(sql, *this, -1);
  DeshacerRapeles(sql);
  if (OnCambio) OnCambio(nullptr);
  return 0;
}

// Applying and undoing both use FECHACIERRE, so the closing date must not change between the two
// calls or they would work with different dates.
void TFacturaTPV::ActualizarRapeles(TIBSQL* sql) { RapelesTPV(sql, *this, FECHACIERRE, false); }

void TFacturaTPV::DeshacerRapeles(TIBSQL* sql) { RapelesTPV(sql, *this, FECHACIERRE, true); }

TFacturaTPV::TFacturaTPV() {
  NombreClase = "TFacturaTPV";
  OBSERVACIONES.clear();
  // The line walks (store, totals, stock) need a list even before a load.
  CrearPartesTPV(*this);
}

TFacturaTPV::~TFacturaTPV() {
  LiberarPartesTPV(*this);
  DocumentosAgrupados.clear();
  Vencimiento.reset();
}

void TFacturaTPV::LimpiarLineas() {
  // Empties the list but keeps the list object, because CalcularTotales walks it without checking
  // for null.
  if (Lineas != nullptr) Lineas->Clear();
}

std::string TFacturaTPV::GetDescripcion() { return std::string(); }

TLineaVenta* TFacturaTPV::GetLinea(int32_t index) const { return LineaTPV(*this, index); }

}  // namespace qv::business

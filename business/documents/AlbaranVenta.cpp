/*
 * Stores, loads and deletes the warehouse-out documents kept in SALIDAALMACEN, a table that
 * delivery notes share with orders and quotes and whose rows are keyed by type, series and number.
 * Save and Update run the same checks and bind the header through one column table, then write
 * lines and advances. Consulta reads the header with its joined rows, passes it to SetDatos for
 * the fields and related records, and loads the lines last. Queries opened along the way use the
 * caller's database and transaction, so they see what has been written so far, and a failure after
 * writing starts is rethrown to the caller.
 */
#include "business/documents/AlbaranVenta.h"

#include <cmath>
#include <cstdio>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Automovil.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/TarjetaFidelizacion.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/customers/Contacto.h"
#include "business/customers/DireccionEnvio.h"
#include "business/documents/ContadorSerie.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/FormaEnvio.h"
#include "business/documents/PedidoCliente.h"
#include "business/documents/Presupuesto.h"
#include "business/documents/RoundingGuard.h"
#include "business/documents/DocumentoAlmacenComun.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "business/pos/TipoVenta.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

using qv::db::TDataSet;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

TAlbaranVenta::TAlbaranVenta()
    : DireccionEnvio(std::make_unique<TDireccionEnvio>()),
      FormaEnvio(std::make_unique<TFormaEnvio>()),
      Subcuenta(std::make_unique<TSubcuenta>()),
      TipoVenta(std::make_unique<TTipoVenta>()),
      Repartidor(std::make_unique<TVendedor>()) {
  TIPO_ = kTipoAlbaran;
  NombreDocumento = "Albarán Venta";
  CodigoTipo = "ALBV";
  NombreClase = "TAlbaranVenta";
  // The address keeps a plain pointer to the customer this document owns. If the customer object
  // were ever replaced, and not just refilled, this link would have to be set again.
  DireccionEnvio->Cliente = Cliente.get();
  // Contacto is a raw pointer owned by the document, created here and deleted in the destructor.
  // Other methods still test it for null before using it.
  Contacto = new TContactoCliente();
}

TAlbaranVenta::~TAlbaranVenta() {
  delete Contacto;
  // Reset so that nothing running later in the destruction finds a pointer to freed memory.
  Contacto = nullptr;
}

// Appends to the lines already present and does not clear them first. Besides the lines it takes
// warehouse, shipping cost and its VAT, contact and sale type; customer, number and totals are
// left alone. A document with 3 lines that copies itself ends with 6.
TAlbaranVenta* TAlbaranVenta::CopiarLineasDe(const TAlbaranVenta& otro) {
  // Counted first, so that a document copying its own lines stops at the
  // lines it had.
  const int n = otro.Lineas.Count();
  for (int i = 0; i < n; ++i) {
    auto linea = std::make_unique<TLineaAlmacen>();
    *linea = *otro.Lineas[static_cast<size_t>(i)];
    // The copied line starts a life of its own, so what the source line had as served or ordered
    // goes back to 0.
    linea->SetServido(0);
    linea->SetPedido(0);
    // Set after the copy, because the line must point at this document whatever the assignment
    // brought over from the source.
    linea->SalidaAlmacen = this;
    linea->DocumentoVenta = this;
    // The list takes over the line here. Until this point the unique_ptr frees it if one of the
    // steps above throws.
    Lineas.Add(linea.release());
  }
  *Almacen = *otro.Almacen;
  PORTES = otro.PORTES;
  *IvaPortes = *otro.IvaPortes;
  if (Contacto != nullptr && otro.Contacto != nullptr) *Contacto = *otro.Contacto;
  *TipoVenta = *otro.TipoVenta;
  return this;
}

std::string TAlbaranVenta::GetDescripcion() { return Titulo("Albarán de Venta"); }

// Picks the kind of message by searching the text: for a delivery note, a message containing
// "anticipo" is shown as plain information, without step or class name. The search is
// case-sensitive and matches the message thrown by ComprobarAnticipo, so rewording that message
// changes how it is displayed.
void TAlbaranVenta::InformarFallo(const std::string& paso, const qv::Exception& e) const {
  const std::string mensaje = e.Message();
  if (TIPO_ == kTipoAlbaran && mensaje.find("anticipo") != std::string::npos) {
    qv::ShowInformation("Error", mensaje);
  } else {
    qv::ReportError("Error", paso + " - " + NombreInforme() + ": \n\n" + mensaje);
  }
}

namespace {

// The advance check of delivery notes: refused over the total, collected
// when it reaches it.
void ComprobarAnticipo(TAlbaranVenta& d) {
  if (d.TIPO_ != kTipoAlbaran) return;
  // Both amounts are rounded to cents before comparing, so an advance of 50.001 against a total of
  // 50 counts as equal and is not refused.
  const double a = RedondearCentimos(d.ANTICIPOTOTAL);
  const double t = RedondearCentimos(d.TOTAL);
  if (a > 0 && a > t) throw qv::Exception("El anticipo no puede superar el total del documento");
  // With a total of 120, an advance of 130 has already thrown, 120 marks the note as collected and
  // 60 changes nothing. COBRADO is set here but not cleared, so a note marked as collected by
  // other means stays so.
  if (a > 0 && t > 0 && a >= t) d.COBRADO = true;
}

bool EsPedidoOPresupuesto(const TAlbaranVenta& d) {
  return d.TIPO_ == kTipoPedido || d.TIPO_ == kTipoPresupuesto;
}

// The potential customer is a member of two separate classes, so the real type of the object
// decides where to look. The result is borrowed from the document and is null for other kinds.
const TPosibleCliente* PosibleDe(const TAlbaranVenta& d) {
  if (const auto* p = dynamic_cast<const TPedidoCliente*>(&d)) return p->PosibleCliente.get();
  if (const auto* q = dynamic_cast<const TPresupuesto*>(&d)) return q->PosibleCliente.get();
  return nullptr;
}

// Series, payment terms, party and warehouse, in this order, freshly read
// (of a series already loaded, its counters).
void ValidarCabecera(TAlbaranVenta& d, TIBQuery* q) {
  // The counters afresh, before the number is taken; the rest of a series
  // loaded by its code already stays as loaded.
  if (d.Serie->ConsultaContadores(q) <= 0) throw qv::Exception("¡La serie indicada no existe!");
  // Payment method 0 means none was chosen and passes; a code that is given has to exist.
  if (d.FormaPago->Codigo != 0 && !d.FormaPago->Existe(q)) {
    throw qv::Exception("¡La forma de pago indicada no existe!");
  }
  // Orders and quotes may be made out to a customer, to a potential customer or to both. At least
  // one code must be above 0, and each one given is looked up.
  if (EsPedidoOPresupuesto(d)) {
    const TPosibleCliente* p = PosibleDe(d);
    const int32_t posible = p != nullptr ? p->Codigo : 0;
    if (d.Cliente->CLIENTE_ <= 0 && posible <= 0) throw qv::Exception("¡Indique un cliente/posible cliente!");
    if (d.Cliente->CLIENTE_ > 0 && !d.Cliente->Existe(q)) throw qv::Exception("¡El cliente indicado no existe!");
    if (posible > 0) {
      // The lookup runs on a scratch object that holds just the code, so the document's own
      // potential customer, reached here through a const pointer, is left untouched.
      TPosibleCliente copia;
      copia.Codigo = posible;
      if (!copia.Existe(q)) throw qv::Exception("¡El posible cliente indicado no existe!");
    }
  } else if (d.Cliente->CLIENTE_ <= 0 || !d.Cliente->Existe(q)) {
    throw qv::Exception("¡El cliente indicado no existe!");
  }
  // Consulta, not Existe: besides proving that the warehouse is there, this loads its data again
  // into the document.
  if (d.Almacen->Consulta(q) <= 0) throw qv::Exception("¡El almacén indicado no existe!");
}

// One header column: its name, the parameter it binds (the address columns
// take short names) and whether an update writes it.
struct Columna {
  const char* nombre;
  const char* parametro;
  // False keeps the column out of the SET list of TextoUpdate. The three key columns are false as
  // well, because the update names them in its WHERE clause.
  bool enUpdate;
};

// The header row in the column order of the insert. CAJA_ and PORRETENCION
// are always written as 0 and CCARTANTICIPO never gets a value: no load
// reads them, so an update leaves what is stored there alone. FACTURADO and
// the three states belong to the invoices and to the documents' own
// updates.
constexpr Columna kColumnas[] = {
    {"NUMEROSALIDA_", "NUMEROSALIDA_", false}, {"SERIE_", "SERIE_", false}, {"TIPO_", "TIPO_", false},
    {"CLIENTE_", "CLIENTE_", true}, {"ALMACEN_", "ALMACEN_", true}, {"VENDEDOR_", "VENDEDOR_", true},
    {"NOMVENDEDOR", "NOMVENDEDOR", true}, {"FECHA", "FECHA", true}, {"NUMLINEAS", "NUMLINEAS", true},
    {"NOMCLI", "NOMCLI", true}, {"PORDTO", "PORDTO", true}, {"IMPORTEDTO", "IMPORTEDTO", true},
    {"PORRECFINANCIERO", "PORRECFINANCIERO", true}, {"IMPORTERECFINANCIERO", "IMPORTERECFINANCIERO", true},
    {"BASE1", "BASE1", true}, {"BASE2", "BASE2", true}, {"BASE3", "BASE3", true},
    {"BASEEXENTA", "BASEEXENTA", true}, {"IVA1", "IVA1", true}, {"IVA2", "IVA2", true}, {"IVA3", "IVA3", true},
    {"RECARGO1", "RECARGO1", true}, {"RECARGO2", "RECARGO2", true}, {"RECARGO3", "RECARGO3", true},
    {"TOTALBASE", "TOTALBASE", true}, {"TOTALIVA", "TOTALIVA", true}, {"TOTALRECARGO", "TOTALRECARGO", true},
    {"TOTAL", "TOTAL", true}, {"STOCK", "STOCK", true}, {"REFERENCIA", "REFERENCIA", true},
    {"FACTURADO", "FACTURADO", false}, {"NUMBULTOS", "NUMBULTOS", true}, {"SUBTOTAL", "SUBTOTAL", true},
    {"PORTES", "PORTES", true}, {"CODIVAPORTES", "CODIVAPORTES", true}, {"CAJA_", "CAJA_", false},
    {"COBRADO", "COBRADO", true}, {"IVAPORTES", "IVAPORTES", true}, {"RECPORTES", "RECPORTES", true},
    {"FORMAPAGO_", "FORMAPAGO_", true}, {"SERVIDO", "SERVIDO", false}, {"PEDIDO", "PEDIDO", false},
    {"COMPRADO", "COMPRADO", false}, {"ENVIO_Direccion", "Direccion", true},
    {"ENVIO_Poblacion", "Poblacion", true}, {"ENVIO_Provincia", "Provincia", true},
    {"ENVIO_CPostal", "CPostal", true}, {"ENVIO_Pais", "Pais", true}, {"ENVIO_Telefono1", "Telefono1", true},
    {"ENVIO_Telefono2", "Telefono2", true}, {"ENVIO_Fax", "Fax", true}, {"ENVIO_Email", "Email", true},
    {"ENVIO_Obra", "Obra", true}, {"FORMAENVIO_", "FormaEnvio_", true}, {"REPARTIDOR", "REPARTIDOR", true},
    {"NOMREPARTIDOR", "NOMREPARTIDOR", true}, {"TRANSPORTISTA", "TRANSPORTISTA", true},
    {"CONDUCTOR", "CONDUCTOR", true}, {"MATRICULA", "MATRICULA", true},
    {"OBSERVACIONES", "OBSERVACIONES", true}, {"NOMCOMERCIALCLI", "NOMCOMERCIALCLI", true},
    {"NIFCLI", "NIFCLI", true}, {"DIRECCIONCLI", "DIRECCIONCLI", true}, {"CPOSTALCLI", "CPOSTALCLI", true},
    {"POBLACIONCLI", "POBLACIONCLI", true}, {"PROVINCIACLI", "PROVINCIACLI", true},
    {"PORRETENCION", "PORRETENCION", false}, {"IMPRETENCION", "IMPRETENCION", true},
    {"TOTALTASAS", "TOTALTASAS", true}, {"ANTICIPO", "ANTICIPO", true},
    {"CCARTANTICIPO", "CCARTANTICIPO", false}, {"ANTICIPOTOTAL", "ANTICIPOTOTAL", true},
    {"FINALIZADO", "FINALIZADO", true}, {"SUBCUENTA", "SUBCUENTA", true},
    {"TOTALIVA_TASAS", "TOTALIVA_TASAS", true}, {"TOTALRECARGO_TASAS", "TOTALRECARGO_TASAS", true},
    {"SA_FIRMA", "SA_FIRMA", true}, {"SA_FECHAFIRMA", "SA_FECHAFIRMA", true},
    {"NUMEROCONT_", "NUMEROCONT_", true}, {"ID_TERMINAL", "ID_TERMINAL", true},
    {"ENVIADO_EMAIL", "ENVIADO_EMAIL", true}, {"TIPOVENTA_", "TIPOVENTA_", true},
    {"DESCTIPOVENTA", "DESCTIPOVENTA", true}, {"TFIDE_NUMERO_", "TFIDE_NUMERO_", true},
    {"TFIDE_MOV_PUNTOS", "TFIDE_MOV_PUNTOS", true},
    // The order's own columns: an order gives them its values (see
    // AsignarPropiasInsert), any other kind the table's defaults, so that
    // every kind inserts its header with one text.
    {"POSIBLECLIENTE_", "POSIBLECLIENTE_", false}, {"FECHAPREVENTREGA", "FECHAPREVENTREGA", false},
    {"FECHAREALENTREGA", "FECHAREALENTREGA", false},
};

// A parameter that the statement does not hold is skipped silently. When nulo is true the setter
// is not called, so it may rely on the value being there.
void SetOrNull(qv::db::TIBSQL* sql, const char* name, bool nulo, const std::function<void(qv::db::TParam&)>& set) {
  qv::db::TParam* p = sql->FindParam(name);
  if (p == nullptr) return;
  if (nulo) {
    p->SetNull();
  } else {
    set(*p);
  }
}

// Binds every parameter that the statement's text holds.
void AsignarCabecera(TAlbaranVenta& d, TIBSQL* sql) {
  // Each lookup may return null, and then nothing is bound. That is what lets one function serve
  // both texts: the update has no CAJA_ parameter, for example, and the line that binds it does
  // nothing there. The price is that a misspelt name goes unnoticed here.
  auto p = [&](const char* n) -> qv::db::TParam* { return sql->FindParam(n); };
  auto str = [&](const char* n, const std::string& v) { if (auto* q = p(n)) q->SetString(v); };
  auto in = [&](const char* n, int32_t v) { if (auto* q = p(n)) q->SetInteger(v); };
  // Columns of the header that are not named below, such as BASE1 or TOTAL, depend on this call
  // for their value.
  AsignarImportesCabeceraAlmacen(sql, d);
  in("NUMEROSALIDA_", d.Numero);
  in("SERIE_", d.Serie->SERIE_);
  in("TIPO_", d.TIPO_);
  in("CLIENTE_", d.Cliente->CLIENTE_);
  str("VENDEDOR_", d.Vendedor->Vendedor);
  str("NOMCLI", d.Cliente->NOMBRE);
  in("CAJA_", 0);
  str("COBRADO", EscribirSN(d.COBRADO));
  in("COMPRADO", 0);
  // Neutral values for the columns that belong to orders. Save calls AsignarPropiasInsert after
  // this function, so an order can still write its own values over them.
  in("POSIBLECLIENTE_", 0);
  if (auto* q = p("FECHAPREVENTREGA")) q->SetNull();
  if (auto* q = p("FECHAREALENTREGA")) q->SetNull();
  const TDireccionEnvio& e = *d.DireccionEnvio;
  // The address parameters go by their short names, as listed in kColumnas: column ENVIO_Direccion
  // is bound as Direccion. A change on one side needs the same change on the other.
  str("Direccion", e.ENVIO_Direccion);
  str("Poblacion", e.ENVIO_Poblacion);
  str("Provincia", e.ENVIO_Provincia);
  str("CPostal", e.ENVIO_CPostal);
  str("Pais", e.ENVIO_Pais);
  str("Telefono1", e.ENVIO_Telefono1);
  str("Telefono2", e.ENVIO_Telefono2);
  str("Fax", e.ENVIO_Fax);
  str("Email", e.ENVIO_Email);
  str("Obra", e.ENVIO_Obra);
  // An empty code is stored as null, not as an empty string, so that no value means no shipping
  // method. The same holds for the delivery person and the transport texts below.
  if (auto* q = p("FormaEnvio_")) BindNullIfEmpty(*q, d.FormaEnvio->FORMAENVIO_);
  if (auto* q = p("REPARTIDOR")) BindNullIfEmpty(*q, d.Repartidor->Vendedor);
  // The name follows the code: without a delivery person's code the name is stored as null, even
  // if the object holds one.
  SetOrNull(sql, "NOMREPARTIDOR", d.Repartidor->Vendedor.empty(),
            [&](qv::db::TParam& q) { q.SetString(d.Repartidor->Nombre); });
  if (auto* q = p("TRANSPORTISTA")) BindNullIfEmpty(*q, d.TRANSPORTISTA);
  if (auto* q = p("CONDUCTOR")) BindNullIfEmpty(*q, d.CONDUCTOR);
  if (auto* q = p("MATRICULA")) BindNullIfEmpty(*q, d.MATRICULA);
  str("NOMCOMERCIALCLI", d.Cliente->NOMCOMERCIAL);
  str("NIFCLI", d.Cliente->NIF);
  str("DIRECCIONCLI", d.Cliente->DIRECCION);
  str("CPOSTALCLI", d.Cliente->CPOSTAL);
  str("POBLACIONCLI", d.Cliente->POBLACION);
  str("PROVINCIACLI", d.Cliente->PROVINCIA);
  // A delivery point number of 0 or less is stored as null, and the join on SUBCUENTA in Consulta
  // then finds no row for it.
  if (auto* q = p("SUBCUENTA")) BindNullIfNotAboveZero(*q, d.Subcuenta->Numero);
  d.EscribirFirma(sql, "SA_FIRMA", "SA_FECHAFIRMA");
  // A document without a contact object is treated like one with contact number 0, and both store
  // null.
  if (auto* q = p("NUMEROCONT_")) BindNullIfNotAboveZero(*q, d.Contacto != nullptr ? d.Contacto->NUMEROCONT_ : 0);
  if (auto* q = p("ID_TERMINAL")) BindNullIfBlank(*q, d.ID_TERMINAL);
  str("ENVIADO_EMAIL", EscribirSN(d.ENVIADO_EMAIL));
  // A code made of blanks counts as no sale type. Code and description go to null together, so no
  // description is stored without its code. The value that is bound is the untrimmed one.
  const bool sinTipoVenta = qv::Trim(d.TipoVenta->Codigo).empty();
  SetOrNull(sql, "TIPOVENTA_", sinTipoVenta, [&](qv::db::TParam& q) { q.SetString(d.TipoVenta->Codigo); });
  SetOrNull(sql, "DESCTIPOVENTA", sinTipoVenta, [&](qv::db::TParam& q) { q.SetString(d.TipoVenta->Descripcion); });
  const bool sinTarjeta = qv::Trim(d.TFIDE_NUMERO_).empty();
  SetOrNull(sql, "TFIDE_NUMERO_", sinTarjeta, [&](qv::db::TParam& q) { q.SetString(d.TFIDE_NUMERO_); });
  // The points movement is stored with the card number or not at all: without a card it is written
  // as null, whatever the member holds.
  SetOrNull(sql, "TFIDE_MOV_PUNTOS", sinTarjeta, [&](qv::db::TParam& q) { q.SetInteger(d.TFIDE_MOV_PUNTOS); });
}

// The header insert: the note's columns, then the kind's own ones (each
// bound under its own name).
std::string TextoInsert(const std::vector<const char*>& propias) {
  // Columns and parameters grow side by side in the same loop, which keeps their order in step.
  // The first two entries give "NUMEROSALIDA_, SERIE_" and ":NUMEROSALIDA_, :SERIE_", while
  // ENVIO_Direccion is paired with :Direccion.
  std::string cols, vals;
  for (const Columna& c : kColumnas) {
    cols += (cols.empty() ? "" : ", ") + std::string(c.nombre);
    vals += (vals.empty() ? ":" : ", :") + std::string(c.parametro);
  }
  // A kind's own columns must not repeat one from kColumnas, since an insert cannot name a column
  // twice.
  for (const char* c : propias) {
    cols += std::string(", ") + c;
    vals += std::string(", :") + c;
  }
  return "INSERT INTO SALIDAALMACEN (" + cols + ") VALUES(" + vals + ")";
}

// Gives pairs such as "CLIENTE_=:CLIENTE_, ALMACEN_=:ALMACEN_". Type, series and number occur just
// in the condition, so an update finds its row by the current key and cannot move a document to
// another number.
std::string TextoUpdate() {
  std::string sets;
  for (const Columna& c : kColumnas) {
    if (!c.enUpdate) continue;
    sets += (sets.empty() ? "" : ", ") + std::string(c.nombre) + "=:" + c.parametro;
  }
  return "UPDATE SALIDAALMACEN SET " + sets +
         " WHERE NUMEROSALIDA_ =:NUMEROSALIDA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_";
}

// Advances of a delivery note after its header: the stored ones go, then
// the list (or, without own advances, the references) is written again. A
// note just inserted under a number no stored document held has none stored
// (a document's delete takes its advances along), so nothing is deleted.
void GuardarAnticiposAlbaran(TAlbaranVenta& d, TIBSQL* sql, bool insertado) {
  if (d.TIPO_ != kTipoAlbaran) return;
  // The stored advances have to go before the list is written, or an updated note would hold them
  // twice.
  if (!insertado) d.EliminarAnticipos(sql);
  // One of the two is written, own advances first. If both are empty, an updated note ends up with
  // no advances stored.
  if (!d.Anticipos.Empty()) {
    d.GuardarAnticipos(sql);
  } else if (!d.AnticiposAplicados.Empty()) {
    d.InsertarReferenciasVto(sql);
  }
}

}  // namespace

// Gives a number to orders and delivery notes that have none yet. A number that is already set is
// respected and leaves the series counter alone, and quotes pass through without a number from
// here.
void TAlbaranVenta::Numerar(TIBQuery* query, TIBSQL* sql) {
  if (Numero != 0 || (TIPO_ != kTipoPedido && TIPO_ != kTipoAlbaran)) return;
  const int32_t n = NuevoNumero(query);
  query->Close();
  // The counter holds the next free number: if this document takes 41, 42 is written. Numero is
  // assigned after that write, so if it fails the document is still unnumbered and a new attempt
  // asks again.
  EscribirContadorSerie(sql, *Serie, TIPO_, n + 1);
  Numero = n;
}

// Returns the result of the header insert. A failure in the checks is reported and gives 0 without
// an exception, so a caller has to look at the result as well as catch exceptions.
int32_t TAlbaranVenta::Save(TIBSQL* sql) {
  int32_t filas = 0;
  bool escrito = false;
  try {
    // Runs before anything is written, and may set COBRADO, which the header insert then stores.
    ComprobarAnticipo(*this);
    TIBQuery q(sql->Database(), sql->Transaction());
    ValidarCabecera(*this, &q);
    escrito = true;  // from the counter write on, a failure must reach the caller
    // The number must be known before the header is bound, because AsignarCabecera puts Numero
    // into the key, and before the lines are written under it.
    Numerar(&q, sql);
    SetSQL(sql, {TextoInsert(ColumnasPropiasInsert())});
    AsignarCabecera(*this, sql);
    // After the common columns, so that the values a kind gives to its own columns replace the
    // neutral ones.
    AsignarPropiasInsert(sql);
    filas = EjecutarNumerando(sql, *this);
    InsertarLineas(sql);
    GuardarAnticiposAlbaran(*this, sql, true);
    // Cleared at the very end: a save that fails on the way leaves the document marked as it was.
    Nuevo = false;
    Modificado = false;
  } catch (const qv::Exception& e) {
    InformarFallo("Save", e);
    // Listeners are told in both outcomes, and here before the rethrow, since nothing after it
    // would run. An empty callback is skipped.
    if (OnCambio) OnCambio(nullptr);
    if (escrito) throw;
    return filas;
  }
  if (OnCambio) OnCambio(nullptr);
  return filas;
}

int32_t TAlbaranVenta::Update(TIBSQL* sql) {
  int32_t filas = 0;
  bool escrito = false;
  try {
    // Checked apart from the rest: a refused advance is shown as information and ends the update
    // with 0, before the flags change or a statement runs.
    ComprobarAnticipo(*this);
  } catch (const qv::Exception& e) {
    qv::ShowInformation("Error", e.Message());
    return 0;
  }
  Nuevo = false;
  Modificado = false;
  try {
    TIBQuery q(sql->Database(), sql->Transaction());
    ValidarCabecera(*this, &q);
    // Up to here a failure is reported and 0 is returned; from here on the header may have
    // changed, so the exception is passed on for the caller to deal with the transaction.
    escrito = true;
    SetSQL(sql, {TextoUpdate()});
    AsignarCabecera(*this, sql);
    filas = Ejecutar(sql);
    // The false makes the stored advances be deleted first, as this note may have some from an
    // earlier save.
    GuardarAnticiposAlbaran(*this, sql, false);
    GuardarLineas(sql);
    // An invoice counts as collected when all its notes are. With three notes and two marked 'S'
    // the counts are 2 and 3 and the invoice gets 'N'; once the third is collected they match and
    // it gets 'S'. This has to follow the header update, because the counts read this note's new
    // COBRADO from the table.
    if (FACTURADO) {
      SetSQL(&q, {"SELECT COUNT(*) AS NUMALB_COBRADOS", "FROM SALIDAALMACEN S",
                  "WHERE S.SERIEFAC_=:SERIEFAC_ AND S.NUMEROFAC_=:NUMEROFAC_ AND S.COBRADO='S'"});
      q.ParamByName("SERIEFAC_").SetInteger(SERIEFAC_);
      q.ParamByName("NUMEROFAC_").SetInteger(NUMEROFAC_);
      Abrir(&q);
      const int32_t cobrados = q.FieldByName("NUMALB_COBRADOS").AsInteger();
      SetSQL(&q, {"SELECT COUNT(*) AS NUMALBS_FACTURA", "FROM SALIDAALMACEN S",
                  "WHERE S.SERIEFAC_=:SERIEFAC_ AND S.NUMEROFAC_=:NUMEROFAC_"});
      q.ParamByName("SERIEFAC_").SetInteger(SERIEFAC_);
      q.ParamByName("NUMEROFAC_").SetInteger(NUMEROFAC_);
      Abrir(&q);
      const int32_t todos = q.FieldByName("NUMALBS_FACTURA").AsInteger();
      q.Close();
      // Both texts use the same two parameters, so the binding below fits whichever is chosen. The
      // 'N' case matters too: taking back the collection of one note also reopens the invoice.
      SetSQL(sql, {cobrados == todos ? "UPDATE FACTURA SET COBRADO='S' WHERE FACTURA_=:NUMEROFAC_ AND SERIE_=:SERIEFAC_;"
                                     : "UPDATE FACTURA SET COBRADO='N' WHERE FACTURA_=:NUMEROFAC_ AND SERIE_=:SERIEFAC_;"});
      sql->ParamByName("SERIEFAC_").SetInteger(SERIEFAC_);
      sql->ParamByName("NUMEROFAC_").SetInteger(NUMEROFAC_);
      Ejecutar(sql);
    }
  } catch (const qv::Exception& e) {
    InformarFallo("Update", e);
    if (escrito) throw;
    return filas;
  }
  return filas;
}

int32_t TAlbaranVenta::Eliminar(TIBSQL* sql) {
  // Tested before anything is deleted, so a refused document stays whole. The exception goes
  // straight to the caller without a message shown from here.
  if (TFIDE_MOV_PUNTOS != 0) {
    throw qv::Exception("No se pueden eliminar documentos con movimiento de puntos de fidelización");
  }
  Nuevo = false;
  Modificado = false;
  // What hangs from the document goes first and the header last. This first call also deletes the
  // lines, despite its name.
  EliminarReferencias(sql);
  EliminarAnticipos(sql);
  EliminarReferenciasVto(sql);
  // Repair orders that were turned into this document are released: they return to not finished
  // and not invoiced, and are found by the document's type, series and number.
  SetSQL(sql, {"UPDATE ORDEN_REPARACION SET FINALIZADA='N', FACTURADA='N' WHERE TIPO_ALB_ = :TIPO_ALB_ AND "
               "SERIE_ALB_ = :SERIE_ALB_ AND NUMERO_ALB_ = :NUMERO_ALB_ "});
  sql->ParamByName("TIPO_ALB_").SetInteger(TIPO_);
  sql->ParamByName("SERIE_ALB_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMERO_ALB_").SetInteger(Numero);
  Ejecutar(sql);
  SetSQL(sql, {"DELETE FROM SALIDAALMACEN WHERE TIPO_ = :TIPO_ AND SERIE_ = :SERIE_ AND NUMEROSALIDA_ = :NUMEROSALIDA_"});
  sql->ParamByName("TIPO_").SetInteger(TIPO_);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  // The result counts header rows alone, so 0 means that no document was stored under this key.
  return Ejecutar(sql);
}

int32_t TAlbaranVenta::EliminarReferencias(TIBSQL* sql) {
  // The document can stand on either side of a reference, as the one that refers or the one
  // referred to, and both kinds of row are removed. The names TIPO_, SERIE_ and NUMERO_ occur
  // twice in the text and are given their value once.
  SetSQL(sql, {"DELETE FROM REFERENCIASSALIDA ", "WHERE (TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_) ",
               "OR (TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_)"});
  sql->ParamByName("TIPO_").SetInteger(TIPO_);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMERO_").SetInteger(Numero);
  Ejecutar(sql);
  // The returned count is that of the lines, not of the references deleted above.
  return EliminarLineas(sql);
}

namespace {

// The header row with the rows joined to it whose columns the load's
// readers take: the payment method's (whose DESCRIPCION is also what the
// shipping method and the delivery point read as theirs), the delivery
// point's and the Intrastat row's, whole (naming each column would make the
// text dearer to prepare than the columns it leaves out). The shipping
// method's own row is not joined: no reader takes a column of it, and its
// key makes it one row at most. The vehicles stay joined, for the rows the
// load counts, and give no column.
const char* const kCabeceraConsulta = "SELECT S.*, FP.*, SC.*, INTST.* ";

}  // namespace

// Loads the document whose type, series and number are already set on the object, and returns 0
// when there is no such row. The Intrastat join asks for NUM_LIN=0, so that rows with other line
// numbers do not multiply the header.
int32_t TAlbaranVenta::Consulta(TIBQuery* query) {
  SetSQL(query, {kCabeceraConsulta, "FROM SALIDAALMACEN S ",
                 "LEFT OUTER JOIN FORMAPAGO FP ON S.FORMAPAGO_=FP.FORMAPAGO_ ",
                 "LEFT OUTER JOIN SUBCUENTA SC ON S.CLIENTE_=SC.CLIENTE_ AND S.SUBCUENTA=SC.NUMERO ",
                 "LEFT OUTER JOIN AUTOMOVIL AUT ON SC.CLIENTE_=AUT.CLIENTE_ AND SC.NUMERO = AUT.NUMERO ",
                 "LEFT OUTER JOIN INTST_DECLARACION INTST ON INTST.ES='S' AND S.TIPO_=INTST.TIPO_ AND "
                 "S.SERIE_=INTST.SERIE_ AND S.NUMEROSALIDA_=INTST.NUMERO_ AND INTST.NUM_LIN=0",
                 "WHERE S.NUMEROSALIDA_=:NUMEROSALIDA_ AND S.SERIE_=:SERIE_ AND S.TIPO_=:TIPO_"});
  query->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("TIPO_").SetInteger(TIPO_);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    // These readers take their columns from the joined row while the query still stands on it.
    DireccionEnvio->LeerCampos(query);
    FormaEnvio->LeerCampos(query);
    TipoVenta->LeerCampos(query);
    SetDatos(query);
    TIBQuery q(query->Database(), query->Transaction());
    if (Subcuenta->Numero > 0) {
      // SetDatos has left the number in the delivery point. Its row is found by customer and
      // number together, so the customer's code has to be copied in before the lookup, which runs
      // on a second query.
      Subcuenta->Cliente->CLIENTE_ = Cliente->CLIENTE_;
      Subcuenta->Consulta(&q);
    }
  }
  // The lines are loaded with the caller's query, so everything needed from the header row has to
  // be read before this. The call is made even when no header was found.
  CargarLineas(query);
  query->Close();
  Nuevo = false;
  Modificado = false;
  return filas;
}

// Fills the members that come straight from the header row and runs no query. It overwrites TIPO_
// and Numero with the row's values; the series is not among them and is read by SetDatos.
void TAlbaranVenta::LeerCifrasCabecera(TDataSet* ds) {
  auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
  TIPO_ = f("TIPO_").AsInteger();
  Numero = f("NUMEROSALIDA_").AsInteger();
  BASE1 = f("BASE1").AsDouble();
  BASE2 = f("BASE2").AsDouble();
  BASE3 = f("BASE3").AsDouble();
  BASEEXENTA = f("BASEEXENTA").AsDouble();
  TOTALIVA = f("TOTALIVA").AsDouble();
  TOTALRECARGO = f("TOTALRECARGO").AsDouble();
  TOTALBASE = f("TOTALBASE").AsDouble();
  FACTURADO = LeerSN(f("FACTURADO"));
  FECHA = f("FECHA").AsDateTime();
  IMPORTEDTO = f("IMPORTEDTO").AsDouble();
  IMPORTERECFINANCIERO = f("IMPORTERECFINANCIERO").AsDouble();
  IVA1 = f("IVA1").AsDouble();
  IVA2 = f("IVA2").AsDouble();
  IVA3 = f("IVA3").AsDouble();
  TOTAL = f("TOTAL").AsDouble();
  NOMCLI = f("NOMCLI").AsString();
  NUMBULTOS = f("NUMBULTOS").AsInteger();
  NUMLINEAS = f("NUMLINEAS").AsInteger();
  PORDTO = f("PORDTO").AsDouble();
  PORRECFINANCIERO = f("PORRECFINANCIERO").AsDouble();
  // Just the VAT code is set here. The rest of that record is out of step with it until SetDatos
  // looks it up.
  IvaPortes->Codigo = f("CODIVAPORTES").AsInteger();
  PORTES = f("PORTES").AsDouble();
  IVAPORTES = f("IVAPORTES").AsDouble();
  RECPORTES = f("RECPORTES").AsDouble();
  RECARGO1 = f("RECARGO1").AsDouble();
  RECARGO2 = f("RECARGO2").AsDouble();
  RECARGO3 = f("RECARGO3").AsDouble();
  REFERENCIA = f("REFERENCIA").AsString();
  SUBTOTAL = f("SUBTOTAL").AsDouble();
  STOCK = LeerSN(f("STOCK"));
  COBRADO = LeerSN(f("COBRADO"));
  OBSERVACIONES = f("OBSERVACIONES").AsString();
  IMPRETENCION = f("IMPRETENCION").AsDouble();
  TOTALTASAS = f("TOTALTASAS").AsDouble();
  TOTALIVA_TASAS = f("TOTALIVA_TASAS").AsDouble();
  TOTALRECARGO_TASAS = f("TOTALRECARGO_TASAS").AsDouble();
  ENVIADO_EMAIL = LeerSN(f("ENVIADO_EMAIL"));
}

// Opens the header row alone, without joins, and leaves the query open on it for the caller to
// read and close. The key comes from the members already set; a result of 0 means there is no row
// to read.
int32_t TAlbaranVenta::AbrirCabecera(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM salidaalmacen WHERE numerosalida_ = :NUMEROSALIDA_ AND SERIE_ = :SERIE_ AND TIPO_ = :TIPO_"});
  query->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("TIPO_").SetInteger(TIPO_);
  const int32_t filas = Abrir(query);
  if (filas > 0) query->First();
  return filas;
}

// Takes all header data from the current row and loads the related records. An exception is caught
// at the end, reported unless the document is a quote, and leaves whatever was read up to then.
// The result is 0 in every case, so it tells a caller nothing.
int32_t TAlbaranVenta::SetDatos(TDataSet* ds) {
  try {
    auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
    LeerCifrasCabecera(ds);
    // FindField gives null for a column that the query does not return, so the loyalty fields keep
    // their values in that case.
    if (auto* c = ds->FindField("TFIDE_NUMERO_")) TFIDE_NUMERO_ = c->AsString();
    if (auto* c = ds->FindField("TFIDE_MOV_PUNTOS")) TFIDE_MOV_PUNTOS = c->AsInteger();
    if (FACTURADO) {
      // When the invoice is already in memory its series and number are used; otherwise they come
      // from the row. The invoice date is read from the row in both cases.
      if (Factura != nullptr) {
        SERIEFAC_ = Factura->Serie->SERIE_;
        NUMEROFAC_ = Factura->Numero;
        FECHAFAC = f("FECHAFAC").AsDateTime();
      } else {
        SERIEFAC_ = f("SERIEFAC_").AsInteger();
        NUMEROFAC_ = f("NUMEROFAC_").AsInteger();
        FECHAFAC = f("FECHAFAC").AsDateTime();
      }
    }
    // Follow-up loads run on a query of their own, so that the caller's
    // query keeps its row.
    auto* origen = dynamic_cast<TIBQuery*>(ds);
    TIBQuery q(origen != nullptr ? origen->Database() : nullptr, origen != nullptr ? origen->Transaction() : nullptr);
    // Needs the code that LeerCifrasCabecera has just read. Code 0 means no VAT record, and the
    // lookup is skipped.
    if (IvaPortes->Codigo > 0) IvaPortes->Consulta(&q);
    Serie->SERIE_ = f("SERIE_").AsInteger();
    Serie->ConsultaContadores(&q);
    const int32_t cliente = f("CLIENTE_").AsInteger();
    // A caller that has already loaded the customer can set ClienteCargado to save this query. It
    // counts just when the codes agree: with customer 2 loaded, a row for customer 2 reuses it and
    // a row for 3 loads again. The mark serves for one read and is cleared below.
    if (!ClienteCargado || Cliente->CLIENTE_ != cliente) {
      Cliente->CLIENTE_ = cliente;
      Cliente->Consulta(&q);
    }
    ClienteCargado = false;
    const qv::db::TField& cont = f("NUMEROCONT_");
    if (Contacto != nullptr && !cont.IsNull()) {
      // Searches the customer's contacts, so the customer has to be loaded by now. The match is
      // copied into the document's own contact, which stays independent of the customer's list; if
      // no number matches, the contact is left as it was.
      for (const TContactoCliente* c : Cliente->Contactos) {
        if (c->NUMEROCONT_ == cont.AsInteger()) {
          *static_cast<TContacto*>(Contacto) = *c;
          break;
        }
      }
    }
    // The document keeps the customer's details as they were when it was written. They replace the
    // current ones just loaded, so a customer who has moved since still shows the old address
    // here. Moving these lines above the customer's lookup would undo that.
    Cliente->NIF = f("NIFCLI").AsString();
    Cliente->NOMBRE = NOMCLI;
    Cliente->NOMCOMERCIAL = f("NOMCOMERCIALCLI").AsString();
    Cliente->DIRECCION = f("DIRECCIONCLI").AsString();
    Cliente->CPOSTAL = f("CPOSTALCLI").AsString();
    Cliente->POBLACION = f("POBLACIONCLI").AsString();
    Cliente->PROVINCIA = f("PROVINCIACLI").AsString();
    Almacen->Codigo = f("ALMACEN_").AsString();
    Almacen->Consulta(&q);
    Vendedor->Vendedor = f("VENDEDOR_").AsString();
    if (!Vendedor->Vendedor.empty()) Vendedor->Consulta(&q);
    // Keeps the code in a plain member too, after the lookup, so it reflects the salesperson
    // object as loaded.
    VENDEDOR_ = Vendedor->Vendedor;
    // Read from the row itself, not with a query of their own; Consulta's join supplies the
    // payment method's columns.
    FormaPago->LeerCampos(ds);
    FormaEnvio->LeerCampos(ds);
    TRANSPORTISTA = f("TRANSPORTISTA").AsString();
    CONDUCTOR = f("CONDUCTOR").AsString();
    MATRICULA = f("MATRICULA").AsString();
    Repartidor->Vendedor = f("REPARTIDOR").AsString();
    // The name is the one stored with the document, and no salesperson record is looked up for the
    // delivery person.
    Repartidor->Nombre = f("NOMREPARTIDOR").AsString();
    // Every kind reads its advance amounts: the update writes them back.
    ANTICIPO = f("ANTICIPO").AsDouble();
    ANTICIPOTOTAL = f("ANTICIPOTOTAL").AsDouble();
    // Advances are kept for delivery notes alone, as in GuardarAnticiposAlbaran, so other kinds
    // save a query.
    if (TIPO_ == kTipoAlbaran) CargarAnticipos(&q);
    FINALIZADO = LeerSN(f("FINALIZADO"));
    ID_TERMINAL = f("ID_TERMINAL").AsString();
    try {
      // The Intrastat values of this document are put on the customer object in memory, over those
      // that came with its record. They have to follow the customer's lookup, and a missing column
      // leaves the customer's own value.
      if (auto* c = ds->FindField("CONDICIONES_")) Cliente->SetIntstCondiciones(c->AsString());
      if (auto* c = ds->FindField("NATURALEZA_")) Cliente->SetIntstNaturaleza(c->AsInteger());
      if (auto* c = ds->FindField("TRANSPORTE_")) Cliente->SetIntstTransporte(c->AsInteger());
      if (auto* c = ds->FindField("PUERTO_")) Cliente->SetIntstPuerto(c->AsInteger());
      if (auto* c = ds->FindField("REG_")) Cliente->SetIntstReg(c->AsInteger());
      // This number is what Consulta tests afterwards to decide whether to load the delivery
      // point.
      if (auto* c = ds->FindField("SUBCUENTA")) Subcuenta->Numero = c->AsInteger();
      Subcuenta->LeerCampos(ds);
    } catch (const qv::Exception&) {
      // Documents without the Intrastat or delivery-point columns load all the same.
    }
    // Outside the inner try, so the signature is read even when the optional columns above have
    // failed.
    LeerFirma(ds, "SA_FIRMA", "SA_FECHAFIRMA");
  } catch (const qv::Exception& e) {
    if (TIPO_ != kTipoPresupuesto) qv::ReportError("Error", "SetDatos - " + NombreInforme() + ": \n\n" + e.Message());
  }
  return 0;
}

}  // namespace qv::business

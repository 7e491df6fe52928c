// The purchase delivery note's header: its validations, numbering, insert,
// update, delete, load and the links to the orders it was served from.
#include "business/purchases/AlbaranCompra.h"

#include <string>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/commercial/Vendedor.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/RoundingGuard.h"
#include "business/documents/DocumentoAlmacenComun.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/purchases/PedidoCompra.h"
#include "business/purchases/PropuestaCompra.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/FormaPago.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

using qv::db::TDataSet;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

// Assigns TIPO_ directly, because SetTipo is an empty override here and a call to it would leave
// the type unset.
TAlbaranCompra::TAlbaranCompra() {
  TIPO_ = kTipoAlbaran;
  NombreDocumento = "Albarán Compra";
  CodigoTipo = "ALBC";
  NombreClase = "TAlbaranCompra";
}

TAlbaranCompra::~TAlbaranCompra() = default;

std::string TAlbaranCompra::GetDescripcion() { return Titulo("Albarán de Compra"); }

// The empty body keeps a caller from turning a note into another document type. Loading still sets
// the type, since LeerCifras writes TIPO_ itself from the stored row.
void TAlbaranCompra::SetTipo(int32_t /*v*/) {}

namespace {

// One header column: whether the update writes it (the insert writes all).
struct Columna {
  // Serves both as the column name and, with a colon in front, as the parameter name, so the two
  // must stay identical.
  const char* nombre;
  // The three key columns are false as well: the update uses them in its WHERE clause to find the
  // row and does not rewrite them.
  bool enUpdate;
};

// The header row in the column order of the insert. FACTURADO belongs to
// the invoices, SERVIDO and PEDIDO to the orders' and quotes' own
// statements: the update leaves them alone.
constexpr Columna kColumnas[] = {
    {"NUMEROENTRADA_", false}, {"SERIE_", false}, {"TIPO_", false}, {"PROVEEDOR_", true}, {"ALMACEN_", true},
    {"VENDEDOR_", true}, {"NOMVENDEDOR", true}, {"FECHA", true}, {"NUMLINEAS", true}, {"NOMPROVEEDOR", true},
    {"PORDTO", true}, {"IMPORTEDTO", true}, {"PORRECFINANCIERO", true}, {"IMPORTERECFINANCIERO", true},
    {"BASE1", true}, {"BASE2", true}, {"BASE3", true}, {"BASEEXENTA", true}, {"IVA1", true}, {"IVA2", true},
    {"IVA3", true}, {"RECARGO1", true}, {"RECARGO2", true}, {"RECARGO3", true}, {"TOTALBASE", true},
    {"TOTALIVA", true}, {"TOTALRECARGO", true}, {"TOTAL", true}, {"STOCK", true}, {"REFERENCIA", true},
    {"FACTURADO", false}, {"NUMBULTOS", true}, {"SUBTOTAL", true}, {"PORTES", true}, {"CODIVAPORTES", true},
    {"PAGADO", true}, {"IVAPORTES", true}, {"RECPORTES", true}, {"SERVIDO", false}, {"PEDIDO", false},
    {"FORMAPAGO_", true}, {"IMPIVAIMPESPECIAL", true}, {"PORIVAIMPESPECIAL", true}, {"RECIMPESPECIAL", true},
    {"PORIMPESPECIAL", true}, {"TOTALIMPESPECIAL", true}, {"OBSERVACIONES", true}, {"PORRETENCION", true},
    {"IMPRETENCION", true}, {"TOTALTASAS", true}, {"ANTICIPO", true}, {"CCARTANTICIPO", true},
    {"ANTICIPOTOTAL", true}, {"FINALIZADO", true}, {"TOTALIVA_TASAS", true}, {"TOTALRECARGO_TASAS", true},
    {"EA_FIRMA", true}, {"EA_FECHAFIRMA", true},
};

// Builds both lists in one pass so that columns and parameters cannot drift apart. The text begins
// "INSERT INTO ENTRADAALMACEN (NUMEROENTRADA_, SERIE_, TIPO_" and its values begin
// ":NUMEROENTRADA_, :SERIE_, :TIPO_".
std::string TextoInsert() {
  std::string cols, vals;
  for (const Columna& c : kColumnas) {
    cols += (cols.empty() ? "" : ", ") + std::string(c.nombre);
    vals += (vals.empty() ? ":" : ", :") + std::string(c.nombre);
  }
  return "INSERT INTO ENTRADAALMACEN (" + cols + ") VALUES (" + vals + ")";
}

// Takes just the columns flagged enUpdate, so the SET list begins "PROVEEDOR_=:PROVEEDOR_,
// ALMACEN_=:ALMACEN_". The key parameters appear in the WHERE clause, which lets AsignarCabecera
// bind them by the same names as for the insert.
std::string TextoUpdate() {
  std::string sets;
  for (const Columna& c : kColumnas) {
    if (c.enUpdate) sets += (sets.empty() ? "" : ", ") + std::string(c.nombre) + "=:" + c.nombre;
  }
  return "UPDATE ENTRADAALMACEN SET " + sets +
         " WHERE NUMEROENTRADA_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND TIPO_ = :TIPO_";
}

// Binds every parameter that the statement's text holds.
void AsignarCabecera(TAlbaranCompra& d, TIBSQL* sql) {
  // The helpers skip a name that the statement does not hold, which is how one function serves
  // both the insert and the shorter update. The skip is silent, so a new header column needs an
  // entry in kColumnas as well as a value bound here or in AsignarImportesCabeceraAlmacen.
  auto p = [&](const char* n) { return sql->FindParam(n); };
  auto str = [&](const char* n, const std::string& v) { if (auto* q = p(n)) q->SetString(v); };
  auto dbl = [&](const char* n, double v) { if (auto* q = p(n)) q->SetDouble(v); };
  auto in = [&](const char* n, int32_t v) { if (auto* q = p(n)) q->SetInteger(v); };
  // Runs before the individual assignments, so a parameter set in both places ends with the value
  // given below.
  AsignarImportesCabeceraAlmacen(sql, d);
  in("NUMEROENTRADA_", d.Numero);
  in("SERIE_", d.Serie->SERIE_);
  in("TIPO_", d.GetTipo());
  str("PROVEEDOR_", d.Proveedor->PROVEEDOR_);
  if (auto* q = p("VENDEDOR_")) CodigoONulo(*q, d.Vendedor->Vendedor);
  str("NOMPROVEEDOR", d.Proveedor->NOMBRE);
  // COBRADO is stored in the PAGADO column, and LeerCifras reads it back from there.
  // ComprobarAnticipo can set the flag, so it has to run before this binding.
  str("PAGADO", EscribirSN(d.COBRADO));
  dbl("IMPIVAIMPESPECIAL", d.IMPIVAIMPESPECIAL);
  // Despite its prefix, this column holds the code of the VAT type and not a percentage.
  // LeerCifras reads it back into the same Codigo.
  in("PORIVAIMPESPECIAL", d.IvaImpEspecial->Codigo);
  dbl("RECIMPESPECIAL", d.RECIMPESPECIAL);
  dbl("PORIMPESPECIAL", d.PORIMPESPECIAL);
  dbl("TOTALIMPESPECIAL", d.TOTALIMPESPECIAL);
  d.EscribirFirma(sql, "EA_FIRMA", "EA_FECHAFIRMA");
}

// Number, series and type together identify a header row. The parameter is the common base of
// statements and queries, so the delete and the reads share this binding; their text must hold all
// three names.
void ClaveEntrada(qv::db::TIBCustomSQL& s, TEntradaAlmacen& d) {
  s.ParamByName("NUMEROENTRADA_").SetInteger(d.Numero);
  s.ParamByName("SERIE_").SetInteger(d.Serie->SERIE_);
  s.ParamByName("TIPO_").SetInteger(d.GetTipo());
}

// The advance steps of a delivery note: the stored advances go, then the
// list (or, without own advances, the references) is written again.
void GuardarAnticiposAlbaran(TAlbaranCompra& d, TIBSQL* sql) {
  // Deleting first makes a repeated save replace the stored advances instead of adding to them.
  // Own advances take precedence over the applied ones, and with both lists empty nothing is
  // written back.
  d.EliminarAnticipos(sql);
  if (!d.Anticipos.Empty()) {
    d.GuardarAnticipos(sql);
  } else if (!d.AnticiposAplicados.Empty()) {
    d.InsertarReferenciasVto(sql);
  }
}

}  // namespace

void TAlbaranCompra::ComprobarAnticipo(bool cobrar) {
  // Both amounts are compared in whole cents, so a residue below a cent cannot cause a refusal. An
  // advance of 100.004 against a total of 100.00 counts as equal: it is accepted and can mark the
  // note as paid.
  const double a = RedondearCentimos(ANTICIPOTOTAL);
  const double t = RedondearCentimos(TOTAL);
  // The first test lets a document without an advance through even when its total is negative: 0
  // against -50 is not refused.
  if (a > 0 && a > t) throw qv::Exception("El anticipo no puede superar el total del documento");
  // Sets the flag but does not clear it. An advance of 100 on a total of 100 marks the note as
  // paid, while 60 on 100 leaves COBRADO as it was; a total of zero does not count as covered.
  if (cobrar && a > 0 && t > 0 && a >= t) COBRADO = true;
}

// Stops at the first check that fails, by exception, and runs before anything is numbered or
// written. Each check queries the database through q, so one check's result must not be needed
// after the next has started.
void TAlbaranCompra::Validar(TIBQuery* q, bool comprobarTercero) {
  if (Serie->Consulta(q) <= 0) throw qv::Exception("¡La serie indicada no existe!");
  // Code 0 stands for no payment terms and is accepted without a lookup.
  if (FormaPago->Codigo != 0 && !FormaPago->Existe(q)) {
    throw qv::Exception("¡La forma de pago indicada no existe!");
  }
  const std::string proveedor = qv::Trim(Proveedor->PROVEEDOR_);
  const TPosibleProveedor* posible = Posible();
  const bool esPedido = GetTipo() == kTipoPedido;
  if (SinComprobarTercero) {
    // The caller vouches for the supplier.
  } else if (posible != nullptr && (!esPedido || comprobarTercero)) {
    const std::string codigo = qv::Trim(posible->Codigo);
    // One of the two codes is enough, but each code that is given must exist. A blank supplier
    // with an existing prospect passes, while an existing supplier with an unknown prospect is
    // refused.
    if (proveedor.empty() && codigo.empty()) throw qv::Exception("¡Indique un proveedor/posible proveedor!");
    if (!proveedor.empty() && !Proveedor->Existe(q)) throw qv::Exception("¡El proveedor indicado no existe!");
    if (!codigo.empty()) {
      // Posible returns a pointer to const, so the lookup runs on a local object that carries just
      // the code.
      TPosibleProveedor copia;
      copia.Codigo = posible->Codigo;
      if (!copia.Existe(q)) throw qv::Exception("¡El posible proveedor indicado no existe!");
    }
  } else if (posible == nullptr && comprobarTercero) {
    if (proveedor.empty() || !Proveedor->Existe(q)) throw qv::Exception("¡El proveedor indicado no existe!");
  }
  if (Almacen->Consulta(q) <= 0) throw qv::Exception("¡El almacén indicado no existe!");
}

void TAlbaranCompra::Numerar(TIBQuery* query, TIBSQL* sql) {
  const int32_t tipo = GetTipo();
  // A document that already has a number keeps it and the counter does not move. Types other than
  // order and note leave here without a number.
  if (Numero != 0 || (tipo != kTipoPedido && tipo != kTipoAlbaran)) return;
  const int32_t n = NuevoNumero(query);
  // The query is released before the counter it may have read is updated through the other
  // statement.
  query->Close();
  if (tipo == kTipoPedido) {
    // The series stores the next free number: if the document receives 25, the counter is left at
    // 26. Orders and notes have separate counters.
    Serie->UpdateSigPedidoCompra(sql, n + 1);
  } else {
    Serie->UpdateSigAlbaranCompra(sql, n + 1);
  }
  // Assigned last, so an exception while moving the counter leaves Numero at 0 and the document
  // still counts as unnumbered.
  Numero = n;
}

int32_t TAlbaranCompra::Save(TIBSQL* sql) { return InsertarDocumento(sql, true); }

// The order of the steps matters: checks come first, then the number, because the header binding
// and the lines need the final key, then header, lines and advances. All of it shares the one
// statement, whose text each step replaces.
int32_t TAlbaranCompra::InsertarDocumento(TIBSQL* sql, bool comprobarTercero) {
  int32_t filas = 0;
  try {
    if (GetTipo() == kTipoAlbaran) ComprobarAnticipo(true);
    // Shares the statement's transaction, so the checks and the numbering see work not yet
    // committed, while sql stays free for the writes.
    TIBQuery q(sql->Database(), sql->Transaction());
    Validar(&q, comprobarTercero);
    Numerar(&q, sql);
    SetSQL(sql, {TextoInsert()});
    AsignarCabecera(*this, sql);
    filas = Ejecutar(sql);
    InsertarLineas(sql);
    if (GetTipo() == kTipoAlbaran) GuardarAnticiposAlbaran(*this, sql);
    // The flags drop only once header, lines and advances have been written, so a failed insert
    // leaves the document marked as it was.
    Nuevo = false;
    Modificado = false;
  } catch (const qv::Exception& e) {
    // Reported under the document's caption, and passed on: the caller rolls
    // back whatever already ran.
    const std::string mensaje = e.Message();
    // The choice of dialog depends on the wording: a note's message containing "anticipo" in lower
    // case, like the one from ComprobarAnticipo, is shown as information, and others go to the
    // error report. Rewording that message would change how it appears.
    if (GetTipo() == kTipoAlbaran && mensaje.find("anticipo") != std::string::npos) {
      qv::ShowInformation("Error", mensaje);
    } else {
      qv::ReportError("Error", "Save - " + NombreInforme() + ": \n\n" + mensaje);
    }
    // Listeners are notified on failure too, and before the exception leaves, since the call after
    // the block is not reached then.
    if (OnCambio) OnCambio(nullptr);
    throw;
  }
  if (OnCambio) OnCambio(nullptr);
  return filas;
}

// Unlike the insert, this gives no number, checks the party in full and lets exceptions pass
// without a report. The key serves only to find the row, so a document whose series or number
// changed must go through UpdateNumeracion first.
int32_t TAlbaranCompra::Update(TIBSQL* sql) {
  if (GetTipo() == kTipoAlbaran) ComprobarAnticipo(true);
  Nuevo = false;
  Modificado = false;
  TIBQuery q(sql->Database(), sql->Transaction());
  Validar(&q, true);
  SetSQL(sql, {TextoUpdate()});
  AsignarCabecera(*this, sql);
  const int32_t filas = Ejecutar(sql);
  // Advances are written before the lines here, the reverse of the insert. The header's row count
  // is kept in filas, so later use of sql does not affect the result.
  if (GetTipo() == kTipoAlbaran) GuardarAnticiposAlbaran(*this, sql);
  GuardarLineas(sql);
  return filas;
}

int32_t TAlbaranCompra::EliminarReferencias(TIBSQL* sql) {
  // The first condition matches links that start at this document and the second those that point
  // to it. Each parameter name occurs twice in the text but is assigned once.
  SetSQL(sql, {"DELETE FROM REFERENCIASENTRADA ", "WHERE (TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_) ",
               "OR (TIPO_REF=:TIPO_ AND SERIE_REF=:SERIE_ AND NUMERO_REF=:NUMERO_)"});
  sql->ParamByName("TIPO_").SetInteger(GetTipo());
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMERO_").SetInteger(Numero);
  const int32_t filas = Ejecutar(sql);
  // Reuses the statement, so the link count has to be taken before this call.
  EliminarLineas(sql);
  return filas;
}

// Dependent rows go first and the header last, so that no link, line or advance is left behind
// without its document. EliminarReferencias also removes the lines, and being virtual it lets a
// derived document change that step.
int32_t TAlbaranCompra::Eliminar(TIBSQL* sql) {
  Nuevo = false;
  Modificado = false;
  EliminarReferencias(sql);
  EliminarAnticipos(sql);
  SetSQL(sql, {"DELETE FROM ENTRADAALMACEN WHERE NUMEROENTRADA_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND "
               "TIPO_ = :TIPO_"});
  ClaveEntrada(*sql, *this);
  return Ejecutar(sql);
}

bool TAlbaranCompra::Existe(TIBQuery* query) {
  SetSQL(query, {"SELECT numeroentrada_ FROM entradaalmacen WHERE numeroentrada_ = :NUMEROENTRADA_ AND SERIE_ = "
                 ":SERIE_ AND TIPO_ = :TIPO_"});
  ClaveEntrada(*query, *this);
  const bool existe = Abrir(query) == 1;
  // Closed before returning, so the caller can use the same query for its next statement.
  query->Close();
  return existe;
}

int32_t TAlbaranCompra::Consulta(TIBQuery* query) {
  // The outer joins keep the header when it has no payment terms or no declaration. NUM_LIN=0
  // selects the declaration's header entry; without it, the declaration's line entries would
  // multiply the result.
  SetSQL(query, {"SELECT * FROM entradaalmacen e LEFT OUTER JOIN formapago fp ON e.formapago_=fp.formapago_ ",
                 "LEFT OUTER JOIN INTST_DECLARACION INTST ON INTST.ES='E' AND e.TIPO_=INTST.TIPO_ AND "
                 "e.SERIE_=INTST.SERIE_ AND e.NUMEROENTRADA_=INTST.NUMERO_ AND INTST.NUM_LIN=0",
                 "WHERE e.numeroentrada_ = :NUMEROENTRADA_ AND e.SERIE_ = :SERIE_ AND e.TIPO_ = :TIPO_"});
  ClaveEntrada(*query, *this);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    // Must come before CargarLineas, which puts its own text into the same query and so discards
    // the header row. It also supplies the series and type that the line query filters by.
    SetDatos(query);
  }
  // Runs even when no header was found, which clears any lines left in memory from an earlier
  // load.
  CargarLineas(query);
  query->Close();
  Nuevo = false;
  Modificado = false;
  return filas;
}

namespace {

// The header columns both reads take: key, amounts, texts and flags.
void LeerCifras(TAlbaranCompra& d, TDataSet* ds) {
  auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
  // Written directly because SetTipo ignores its argument in this class.
  d.TIPO_ = f("TIPO_").AsInteger();
  d.Numero = f("NUMEROENTRADA_").AsInteger();
  d.BASE1 = f("BASE1").AsDouble();
  d.BASE2 = f("BASE2").AsDouble();
  d.BASE3 = f("BASE3").AsDouble();
  d.BASEEXENTA = f("BASEEXENTA").AsDouble();
  d.TOTALIVA = f("TOTALIVA").AsDouble();
  d.TOTALRECARGO = f("TOTALRECARGO").AsDouble();
  d.TOTALBASE = f("TOTALBASE").AsDouble();
  d.FACTURADO = LeerSN(f("FACTURADO"));
  if (d.FACTURADO) {
    // An invoice already held in memory takes precedence over the stored columns, so the note
    // shows that invoice's current series, number and date.
    if (d.Factura != nullptr) {
      d.SERIEFAC_ = d.Factura->Serie->SERIE_;
      d.FACTURA_ = d.Factura->Numero;
      d.FECHAFAC = d.Factura->FECHA;
    } else {
      d.SERIEFAC_ = f("SERIEFAC_").AsInteger();
      d.FACTURA_ = f("FACTURA_").AsInteger();
      d.FECHAFAC = f("FECHAFAC").AsDateTime();
    }
  }
  d.FECHA = f("FECHA").AsDateTime();
  d.IMPORTEDTO = f("IMPORTEDTO").AsDouble();
  d.PORRECFINANCIERO = f("PORRECFINANCIERO").AsDouble();
  d.IMPORTERECFINANCIERO = f("IMPORTERECFINANCIERO").AsDouble();
  d.IVA1 = f("IVA1").AsDouble();
  d.IVA2 = f("IVA2").AsDouble();
  d.IVA3 = f("IVA3").AsDouble();
  d.TOTAL = f("TOTAL").AsDouble();
  d.NOMPROVEEDOR = f("NOMPROVEEDOR").AsString();
  d.NUMBULTOS = f("NUMBULTOS").AsInteger();
  d.NUMLINEAS = f("NUMLINEAS").AsInteger();
  d.PORDTO = f("PORDTO").AsDouble();
  // Only the code is taken here. SetDatos looks up the rest of the VAT type afterwards, while
  // RecargarCabecera does without it.
  d.IvaPortes->Codigo = f("CODIVAPORTES").AsInteger();
  d.PORTES = f("PORTES").AsDouble();
  d.IVAPORTES = f("IVAPORTES").AsDouble();
  d.RECPORTES = f("RECPORTES").AsDouble();
  d.RECARGO1 = f("RECARGO1").AsDouble();
  d.RECARGO2 = f("RECARGO2").AsDouble();
  d.RECARGO3 = f("RECARGO3").AsDouble();
  d.REFERENCIA = f("REFERENCIA").AsString();
  d.SUBTOTAL = f("SUBTOTAL").AsDouble();
  d.STOCK = LeerSN(f("STOCK"));
  d.COBRADO = LeerSN(f("PAGADO"));
  d.OBSERVACIONES = f("OBSERVACIONES").IsNull() ? std::string() : f("OBSERVACIONES").AsString();
  d.IMPRETENCION = f("IMPRETENCION").AsDouble();
  d.TOTALTASAS = f("TOTALTASAS").AsDouble();
  d.TOTALIVA_TASAS = f("TOTALIVA_TASAS").AsDouble();
  d.TOTALRECARGO_TASAS = f("TOTALRECARGO_TASAS").AsDouble();
  d.PORIMPESPECIAL = f("PORIMPESPECIAL").AsDouble();
  d.TOTALIMPESPECIAL = f("TOTALIMPESPECIAL").AsDouble();
  d.IvaImpEspecial->Codigo = f("PORIVAIMPESPECIAL").AsInteger();
  d.IMPIVAIMPESPECIAL = f("IMPIVAIMPESPECIAL").AsDouble();
  d.RECIMPESPECIAL = f("RECIMPESPECIAL").AsDouble();
}

}  // namespace

void TAlbaranCompra::SetDatos(TDataSet* ds) {
  try {
    // The lookups below need a query of their own on the same database and transaction, since
    // running them on ds would lose the row being read. Only a TIBQuery provides both, so another
    // kind of dataset is refused.
    auto* origen = dynamic_cast<TIBQuery*>(ds);
    if (origen == nullptr) throw qv::Exception("the header row must come from a query of the database");
    TIBQuery q(origen->Database(), origen->Transaction());
    auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
    LeerCifras(*this, ds);
    // A code of 0 or less means that no VAT type is set, and the lookup is skipped.
    if (IvaPortes->Codigo > 0) IvaPortes->Consulta(&q);
    Serie->SetSerie(f("SERIE_").AsInteger());
    Serie->Consulta(&q);
    Proveedor->SetCodigo(f("PROVEEDOR_").AsString());
    Proveedor->Consulta(&q);
    Almacen->Codigo = f("ALMACEN_").AsString();
    Almacen->Consulta(&q);
    Vendedor->Vendedor = f("VENDEDOR_").AsString();
    Vendedor->Consulta(&q);
    VENDEDOR_ = Vendedor->Vendedor;
    // Reads the payment terms from the joined columns of the current row instead of querying
    // again. The row must therefore come from the statement in Consulta; the plain one in
    // RecargarCabecera has no such join.
    FormaPago->LeerCampos(ds);
    if (IvaImpEspecial->Codigo > 0) IvaImpEspecial->Consulta(&q);
    // Advances belong to delivery notes, so orders and quotes, which inherit this method, skip
    // them.
    if (GetTipo() == kTipoAlbaran) {
      ANTICIPO = f("ANTICIPO").AsDouble();
      ANTICIPOTOTAL = f("ANTICIPOTOTAL").AsDouble();
      CargarAnticipos(&q);
    }
    FINALIZADO = LeerSN(f("FINALIZADO"));
    // The declaration header of the document replaces the supplier's
    // defaults (empty and 0 without one).
    auto texto = [&](const char* n) { return f(n).IsNull() ? std::string() : f(n).AsString(); };
    auto entero = [&](const char* n) { return f(n).IsNull() ? 0 : f(n).AsInteger(); };
    // The setters have to follow the supplier's own Consulta above, or that lookup could put its
    // defaults back over the document's values.
    Proveedor->SetIntstCondiciones(texto("CONDICIONES_"));
    Proveedor->SetIntstNaturaleza(entero("NATURALEZA_"));
    Proveedor->SetIntstTransporte(entero("TRANSPORTE_"));
    Proveedor->SetIntstPuerto(entero("PUERTO_"));
    Proveedor->SetIntstReg(entero("REG_"));
    LeerFirma(ds, "EA_FIRMA", "EA_FECHAFIRMA");
  } catch (const qv::Exception& e) {
    if (GetTipo() != kTipoPresupuesto) qv::ReportError("Error", "SetDatos - " + NombreInforme() + ": \n\n" + e.Message());
  }
}

// Lighter than Consulta: no joins, no lines and no lookups. The related objects receive their
// codes only, so their names and other details are not refreshed.
int32_t TAlbaranCompra::RecargarCabecera(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM entradaalmacen WHERE numeroentrada_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND "
                 "TIPO_ = :TIPO_"});
  ClaveEntrada(*query, *this);
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    auto f = [&](const char* n) -> qv::db::TField& { return query->FieldByName(n); };
    LeerCifras(*this, query);
    // Taken straight from the stored columns, whereas a full load works out SERVIDO from the lines
    // at the end of CargarLineas.
    SERVIDO = f("SERVIDO").AsInteger();
    PEDIDO = f("PEDIDO").AsInteger();
    Serie->SetSerie(f("SERIE_").AsInteger());
    Proveedor->SetCodigo(f("PROVEEDOR_").AsString());
    Almacen->Codigo = f("ALMACEN_").AsString();
    Vendedor->Vendedor = f("VENDEDOR_").AsString();
  }
  query->Close();
  Nuevo = false;
  Modificado = false;
  return filas;
}

int32_t TAlbaranCompra::DocumentosEnlazados(TIBSQL* sql, int32_t tipo,
                                            const std::function<TEntradaAlmacen*()>& crear,
                                            TObjectList<TEntradaAlmacen>* lista) {
  TIBQuery q(sql->Database(), sql->Transaction());
  // DISTINCT gives one row per linked document even when several link rows name the same one.
  SetSQL(&q, {"SELECT DISTINCT TIPO_REF, SERIE_REF, NUMERO_REF ", "FROM REFERENCIASENTRADA ",
              "WHERE NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_"});
  q.ParamByName("NUMERO_").SetInteger(Numero);
  q.ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  q.ParamByName("TIPO_").SetInteger(GetTipo());
  const int32_t filas = Abrir(&q);
  for (q.First(); !q.Eof(); q.Next()) {
    // Filtering here and not in the SQL means the result counts links of other types too. With two
    // orders and one quote linked, a search for orders appends two documents and returns 3.
    if (q.FieldByName("TIPO_REF").AsInteger() != tipo) continue;
    // The factory decides the class, and with it the type; only series and number are filled in.
    // The caller loads the document when it needs more.
    TEntradaAlmacen* d = crear();
    d->Serie->SetSerie(q.FieldByName("SERIE_REF").AsInteger());
    d->Numero = q.FieldByName("NUMERO_REF").AsInteger();
    lista->Add(d);
  }
  return filas;
}

int32_t TAlbaranCompra::ConsultaReferencias(TIBSQL* sql, TObjectList<TEntradaAlmacen>* documentos) {
  try {
    return DocumentosEnlazados(sql, kTipoPedido, [] { return new TPedidoCompra(); }, documentos);
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Update - Albarán de Compra: \n\n" + e.Message());
    return 0;
  }
}

int32_t TAlbaranCompra::UpdateServido(TIBSQL* sql, TObjectList<TEntradaAlmacen>* pedidos) {
  int32_t filas = 0;
  try {
    TIBQuery q(sql->Database(), sql->Transaction());
    for (TEntradaAlmacen* pedido : *pedidos) {
      // Loads the order by its key, so the unloaded documents from ConsultaReferencias are enough
      // as input. The load ends by recalculating SERVIDO from the stored lines, so those lines
      // must be up to date before this method is called.
      pedido->Consulta(&q);
      SetSQL(sql, {"UPDATE ENTRADAALMACEN SET ", "SERVIDO =:SERVIDO ",
                   "WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
      sql->ParamByName("SERVIDO").SetInteger(pedido->SERVIDO);
      sql->ParamByName("NUMEROENTRADA_").SetInteger(pedido->Numero);
      sql->ParamByName("SERIE_").SetInteger(pedido->Serie->SERIE_);
      sql->ParamByName("TIPO_").SetInteger(kTipoPedido);
      filas = Ejecutar(sql);
    }
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Update - Albarán de Compra: \n\n" + e.Message());
  }
  // The count belongs to the last order updated, not to the whole list, and is 0 for an empty
  // list.
  return filas;
}

// The new key comes from the object and the old one from the arguments, so the caller must set
// Serie and Numero before calling. With numeroAnterior 25 and Numero 40, the rows stored under 25
// move to 40.
int32_t TAlbaranCompra::UpdateNumeracion(TIBSQL* sql, int32_t serieAnterior, int32_t numeroAnterior) {
  Nuevo = false;
  Modificado = false;
  int32_t filas = 0;
  try {
    // Each purchase document moves under its own type.
    for (const char* texto :
         {"UPDATE LINEAENTRADA SET SERIE_=:NEW_SERIE , NUMERO_=:NEW_NUMEROENTRADA WHERE "
          "NUMERO_=:OLD_NUMEROENTRADA AND SERIE_=:OLD_SERIE AND TIPO_=:TIPO_",
          "UPDATE ENTRADAALMACEN SET SERIE_=:NEW_SERIE , NUMEROENTRADA_=:NEW_NUMEROENTRADA WHERE "
          "NUMEROENTRADA_=:OLD_NUMEROENTRADA AND SERIE_=:OLD_SERIE AND TIPO_=:TIPO_"}) {
      SetSQL(sql, {texto});
      sql->ParamByName("NEW_SERIE").SetInteger(Serie->SERIE_);
      sql->ParamByName("NEW_NUMEROENTRADA").SetInteger(Numero);
      sql->ParamByName("OLD_NUMEROENTRADA").SetInteger(numeroAnterior);
      sql->ParamByName("OLD_SERIE").SetInteger(serieAnterior);
      sql->ParamByName("TIPO_").SetInteger(GetTipo());
      // Overwritten on each pass; the header statement runs second, so its count is the one
      // returned.
      filas = Ejecutar(sql);
    }
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "UpdateNumeración - Albarán de Compra: \n\n" + e.Message());
    throw;
  }
  return filas;
}

}  // namespace qv::business

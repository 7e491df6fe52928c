/*
 * Stores, loads and totals point-of-sale tickets kept in three forms: final rows in TICKET, parked
 * rows in TICKET_APARCADO and reserved rows in TICKET_RESERVADO, each with its own line table.
 * Header writers bind one object through EnlazarCabecera and then write its lines; readers fill
 * that same object from a row and then load its lines. A ticket can carry several keys at once:
 * its own (Numero and the till's series), the parked row's (TicketAparcado, SerieAparcado,
 * CajaAparcado) and a final ticket's (TICKET_DEF, SERIE_DEF), so the key a statement binds decides
 * the row it touches. Totals are summed from the lines in memory, then discounted and rounded.
 */
#include "business/pos/Ticket.h"

#include <cmath>
#include <initializer_list>
#include <cstdint>

#include "business/commercial/Vendedor.h"
#include "business/framework/ObjetoGestion.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/catalogue/Almacen.h"
#include "business/pos/Caja.h"
#include "business/pos/CabeceraTPV.h"
#include "business/pos/OperacionesTPV.h"
#include "business/treasury/Comun.h"
#include "business/customers/Cliente.h"
#include "business/lines/LineaVenta.h"
#include "business/pos/Localizador.h"
#include "business/pos/TicketBai.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

using qv::db::TField;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

namespace {

// The columns a stored ticket's header carries, in the insert's order; the
// update sets them all but the ones only an insert writes.
constexpr const char* kColumnasInsert[] = {
    "TICKET_", "CAJA_", "TURNO", "VENDEDOR_", "NOMVENDEDOR", "ALMACEN_", "SERIE_", "FECHA_APERTURA",
    "CLIENTE_", "LOCALIZADOR", "TIPOLOCALIZADOR", "NCOMENSALES", "FECHAAPERTURA", "FECHACIERRE",
    "NUMLINEAS", "NOMCLI", "PORDTO", "IMPORTEDTO", "PORCOMI_VENDEDOR", "BASE", "CUANTIAIVA",
    "CUANTIARECARGO", "IMPORTETOTAL", "CONTADO", "CUENTA", "TARJETA", "VALE", "OTRASFP", "MARVINO",
    "HABITACION_MARVINO", "BASE1", "BASE2", "BASE3", "BASEEXENTA", "IMPORTEIVA1", "IMPORTEIVA2",
    "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3", "CAMBIO", "IMPRESO", "VALIDADO", "BONIFICACION",
    "APAGAR", "SINCRONIZADO", "OBSERVACIONES", "NUMCOMANDA", "REFERENCIA", "ID_TERMINAL",
    "HORAIMPCUENTA", "ID", "TFIDE_NUMERO_", "TFIDE_MOV_PUNTOS", "TPVPC_CECABANK", "TICKETBAI_ID"};

// The shared header columns, then the ticket's own.
void EnlazarCabecera(TIBSQL* sql, const TTicket& t) {
  EnlazarCabeceraTPV(sql, t, "TICKET_");
  if (auto* x = sql->FindParam("FECHAAPERTURA")) x->SetDateTime(t.FECHAAPERTURA);
  // These parameters are bound only if the statement has them, which lets one binder serve the
  // insert and the updates with their different column lists. IMPRESO, for example, is absent from
  // the reserved rewrite and from Update when TICKET_DEF is above zero.
  if (auto* x = sql->FindParam("NUMLINEAS")) x->SetInteger(t.ContarLineas());
  if (auto* x = sql->FindParam("NOMCLI")) x->SetString(t.NOMCLI);
  if (auto* x = sql->FindParam("MARVINO")) x->SetDouble(static_cast<double>(t.MARVINO));
  if (auto* x = sql->FindParam("HABITACION_MARVINO")) x->SetString(t.HABITACION_MARVINO);
  if (auto* x = sql->FindParam("IMPRESO")) x->SetString(TextoSN(t.IMPRESO));
}


}  // namespace

qv::Variant TTicket::NuevoNumero(TIBQuery* query) {
  // The number is kept in Numero at once, so the ticket's key has changed before any row is
  // written under it.
  Numero = PrimerNumeroLibreTPV(query, kTablasTicket, SerieTPV(*this));
  return qv::Variant(Numero);
}

int32_t TTicket::UltimoNumero(TIBQuery* query) {
  // MAX without GROUP BY gives one row even when the series and till have no ticket, with
  // LASTTICKET null, so getting a row does not show that a ticket exists.
  SetSQL(query, {"SELECT MAX(ticket_) as LASTTICKET FROM ticket WHERE serie_=:serie_ AND caja_=:caja_;"});
  query->ParamByName("serie_").SetInteger(SerieTPV(*this));
  query->ParamByName("caja_").SetInteger(CajaTPV(*this));
  int32_t ultimo = 0;
  if (Abrir(query) > 0) {
    query->First();
    ultimo = query->FieldByName("LASTTICKET").AsInteger();
  }
  query->Close();
  return ultimo;
}

int32_t TTicket::Consulta(TIBQuery* query) {
  // The old lines go before the read, so none of them stay in the object when the query finds
  // nothing.
  LimpiarLineas();
  return ConsultaTPV(*this, query, kTablasTicket);
}

bool TTicket::ConsultaCabecera(TIBQuery* query) { return ConsultaCabeceraTPV(*this, query, kTablasTicket); }

// The callback gives SetDatosTPV the columns that are the ticket's own. IMPRESO is true for
// exactly "S"; any other text reads as false. The result is 0 whatever was read, so it tells the
// caller nothing about the row.
int32_t TTicket::SetDatos(TDataSet* ds) {
  SetDatosTPV(*this, ds, "TICKET_", "Ticket", [&] {
    FECHAAPERTURA = ds->FieldByName("FECHAAPERTURA").AsDateTime();
    MARVINO = static_cast<float>(ds->FieldByName("MARVINO").AsDouble());
    HABITACION_MARVINO = ds->FieldByName("HABITACION_MARVINO").AsString();
    IMPRESO = ds->FieldByName("IMPRESO").AsString() == "S";
  });
  return 0;
}

int32_t TTicket::CargarLineas(TIBQuery* query) { return CargarLineasTPV(query, kTablasTicket, *this); }

// Saving is an insert, not an insert-or-update: a ticket already in TICKET goes through Update.
// The true also removes the parked row the ticket came from; InsertarTicket with false leaves that
// row alone.
int32_t TTicket::Save(TIBSQL* sql) { return InsertarTicket(sql, true); }

int32_t TTicket::InsertarTicket(TIBSQL* sql, bool eliminarAparcado) {
  // Deleting by the parked key matters here: with false, EliminarAparcado would set Numero to 0
  // just before the header is bound with it. The parked key itself is cleared by this call, so
  // nothing after it can use that key.
  if (eliminarAparcado) EliminarAparcado(sql, true);
  const auto texto = TextoInsertTPV("TICKET", kColumnasInsert);
  SetSQL(sql, {texto[0], texto[1]});
  EnlazarCabecera(sql, *this);
  // The header's row count is taken now because the linked record and the parts below go on to use
  // the same sql object; their results do not reach the caller.
  const int32_t filas = Ejecutar(sql);
  if (RegistroVinculado != nullptr) {
    // The linked record learns the ticket's number and series here, after the header has been
    // written under them, and is saved through the caller's sql object.
    RegistroVinculado->Numero = Numero;
    RegistroVinculado->Serie = SerieTPV(*this);
    RegistroVinculado->Marca = false;
    RegistroVinculado->Origen = "platora";
    RegistroVinculado->Save(sql);
  }
  InsertarPartesTPV(*this, sql);
  return filas;
}

int32_t TTicket::Update(TIBSQL* sql) {
  // A refusal returns 0 before anything is written, the same value as an update that matches no
  // row, so the caller cannot tell the two apart by the result.
  if (RechazadoPorVencimientosTPV(sql, kTablasTicket, *this, "Modificar ticket", "modificar", "el ticket")) return 0;
  std::vector<std::string> lineas = {
      "UPDATE TICKET SET TURNO = :TURNO, VENDEDOR_ = :VENDEDOR_, NOMVENDEDOR = :NOMVENDEDOR, ALMACEN_ = :ALMACEN_, ",
      "FECHA_APERTURA = :FECHA_APERTURA,"};
  // With TICKET_DEF above zero the column is left out, so the stored IMPRESO keeps its value; the
  // binder then finds no such parameter and skips it.
  if (TICKET_DEF <= 0) lineas.push_back("IMPRESO = :IMPRESO,");
  // TPVPC_CECABANK is the last column and has no comma after it, so a new column must go before
  // it. CAJA_, ID, ID_TERMINAL and TICKETBAI_ID are not in the list: an update keeps their stored
  // values, and TICKETBAI_ID is changed through UpdateTicketBaiId.
  for (const char* l :
       {" CLIENTE_ = :CLIENTE_, LOCALIZADOR = :LOCALIZADOR,",
        "TIPOLOCALIZADOR = :TIPOLOCALIZADOR, NCOMENSALES = :NCOMENSALES, FECHAAPERTURA = :FECHAAPERTURA, "
        "FECHACIERRE = :FECHACIERRE, NUMLINEAS = :NUMLINEAS, NOMCLI = :NOMCLI, PORDTO = :PORDTO, ",
        "IMPORTEDTO = :IMPORTEDTO, PORCOMI_VENDEDOR = :PORCOMI_VENDEDOR, BASE = :BASE, CUANTIAIVA = :CUANTIAIVA, "
        "CUANTIARECARGO = :CUANTIARECARGO, IMPORTETOTAL = :IMPORTETOTAL, CONTADO = :CONTADO, ",
        "CUENTA = :CUENTA, TARJETA = :TARJETA, VALE = :VALE, OTRASFP=:OTRASFP, MARVINO = :MARVINO, "
        "HABITACION_MARVINO = :HABITACION_MARVINO, BASE1 = :BASE1, BASE2 = :BASE2, BASE3 = :BASE3, "
        "BASEEXENTA = :BASEEXENTA, ",
        "IMPORTEIVA1 = :IMPORTEIVA1, IMPORTEIVA2 = :IMPORTEIVA2, IMPORTEIVA3 = :IMPORTEIVA3, RECARGO1 = :RECARGO1, "
        "RECARGO2 = :RECARGO2, RECARGO3 = :RECARGO3, CAMBIO = :CAMBIO, VALIDADO = :VALIDADO, ",
        "BONIFICACION=:BONIFICACION, APAGAR=:APAGAR, SINCRONIZADO=:SINCRONIZADO, OBSERVACIONES=:OBSERVACIONES, "
        "NUMCOMANDA=:NUMCOMANDA, REFERENCIA=:REFERENCIA,HORAIMPCUENTA=:HORAIMPCUENTA, ",
        "TFIDE_NUMERO_=:TFIDE_NUMERO_, TFIDE_MOV_PUNTOS=:TFIDE_MOV_PUNTOS, TPVPC_CECABANK=:TPVPC_CECABANK ",
        "WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_"}) {
    lineas.emplace_back(l);
  }
  ResetSQL(sql);
  for (const std::string& l : lineas) sql->SQL().Add(l);
  EnlazarCabecera(sql, *this);
  const int32_t filas = Ejecutar(sql);
  // The parts are rewritten after the header. The callback builds the new due payment for the
  // amount in CUENTA; the query it is handed goes unused, since CrearVencimiento works from the
  // ticket in memory.
  ReescribirPartesTPV(*this, sql, [&](TIBQuery* q) { CrearVencimiento(q, CUENTA); });
  return filas;
}

// Dependent rows are deleted first and the header last, all by number and series. The result
// counts the header delete alone, and it is also 0 when the ticket was refused because of its due
// payments.
int32_t TTicket::Eliminar(TIBSQL* sql) {
  if (RechazadoPorVencimientosTPV(sql, kTablasTicket, *this, "Eliminar ticket", "eliminar", "el ticket")) return 0;
  EliminarLineas(sql);
  EliminarVencimientos(sql);
  // The payments and the property values go with the ticket: a ticket given
  // the freed number later must not inherit them.
  EliminarPagos(sql);
  SetSQL(sql, {"DELETE FROM VAL_PROP_LINEAVENTA WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_"});
  sql->ParamByName("TICKET_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(SerieTPV(*this));
  Ejecutar(sql);
  SetSQL(sql, {"DELETE FROM TICKET WHERE ticket_ = :ticket_ AND serie_ = :serie_"});
  sql->ParamByName("ticket_").SetInteger(Numero);
  sql->ParamByName("serie_").SetInteger(SerieTPV(*this));
  return Ejecutar(sql);
}

// Writes the lines while the till object holds the right code. For a ticket with TICKET_DEF above
// zero that is the till stored in its header, not the one in use: at till 2, a ticket stored with
// CAJA_ 1 has its lines written while the code is 1, and the code is 2 again afterwards. This
// keeps lines and header together, as Update does not change CAJA_.
void TTicket::InsertarLineas(TIBSQL* sql) {
  ContadorLineas = 0;
  TCaja& caja = *Turno->Caja;
  const int32_t cajaPropia = caja.Codigo;
  try {
    if (TICKET_DEF > 0) {
      TIBQuery q(sql->Database(), sql->Transaction());
      SetSQL(&q, {"SELECT CAJA_ FROM TICKET WHERE TICKET_=:TICKET_ AND SERIE_=:SERIE_"});
      q.ParamByName("TICKET_").SetInteger(Numero);
      q.ParamByName("SERIE_").SetInteger(SerieTPV(*this));
      if (Abrir(&q) > 0) {
        q.First();
        const int32_t guardada = q.FieldByName("CAJA_").AsInteger();
        // A stored till of 0 or less is ignored, and the lines then go out under the current till.
        if (guardada > 0) caja.SetCodigo(guardada);
      }
      q.Close();
    }
    InsertarLineasTPV(sql, *this, "LINEAVENTA");
  } catch (...) {
    // The till object belongs to the shift and is used after this call, so its code must be put
    // back on failure as well as on success.
    caja.SetCodigo(cajaPropia);
    throw;
  }
  caja.SetCodigo(cajaPropia);
}

int32_t TTicket::EliminarLineas(TIBSQL* sql) {
  // This touches stored rows only; the line objects in Lineas stay, so they can be inserted again
  // afterwards.
  SetSQL(sql, {"DELETE FROM LINEAVENTA WHERE ticket_ = :ticket_ AND serie_ = :serie_"});
  sql->ParamByName("ticket_").SetInteger(Numero);
  sql->ParamByName("serie_").SetInteger(SerieTPV(*this));
  return Ejecutar(sql);
}

namespace {

// Writes one column of the stored header without touching the rest. The column name becomes part
// of the SQL text and also names the parameter, so it must be a fixed name from the code, as in
// the callers below; the value is bound. The key includes the till, unlike in Update: with another
// till in the object no row matches.
int32_t EscribirBandera(TIBSQL* sql, const TTicket& t, const char* columna, const std::string& valor) {
  const std::string c = columna;
  SetSQL(sql, {"UPDATE TICKET SET " + c + " = :" + c +
               " WHERE TICKET_ = :TICKET_ AND CAJA_ = :CAJA_ AND SERIE_ = :SERIE_"});
  sql->ParamByName(c).SetString(valor);
  sql->ParamByName("TICKET_").SetInteger(t.Numero);
  sql->ParamByName("CAJA_").SetInteger(CajaTPV(t));
  sql->ParamByName("SERIE_").SetInteger(SerieTPV(t));
  return Ejecutar(sql);
}

}  // namespace

int32_t TTicket::UpdateImpreso(TIBSQL* sql) { return EscribirBandera(sql, *this, "IMPRESO", TextoSN(IMPRESO)); }

int32_t TTicket::Validar(TIBSQL* sql) { return EscribirBandera(sql, *this, "VALIDADO", TextoSN(VALIDADO)); }

int32_t TTicket::UpdateTicketBaiId(TIBSQL* sql) {
  // The id is passed as text, 42 as "42", because EscribirBandera binds strings.
  return EscribirBandera(sql, *this, "TICKETBAI_ID", std::to_string(TICKETBAI_ID));
}

// The wrappers from here to EliminarPagos pass the final ticket's table set, so they do not act on
// the parked or reserved rows.
int32_t TTicket::UpdateContado(TIBSQL* sql) { return UpdateContadoTPV(sql, kTablasTicket, *this); }

int32_t TTicket::UpdateCambio(TIBSQL* sql) { return UpdateCambioTPV(sql, kTablasTicket, *this); }

int32_t TTicket::InsertarPagos(TIBSQL* sql) { return InsertarPagosTPV(sql, kTablasTicket, *this); }

int32_t TTicket::CargarPagos(TIBQuery* query) { return CargarPagosTPV(query, kTablasTicket, *this); }

int32_t TTicket::EliminarPagos(TIBSQL* sql) { return EliminarPagosTPV(sql, kTablasTicket, *this); }

int32_t TTicket::InsertarVencimiento(TIBSQL* sql) {
  // The pointer is only lent: Vencimiento keeps ownership. It is null if neither CrearVencimiento
  // nor CargarVencimiento has supplied one.
  return InsertarVencimientoTPV(sql, Vencimiento.get(), *Cliente);
}

void TTicket::CrearVencimiento(TIBQuery*, double importe) {
  // The text carries the full key with fixed widths: ticket 123 of series 4 at till 2 gives "Vto.
  // Ticket: 0000123/0004/002". Numero must therefore be final before this runs.
  const std::string concepto = "Vto. Ticket: " + ConCeros(Numero, 7) + "/" + ConCeros(SerieTPV(*this), 4) +
                               "/" + ConCeros(CajaTPV(*this), 3);
  // The ticket takes ownership of the new object, and a due payment held before is destroyed.
  Vencimiento.reset(CrearVencimientoTPV(*this, importe, concepto));
}

int32_t TTicket::CargarVencimiento(TIBQuery* query) {
  TVencimientoTPV* v = nullptr;
  const int32_t filas = CargarVencimientoTPV(query, kTablasTicket, *this, v);
  // Ownership of the loaded object passes to the ticket. When none came back, the one already held
  // stays in place.
  if (v != nullptr) Vencimiento.reset(v);
  return filas;
}

void TTicket::EliminarVencimientos(TIBSQL* sql) { EliminarVencimientosTPV(sql, kTablasTicket, *this); }

namespace {

// Runs a delete of parked or reserved rows by their number and, where the
// text has it (a parked row), their series; rows affected.
int32_t BorrarGuardado(TIBSQL* sql, const char* texto, int32_t numero, int32_t serie) {
  SetSQL(sql, {texto});
  sql->ParamByName("ticket_").SetInteger(numero);
  if (auto* x = sql->FindParam("serie_")) x->SetInteger(serie);
  return Ejecutar(sql);
}

}  // namespace

// With porClaveAparcado the rows are found by the key the ticket was loaded with; without it, by
// the ticket's current number and series. The parked key is left set, which ModificarAparcado
// relies on when it inserts the lines again.
int32_t TTicket::EliminarLineasAparcado(TIBSQL* sql, bool porClaveAparcado) {
  return BorrarGuardado(sql, "DELETE FROM LINEAVENTA_APARCADO WHERE ticket_ = :ticket_ AND serie_ = :serie_;",
                        porClaveAparcado ? TicketAparcado : Numero,
                        porClaveAparcado ? SerieAparcado : SerieTPV(*this));
}

int32_t TTicket::EliminarAparcado(TIBSQL* sql, bool porClaveAparcado) {
  EliminarLineasAparcado(sql, porClaveAparcado);
  const int32_t filas =
      BorrarGuardado(sql, "DELETE FROM TICKET_APARCADO WHERE ticket_ = :ticket_ AND serie_ = :serie_",
                     porClaveAparcado ? TicketAparcado : Numero, porClaveAparcado ? SerieAparcado : SerieTPV(*this));
  // The parked key can be cleared only now, because both deletes above read it. When the row was
  // found by Numero, that number was the parked one and is dropped too; when it was found by the
  // parked key, Numero is the ticket's own and must survive for InsertarTicket.
  Aparcado = false;
  if (!porClaveAparcado) Numero = 0;
  TicketAparcado = 0;
  SerieAparcado = 0;
  CajaAparcado = 0;
  return filas;
}

bool TTicket::ExisteDefinitivo(TIBSQL* sql) {
  // A separate query in the same transaction sees the caller's uncommitted changes and leaves the
  // text and parameters of sql alone.
  TIBQuery q(sql->Database(), sql->Transaction());
  SetSQL(&q, {"SELECT * FROM TICKET WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_"});
  q.ParamByName("TICKET_").SetInteger(TICKET_DEF);
  q.ParamByName("SERIE_").SetInteger(SERIE_DEF);
  const bool existe = Abrir(&q) > 0;
  q.Close();
  return existe;
}

namespace {

// The header columns a parked and a reserved ticket rewrite alike, in their
// order, then the given ones: "COLUMN = :COLUMN, ...".
std::string ListaSet(std::initializer_list<const char*> propias) {
  // TICKET_ and SERIE_ are not in the list because they belong to the row's key, while CAJA_ is,
  // so these rewrites set the till where Update leaves it.
  static constexpr const char* kComunes[] = {
      "TURNO", "VENDEDOR_", "NOMVENDEDOR", "ALMACEN_", "FECHA_APERTURA", "CLIENTE_", "LOCALIZADOR", "CAJA_",
      "TIPOLOCALIZADOR", "NCOMENSALES", "FECHAAPERTURA", "FECHACIERRE", "NUMLINEAS", "NOMCLI", "PORDTO",
      "IMPORTEDTO", "PORCOMI_VENDEDOR", "BASE", "CUANTIAIVA", "CUANTIARECARGO", "IMPORTETOTAL", "CONTADO",
      "CUENTA", "TARJETA", "VALE", "MARVINO", "HABITACION_MARVINO", "BASE1", "BASE2", "BASE3", "BASEEXENTA",
      "IMPORTEIVA1", "IMPORTEIVA2", "IMPORTEIVA3", "RECARGO1", "RECARGO2", "RECARGO3"};
  const std::string lista = ListaSetTPV(kComunes);
  // Returning early avoids a dangling ", " before the WHERE. With {"REFERENCIA"} the text ends in
  // "RECARGO3 = :RECARGO3, REFERENCIA = :REFERENCIA".
  if (propias.size() == 0) return lista;
  return lista + ", " + ListaSetTPV({propias.begin(), propias.size()});
}

// The update of a parked or reserved header row (the shared columns, then
// the table's own, the row found by donde), with the shared columns and the
// length of the line list bound; the table's own parameters are the
// caller's.
void PrepararReescritura(TIBSQL* sql, const TTicket& t, const char* tabla, std::initializer_list<const char*> propias,
                         const char* donde) {
  SetSQL(sql, {std::string("UPDATE ") + tabla + " SET " + ListaSet(propias), donde});
  EnlazarCabecera(sql, t);
  // This must follow EnlazarCabecera, which has bound ContarLineas() to the same parameter.
  // Count() includes null entries: a list of 5 with one of them null is stored as 5 here and as 4
  // in a final ticket.
  sql->ParamByName("NUMLINEAS").SetInteger(t.Lineas->Count());
}

}  // namespace

// Rewrites the parked header in place, then replaces its lines by deleting and inserting them. The
// result counts the header row alone.
int32_t TTicket::ModificarAparcado(TIBSQL* sql) {
  // Only a ticket loaded from its parked row has one to rewrite.
  if (TicketAparcado <= 0) {
    qv::ReportError("Error", "Modificar aparcado - Ticket " + ClaveTPV(*this) + "\n\nEl ticket no está aparcado.");
    return 0;
  }
  // A link to a final ticket that no longer exists is dropped, and the two zeros are then stored
  // as NULL below.
  if (TICKET_DEF > 0 && !ExisteDefinitivo(sql)) {
    TICKET_DEF = 0;
    SERIE_DEF = 0;
  }
  // The header binder fills in the ticket's own values, so the key and flags bound after this call
  // replace them; moved above it they would be overwritten or lost with the old text.
  PrepararReescritura(sql, *this, "TICKET_APARCADO",
                      {"CAMBIO", "IMPRESO", "IMPRESOBORRADOR", "VALIDADO", "NUMCOMANDA", "SERIE_DEF", "TICKET_DEF",
                       "MAXORDENVIADO", "REFERENCIA", "HORAIMPCUENTA", "HORAENVORDEN", "TFIDE_NUMERO_",
                       "TFIDE_MOV_PUNTOS"},
                      "WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_");
  // The parked row is written under the key it was loaded with.
  sql->ParamByName("TICKET_").SetInteger(TicketAparcado);
  sql->ParamByName("SERIE_").SetInteger(SerieAparcado);
  sql->ParamByName("CAJA_").SetInteger(CajaAparcado);
  sql->ParamByName("IMPRESOBORRADOR").SetString(TextoSN(IMPRESOBORRADOR));
  // LeerAparcado sets VALIDADO to false and keeps the row's flag in ValidadoAparcado. Writing that
  // one back preserves the stored value.
  sql->ParamByName("VALIDADO").SetString(TextoSN(ValidadoAparcado));
  BindNullIfNotAboveZero(sql->ParamByName("SERIE_DEF"), SERIE_DEF);
  BindNullIfNotAboveZero(sql->ParamByName("TICKET_DEF"), TICKET_DEF);
  // The value goes out as a 16-bit number, so it has to lie between 0 and 32767 to be stored
  // unchanged.
  sql->ParamByName("MAXORDENVIADO").SetSmallInt(static_cast<int16_t>(MAXORDENVIADO & 0xFFFF));
  // The whole part of a date-time is its day, so a value without a day counts as unset: 0 is
  // stored as NULL, and so is 0.5, which is a bare noon.
  if (std::trunc(HORAENVORDEN) == 0) {
    sql->ParamByName("HORAENVORDEN").SetNull();
  } else {
    sql->ParamByName("HORAENVORDEN").SetDateTime(HORAENVORDEN);
  }
  const int32_t filas = Ejecutar(sql);
  // EliminarAparcado would not do here: it clears the parked key, which InsertarLineasAparcado
  // needs next.
  EliminarLineasAparcado(sql, true);
  InsertarLineasAparcado(sql);
  Aparcado = true;
  return filas;
}

// InsertarLineasTPV has no argument for the key, so the parked number, series and till are lent to
// the ticket while it runs. A ticket with Numero 120 parked as 15 has Numero 15 during the insert
// and 120 again afterwards, also when the insert throws.
void TTicket::InsertarLineasAparcado(TIBSQL* sql) {
  ContadorLineas = 0;
  TCaja& caja = *Turno->Caja;
  const int32_t numero = Numero, serie = caja.Serie->SERIE_, codigo = caja.Codigo;
  auto restaurar = [&] {
    Numero = numero;
    caja.Serie->SERIE_ = serie;
    caja.Codigo = codigo;
  };
  Numero = TicketAparcado;
  caja.Serie->SERIE_ = SerieAparcado;
  caja.Codigo = CajaAparcado;
  try {
    InsertarLineasTPV(sql, *this, "LINEAVENTA_APARCADO");
  } catch (...) {
    restaurar();
    throw;
  }
  restaurar();
}

namespace {

// What a parked and a reserved header row read beyond the columns both
// have: the parked row its till's series and the change given; the reserved
// row its customer's code and name (a parked row's customer reads the row
// itself afterwards).
struct CabeceraGuardada {
  bool serie;    // SERIE_ after ALMACEN_: the till's series
  bool cliente;  // CLIENTE_ after FECHA_APERTURA, NOMCLI after FECHACIERRE
  bool cambio;   // CAMBIO after the band amounts
};
constexpr CabeceraGuardada kGuardadaAparcado{true, false, true};
constexpr CabeceraGuardada kGuardadaReservado{false, true, false};

// Reads the header columns a parked and a reserved row share, in the order
// of their loads, with the table's own ones where they fall. A column that
// cannot be read raises; the members read before it keep their new values.
void LeerCabeceraGuardada(TIBQuery* ds, TTicket& t, const CabeceraGuardada& c) {
  auto f = [&](const char* n) -> TField& { return ds->FieldByName(n); };
  t.Numero = f("TICKET_").AsInteger();
  t.Turno->SetNumero(f("TURNO").AsInteger());
  t.Vendedor->Vendedor = f("VENDEDOR_").AsString();
  t.Vendedor->SetNombre(f("NOMVENDEDOR").AsString());
  TCaja& caja = *t.Turno->Caja;
  caja.SetCodigo(f("CAJA_").AsInteger());
  caja.Almacen->SetCodigo(f("ALMACEN_").AsString());
  if (c.serie) caja.Serie->SetSerie(f("SERIE_").AsInteger());
  t.Turno->SetFechaApertura(f("FECHA_APERTURA").AsDateTime());
  if (c.cliente) t.Cliente->CLIENTE_ = f("CLIENTE_").AsInteger();
  t.Localizador->SetCodigo(f("LOCALIZADOR").AsString());
  t.Localizador->SetTipo(f("TIPOLOCALIZADOR").AsString());
  t.Localizador->SetNComensales(f("NCOMENSALES").AsInteger());
  t.FECHAAPERTURA = f("FECHAAPERTURA").AsDateTime();
  t.FECHACIERRE = f("FECHACIERRE").AsDateTime();
  if (c.cliente) {
    t.NOMCLI = f("NOMCLI").AsString();
    t.Cliente->NOMBRE = t.NOMCLI;
  }
  // Pairs each column with the member it fills. The pair type is spelled out on the first entry
  // because the list's type is deduced from it, which lets the others be bare braces. Two members
  // are named differently from their column: BASE fills SUBTOTAL and IMPORTETOTAL fills TOTAL.
  for (auto [columna, campo] : {std::pair<const char*, double*>{"PORDTO", &t.PORDTO}, {"IMPORTEDTO", &t.IMPORTEDTO},
                                {"PORCOMI_VENDEDOR", &t.PORCOMI_VENDEDOR}, {"BASE", &t.SUBTOTAL},
                                {"CUANTIAIVA", &t.CUANTIAIVA}, {"CUANTIARECARGO", &t.CUANTIARECARGO},
                                {"IMPORTETOTAL", &t.TOTAL}, {"CONTADO", &t.CONTADO}, {"CUENTA", &t.CUENTA},
                                {"TARJETA", &t.TARJETA}, {"VALE", &t.VALE}}) {
    *campo = f(columna).AsDouble();
  }
  // MARVINO is a float, so it cannot join the tables of pointers to double and is narrowed by
  // hand.
  t.MARVINO = static_cast<float>(f("MARVINO").AsDouble());
  t.HABITACION_MARVINO = f("HABITACION_MARVINO").AsString();
  for (auto [columna, campo] : {std::pair<const char*, double*>{"BASE1", &t.BASE1}, {"BASE2", &t.BASE2},
                                {"BASE3", &t.BASE3}, {"BASEEXENTA", &t.BASEEXENTA},
                                {"IMPORTEIVA1", &t.IMPORTEIVA1}, {"IMPORTEIVA2", &t.IMPORTEIVA2},
                                {"IMPORTEIVA3", &t.IMPORTEIVA3}, {"RECARGO1", &t.RECARGO1},
                                {"RECARGO2", &t.RECARGO2}, {"RECARGO3", &t.RECARGO3}}) {
    *campo = f(columna).AsDouble();
  }
  if (c.cambio) t.CAMBIO = f("CAMBIO").AsDouble();
}

}  // namespace

bool TTicket::LeerCabeceraAparcado(TIBQuery* ds) {
  auto f = [&](const char* n) -> TField& { return ds->FieldByName(n); };
  try {
    LeerCabeceraGuardada(ds, *this, kGuardadaAparcado);
    IMPRESO = f("IMPRESO").AsString() == "S";
    VALIDADO = f("VALIDADO").AsString() == "S";
    // From here on a column may be missing from the query: the member then keeps the value it had,
    // where a missing IMPRESO or VALIDADO makes the read fail.
    if (TField* x = ds->FindField("SINCRONIZADO")) SINCRONIZADO = x->AsString() == "S";
    if (TField* x = ds->FindField("IMPRESOBORRADOR")) IMPRESOBORRADOR = x->AsString() == "S";
    if (TField* x = ds->FindField("NUMCOMANDA")) NUMCOMANDA = x->AsInteger();
    if (TField* x = ds->FindField("REFERENCIA")) REFERENCIA = x->AsString();
    if (TField* x = ds->FindField("ID_TERMINAL")) ID_TERMINAL = x->AsString();
    if (TField* x = ds->FindField("HORAIMPCUENTA")) HORAIMPCUENTA = x->AsDateTime();
    if (TField* x = ds->FindField("NOMCLI")) NOMCLI = x->AsString();
    if (TField* x = ds->FindField("ID")) ID = x->AsString();
    if (TField* x = ds->FindField("TFIDE_NUMERO_")) TFIDE_NUMERO_ = x->AsString();
    if (TField* x = ds->FindField("TFIDE_MOV_PUNTOS")) TFIDE_MOV_PUNTOS = x->AsInteger();
    Cliente->LeerCampos(ds);
  } catch (const qv::Exception& e) {
    // A qv::Exception is reported and turned into false; other exception types pass through to the
    // caller.
    qv::ReportError("Error", "Consulta aparcado - Ticket " + ClaveTPV(*this) + "\n\n" + e.what());
    return false;
  }
  return true;
}

namespace {

// The subselect gives the highest ESTADO_PREP among the order lines that point at the parked
// ticket, or NULL when there are none. The text stops before FROM, which each query adds with its
// own condition.
constexpr const char* kCabeceraAparcado =
    "SELECT TA.*, (SELECT max(ESTADO_PREP) FROM LINEACOMANDA where TICKET_APARCADO=TA.TICKET_ AND "
    "SERIE_APARCADO=TA.SERIE_) as ESTADO_PREP";

// The parked header the query stands on, its parked key and kitchen state,
// then its lines; 0 when the header could not be read.
int32_t LeerAparcado(TTicket& t, TIBQuery* q) {
  int32_t filas = 0;
  if (Abrir(q) > 0) {
    q->First();
    if (!t.LeerCabeceraAparcado(q)) {
      q->Close();
      return 0;
    }
    // The header reader has just filled VALIDADO from the row. The flag is moved to
    // ValidadoAparcado, so the ticket in memory counts as not validated while ModificarAparcado
    // can still write the stored value back.
    t.VALIDADO = false;
    t.ValidadoAparcado = q->FieldByName("VALIDADO").AsString() == "S";
    t.TicketAparcado = q->FieldByName("TICKET_").AsInteger();
    t.SerieAparcado = q->FieldByName("SERIE_").AsInteger();
    t.CajaAparcado = q->FieldByName("CAJA_").AsInteger();
    t.MAXORDENVIADO = q->FieldByName("MAXORDENVIADO").AsInteger();
    t.TICKET_DEF = q->FieldByName("TICKET_DEF").AsInteger();
    t.SERIE_DEF = q->FieldByName("SERIE_DEF").AsInteger();
    t.IMPRESOBORRADOR = q->FieldByName("IMPRESOBORRADOR").AsString() == "S";
    const TField& estado = q->FieldByName("ESTADO_PREP");
    t.ESTADO_PREP = estado.IsNull() ? "0" : estado.AsString();
    // Lines come last because the header read has by now set the number, till and series that
    // identify them. From here the result is that of the line load.
    filas = t.CargarLineasAparcado(q);
  }
  q->Close();
  // A header whose line load gives 0 leaves Aparcado false, although the parked key is already
  // set.
  if (filas > 0) t.Aparcado = true;
  return filas;
}

}  // namespace

int32_t TTicket::ConsultaAparcado(TIBQuery* query) {
  Aparcado = false;
  LimpiarLineas();
  // The join is an inner one, so a parked row whose customer is not in CLIENTE is not found.
  // Numero and the till's series must be set before the call.
  SetSQL(query, {kCabeceraAparcado, "FROM TICKET_APARCADO TA JOIN CLIENTE C ON TA.CLIENTE_=C.CLIENTE_ ",
                 "WHERE TA.TICKET_ = :TICKET_ AND TA.SERIE_ = :SERIE_ "});
  query->ParamByName("TICKET_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(SerieTPV(*this));
  return LeerAparcado(*this, query);
}

// Looks the parked row up by ID alone; number, series and till need not be known and are filled in
// from the row.
int32_t TTicket::ConsultaAparcadoPorId(TIBQuery* query) {
  Aparcado = false;
  LimpiarLineas();
  SetSQL(query, {kCabeceraAparcado, "FROM TICKET_APARCADO TA JOIN CLIENTE C ON TA.CLIENTE_=C.CLIENTE_ WHERE TA.ID = :GUID"});
  query->ParamByName("GUID").SetString(ID);
  return LeerAparcado(*this, query);
}

int32_t TTicket::CargarLineasAparcado(TIBQuery* query) {
  // The caller's query still stands on the header row, so the lines are read through a query of
  // their own on the same transaction.
  TIBQuery lineas(query->Database(), query->Transaction());
  return CargarLineasTPV(&lineas, kTablasAparcado, *this);
}

int32_t TTicket::NuevoIdAparcado(TIBQuery* query) {
  // The number comes from a Firebird sequence, read through the one-row system table RDB$DATABASE.
  // Sequences work outside transactions: two tills cannot draw the same value, and a number drawn
  // and not used is not given back.
  SetSQL(query, {"SELECT NEXT VALUE FOR ID_TICKETAPARCADO AS NUMERO FROM RDB$DATABASE;"});
  Abrir(query);
  query->First();
  Numero = query->FieldByName("NUMERO").AsInteger();
  query->Close();
  return Numero;
}

int32_t TTicket::MarcarComandaImpresa(TIBSQL* sql) {
  // All lines of the parked ticket are marked, including those marked before, and UDS_COMANDA
  // takes each line's present quantity. The line objects in memory do not change, and
  // ModificarAparcado later replaces these rows.
  SetSQL(sql, {"UPDATE LINEAVENTA_APARCADO SET COMANDAIMPRESA='S', UDS_COMANDA=CANTIDAD",
               "WHERE TICKET_ = :TICKET_ AND SERIE_ = :SERIE_ AND CAJA_=:CAJA_"});
  sql->ParamByName("TICKET_").SetInteger(TicketAparcado);
  sql->ParamByName("SERIE_").SetInteger(SerieAparcado);
  sql->ParamByName("CAJA_").SetInteger(CajaAparcado);
  return Ejecutar(sql);
}

// Finds the lowest free number by walking the sorted rows while they match 1, 2, 3 and so on. Rows
// 1, 2 and 4 give 3, and an empty table gives 1. The ascending order is essential, and nothing
// holds the number until a row is written with it.
int32_t TTicket::NuevoNumeroReservado(TIBQuery* query) {
  SetSQL(query, {"SELECT ticket_ FROM ticket_reservado ORDER BY ticket_ ASC;"});
  int32_t i = 1;
  if (Abrir(query) > 0) {
    query->First();
    // The INT32_MAX test comes first and keeps ++i from overflowing.
    while (i < INT32_MAX && !query->Eof() && query->FieldByName("ticket_").AsInteger() == i) {
      ++i;
      query->Next();
    }
  }
  Numero = i;
  return i;
}

int32_t TTicket::ConsultaReservado(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM TICKET_RESERVADO WHERE TICKET_ = :TICKET_"});
  query->ParamByName("TICKET_").SetInteger(Numero);
  // Here the count is the header's, so a reserved ticket without lines is still found, unlike a
  // parked one.
  int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    if (!LeerCabeceraReservado(query)) filas = 0;
  }
  query->Close();
  return filas;
}

bool TTicket::LeerCabeceraReservado(TIBQuery* ds) {
  try {
    LeerCabeceraGuardada(ds, *this, kGuardadaReservado);
    if (TField* x = ds->FindField("REFERENCIA")) REFERENCIA = x->AsString();
    if (TField* x = ds->FindField("ID_TERMINAL")) ID_TERMINAL = x->AsString();
    // Old lines are dropped only once the new header has been read. The line load sits inside the
    // try as well, so its failure also makes the whole read return false.
    LimpiarLineas();
    TIBQuery lineas(ds->Database(), ds->Transaction());
    CargarLineasReservado(&lineas);
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Consulta reservado - Ticket " + ConCeros(Numero, 7) + "\n\n" + e.what());
    return false;
  }
  return true;
}

int32_t TTicket::CargarLineasReservado(TIBQuery* query) { return CargarLineasTPV(query, kTablasReservado, *this); }

int32_t TTicket::InsertarLineasReservado(TIBSQL* sql) {
  // ContadorLineas is not reset here as it is in the final and parked writers, and Numero is used
  // directly, since a reserved ticket has no separate key.
  return InsertarLineasTPV(sql, *this, "LINEAVENTA_RESERVADO");
}

int32_t TTicket::EliminarLineasReservado(TIBSQL* sql) {
  // Reserved rows are keyed by number alone: the text has no series parameter, so the 0 passed is
  // not bound.
  return BorrarGuardado(sql, "DELETE FROM LINEAVENTA_RESERVADO WHERE ticket_ = :ticket_", Numero, 0);
}

int32_t TTicket::EliminarReservado(TIBSQL* sql) {
  // The lines go first, while Numero still finds them. Unlike EliminarAparcado, this keeps Numero,
  // so the object can be stored again under the same number.
  EliminarLineasReservado(sql);
  return BorrarGuardado(sql, "DELETE FROM TICKET_RESERVADO WHERE ticket_ = :ticket_", Numero, 0);
}

int32_t TTicket::ModificarReservado(TIBSQL* sql) {
  PrepararReescritura(sql, *this, "TICKET_RESERVADO", {"REFERENCIA"}, "WHERE TICKET_ = :TICKET_");
  const int32_t filas = Ejecutar(sql);
  EliminarLineasReservado(sql);
  InsertarLineasReservado(sql);
  return filas;
}

// Applies the customer's discount to fresh sums and rounds them. It must run once after
// SumarLineas, as both callers do, because a second run would discount the reduced amounts again.
// Sums of 100 and 21 tax with DTO 10 give IMPORTEDTO 10, SUBTOTAL 90, CUANTIAIVA 18.90 and TOTAL
// 108.90.
void TTicket::AplicarDescuentoCliente() {
  TTicket& t = *this;
  const double d = t.Cliente->DTO;
  if (d == 0) {
    t.PORDTO = 0;
    t.IMPORTEDTO = 0;
  } else {
    t.PORDTO = d;
    // The discount amount has to be taken before the next line lowers SUBTOTAL.
    t.IMPORTEDTO = t.SUBTOTAL * d / 100;
    t.SUBTOTAL -= t.SUBTOTAL * d / 100;
    t.CUANTIAIVA -= t.CUANTIAIVA * d / 100;
    t.CUANTIARECARGO -= t.CUANTIARECARGO * d / 100;
  }
  t.TOTAL = RedondearCentimos(t.SUBTOTAL + t.CUANTIAIVA + t.CUANTIARECARGO);
  t.CUANTIAIVA = RedondearCentimos(t.CUANTIAIVA);
  t.CUANTIARECARGO = RedondearCentimos(t.CUANTIARECARGO);
  // The subtotal is derived so that the rounded parts add up to the total. A base of 2.064 with
  // 0.43344 tax sums to 2.49744, so TOTAL is 2.50, tax 0.43 and SUBTOTAL 2.07, though the base
  // alone would round to 2.06.
  t.SUBTOTAL = t.TOTAL - (t.CUANTIAIVA + t.CUANTIARECARGO);
}

namespace {

void SumarLineas(TTicket& t, bool recalcular) {
  t.SUBTOTAL = t.CUANTIAIVA = t.CUANTIARECARGO = t.TOTAL = 0;
  for (TLineaVenta* l : *t.Lineas) {
    if (l == nullptr) continue;
    // Calcular must run before the line's amounts are read; without it the sums use whatever the
    // line already holds.
    if (recalcular) l->Calcular();
    t.SUBTOTAL += l->BASE;
    t.CUANTIAIVA += l->IMPORTEIVA;
    t.CUANTIARECARGO += l->IMPORTERECARGO;
  }
}

}  // namespace

void TTicket::CalcularTotales(TIBQuery*) {
  // The handler runs before the lines are recalculated, so changes it makes to them enter the
  // totals. OnCambio runs last and sees finished amounts.
  if (OnAntesCalcular) OnAntesCalcular(nullptr);
  SumarLineas(*this, true);
  AplicarDescuentoCliente();
  APAGAR = TOTAL - BONIFICACION;
  if (OnCambio) OnCambio(nullptr);
}

// Redoes the totals from the amounts the lines already hold, for a change that affects the
// document and not its lines. Neither Calcular nor OnAntesCalcular runs.
void TTicket::AplicarDescuentoDocumento() {
  SumarLineas(*this, false);
  AplicarDescuentoCliente();
  APAGAR = TOTAL - BONIFICACION;
  if (OnCambio) OnCambio(nullptr);
}

int32_t TTicket::ActualizarStock(TIBSQL* sql) {
  MoverStockTPV(sql, *this, 1);
  RapelesTPV(sql, *this, FECHAAPERTURA, false);
  if (OnCambio) OnCambio(nullptr);
  return 0;
}

int32_t TTicket::DeshacerStock(TIBSQL* sql) {
  // Mirrors ActualizarStock with the opposite sign and flag, so it cancels that call only while
  // the lines and FECHAAPERTURA are the same as they were then.
  MoverStockTPV(sql, *this, -1);
  RapelesTPV(sql, *this, FECHAAPERTURA, true);
  if (OnCambio) OnCambio(nullptr);
  return 0;
}

TTicket::TTicket() {
  NombreClase = "TTicket";
  // Other methods use Turno, Vendedor, Cliente and Localizador without a null test, so they depend
  // on this setup having run.
  CrearPartesTPV(*this);
}

TTicket::~TTicket() {
  LiberarPartesTPV(*this);
  // Releasing it here puts it after the shared parts and before the remaining members, which are
  // destroyed once the body ends.
  Vencimiento.reset();
}

void TTicket::LimpiarLineas() {
  if (Lineas != nullptr) Lineas->Clear();
}

std::string TTicket::GetDescripcion() { return std::string(); }

void TTicket::Limpiar() {
  LimpiarLineas();
  Vencimiento.reset();
  // A cleared ticket must not carry the fiscal record of the one before.
  delete TicketBai;
  // Without the null, the next Limpiar would delete the same object twice.
  TicketBai = nullptr;
  TICKETBAI_ID = 0;

  // Amounts are cleared through a list of pointers; a new double amount must be added here or it
  // would carry over to the next ticket.
  for (double* d : {&TOTAL, &SUBTOTAL, &CUANTIAIVA, &CUANTIARECARGO, &BASE1, &BASE2, &BASE3,
                    &BASEEXENTA, &IMPORTEIVA1, &IMPORTEIVA2, &IMPORTEIVA3, &RECARGO1, &RECARGO2,
                    &RECARGO3, &CONTADO, &CUENTA, &TARJETA, &VALE, &CAMBIO, &BONIFICACION, &APAGAR,
                    &PORCOMI_VENDEDOR, &PORDTO, &IMPORTEDTO}) {
    *d = 0;
  }
  MARVINO = 0;
  FECHAAPERTURA = 0;
  FECHACIERRE = 0;
  HORAIMPCUENTA = 0;
  HORAENVORDEN = 0;
  Numero = 0;
  // The reserved-line writer numbers its rows on from here.
  ContadorLineas = 0;
  Turno->Numero = 0;
  Turno->FechaApertura = 0;
  Turno->HoraTurno = 0;
  Turno->FechaCierre = 0;
  Turno->HoraCierre = 0;
  Turno->FechaArqueo = 0;
  TicketAparcado = 0;
  SerieAparcado = 0;
  CajaAparcado = 0;
  TICKET_DEF = 0;
  SERIE_DEF = 0;
  NUMCOMANDA = 0;
  MAXORDENVIADO = 0;
  TFIDE_MOV_PUNTOS = 0;

  OBSERVACIONES.clear();
  HABITACION_MARVINO.clear();
  REFERENCIA.clear();
  NOMCLI.clear();
  ID.clear();
  TPVPC_CECABANK.clear();
  ID_TERMINAL.clear();
  TFIDE_NUMERO_.clear();

  Turno->Caja->Limpiar();
  Vendedor->Limpiar();
  Cliente->Limpiar();
  Localizador->Limpiar();
  Localizador->SetCodigo("");
  Localizador->SetTipo("");
  ImportesFP->SetTotal(0);

  VALIDADO = false;
  // IMPRESO is the one flag that starts true, so a cleared ticket stored without changing it is
  // written as true.
  IMPRESO = true;
  IMPRESOBORRADOR = false;
  Aparcado = false;
  ValidadoAparcado = false;
  ESTADO_PREP = "0";
}

// Counts real lines, skipping null entries as SumarLineas does; a missing list counts as 0.
// EnlazarCabecera stores this in NUMLINEAS.
int32_t TTicket::ContarLineas() const {
  int32_t n = 0;
  if (Lineas != nullptr) {
    for (TLineaVenta* l : *Lineas) {
      if (l != nullptr) ++n;
    }
  }
  return n;
}

TLineaVenta* TTicket::GetLinea(int32_t index) const { return LineaTPV(*this, index); }

}  // namespace qv::business

/*
 * Holds the storage, stock and rebate work that tickets, till invoices, parked tickets and
 * reserved tickets have in common. A TablasTPV descriptor selects the tables, the key column and
 * the differences between those documents, and series and till come from the document's shift.
 * Loading lines walks one joined, ordered result in which a line can span several rows; the
 * reading helpers share that cursor, so where each one leaves it matters to the next. Nested
 * lookups use a second query, and helper queries run in the transaction of the statement or query
 * they are given.
 */
#include "business/pos/OperacionesTPV.h"

#include <climits>
#include <cmath>
#include <memory>
#include <vector>

#include "business/catalogue/Almacen.h"
#include "business/catalogue/Articulo.h"
#include "business/catalogue/Bono.h"
#include "business/catalogue/Combinado.h"
#include "business/catalogue/Desglose.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/GrupoExtra.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Propiedad.h"
#include "business/commercial/OfertaDto.h"
#include "business/commercial/Pack.h"
#include "business/commercial/Rapel.h"
#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/documents/DocumentoVenta.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaVenta.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/MenuTPV.h"
#include "business/pos/Ticket.h"
#include "business/pos/TicketBai.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/Comun.h"
#include "business/treasury/FormaPago.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

using qv::db::TField;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

// One descriptor per kind of document. The two kinds without a payment table carry an empty name
// there, so the payment functions must not be called with them. A reserved ticket is flagged as
// parked too: code that tests only the parked flag treats both alike.
const TablasTPV kTablasTicket = {
    "TICKET", "TICKET_", "LINEAVENTA", "VAL_PROP_LINEAVENTA", "TICKET_FP", false, false,
    "(L.CAJA_=V.CAJA_ AND L.SERIE_=V.SERIE_ AND L.TICKET_=V.TICKET_ AND L.NUM_LIN=V.NUM_LIN)"};
const TablasTPV kTablasFacturaTPV = {
    "FACTURA", "FACTURA_", "LINEAFACTURA", "VAL_PROP_LINEAFACTURA", "FACTURA_FP", true, false,
    "(L.SERIE_=V.SERIE_ AND L.FACTURA_=V.FACTURA_ AND L.NUM_LIN=V.NUM_LIN)"};
const TablasTPV kTablasAparcado = {
    "TICKET_APARCADO", "TICKET_", "LINEAVENTA_APARCADO", "VAL_PROP_LINEAVENTA_APARCADO", "", false, true,
    "(L.SERIE_=V.SERIE_ AND L.TICKET_=V.TICKET_ AND L.NUM_LIN=V.NUM_LIN)"};
// Reserved tickets are joined, and their lines later selected, by ticket number alone, without the
// series.
const TablasTPV kTablasReservado = {
    "TICKET_RESERVADO", "TICKET_", "LINEAVENTA_RESERVADO", "VAL_PROP_LINEAVENTA_RESERVADO", "", false, true,
    "(L.TICKET_=V.TICKET_ AND L.NUM_LIN=V.NUM_LIN)", true};

// Each column gets a parameter of its own name: columns A and B give "(A, B)" and "VALUES (:A,
// :B)". The two halves come back separately and the caller joins them.
std::array<std::string, 2> TextoInsertTPV(const std::string& tabla, std::span<const char* const> columnas) {
  std::string lista, parametros;
  for (const char* c : columnas) {
    lista += (lista.empty() ? "" : ", ") + std::string(c);
    parametros += (parametros.empty() ? ":" : ", :") + std::string(c);
  }
  return {"INSERT INTO " + tabla + " (" + lista + ")", "VALUES (" + parametros + ")"};
}

// Columns A and B give "A = :A, B = :B". The optional filter drops a column when it returns true;
// a null filter keeps every one.
std::string ListaSetTPV(std::span<const char* const> columnas, bool (*salta)(const std::string&)) {
  std::string lista;
  for (const char* c : columnas) {
    if (salta != nullptr && salta(c)) continue;
    lista += (lista.empty() ? "" : ", ") + std::string(c) + " = :" + c;
  }
  return lista;
}

// Overwrites both pointers without freeing what they held, so it belongs on a document that has no
// parts yet. LiberarPartesTPV is its counterpart.
void CrearPartesTPV(TDocumentoVenta& d) {
  d.Lineas = new TObjectList<TLineaVenta>();
  d.ImportesFP = new TConjuntoImportesFP();
}

// Each pointer is set to null after its delete, so a second call does nothing. The TicketBai and
// payment objects need no test because deleting null has no effect.
void LiberarPartesTPV(TDocumentoVenta& d) {
  if (d.Lineas != nullptr) {
    d.Lineas->Clear();
    delete d.Lineas;
    d.Lineas = nullptr;
  }
  delete d.TicketBai;
  d.TicketBai = nullptr;
  delete d.ImportesFP;
  d.ImportesFP = nullptr;
}

TLineaVenta* LineaTPV(const TDocumentoVenta& d, int32_t index) {
  // A negative index has to be refused before the cast, which would turn -1 into a huge unsigned
  // position. An index past the end is passed on to the list.
  if (d.Lineas == nullptr || index < 0)
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
  return d.Lineas->Items(static_cast<size_t>(index));
}

// Gives 0 when the document has no shift, the shift no till or the till no series. The statements
// below bind this value as SERIE_.
int32_t SerieTPV(const TDocumentoVenta& d) {
  const TCaja* caja = d.Turno && d.Turno->Caja ? d.Turno->Caja.get() : nullptr;
  return caja != nullptr && caja->Serie ? caja->Serie->SERIE_ : 0;
}

int32_t CajaTPV(const TDocumentoVenta& d) {
  return d.Turno && d.Turno->Caja ? d.Turno->Caja->Codigo : 0;
}

// Finds the lowest positive number not used in the series: 1, 2 and 4 give 3, and an empty series
// gives 1. The number is only looked up, not reserved, so it stays available to others until a
// document is stored with it.
int32_t PrimerNumeroLibreTPV(TIBQuery* query, const TablasTPV& t, int32_t serie) {
  const std::string clave = t.clave;
  // The count below moves on one number per row, so it needs ascending order and no repeats: with
  // 1, 1, 2 it would stop at the second 1 and return 2, which is taken.
  SetSQL(query, {"SELECT DISTINCT " + clave + " FROM " + t.cabecera + " WHERE serie_=:serie_ ORDER BY " +
                 clave + " ASC;"});
  query->ParamByName("serie_").SetInteger(serie);
  int32_t candidato = 1;
  if (Abrir(query) > 0) {
    query->First();
    while (!query->Eof() && query->FieldByName(clave).AsInteger() == 0) query->Next();
    // Stops at the first gap. The test against INT_MAX keeps the increment from overflowing.
    while (!query->Eof() && query->FieldByName(clave).AsInteger() == candidato &&
           candidato < INT_MAX) {
      ++candidato;
      query->Next();
    }
  }
  query->Close();
  return candidato;
}

// The statement is prepared once and its parameters are set again for each payment. NUMERO is the
// payment's position, which CargarPagosTPV sorts by. The result is the number of payments, not a
// row count from the database.
int32_t InsertarPagosTPV(TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d) {
  const std::string clave = t.clave;
  SetSQL(sql, {std::string("INSERT INTO ") + t.pagos + " (SERIE_, " + clave +
               ", NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, IMPORTE) VALUES (:SERIE_, :" + clave +
               ", :NUMERO, :FORMAPAGO_, :DESCFORMAPAGO, :CTACONTABLEFP, :IMPORTE)"});
  if (d.ImportesFP == nullptr) return 0;
  const int32_t n = d.ImportesFP->Items.Count();
  for (int32_t i = 0; i < n; ++i) {
    const TImporteFP* item = d.ImportesFP->Item(i);
    sql->ParamByName("SERIE_").SetInteger(SerieTPV(d));
    sql->ParamByName(clave).SetInteger(d.Numero);
    sql->ParamByName("NUMERO").SetString(std::to_string(i));
    sql->ParamByName("FORMAPAGO_").SetInteger(item->FormaPago->GetCodigo());
    sql->ParamByName("DESCFORMAPAGO").SetString(item->FormaPago->Descripcion);
    // A blank account is stored as null, so on loading the COALESCE in CargarPagosTPV falls back
    // to the payment method's own account.
    BindNullIfBlank(sql->ParamByName("CTACONTABLEFP"), item->FormaPago->CtaContable);
    sql->ParamByName("IMPORTE").SetDouble(item->Importe);
    Ejecutar(sql);
  }
  return n;
}

int32_t CargarPagosTPV(TIBQuery* query, const TablasTPV& t, TDocumentoVenta& d) {
  if (d.ImportesFP == nullptr) return 0;
  // The list and its total are cleared before reading, so loading again replaces the payments
  // instead of adding to them.
  d.ImportesFP->Limpiar();
  d.SetTotalImportesFP(0);
  const std::string clave = t.clave;
  // Description and account come from the payment as it was stored, so a later change to the
  // payment method does not alter them. Only a null account is taken from FORMAPAGO.
  SetSQL(query, {"SELECT P.FORMAPAGO_,P.DESCFORMAPAGO AS DESCRIPCION, P.IMPORTE, "
                 "COALESCE(P.CTACONTABLEFP, FP.CTACONTABLE) AS CTACONTABLE, FP.*",
                 std::string("FROM ") + t.pagos + " P JOIN FORMAPAGO FP ON P.FORMAPAGO_=FP.FORMAPAGO_",
                 "WHERE P.SERIE_=:SERIE_ AND P." + clave + "=:" + clave, "ORDER BY P.NUMERO ASC;"});
  query->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  query->ParamByName(clave).SetInteger(d.Numero);
  const int32_t filas = Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    d.ImportesFP->Anadir(query, query->FieldByName("IMPORTE").AsDouble());
  }
  query->Close();
  return filas;
}

int32_t EliminarPagosTPV(TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d) {
  const std::string clave = t.clave;
  SetSQL(sql, {std::string("DELETE FROM ") + t.pagos + " WHERE SERIE_=:SERIE_ AND " + clave + "=:" + clave});
  sql->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  sql->ParamByName(clave).SetInteger(d.Numero);
  return Ejecutar(sql);
}

// Writes the cash amount alone, leaving the rest of the header untouched. A result of 0 means that
// no stored document has this key.
int32_t UpdateContadoTPV(TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d) {
  const std::string clave = t.clave;
  SetSQL(sql, {std::string("UPDATE ") + t.cabecera + " SET CONTADO = :CONTADO WHERE " + clave + " = :" + clave +
               " AND SERIE_ = :SERIE_"});
  sql->ParamByName("CONTADO").SetDouble(d.CONTADO);
  sql->ParamByName(clave).SetInteger(d.Numero);
  sql->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  return Ejecutar(sql);
}

int32_t UpdateCambioTPV(TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d) {
  const std::string clave = t.clave;
  SetSQL(sql, {std::string("UPDATE ") + t.cabecera + " SET CAMBIO = :CAMBIO, OBSERVACIONES = :OBSERVACIONES WHERE " +
               clave + " = :" + clave + " AND SERIE_ = :SERIE_"});
  sql->ParamByName("CAMBIO").SetDouble(d.CAMBIO);
  sql->ParamByName("OBSERVACIONES").SetString(d.OBSERVACIONES);
  sql->ParamByName(clave).SetInteger(d.Numero);
  sql->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  return Ejecutar(sql);
}

// Tells whether a due date of the document has gone too far to be undone: either its highest
// movement number is above 1, or it is marked as remitted. The first movement by itself does not
// block. Without movements MAX is null and the comparison does not hold, so only the remittance
// mark counts.
bool VencimientosCobradosTPV(TIBQuery* query, const TablasTPV& t, const TDocumentoVenta& d) {
  const std::string clave = t.clave;
  SetSQL(query, {"SELECT VT.VENCIMIENTO_", "FROM VENCIMIENTOTPV VT",
                 "JOIN VENCIMIENTO V ON V.VENCIMIENTO_=VT.VENCIMIENTO_",
                 "WHERE (VT.SERIE_=:SERIE_ AND VT." + clave + "=:" + clave + ") AND ",
                 "(((SELECT MAX(MC.NUMERO) FROM MOVIMIENTOCARTERA MC WHERE "
                 "MC.VENCIMIENTO_=VT.VENCIMIENTO_)>1) OR V.REMESADO='S')"});
  query->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  query->ParamByName(clave).SetInteger(d.Numero);
  const bool bloqueado = Abrir(query) > 0;
  query->Close();
  return bloqueado;
}

// True means the user has been told and the caller must give up the operation. The check runs in
// the statement's own transaction, so it also sees changes made there and not yet committed.
bool RechazadoPorVencimientosTPV(TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d,
                                 const std::string& titulo, const std::string& accion,
                                 const std::string& documento) {
  TIBQuery q(sql->Database(), sql->Transaction());
  if (!VencimientosCobradosTPV(&q, t, d)) return false;
  qv::ReportError(titulo, "No se puede " + accion + " " + documento + " " + ClaveTPV(d) +
                              " ya que tiene vencimientos cobrados y/o remesados");
  return true;
}

std::string ClaveTPV(const TDocumentoVenta& d) { return ConCeros(SerieTPV(d), 4) + "/" + ConCeros(d.Numero, 7); }

// Reads the identifier from the open row but loads the record with the second query, because ds
// still holds the document's cursor. An error of type qv::Exception is reported and not passed on,
// so a failure here does not stop the document from loading.
void CargarTicketBaiTPV(TIBQuery* ds, TIBQuery* temporal, TDocumentoVenta& d, const std::string& documento) {
  try {
    // A result without this column leaves the document's identifier as it was.
    if (TField* x = ds->FindField("TICKETBAI_ID")) d.TICKETBAI_ID = x->AsInteger();
    delete d.TicketBai;
    // Cleared before the new object is made, so a failure in between cannot leave a pointer to
    // freed memory.
    d.TicketBai = nullptr;
    if (d.TICKETBAI_ID >= 1) {
      d.TicketBai = new TTicketBai();
      d.TicketBai->TICKETBAI_ID = d.TICKETBAI_ID;
      d.TicketBai->Consulta(temporal);
    }
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Consulta TicketBAI - " + documento + " " + ClaveTPV(d) + "\n\n" + e.what());
  }
}

// Raises what the customer owes in the database and in the object alike, so both stay in step.
// With a debit of 100 and a balance of 40, an amount of 25 leaves 125 and 65. Customer 0 stands
// for no customer and is skipped, and COALESCE lets the sum work on a null column.
void SumarDebeCliente(TIBSQL* sql, TCliente& cliente, double importe) {
  if (importe == 0 || cliente.CLIENTE_ == 0) return;
  SetSQL(sql, {"UPDATE CLIENTE SET DEBE = COALESCE(DEBE, 0) + :IMPORTE, "
               "SALDO = COALESCE(SALDO, 0) + :IMPORTE WHERE CLIENTE_ = :CLIENTE_"});
  sql->ParamByName("IMPORTE").SetDouble(importe);
  sql->ParamByName("CLIENTE_").SetInteger(cliente.CLIENTE_);
  Ejecutar(sql);
  cliente.SetDebe(cliente.DEBE + importe);
  cliente.SetSaldo(cliente.SALDO + importe);
}

// Storing the due date and charging the customer belong together; EliminarVencimientosTPV takes
// both back. Without a due date nothing is written and the result is 0.
int32_t InsertarVencimientoTPV(TIBSQL* sql, TVencimientoTPV* vencimiento, TCliente& cliente) {
  if (vencimiento == nullptr) return 0;
  const int32_t filas = vencimiento->Save(sql);
  SumarDebeCliente(sql, cliente, vencimiento->Importe);
  return filas;
}

// Undoes the document's due dates in a fixed order: add up their movements, collect their codes,
// delete the rows, then correct the customer. The sums must come first because the deletes remove
// the movements they are read from.
void EliminarVencimientosTPV(TIBSQL* sql, const TablasTPV& t, const TDocumentoVenta& d) {
  const std::string clave = t.clave;
  // Begins with AND because it continues an existing condition: the join's ON in the first query
  // and the neutral WHERE 1=1 in the second.
  const std::string condicion = " AND VT." + clave + "=:" + clave + " AND VT.SERIE_=:SERIE_ AND VT.CAJA_=:CAJA_";
  int32_t cliente = 0;
  double debe = 0, haber = 0;
  {
    TIBQuery q(sql->Database(), sql->Transaction());
    SetSQL(&q, {"SELECT M.DEBE, M.HABER, VT.CLIENTE_ ",
                "FROM MOVIMIENTOCARTERA M JOIN VENCIMIENTOTPV VT ON VT.VENCIMIENTO_=M.VENCIMIENTO_" + condicion});
    q.ParamByName(clave).SetInteger(d.Numero);
    q.ParamByName("SERIE_").SetInteger(SerieTPV(d));
    q.ParamByName("CAJA_").SetInteger(CajaTPV(d));
    if (Abrir(&q) > 0) {
      q.First();
      // The customer is taken from the first row, on the assumption that the due dates of one
      // document belong to one customer.
      cliente = q.FieldByName("CLIENTE_").AsInteger();
      for (; !q.Eof(); q.Next()) {
        debe += q.FieldByName("DEBE").AsDouble();
        haber += q.FieldByName("HABER").AsDouble();
      }
    }
    q.Close();
  }
  // The due dates go with their movements and link rows (whether or not the
  // schema's keys cascade).
  std::vector<int32_t> codigos;
  {
    TIBQuery q(sql->Database(), sql->Transaction());
    SetSQL(&q, {"SELECT VT.VENCIMIENTO_ FROM VENCIMIENTOTPV VT WHERE 1=1" + condicion});
    q.ParamByName(clave).SetInteger(d.Numero);
    q.ParamByName("SERIE_").SetInteger(SerieTPV(d));
    q.ParamByName("CAJA_").SetInteger(CajaTPV(d));
    Abrir(&q);
    for (q.First(); !q.Eof(); q.Next()) codigos.push_back(q.FieldByName("VENCIMIENTO_").AsInteger());
    q.Close();
  }
  // The codes were gathered beforehand because the link rows that tie them to the document
  // disappear in this loop.
  for (int32_t codigo : codigos) {
    // The due date itself goes last, after the rows that refer to it, so a foreign key has no
    // reason to refuse the delete.
    for (const char* tabla : {"MOVIMIENTOCARTERA", "VENCIMIENTOTPV", "VENCIMIENTO"}) {
      SetSQL(sql, {std::string("DELETE FROM ") + tabla + " WHERE VENCIMIENTO_ = :VENCIMIENTO_"});
      sql->ParamByName("VENCIMIENTO_").SetInteger(codigo);
      Ejecutar(sql);
    }
  }
  if (cliente == 0 || (debe == 0 && haber == 0)) return;
  // Reverses both sides: movements with 100 in debit and 30 in credit lower the balance by 70.
  // Only the database row changes; the customer object in memory keeps its figures, unlike in
  // SumarDebeCliente.
  SetSQL(sql, {"UPDATE CLIENTE SET DEBE = COALESCE(DEBE, 0) - :DEBE, HABER = COALESCE(HABER, 0) - :HABER, "
               "SALDO = COALESCE(SALDO, 0) - :DEBE + :HABER WHERE CLIENTE_ = :CLIENTE_"});
  sql->ParamByName("DEBE").SetDouble(debe);
  sql->ParamByName("HABER").SetDouble(haber);
  sql->ParamByName("CLIENTE_").SetInteger(cliente);
  Ejecutar(sql);
}

namespace {

// The due date's document, not owned.
void AsignarDocumento(TVencimientoTPV& v, TDocumentoVenta& d) {
  // The cast that does not fit gives null, so a ticket leaves Factura null and an invoice leaves
  // Ticket null.
  v.Factura = dynamic_cast<TFacturaTPV*>(&d);
  v.Ticket = dynamic_cast<TTicket*>(&d);
}

}  // namespace

// Loads only the first due date by NUMERO, although the result counts every row found. The caller
// owns the object returned. The pointer passed in is overwritten without being freed, and is null
// when there is no row.
int32_t CargarVencimientoTPV(TIBQuery* query, const TablasTPV& t, TDocumentoVenta& d,
                             TVencimientoTPV*& vencimiento) {
  const std::string clave = t.clave;
  // VENCIMIENTOTPV and MOVIMIENTOCARTERA both have NUMERO: every column of
  // the join is named by its table.
  SetSQL(query, {"SELECT * FROM VENCIMIENTO V JOIN VENCIMIENTOTPV C ON V.VENCIMIENTO_=C.VENCIMIENTO_",
                 "WHERE C.CAJA_=:CAJA_ AND C.SERIE_=:SERIE_ AND C." + clave + "=:" + clave,
                 "ORDER BY C.NUMERO ASC;"});
  query->ParamByName("CAJA_").SetInteger(CajaTPV(d));
  query->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  query->ParamByName(clave).SetInteger(d.Numero);
  const int32_t filas = Abrir(query);
  vencimiento = nullptr;
  if (filas > 0) {
    query->First();
    TVencimientoTPV leido;
    leido.LeerCampos(query);
    // The flags the due date's own guards look at.
    leido.Estado = PrimeraLetra(query->FieldByName("ESTADO"));
    leido.Remesado = query->FieldByName("REMESADO").AsString() == "S";
    leido.Cliente->CLIENTE_ = query->FieldByName("CLIENTE_").AsInteger();
    AsignarDocumento(leido, d);
    // The unique_ptr holds the copy until the assignment has succeeded, so an exception there does
    // not leak it.
    auto copia = std::make_unique<TVencimientoTPV>();
    *copia = leido;
    vencimiento = copia.release();
  }
  query->Close();
  return filas;
}

// Builds a due date in memory, numbered 1, dated at the document's closing and with the document's
// customer. Nothing is stored until InsertarVencimientoTPV receives it. The caller owns the
// result.
TVencimientoTPV* CrearVencimientoTPV(TDocumentoVenta& d, double importe, const std::string& concepto) {
  TVencimientoTPV temporal;
  AsignarDocumento(temporal, d);
  *temporal.Cliente = *d.Cliente;
  temporal.Importe = importe;
  temporal.Fecha = d.FECHACIERRE;
  temporal.Numero = 1;
  temporal.Concepto = concepto;
  auto copia = std::make_unique<TVencimientoTPV>();
  *copia = temporal;
  return copia.release();
}

namespace {

TField& Campo(TIBQuery* q, const char* nombre) { return q->FieldByName(nombre); }

// A column the query does not have counts as null, so one reader can serve queries with different
// column lists.
bool EsNulo(TIBQuery* q, const char* nombre) {
  TField* f = q->FindField(nombre);
  return f == nullptr || f->IsNull();
}

// An unknown kind gives null, and PonerOferta then leaves the line without an offer.
std::unique_ptr<TOferta> OfertaDeTipo(int32_t tipo) {
  switch (tipo) {
    case 1:
      return std::make_unique<TOfertaDto>();
    case 2:
      return std::make_unique<TOfertaXY>();
    case 3:
      return std::make_unique<TOfertaVol>();
    default:
      return nullptr;
  }
}

// Every value text of the new variant equals the other's at its position,
// both trimmed.
bool MismaVariante(const TDesglose& nuevo, const TDesglose& otro) {
  // The other variant may hold more values than the new one; the surplus is not looked at. Fewer
  // values rule it out.
  if (otro.Valores.Count() < nuevo.Valores.Count()) return false;
  for (int32_t i = 0; i < nuevo.Valores.Count(); ++i) {
    if (qv::Trim(nuevo.Valores[static_cast<size_t>(i)]->Valor) !=
        qv::Trim(otro.Valores[static_cast<size_t>(i)]->Valor)) {
      return false;
    }
  }
  return true;
}

// The variant of the article spread over the rows from the current one that
// share its NUM_LIN (and, for a course article, its ARTICULO_): selected on
// the article, an equal variant the article holds or else the new one. The
// cursor ends on the last of those rows.
void LeerVariante(TIBQuery* q, TIBQuery* aux, TArticulo& art, const double* factor, bool mismoArticulo,
                  bool soloAnadir = false) {
  art.CargarPropiedades(aux);
  // An article without properties has no variant to read. The cursor has not moved, so the caller
  // still stands on the article's row.
  if (art.Propiedades->NumElementos() <= 0) return;
  auto nuevo = std::make_unique<TDesglose>();
  // Code, line number and article are taken now, because the loop below moves the cursor away from
  // this row.
  nuevo->SetCodigo(Campo(q, "DESGLOSE_").AsInteger());
  if (factor != nullptr) nuevo->Factor = *factor;
  const int32_t numLin = Campo(q, "NUM_LIN").AsInteger();
  const std::string articulo = Campo(q, "ARTICULO_").AsString();
  // The join gives one row per property value, so a variant with size and colour fills two rows
  // with the same NUM_LIN.
  while (!q->Eof() && Campo(q, "NUM_LIN").AsInteger() == numLin &&
         (!mismoArticulo || Campo(q, "ARTICULO_").AsString() == articulo)) {
    if (!EsNulo(q, "PROPIEDAD_")) {
      auto* valor = new TValorPropiedad();
      nuevo->Valores.Add(valor);
      auto* propiedad = new TPropiedad();
      valor->Propiedad = propiedad;
      propiedad->SetCodigo(Campo(q, "PROPIEDAD_").AsString());
      const int32_t idx = art.Propiedades->BuscarPropiedad(*propiedad);
      // The row carries only the property's code; name, description and kind come from the
      // article's matching property.
      if (idx >= 0) {
        const TPropiedad* delArticulo = art.Propiedades->GetPropiedad(idx);
        propiedad->Nombre = delArticulo->Nombre;
        propiedad->Descripcion = delArticulo->Descripcion;
        propiedad->SetValoresVariables(delArticulo->ValoresVariables);
      }
      valor->Desglose = nuevo.get();
      valor->Valor = Campo(q, "VALOR_").AsString();
      valor->Descripcion = Campo(q, "VALOR_LIN").AsString();
    }
    q->Next();
  }
  TDesglose* igual = nullptr;
  for (TDesglose* d : art.Desgloses->Desgloses) {
    if (d != nullptr && MismaVariante(*nuevo, *d)) {
      igual = d;
      break;
    }
  }
  // When the article already holds an equal variant, that one is selected and the new object is
  // discarded on return, which avoids a duplicate in the list.
  if (igual != nullptr) {
    igual->Seleccionado = true;
  } else if (soloAnadir) {
    // Taken for reserved tickets: the variant is added without reading its stock and without being
    // marked as stored.
    nuevo->Seleccionado = true;
    nuevo->Articulo = &art;
    art.Desgloses->Anadir(nuevo.release());
  } else {
    nuevo->Seleccionado = true;
    nuevo->Nuevo = 0;
    nuevo->Actualizado = 1;
    nuevo->Articulo = &art;
    nuevo->CargarStock(aux);
    art.Desgloses->Anadir(nuevo.release());
  }
  // The loop stopped on the first row of something else, so one step back puts the cursor on this
  // variant's last row, from where the caller's Next goes on correctly. At the end of the data
  // there is nothing to step back from.
  if (!q->Eof()) q->Prior();
}

// The rows from the current one that are extras of one row (same non-null
// NUM_LIN_REF), added to the article; the cursor ends on the first other row.
void LeerExtras(TIBQuery* q, TLineaVenta& linea, TArticulo* articulo) {
  // A row without a reference is not tied to an article; moving one row on keeps the caller's loop
  // from standing still.
  if (q->Eof() || EsNulo(q, "NUM_LIN_REF")) {
    if (!q->Eof()) q->Next();
    return;
  }
  const int32_t ref = Campo(q, "NUM_LIN_REF").AsInteger();
  // Callers arrive here only on a row with ESEXTRA set, so the loop moves at least one row. With
  // no article to receive them, the extras are read past without being added.
  while (!q->Eof() && !EsNulo(q, "NUM_LIN_REF") && Campo(q, "NUM_LIN_REF").AsInteger() == ref &&
         Campo(q, "ESEXTRA").AsInteger() != 0) {
    if (articulo != nullptr) linea.AgregarExtra(q, articulo);
    q->Next();
  }
}

// The course rows of the set menu, from the row after the menu's own.
void LeerMenu(TIBQuery* q, TIBQuery* aux, TLineaVenta& linea, bool aparcado, bool reservado) {
  auto menu = std::make_unique<TMenuTPV>();
  menu->SetCodigo(Campo(q, "CODIGOMENU").AsString());
  menu->SetNombre(Campo(q, "CONCEPTO").AsString());
  menu->SetPrecio(Campo(q, "PRECIO").AsDouble());
  // Kept because the unique_ptr is moved into the line on the next step, while the courses still
  // need the menu's code and address.
  TMenuTPV* m = menu.get();
  linea.MenuTPV = std::move(menu);
  linea.EsMenu = true;
  q->Next();
  int32_t numero = 0;
  // Courses follow the menu's row while the menu code stays the same and GRUPO is not null. A run
  // of rows with one GRUPO name is one course, so the query's order by NUM_LIN is what keeps
  // courses whole; they are numbered 0, 1, 2 as they appear.
  while (!q->Eof() && Campo(q, "CODIGOMENU").AsString() == m->Codigo && !EsNulo(q, "GRUPO")) {
    auto* grupo = new TGrupo();
    grupo->SetNumero(numero);
    grupo->SetNombre(Campo(q, "GRUPO").AsString());
    grupo->Menu = m;
    m->Grupos.Add(grupo);
    // Remembers the course's latest article, which receives the extras on the rows that follow it.
    TArticulo* ultimo = nullptr;
    while (!q->Eof() && !EsNulo(q, "GRUPO") && Campo(q, "GRUPO").AsString() == grupo->Nombre &&
           Campo(q, "CODIGOMENU").AsString() == m->Codigo) {
      if (Campo(q, "ESEXTRA").AsInteger() == 0) {
        TArticulo* a = grupo->Articulos.Nuevo();
        a->SetCodigo(Campo(q, "ARTICULO_").AsString());
        a->SetNombre(Campo(q, "CONCEPTO").AsString());
        if (a->Magnitud) a->Magnitud->Codigo = Campo(q, "magnitud_").AsString();
        if (a->Iva) a->Iva->Iva = Campo(q, "iva_").AsDouble();
        if (a->SubFamilia) a->SubFamilia->Codigo = Campo(q, "subfamilia_").AsString();
        if (a->Familia) a->Familia->Codigo = Campo(q, "familia_").AsString();
        if (a->Proveedor) a->Proveedor->SetCodigo(Campo(q, "proveedor_").AsString());
        a->SetPrecioCoste(Campo(q, "preciocoste").AsDouble());
        a->SetComentario(Campo(q, "comentario").AsString());
        if (!reservado) a->SetOrdArt(static_cast<int16_t>(Campo(q, "lordart").AsInteger()));
        a->IncPrecio = Campo(q, "INCEXTRA").AsDouble();
        a->SetFactor(Campo(q, "FACTORV").AsDouble());
        a->SetAfectaStock(Campo(q, "AFECTA_STOCK").AsString() == "S");
        // Sent and printed marks of the kitchen order are read for parked tickets only.
        if (aparcado && !reservado) {
          a->SetOrdenEnviado(Campo(q, "ORDENVIADO").AsInteger() != 0);
          a->SetComandaImpresa(Campo(q, "ComandaImpresa").AsString() == "S");
        }
        LeerVariante(q, aux, *a, nullptr, true);
        ultimo = a;
      }
      // After an article the cursor stands on its last row and has to be moved on. Extras are
      // different: LeerExtras moves the cursor itself, and a further Next would lose a row.
      if (q->Eof() || Campo(q, "ESEXTRA").AsInteger() == 0) {
        q->Next();
      } else {
        // An extra with no course article before it in its group is skipped.
        LeerExtras(q, linea, ultimo);
      }
    }
    ++numero;
  }
}

// The combined article, pack or voucher the line sells, when one exists.
void LeerKit(TIBQuery* q, TIBQuery* aux, TLineaVenta& linea, bool conBono) {
  // The candidates are tried in this order and the first one stored in the database wins, so a
  // combined article comes before a pack and a pack before a voucher. The first is looked up by
  // COMBINADO_, the others by ARTICULO_.
  std::vector<std::unique_ptr<TKit>> candidatos;
  auto combinado = std::make_unique<TCombinado>();
  combinado->SetCodigo(Campo(q, "COMBINADO_").AsString());
  candidatos.push_back(std::move(combinado));
  auto pack = std::make_unique<TPack>();
  pack->SetCodigo(Campo(q, "ARTICULO_").AsString());
  candidatos.push_back(std::move(pack));
  if (conBono) {
    auto bono = std::make_unique<TBono>();
    bono->SetCodigo(Campo(q, "ARTICULO_").AsString());
    candidatos.push_back(std::move(bono));
  }
  for (auto& kit : candidatos) {
    // An empty code is passed over without a query. The lookups use the second query, so the
    // cursor over the lines stays where it is.
    if (kit->Codigo.empty() || !kit->Existe(aux)) continue;
    kit->Consulta(aux);
    linea.Kit = std::move(kit);
    linea.EsKit = true;
    return;
  }
}

// The offer stored with a line: its code and kind, when both are there.
struct OfertaGuardada {
  bool hay = false;
  int32_t codigo = 0;
  int32_t tipo = 0;
};

// Copies the values out of the row, because the offer is loaded only after the cursor has moved or
// other queries have run. If either column is null or absent the line has no offer.
OfertaGuardada LeerOfertaGuardada(TIBQuery* q) {
  OfertaGuardada o;
  if (EsNulo(q, "oferta_") || EsNulo(q, "tipo_oferta")) return o;
  o.hay = true;
  o.codigo = Campo(q, "oferta_").AsInteger();
  o.tipo = Campo(q, "tipo_oferta").AsInteger();
  return o;
}

void PonerOferta(const OfertaGuardada& o, TIBQuery* aux, TLineaVenta& linea) {
  // Any earlier offer is dropped first, so the line ends with the stored offer or with none.
  linea.Oferta.reset();
  if (!o.hay) return;
  linea.Oferta = OfertaDeTipo(o.tipo);
  if (!linea.Oferta) return;
  linea.Oferta->SetCodigo(o.codigo);
  linea.Oferta->Consulta(aux);
}

}  // namespace

// Lines are renumbered by list position just before they are written. An empty slot still uses up
// its number: with the middle one of three empty, the others are stored as 0 and 2. The result is
// the list's count, empty slots included.
int32_t InsertarLineasTPV(TIBSQL* sql, TDocumentoVenta& d, const std::string& tabla) {
  for (int32_t i = 0; i < d.Lineas->Count(); ++i) {
    TLineaVenta* l = d.Lineas->Items(static_cast<size_t>(i));
    if (l == nullptr) continue;
    l->SetNumLin(i);
    l->InsertarLineaVenta(sql, tabla);
  }
  return d.Lineas->Count();
}

// Turns the joined rows into lines. Each pass of the main loop starts on a line's first row and
// must end on the first row of the next one, so every branch has to move the cursor past the rows
// it used. New lines are appended to whatever the document already holds.
int32_t CargarLineasTPV(TIBQuery* query, const TablasTPV& t, TDocumentoVenta& d) {
  const std::string clave = t.clave;
  const std::string unionValores = t.unionValores;
  const char* nomVendedor = t.aparcado ? "NOMVENDEDORLIN" : "NOMVENDEDOR";
  // This query joins neither the seller nor the offer, so the code below tests the reserved flag
  // before it reads the seller's name.
  if (t.reservado) {
    SetSQL(query, {"SELECT DISTINCT L.*, V.*, A.*, M.*, AGE.ARTICULO_ AS TIENEEXTRAS",
                   std::string("FROM ") + t.lineas + " L ", "LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ ",
                   "LEFT OUTER JOIN MAGNITUD M ON M.MAGNITUD_=A.MAGNITUD_ ",
                   "LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_ ",
                   std::string("LEFT OUTER JOIN ") + t.valores + " V ON " + unionValores,
                   "WHERE L.TICKET_ = :TICKET_", "ORDER BY L.NUM_LIN ASC;"});
    query->ParamByName("TICKET_").SetInteger(d.Numero);
  } else {
    SetSQL(query, {std::string("SELECT DISTINCT L.*, V.*, A.*, M.*, AGE.ARTICULO_ AS TIENEEXTRAS, EMP.NOMBRE AS ") +
                       nomVendedor + ", O.TIPO_ AS TIPO_OFERTA",
                   std::string("FROM ") + t.lineas + " L ", "LEFT OUTER JOIN ARTICULO A ON L.ARTICULO_=A.ARTICULO_ ",
                   "LEFT OUTER JOIN MAGNITUD M ON M.MAGNITUD_=A.MAGNITUD_ ",
                   "LEFT OUTER JOIN ARTGRUPOEXTRA AGE ON AGE.ARTICULO_=A.ARTICULO_ ",
                   std::string("LEFT OUTER JOIN ") + t.valores + " V ON " + unionValores,
                   "LEFT OUTER JOIN VENDEDOR EMP ON L.VENDEDOR_=EMP.VENDEDOR_",
                   "LEFT OUTER JOIN OFERTA O ON O.OFERTA_=L.OFERTA_",
                   "WHERE L." + clave + " = :" + clave + " AND L.SERIE_ = :SERIE_", "ORDER BY L.NUM_LIN ASC;"});
    query->ParamByName(clave).SetInteger(d.Numero);
    query->ParamByName("SERIE_").SetInteger(SerieTPV(d));
  }
  // Counts joined rows, not lines: a line whose variant has two values contributes two. This is
  // also the value returned.
  const int32_t filas = Abrir(query);
  if (filas <= 0) {
    query->Close();
    return filas;
  }
  // Lookups made during the walk need a query of their own; reusing the main one would close the
  // result being read.
  TIBQuery aux(query->Database(), query->Transaction());
  // The stored line number (NUM_LIN_ART, the line's position when it was
  // stored) of each loaded line, for the cancelled-line references.
  std::vector<std::pair<int32_t, TLineaVenta*>> numerosGuardados;
  query->First();
  while (!query->Eof()) {
    auto* linea = new TLineaVenta();
    // Handed to the document's list at once, so its number is its position: the first line loaded
    // into an empty list gets 0.
    d.Lineas->Add(linea);
    linea->SetNumLin(d.Lineas->Count() - 1);
    linea->DocumentoVenta = &d;
    TArticulo& art = *linea->Articulo;
    // What the line's first row says, read before the cursor leaves it.
    const OfertaGuardada oferta = LeerOfertaGuardada(query);
    const bool tieneExtras = !EsNulo(query, "TIENEEXTRAS");
    art.LeerCampos(query);
    if (TField* f = query->FindField("ID_TERMINAL_LIN")) linea->SetIdTerminalLin(f->AsString());
    linea->SetConcepto(Campo(query, "concepto").AsString());
    // Set after the article's own fields are read, so the factor stored with the line is the one
    // that remains.
    art.SetFactor(Campo(query, "FACTORV").AsDouble());
    if (art.Iva != nullptr) {
      art.Iva->Codigo = Campo(query, "iva_").AsInteger();
      art.Iva->Consulta(&aux);
    }
    linea->Vendedor->Vendedor = Campo(query, "vendedor_").AsString();
    if (!t.reservado) linea->Vendedor->SetNombre(Campo(query, nomVendedor).AsString());
    linea->SetComentario(Campo(query, "comentario").AsString());
    linea->SetDto(Campo(query, "dto").AsDouble());
    linea->SetImporteDto(Campo(query, "cuantiadto").AsDouble());
    if (t.aparcado && !t.reservado) {
      const double cantidad = Campo(query, "cantidad").AsDouble();
      // The stored discount covers the whole line, so the unit discount is its share: 6 over 3
      // units gives 2. A quantity of 0 gives 0 instead of a division by zero.
      linea->SetImpDto(cantidad != 0 ? linea->IMPORTEDTO / cantidad : 0);
    }
    linea->SetCantidad(Campo(query, "cantidad").AsDouble());
    linea->SetInvitacion(Campo(query, "invitacion").AsString() == "S");
    linea->SetPrecio(Campo(query, "precio").AsDouble());
    linea->SetEnOferta(Campo(query, "enoferta").AsString() == "S");
    art.SetPrecioCoste(Campo(query, "preciocoste").AsDouble());
    linea->SetBase(Campo(query, "base").AsDouble());
    linea->SetIva(Campo(query, "iva").AsDouble());
    linea->SetImporteIva(Campo(query, "cuantiaiva").AsDouble());
    linea->SetHora(Campo(query, "hora").AsDateTime());
    linea->SetImporteRecargo(Campo(query, "recargo").AsDouble());
    if (t.reservado) {
    } else if (t.aparcado) {
      linea->SetComandaImpresa(Campo(query, "ComandaImpresa").AsString() == "S");
    } else if (linea->BASE != 0) {
      // The row holds the surcharge as an amount, from which the rate is worked out: 5.20 on a
      // base of 100 gives 5.2. The absolute value keeps the rate positive, and a base of 0 skips
      // the step.
      linea->SetRecargo(std::fabs(linea->IMPORTERECARGO / linea->BASE) * 100);
    }
    linea->SetPorComision(Campo(query, "PORCOMISION").AsDouble());
    // Here the discount is that of the whole line, so it is subtracted once: 3 units at 10 with a
    // discount of 6 give 24.
    if (!t.factura && !t.aparcado) linea->SetImporteTotal(linea->CANTIDAD * linea->PRECIO - linea->IMPORTEDTO);
    if (!t.aparcado && !EsNulo(query, "CODBARRAS")) linea->SetCodBarras(Campo(query, "CODBARRAS").AsString());
    if (!t.reservado) linea->SetCajas(Campo(query, "CAJAS").AsDouble());
    art.SetOrdArt(static_cast<int16_t>(Campo(query, "LORDART").AsInteger()));
    if (t.reservado) {
    } else if (t.aparcado) {
      linea->SetOrdenEnviado(Campo(query, "ORDENVIADO").AsInteger() != 0 ? 1 : 0);
    } else {
      linea->SetRapelGenerado(Campo(query, "RAPEL_GENERADO").AsDouble());
      linea->SetRapelCodigo(Campo(query, "RAPEL_CODIGO").AsInteger());
    }
    linea->SetLinAnulada(Campo(query, "LIN_ANULADA").AsInteger() != 0 ? 1 : 0);
    // Lines are numbered afresh on loading, so references need the old number: lines stored as 0,
    // 3 and 5 become 0, 1 and 2, and a reference to 3 must find the second one. Without a stored
    // number the new one serves.
    const int32_t guardado =
        EsNulo(query, "NUM_LIN_ART") ? linea->NUM_LIN : Campo(query, "NUM_LIN_ART").AsInteger();
    if (!EsNulo(query, "NUM_LIN_ANULADA")) {
      // The reference names the cancelled line by the number it was stored
      // with; a number no line loaded so far carries leaves no reference.
      const int32_t anulada = Campo(query, "NUM_LIN_ANULADA").AsInteger();
      for (const auto& [numero, otra] : numerosGuardados) {
        if (numero == anulada) linea->LineaAnulada = otra;
      }
    }
    numerosGuardados.emplace_back(guardado, linea);
    if (!t.reservado) linea->SetUdsComanda(Campo(query, "UDS_COMANDA").AsDouble());
    if (!t.aparcado) linea->SetTFidePuntosCanjeados(Campo(query, "tfide_puntos_canjeados").AsInteger());
    if (t.factura) {
      // The origin ticket counts only when both series and number are present; half a reference is
      // treated as none.
      if (!EsNulo(query, "SERIE_TICKET") && !EsNulo(query, "NUM_TICKET")) {
        linea->SERIE_TICKET = Campo(query, "SERIE_TICKET").AsInteger();
        linea->NUM_TICKET = Campo(query, "NUM_TICKET").AsInteger();
        linea->TieneTicket = true;
      } else {
        linea->SERIE_TICKET = 0;
        linea->NUM_TICKET = 0;
        linea->TieneTicket = false;
      }
    } else {
      PonerOferta(oferta, &aux, *linea);
    }
    const std::string menu = Campo(query, "CODIGOMENU").AsString();
    // A menu code of "0" means no menu, just as an empty one does.
    const bool esMenu = !menu.empty() && menu != "0";
    if (esMenu) {
      LeerMenu(query, &aux, *linea, t.aparcado, t.reservado);
    } else {
      LeerKit(query, &aux, *linea, !t.reservado);
      if (t.factura || t.reservado) {
        art.CargarPropiedades(&aux);
        // For invoices and reserved tickets the article's variants are loaded beforehand, so
        // LeerVariante can select one of them instead of adding its own.
        if (art.Propiedades->NumElementos() > 0) art.Desgloses->Cargar(&aux, false);
      }
      const double factor = Campo(query, "FACTORV").AsDouble();
      // Invoices pass no factor, so a variant built from their rows keeps the factor it was
      // constructed with. The cursor ends on the line's last row, and the Next below goes on to
      // the following one.
      LeerVariante(query, &aux, art, t.factura ? nullptr : &factor, false, t.reservado);
      query->Next();
    }
    if (tieneExtras) art.CargarGruposExtra(&aux);
    // Extras are stored after the row they belong to, so a row marked as an extra at this point
    // still belongs to the line just read.
    if (!query->Eof() && Campo(query, "ESEXTRA").AsInteger() != 0) {
      LeerExtras(query, *linea, &art);
      // The amount is worked out again from the extras now attached.
      art.SetImporteExtras(art.GetImporteExtras());
    }
    // An invoice's line gets its offer last. The values were saved from its first row, so it no
    // longer matters where the cursor stands.
    if (t.factura) PonerOferta(oferta, &aux, *linea);
  }
  query->Close();
  return filas;
}

namespace {

void Restar(TIBSQL* sql, TAlmacen& almacen, TArticulo* articulo, double cantidad) {
  if (articulo == nullptr) return;
  // The warehouse borrows the article for this one call and is set back to null, so it keeps no
  // pointer to an article that the document owns.
  almacen.Articulo = articulo;
  almacen.RestarStock(sql, cantidad);
  almacen.Articulo = nullptr;
}

void RestarExtras(TIBSQL* sql, TAlmacen& almacen, const TArticulo& articulo, double cantidad) {
  for (TExtraArticulo* e : articulo.Extras) {
    // Each extra has its own factor: 2 units of the line with a factor of 0.5 take 1.
    if (e != nullptr && e->GetArticulo() != nullptr) Restar(sql, almacen, e->GetArticulo(), cantidad * e->Factor);
  }
}

}  // namespace

// A sign of 1 takes the sold goods out of stock and -1 puts them back. A line with a negative
// quantity, such as a return, works the other way round by itself: -2 with sign 1 adds stock.
void MoverStockTPV(TIBSQL* sql, TDocumentoVenta& d, double signo) {
  TAlmacen almacen;
  const TCaja* caja = d.Turno && d.Turno->Caja ? d.Turno->Caja.get() : nullptr;
  // Stock moves in the warehouse of the shift's till; without one the warehouse object keeps the
  // code it was constructed with.
  if (caja != nullptr && caja->Almacen) almacen.SetCodigo(caja->Almacen->GetCodigo());
  if (d.Lineas == nullptr) return;
  for (TLineaVenta* l : *d.Lineas) {
    if (l == nullptr) continue;
    TArticulo& art = *l->Articulo;
    const double q = l->CANTIDAD * signo;
    TDesglose* v = art.Desgloses->GetPrimerSeleccionado();
    if (v != nullptr) {
      // The article's own stock moves together with the variant's only when the variant has no
      // variable values and the line is not a kit.
      if (v->SinValoresVariables() && !(l->EsKit && l->Kit)) Restar(sql, almacen, &art, q * v->Factor);
      almacen.Articulo = &art;
      // A variant factor of 0 means none is set, and the article's is used: 4 units with an
      // article factor of 0.5 take 2.
      v->RestarStock(sql, &almacen, q * (v->Factor != 0 ? v->Factor : art.Factor));
      almacen.Articulo = nullptr;
    } else {
      const bool porCajas = art.Magnitud != nullptr && art.Magnitud->PorCajas;
      // For a unit counted by boxes the quantity is already the amount to move. Otherwise the
      // factor applies: 3 units with factor 2 take 6.
      Restar(sql, almacen, &art, porCajas ? q : q * art.Factor);
    }
    RestarExtras(sql, almacen, art, q);
    if (l->EsKit && l->Kit) {
      for (int32_t i = 0; i < l->Kit->NumComponentes(); ++i) {
        TArticulo* c = l->Kit->GetComponente(i);
        // Components leave the stock in proportion to the kits sold: 2 kits with a component
        // factor of 3 take 6.
        if (c != nullptr) Restar(sql, almacen, c, q * c->Factor);
      }
    }
    if (l->EsMenu && l->MenuTPV) {
      // A set menu moves its courses once, whatever its quantity.
      const double s = (l->CANTIDAD < 0 ? -1 : 1) * signo;
      for (TGrupo* g : l->MenuTPV->Grupos) {
        if (g == nullptr) continue;
        for (int32_t i = 0; i < g->Articulos.Count(); ++i) {
          TArticulo* a = g->Articulos[i];
          Restar(sql, almacen, a, s * a->Factor);
          if (TDesglose* va = a->Desgloses->GetPrimerSeleccionado()) {
            almacen.Articulo = a;
            va->RestarStock(sql, &almacen, s * a->Factor);
            almacen.Articulo = nullptr;
          }
          RestarExtras(sql, almacen, *a, s);
        }
      }
    }
  }
}

// Records on each line the customer's rebate that applies on the date, or clears it when undoing.
// The rebate may match the article, its family or its subfamily. Three separate objects are used,
// so that searching, loading the rebate and writing the line do not disturb each other.
void RapelesTPV(TIBSQL* sql, TDocumentoVenta& d, qv::TDateTime fecha, bool deshacer) {
  if (d.Lineas == nullptr) return;
  TIBQuery q(sql->Database(), sql->Transaction());
  TIBQuery carga(sql->Database(), sql->Transaction());
  TIBSQL escritura(sql->Database(), sql->Transaction());
  const bool esTicket = dynamic_cast<TTicket*>(&d) != nullptr;
  for (TLineaVenta* l : *d.Lineas) {
    if (l == nullptr) continue;
    const TArticulo& a = *l->Articulo;
    // The oldest matching rebate, so that every run picks the same one.
    SetSQL(&q, {"SELECT * FROM RAPEL R", "WHERE (CLIENTE_ = :CLIENTE_) ",
                "AND (ARTICULO_ = :ARTICULO_ OR FAMILIA_ = :FAMILIA_ OR SUBFAMILIA_ = :SUBFAMILIA_) ",
                "AND (FECHAINI <= :FECHA AND :FECHA <= FECHAFIN) ", "ORDER BY R.RAPEL_ ASC"});
    q.ParamByName("CLIENTE_").SetInteger(d.Cliente->CLIENTE_);
    q.ParamByName("ARTICULO_").SetString(a.Codigo);
    q.ParamByName("FAMILIA_").SetString(a.Familia != nullptr ? a.Familia->Codigo : "");
    q.ParamByName("SUBFAMILIA_").SetString(a.SubFamilia != nullptr ? a.SubFamilia->Codigo : "");
    q.ParamByName("FECHA").SetDate(fecha);
    // A line without a matching rebate is left as it is, and nothing is written for it.
    if (Abrir(&q) == 0) {
      q.Close();
      continue;
    }
    q.First();
    TRapel rapel;
    rapel.SetCodigo(q.FieldByName("RAPEL_").AsInteger());
    // Only the code is needed from the search; the rebate itself is then loaded by the second
    // query.
    q.Close();
    const bool cargado = rapel.Consulta(&carga) > 0;
    if (deshacer) {
      if (cargado) {
        // Undoing passes the line's own figures: units, litres, base, and base with VAT. A line of
        // 3 units of 0.5 litres on a base of 100 with 21 of VAT passes 3, 1.5, 100 and 121.
        rapel.CalcularImporteGenerado(&carga, l->CANTIDAD, l->CANTIDAD * a.Litros, l->BASE,
                                      l->BASE + l->IMPORTEIVA);
      }
      l->SetRapelGenerado(0);
      l->SetRapelCodigo(0);
    } else {
      // A till line records the rebate's whole amount generated so far (a
      // delivery note's line records its own share instead).
      if (cargado) rapel.CalcularImporteGenerado(&carga);
      l->SetRapelGenerado(cargado ? rapel.ImporteGenerado : 0);
      l->SetRapelCodigo(rapel.Codigo);
    }
    // A ticket's own line is its row of LINEAVENTA.
    if (esTicket && !l->TieneTicket) {
      // A line that already refers to a ticket keeps that reference; the others take the current
      // ticket's key before the write below.
      l->SERIE_TICKET = SerieTPV(d);
      l->NUM_TICKET = d.Numero;
    }
    l->ActualizarRapel(&escritura);
  }
}

}  // namespace qv::business

/*
 * Builds in memory the portfolio of collections from customers and of payments to suppliers: one
 * movement per query row, each with its own due date and, where the row names one, a document.
 * CargarMovimientosFacturas is the entry point: it empties the list, loads the invoice due dates
 * and then has the other loaders append advances and, for collections, TPV due dates. Those
 * loaders do not empty the list, so calling one twice doubles its rows. All of them run through
 * Cargar, and a null Cliente or Proveedor means no filter by party. VaciarMovimientos takes the
 * whole structure down again.
 */
#include "business/treasury/Cartera.h"

#include <functional>

#include "business/customers/Cliente.h"
#include "business/documents/EntradaAlmacen.h"
#include "business/documents/FacturaEntradaAlmacen.h"
#include "business/documents/FacturaSalidaAlmacen.h"
#include "business/documents/FacturaSalidaRectificativa.h"
#include "business/documents/SalidaAlmacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/FacturaTPV.h"
#include "business/pos/Ticket.h"
#include "business/pos/Turno.h"
#include "business/purchases/Proveedor.h"
#include "business/treasury/Comun.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/Vencimiento.h"
#include "business/treasury/VencimientoFactura.h"
#include "business/treasury/VencimientoTPV.h"
#include "business/treasury/VtoAnticipo.h"

namespace qv::business {

TCartera::TCartera() = default;

// The derived destructors have emptied the list by the time this runs for them, so the second call
// finds nothing to free.
TCartera::~TCartera() { VaciarMovimientos(); }

// Takes apart movement, due date and document, and returns how many entries the list held. It
// relies on no two movements sharing a due date, which would be deleted twice; Cargar ensures this
// by making a new one for each row, even when several rows carry the same VENCIMIENTO_.
int32_t TCartera::VaciarMovimientos() {
  const int32_t n = Movimientos.Count();
  for (TMovimientoCartera* m : Movimientos) {
    if (m != nullptr && m->Vencimiento != nullptr) {
      TVencimiento* vto = m->Vencimiento;
      // The movement lets go of the pointer first, so it never holds the address of a deleted due
      // date. LiberarDocumento has to come before the delete because it works on the due date
      // itself.
      m->Vencimiento = nullptr;
      vto->LiberarDocumento();
      delete vto;
    }
  }
  // Only now are the movements themselves freed, their due dates being gone already.
  Movimientos.Clear();
  return n;
}

// Leaves the new flag at 0, unlike TBanco, whose Limpiar sets it to 1.
void TCartera::Limpiar() {
  VaciarMovimientos();
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
}

// A portfolio takes no columns for itself; Cargar has each movement read its own row.
void TCartera::LeerCampos(TDataSet*) {}

// The plain portfolio has no query of its own, so its loaders add nothing and report 0 rows. The
// collection and payment portfolios supply theirs below.
int32_t TCartera::CargarMovimientosFacturas(TIBQuery*, bool) { return 0; }
int32_t TCartera::CargarMovimientosAnticipos(TIBQuery*, bool) { return 0; }
int32_t TCartera::CargarMovimientosTPV(TIBQuery*) { return 0; }

namespace {

// Only a capital S counts as yes. A NULL, as a left join without a match yields, reads as empty
// text and so as no.
bool EsS(TIBQuery* q, const char* columna) { return q->FieldByName(columna).AsString() == "S"; }

char PrimeraLetra(TIBQuery* q, const char* columna) {
  // The qualified name picks the namespace's function that takes a field, not this one that takes
  // a query and a column name.
  return qv::business::PrimeraLetra(q->FieldByName(columna));
}

// Runs the portfolio query (already set) and builds one movement per row:
// the movement of the portfolio's kind, the due date that `vencimiento`
// makes and fills from the row (or null to skip the row) with its number,
// amount and posted flag (and, for invoice due dates, payment type,
// remitted and returned flags) read here, then the movement's own read of
// the row. The rows of the query.
template <typename TMov>
int32_t Cargar(TIBQuery* query, TObjectList<TMovimientoCartera>& lista,
               const std::function<TVencimiento*(TIBQuery*)>& vencimiento, bool facturas) {
  // With no rows the cursor is not moved and the loop ends at once.
  if (Abrir(query) > 0) query->First();
  while (!query->Eof()) {
    // A null due date skips the row without creating a movement, but the row still counts in the
    // result: of 5 rows with 2 skipped, 3 movements are added and 5 is returned.
    if (TVencimiento* vto = vencimiento(query)) {
      vto->Codigo = query->FieldByName("VENCIMIENTO_").AsInteger();
      vto->Importe = query->FieldByName("IMPORTE").AsDouble();
      vto->Contabilizado = EsS(query, "VTOCONTABILIZADO");
      // Only the two invoice queries select these three columns. FieldByName raises an error for a
      // column that is not there, so the advance and TPV loaders pass false.
      if (facturas) {
        vto->TipoPago = query->FieldByName("TIPOPAGO").AsString();
        vto->Remesado = EsS(query, "REMESADO");
        vto->Devuelto = EsS(query, "DEVUELTO");
      }
      // The movement is linked and in the list before it reads its columns. If that read throws,
      // VaciarMovimientos can still free both it and its due date.
      auto* m = new TMov();
      m->Vencimiento = vto;
      lista.Add(m);
      // NUMERO_VTO is the due date's number, aliased in each query to keep it apart from the
      // movement's own NUMERO. The cast keeps 16 bits, so values up to 65535 survive and 65536
      // would become 0.
      vto->Numero = static_cast<uint16_t>(query->FieldByName("NUMERO_VTO").AsInteger());
      m->LeerCampos(query);
    }
    query->Next();
  }
  // Read before Close, while the result set still exists.
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

}  // namespace

TCarteraCobros::TCarteraCobros() = default;

// Reloads the whole collection portfolio but returns only the rows of the invoice query, not those
// of the advances and TPV due dates appended at the end. The pendientes flag narrows the invoice
// query alone.
int32_t TCarteraCobros::CargarMovimientosFacturas(TIBQuery* query, bool pendientes) {
  VaciarMovimientos();
  query->Close();
  // F is the invoice of the due date and F2 the one that corrects F. The left joins keep due dates
  // without an invoice or a concept. CAJA_ and TICKET_ are typed NULLs, so these rows have those
  // columns just as the TPV rows do, and TMvtoCarteraCobro reads both kinds.
  SetSQL(
      query,
      {"SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, "
       "M.CONTABILIZADO, M.CONTRAPARTIDA, V.CLIENTE_, V.SERIE_, V.FACTURA_, V.NUMERO AS "
       "NUMERO_VTO, "
       "VTO.IMPORTE, ",
       "V.COBRADO, V.REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, "
       "F.SERIEFRA_RECTIFICADA_, F.NUMFRA_RECTIFICADA_, F2.SERIE_ AS SERIEFRA_RECTIFICATIVA, ",
       "F2.FACTURA_ AS NUMFRA_RECTIFICATIVA, S.RECTIFICATIVA AS SERIE_RECTIFICATIVA, M.SUBTIPO, "
       "CAST (NULL AS INTEGER) AS CAJA_,CAST (NULL AS INTEGER) AS TICKET_, M.USADO, M.VTO_REF, "
       "M.NUM_REF, ",
       "M.VENDEDOR_, VTO.TIPOPAGO, VTO.REMESADO, VTO.DEVUELTO, F.FECHA_APERTURA",
       "FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOCOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN "
       "VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) ",
       "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_",
       "LEFT OUTER JOIN SERIE S ON S.SERIE_=V.SERIE_ ",
       "LEFT OUTER JOIN FACTURA F ON V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ ",
       "LEFT OUTER JOIN FACTURA F2 ON F.SERIE_=F2.SERIEFRA_RECTIFICADA_ AND "
       "F.FACTURA_=F2.NUMFRA_RECTIFICADA_ "});
  if (Cliente != nullptr) {
    query->SQL().Add("WHERE V.CLIENTE_=:CLIENTE_");
  }
  if (pendientes) {
    // Whether a WHERE is already there depends on the customer filter. With a customer the text
    // ends in "WHERE V.CLIENTE_=:CLIENTE_ AND V.COBRADO='N'", without one in "WHERE
    // V.COBRADO='N'". The search covers the whole statement, so a WHERE added to the SELECT above,
    // even in a subquery, would change the choice.
    query->SQL().Add(query->SQL().Text().find("WHERE") != std::string::npos
                         ? "AND V.COBRADO='N'"
                         : "WHERE V.COBRADO='N'");
  }
  // Keeps the movements of one due date together, in the order of their numbers.
  query->SQL().Add("ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC");
  // The parameter exists only if the clause was added, hence the same test as above.
  if (Cliente != nullptr) query->ParamByName("CLIENTE_").SetInteger(Cliente->CLIENTE_);
  const int32_t filas = Cargar<TMvtoCarteraCobro>(
      query, Movimientos,
      [](TIBQuery* q) {
        auto* vto = new TVencimientoCobro();
        const int32_t cliente = q->FieldByName("CLIENTE_").AsInteger();
        // A due date without an invoice number keeps its customer and gets no invoice object.
        if (!q->FieldByName("FACTURA_").IsNull()) {
          TFacturaSalidaAlmacen* factura = nullptr;
          // The series decides the class, and the link runs in opposite directions. If invoice 15
          // of series 2 is corrected by invoice 3 of series 9, a due date of 9/3 gets a corrective
          // invoice pointing to 2/15, while a due date of 2/15 gets a plain invoice whose
          // Rectificativa is 9/3.
          if (EsS(q, "SERIE_RECTIFICATIVA")) {
            auto* r = new TFacturaSalidaRectificativa();
            r->FacturaRectificada = std::make_unique<TFacturaSalidaAlmacen>();
            r->FacturaRectificada->SetNumero(q->FieldByName("NUMFRA_RECTIFICADA_").AsInteger());
            r->FacturaRectificada->Serie->SetSerie(
                q->FieldByName("SERIEFRA_RECTIFICADA_").AsInteger());
            r->FacturaRectificada->Cliente->SetCliente(cliente);
            factura = r;
          } else {
            factura = new TFacturaSalidaAlmacen();
            if (!q->FieldByName("NUMFRA_RECTIFICATIVA").IsNull()) {
              factura->Rectificativa = std::make_unique<TFacturaSalidaRectificativa>();
              factura->Rectificativa->SetNumero(q->FieldByName("NUMFRA_RECTIFICATIVA").AsInteger());
              factura->Rectificativa->Serie->SetSerie(
                  q->FieldByName("SERIEFRA_RECTIFICATIVA").AsInteger());
              factura->Rectificativa->Cliente->SetCliente(cliente);
            }
          }
          // Common to both classes. The invoice is filled from this row alone, with number,
          // series, customer and date; no further query loads its lines.
          factura->SetNumero(q->FieldByName("FACTURA_").AsInteger());
          factura->Serie->SetSerie(q->FieldByName("SERIE_").AsInteger());
          factura->Cliente->SetCliente(cliente);
          factura->SetFechaCierre(q->FieldByName("FECHA_APERTURA").AsDateTime());
          vto->Factura = factura;
        }
        vto->Cliente->SetCliente(cliente);
        vto->Cobrado = PrimeraLetra(q, "COBRADO");
        return vto;
      },
      true);
  // Cargar has closed the query, so it can be reused. Passing false brings in the advances already
  // used up as well. Both calls must follow the emptying at the top, or their rows would be lost.
  CargarMovimientosAnticipos(query, false);
  CargarMovimientosTPV(query);
  return filas;
}

// Appends to the list without emptying it. With noUsados an advance stays only while part of it is
// unspent: with HABER 100 and USADO 40 it is loaded, with USADO 100 it is not.
int32_t TCarteraCobros::CargarMovimientosAnticipos(TIBQuery* query, bool noUsados) {
  query->Close();
  SetSQL(
      query,
      {"SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, ",
       "M.CONCEPTO, M.DEBE, M.HABER, M.CONTABILIZADO, "
       "M.CONTRAPARTIDA,SUBTIPO,USADO,VTO_REF,NUM_REF, ",
       "CAST(V.CLIENTE_ AS VARCHAR(10)) AS TERCERO, CAST(CL.NOMBRE AS VARCHAR(80)) AS NOMTERCERO, ",
       "CL.CTACONANTICIPOS AS CTACON, V.SERIE_, v.numerosalida_, v.tipo_ as tipodoc, "
       "V.NUMERO AS NUMERO_VTO, VTO.IMPORTE,",
       "C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, M.VTO_REF,M.NUM_REF, "
       "M.VENDEDOR_, S.FECHA AS FECHA_DOC",
       "FROM ((MOVIMIENTOCARTERA M JOIN VTOANTICOBRO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ ",
       "JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) LEFT OUTER JOIN CONCEPTOCARTERA "
       "C ",
       "ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_) JOIN CLIENTE CL ON CL.CLIENTE_=V.CLIENTE_",
       "LEFT OUTER JOIN SALIDAALMACEN S ON S.TIPO_=V.TIPO_ AND S.SERIE_=V.SERIE_ AND "
       "S.NUMEROSALIDA_=V.NUMEROSALIDA_",
       "WHERE M.NUMERO>1"});
  // The statement always has a WHERE by now, so both optional filters can simply start with AND.
  if (Cliente != nullptr) {
    query->SQL().Add(" and V.CLIENTE_=:CLIENTE_");
  }
  if (noUsados) query->SQL().Add("AND USADO<M.HABER");
  query->SQL().Add("ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC");
  if (Cliente != nullptr) query->ParamByName("CLIENTE_").SetInteger(Cliente->CLIENTE_);
  return Cargar<TMvtoCarteraCobro>(
      query, Movimientos,
      [](TIBQuery* q) {
        auto* vto = new TVtoAnticipoCobro();
        // The query casts the customer number to text as TERCERO; AsInteger turns it back, '42'
        // into 42.
        const int32_t cliente = q->FieldByName("TERCERO").AsInteger();
        auto& numero = q->FieldByName("numerosalida_");
        const int32_t tipo = q->FieldByName("tipodoc").AsInteger();
        // A document is attached only when the advance names a number and its type is 9 or 10.
        // Otherwise the advance keeps its customer alone. The type is copied too, since one class
        // stands for both kinds.
        if (!numero.IsNull() && (tipo == 9 || tipo == 10)) {
          auto* doc = new TSalidaAlmacen();
          doc->TIPO_ = tipo;
          doc->SetNumero(numero.AsInteger());
          doc->Serie->SetSerie(q->FieldByName("SERIE_").AsInteger());
          doc->Cliente->SetCliente(cliente);
          doc->FECHA = q->FieldByName("FECHA_DOC").AsDateTime();
          vto->Documento = doc;
        }
        vto->Cliente->SetCliente(cliente);
        return vto;
      },
      false);
}

// Appends the due dates of TPV invoices and tickets. Columns that have no meaning here, such as
// the remittance and the corrective invoice, are selected as typed NULLs under the names the
// invoice query uses.
int32_t TCarteraCobros::CargarMovimientosTPV(TIBQuery* query) {
  query->Close();
  SetSQL(
      query,
      {"SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, "
       "M.CONTABILIZADO, M.CONTRAPARTIDA, V.CLIENTE_, V.SERIE_, V.FACTURA_, V.NUMERO AS "
       "NUMERO_VTO, "
       "VTO.IMPORTE, V.COBRADO, ",
       "CAST(NULL AS INTEGER) AS REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, ",
       "CAST(NULL AS INTEGER) AS SERIEFRA_RECTIFICADA_, CAST(NULL AS INTEGER) AS "
       "NUMFRA_RECTIFICADA_, ",
       "CAST(NULL AS INTEGER) AS SERIEFRA_RECTIFICATIVA, CAST(NULL AS INTEGER) AS "
       "NUMFRA_RECTIFICATIVA, CAST(NULL AS CHAR) AS SERIE_RECTIFICATIVA, ",
       "M.SUBTIPO,V.CAJA_,V.TICKET_, M.USADO, M.VTO_REF,M.NUM_REF, M.VENDEDOR_, F.FECHA_APERTURA "
       "AS FECHA_FACTURA, T.FECHA_APERTURA AS FECHA_TICKET",
       "FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOTPV V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN "
       "VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) ",
       "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_",
       "LEFT OUTER JOIN SERIE S ON S.SERIE_=V.SERIE_ LEFT OUTER JOIN FACTURA F ON "
       "V.CAJA_=F.CAJA_ AND V.SERIE_=F.SERIE_ AND V.FACTURA_=F.FACTURA_ ",
       "LEFT OUTER JOIN TICKET T ON T.CAJA_=V.CAJA_ AND T.SERIE_=V.SERIE_ AND "
       "T.TICKET_=V.TICKET_ "});
  if (Cliente != nullptr) {
    query->SQL().Add("WHERE V.CLIENTE_=:CLIENTE_");
  }
  query->SQL().Add("ORDER BY V.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC");
  if (Cliente != nullptr) query->ParamByName("CLIENTE_").SetInteger(Cliente->CLIENTE_);
  return Cargar<TMvtoCarteraCobro>(
      query, Movimientos,
      [](TIBQuery* q) {
        auto* vto = new TVencimientoTPV();
        const int32_t cliente = q->FieldByName("CLIENTE_").AsInteger();
        // Fills an invoice or a ticket alike; only the number and date columns differ. Series and
        // till code are set through the shift's till, and the date is the opening of the shift.
        // Each link is tested because a document may come without a shift, till, series or
        // customer.
        auto rellenar = [&](TDocumentoVenta& doc, const char* numero, const char* fecha) {
          doc.SetNumero(q->FieldByName(numero).AsInteger());
          if (doc.Turno && doc.Turno->Caja) {
            TCaja& caja = *doc.Turno->Caja;
            if (caja.Serie) caja.Serie->SetSerie(q->FieldByName("SERIE_").AsInteger());
            caja.SetCodigo(q->FieldByName("CAJA_").AsInteger());
          }
          if (doc.Turno) doc.Turno->SetFechaApertura(q->FieldByName(fecha).AsDateTime());
          if (doc.Cliente) doc.Cliente->SetCliente(cliente);
        };
        // The invoice takes precedence: a row with both numbers gets the invoice and no ticket, a
        // row with neither gets no document.
        if (!q->FieldByName("FACTURA_").IsNull()) {
          auto* f = new TFacturaTPV();
          rellenar(*f, "FACTURA_", "FECHA_FACTURA");
          vto->Factura = f;
        } else if (!q->FieldByName("TICKET_").IsNull()) {
          auto* t = new TTicket();
          rellenar(*t, "TICKET_", "FECHA_TICKET");
          vto->Ticket = t;
        }
        vto->Cliente->SetCliente(cliente);
        vto->Cobrado = PrimeraLetra(q, "COBRADO");
        return vto;
      },
      false);
}
// Empties the list while the object is still a complete TCarteraCobros; the base destructor then
// repeats the call on an empty list.
TCarteraCobros::~TCarteraCobros() { VaciarMovimientos(); }

TCarteraPagos::TCarteraPagos() = default;

// Payment side of the same scheme. The bool takes no part, so paid and pending due dates both
// come. The result counts the invoice rows and not the advances appended after them.
int32_t TCarteraPagos::CargarMovimientosFacturas(TIBQuery* query, bool) {
  VaciarMovimientos();
  query->Close();
  SetSQL(
      query,
      {"SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, M.CONCEPTO, DEBE, HABER, "
       "M.CONTABILIZADO, M.CONTRAPARTIDA, V.PROVEEDOR_, V.SERIE_, V.FACTURA_, "
       "V.NUMERO AS NUMERO_VTO, VTO.IMPORTE, ",
       "V.PAGADO, V.REMESA_, C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, "
       "M.VTO_REF, M.NUM_REF, M.VENDEDOR_, VTO.TIPOPAGO, VTO.REMESADO, VTO.DEVUELTO, F.FECHA AS "
       "FECHA_DOC",
       "FROM (MOVIMIENTOCARTERA M JOIN VENCIMIENTOPAGO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ JOIN "
       "VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) ",
       "LEFT OUTER JOIN CONCEPTOCARTERA C ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_",
       "LEFT OUTER JOIN FACTURACOMPRA F ON F.SERIEFAC_=V.SERIE_ AND F.FACTURA_=V.FACTURA_"});
  if (Proveedor != nullptr) {
    query->SQL().Add("WHERE V.PROVEEDOR_=:PROVEEDOR_");
  }
  query->SQL().Add("ORDER BY M.VENCIMIENTO_ ASC, M.NUMERO ASC, M.FECHA DESC");
  // Supplier codes are text, while customer codes are bound as integers.
  if (Proveedor != nullptr) query->ParamByName("PROVEEDOR_").SetString(Proveedor->PROVEEDOR_);
  const int32_t filas = Cargar<TMvtoCarteraPago>(
      query, Movimientos,
      [](TIBQuery* q) {
        auto* vto = new TVencimientoPago();
        const std::string proveedor = q->FieldByName("PROVEEDOR_").AsString();
        // A due date without an invoice number keeps just its supplier. Otherwise the invoice gets
        // its key, supplier and date from this row.
        if (!q->FieldByName("FACTURA_").IsNull()) {
          auto* f = new TFacturaEntradaAlmacen();
          f->SetNumero(q->FieldByName("FACTURA_").AsInteger());
          f->Serie->SetSerie(q->FieldByName("SERIE_").AsInteger());
          f->Proveedor->SetCodigo(proveedor);
          f->SetFecha(q->FieldByName("FECHA_DOC").AsDateTime());
          vto->Factura = f;
        }
        vto->Proveedor->SetCodigo(proveedor);
        vto->Pagado = PrimeraLetra(q, "PAGADO");
        return vto;
      },
      true);
  // Runs after the invoice rows are in and the query is closed; it adds to the list and must not
  // empty it.
  CargarMovimientosAnticipos(query, false);
  return filas;
}

// Appends the advances to suppliers, used up or not, since the flag takes no part. The plain join
// to entradaalmacen limits them to advances whose document exists.
int32_t TCarteraPagos::CargarMovimientosAnticipos(TIBQuery* query, bool) {
  query->Close();
  SetSQL(query, {"SELECT M.FECHA, M.TIPO_, M.CONCEPTO_, M.VENCIMIENTO_, M.NUMERO, ",
                 "M.CONCEPTO, M.DEBE, M.HABER, M.CONTABILIZADO, M.CONTRAPARTIDA, "
                 "SUBTIPO,USADO,VTO_REF,NUM_REF, ",
                 "CAST(V.PROVEEDOR_ AS VARCHAR(10)) AS TERCERO, CAST(PR.NOMBRE AS VARCHAR(80)) AS "
                 "NOMTERCERO, ",
                 "PR.CTACONANTICIPOS AS CTACON, V.SERIE_, v.numeroentrada_, v.tipo_ as tipodoc, "
                 "V.NUMERO AS NUMERO_VTO, VTO.IMPORTE,",
                 "C.PARTIDA, VTO.CONTABILIZADO AS VTOCONTABILIZADO, M.SUBTIPO, M.USADO, M.VTO_REF, "
                 "M.NUM_REF, "
                 "M.VENDEDOR_, e.fecha as fecha_doc ",
                 "FROM ((MOVIMIENTOCARTERA M JOIN VTOANTIPAGO V ON M.VENCIMIENTO_=V.VENCIMIENTO_ ",
                 "JOIN VENCIMIENTO VTO ON VTO.VENCIMIENTO_=V.VENCIMIENTO_) LEFT OUTER JOIN "
                 "CONCEPTOCARTERA C ",
                 "ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_) JOIN PROVEEDOR PR ON "
                 "PR.PROVEEDOR_=V.PROVEEDOR_ join entradaalmacen e on e.tipo_=v.tipo_ and "
                 "e.serie_=v.serie_ and e.numeroentrada_=v.numeroentrada_",
                 "WHERE M.NUMERO>1"});
  if (Proveedor != nullptr) {
    query->SQL().Add(" and V.PROVEEDOR_=:PROVEEDOR_");
  }
  // Newest first by date, unlike the other loaders, so movements of one due date need not be
  // neighbours in this part of the list.
  query->SQL().Add("ORDER BY M.FECHA DESC, M.VENCIMIENTO_ ASC, M.NUMERO ASC");
  if (Proveedor != nullptr) query->ParamByName("PROVEEDOR_").SetString(Proveedor->PROVEEDOR_);
  return Cargar<TMvtoCarteraPago>(
      query, Movimientos,
      [](TIBQuery* q) -> TVencimiento* {
        // Rows of another type are skipped by Cargar yet still counted in the number returned.
        if (q->FieldByName("TIPO_").AsString() != "P") return nullptr;
        auto* vto = new TVtoAnticipoPago();
        const std::string proveedor = q->FieldByName("TERCERO").AsString();
        auto& numero = q->FieldByName("numeroentrada_");
        const int32_t tipo = q->FieldByName("tipodoc").AsInteger();
        if (!numero.IsNull() && (tipo == 9 || tipo == 10)) {
          auto* doc = new TEntradaAlmacen();
          doc->SetNumero(numero.AsInteger());
          doc->Serie->SetSerie(q->FieldByName("SERIE_").AsInteger());
          doc->Proveedor->SetCodigo(proveedor);
          doc->SetFecha(q->FieldByName("FECHA_DOC").AsDateTime());
          vto->Documento = doc;
        }
        vto->Proveedor->SetCodigo(proveedor);
        // The name comes with the row, so the supplier can be shown without a query of its own.
        vto->Proveedor->SetNombre(q->FieldByName("NOMTERCERO").AsString());
        return vto;
      },
      false);
}
TCarteraPagos::~TCarteraPagos() { VaciarMovimientos(); }

}  // namespace qv::business

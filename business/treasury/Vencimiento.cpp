/*
 * Holds what every kind of due date shares: its VENCIMIENTO row, its movements in
 * MOVIMIENTOCARTERA and the amounts drawn from it in REFERENCIASVTO. A kind's load opens its query
 * through AbrirYLeer, which fills the common fields with LeerCampos, then reads its own columns
 * and ends with TerminarConsulta. Save works as a template: it writes the row and asks the kind,
 * through CrearMovimientoInicial, for the movement that opens the account. Balances are summed in
 * SQL from stored rows, not from the list in memory, so a movement must be saved before it counts.
 */
#include "business/treasury/Vencimiento.h"

#include "business/commercial/Vendedor.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Comun.h"
#include "business/treasury/ConceptoCartera.h"
#include "business/treasury/MovimientoCartera.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Format.h"

namespace qv::business {

TVencimiento::TVencimiento() : Vendedor(std::make_unique<TVendedor>()) {}

// Movements are freed first, while the due date they point back to is still whole. The document is
// not released here, because a virtual call from this destructor would reach only the empty
// LiberarDocumento below; a kind that owns one frees it in its own destructor.
TVencimiento::~TVencimiento() {
  VaciarMovimientos();
  Vendedor.reset();
}

int32_t TVencimiento::VaciarMovimientos() { return Movimientos.Clear(); }

void TVencimiento::LiberarDocumento() {}

void TVencimiento::LeerReferencias(TDataSet*) {}

void TVencimiento::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("VENCIMIENTO_").AsInteger();
  Fecha = dataset->FieldByName("FECHA").AsDateTime();
  // NUMERO is read as an integer and narrowed to 16 bits, so the value must lie between 0 and
  // 65535.
  Numero = static_cast<uint16_t>(dataset->FieldByName("NUMERO").AsInteger());
  Concepto = dataset->FieldByName("CONCEPTO").AsString();
  Importe = dataset->FieldByName("IMPORTE").AsDouble();
  TipoPago = dataset->FieldByName("TIPOPAGO").AsString();
  const std::string estado = dataset->FieldByName("ESTADO").AsString();
  // Only the first character counts, and an empty text becomes '\0' instead of reading past the
  // end.
  Estado = estado.empty() ? '\0' : estado[0];
  // The flag columns are true for exactly "S"; a lower-case letter or an empty text reads as
  // false.
  Remesado = dataset->FieldByName("REMESADO").AsString() == "S";
  Contabilizado = dataset->FieldByName("CONTABILIZADO").AsString() == "S";
  Referencia = dataset->FieldByName("REFERENCIA").AsString();
  // Runs the kind's hook in the middle of the read: DEVUELTO and the salesperson have not been
  // taken from this row yet, so an override must not rely on them.
  LeerReferencias(dataset);
  Devuelto = dataset->FieldByName("DEVUELTO").AsString() == "S";
  // FindField answers null for an absent column, so the choice depends on which columns the query
  // selected and not on their values.
  if (auto* mov = dataset->FindField("MOV_VENDEDOR_")) {
    // The advance movement's salesperson wins, even when it is NULL.
    if (!mov->IsNull()) Vendedor->SetVendedor(mov->AsString());
  } else if (auto* f = dataset->FindField("VENDEDOR_")) {
    // A NULL leaves the present code in place, so a newly built due date keeps its empty
    // salesperson.
    if (!f->IsNull()) Vendedor->SetVendedor(f->AsString());
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TVencimiento::NuevoCodigo(TIBQuery* query) {
  query->Close();
  // The gap search needs the numbers in ascending order: with 1, 2 and 4 stored, the answer is 3.
  // INT32_MAX is the ceiling because Codigo is an int32_t.
  SetSQL(query, {"SELECT vencimiento_ FROM vencimiento ORDER BY vencimiento_ ASC;"});
  Abrir(query);
  const int32_t numero = PrimerNumeroLibre(query, INT32_MAX, "VENCIMIENTO");
  query->Close();
  return Variant(numero);
}

bool TVencimiento::Existe(TIBQuery* query) {
  query->Close();
  SetSQL(query, {"SELECT VENCIMIENTO_ FROM VENCIMIENTO WHERE VENCIMIENTO_ = :VENCIMIENTO_"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  const bool existe = Abrir(query) > 0;
  query->Close();
  return existe;
}

namespace {

// Shared by the INSERT and the UPDATE, so both texts must name each parameter bound here with
// ParamByName.
void ParametrosVencimiento(TIBSQL* sql, TVencimiento& v) {
  sql->ParamByName("VENCIMIENTO_").SetInteger(v.Codigo);
  sql->ParamByName("TIPO").SetString(std::string(1, v.GetTipo()));
  sql->ParamByName("FECHA").SetDate(v.Fecha);
  sql->ParamByName("CONCEPTO").SetString(v.Concepto);
  sql->ParamByName("IMPORTE").SetDouble(v.Importe);
  sql->ParamByName("ESTADO").SetString(TextoLetra(v.Estado));
  // The UPDATE has no :REMESADO, hence the lookup that may answer null; the flag is written on
  // insert and left alone afterwards.
  if (auto* p = sql->FindParam("REMESADO")) p->SetString(EscribirSN(v.Remesado));
  sql->ParamByName("TIPOPAGO").SetString(v.TipoPago);
  sql->ParamByName("CONTABILIZADO").SetString(EscribirSN(v.Contabilizado));
  sql->ParamByName("REFERENCIA").SetString(v.Referencia);
  sql->ParamByName("DEVUELTO").SetString(EscribirSN(v.Devuelto));
  BindNullIfEmpty(sql->ParamByName("VENDEDOR_"), v.Vendedor->Vendedor);
}

}  // namespace

int32_t TVencimiento::Save(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql, {"INSERT INTO VENCIMIENTO (VENCIMIENTO_,TIPO,FECHA,CONCEPTO,IMPORTE,ESTADO,REMESADO,"
               "TIPOPAGO,CONTABILIZADO,REFERENCIA,DEVUELTO, VENDEDOR_) VALUES (:VENCIMIENTO_,:TIPO,"
               ":FECHA,:CONCEPTO,:IMPORTE,:ESTADO,:REMESADO,:TIPOPAGO,:CONTABILIZADO,:REFERENCIA,"
               ":DEVUELTO, :VENDEDOR_)"});
  {
    // The helper query shares the statement's transaction, so it also sees due dates inserted
    // there but not yet committed. The inner block ends its life before the insert runs.
    TIBQuery temporal(sql->Database(), sql->Transaction());
    // May change Codigo: a due date carrying 12 gets another number when row 12 already exists.
    // Callers must read Codigo again after Save.
    if (Codigo == 0 || Existe(&temporal)) Codigo = NuevoCodigo(&temporal).ToInt();
  }
  // Bound after the number is settled, since :VENCIMIENTO_ takes its value from Codigo.
  ParametrosVencimiento(sql, *this);
  // The count is kept now because the same statement object is reused for the movement below.
  const int32_t filas = Ejecutar(sql);
  VaciarMovimientos();
  TMovimientoCartera* inicial = CrearMovimientoInicial();
  // The list takes ownership before the movement is saved, so a failing Save does not leak it.
  Movimientos.Add(inicial);
  inicial->Vencimiento = this;
  inicial->Save(sql);
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// Touches VENCIMIENTO alone. A changed Importe does not alter the stored opening movement, which
// keeps the amount it was saved with.
int32_t TVencimiento::Update(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql, {"UPDATE VENCIMIENTO SET TIPO=:TIPO,FECHA=:FECHA,CONCEPTO=:CONCEPTO,IMPORTE=:IMPORTE,"
               "ESTADO=:ESTADO,TIPOPAGO=:TIPOPAGO,CONTABILIZADO=:CONTABILIZADO, "
               "REFERENCIA=:REFERENCIA, DEVUELTO=:DEVUELTO, VENDEDOR_=:VENDEDOR_ WHERE "
               "VENCIMIENTO_=:VENCIMIENTO_"});
  ParametrosVencimiento(sql, *this);
  return EjecutarEscritura(*this, sql, 1);
}

int32_t TVencimiento::Eliminar(TIBSQL* sql) {
  std::string rechazo;
  // The tests look at the flags in memory, so the due date must be loaded first. When both are
  // set, the remittance is the reason reported.
  if (Remesado) {
    rechazo = "No se puede eliminar un vencimiento remesado (" + ConCeros(Codigo, 7) + ")";
  } else if (Contabilizado) {
    rechazo = "No se puede eliminar un vencimiento contabilizado (" + ConCeros(Codigo, 7) + ")";
  }
  if (!rechazo.empty()) {
    qv::ReportError("Eliminar vencimiento", rechazo);
    return 0;
  }
  sql->Close();
  SetSQL(sql, {"DELETE FROM VENCIMIENTO WHERE VENCIMIENTO_=:VENCIMIENTO_"});
  sql->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  return EjecutarEscritura(*this, sql, 0);
}

// Every letter other than 'P' and 'B' gets a collection movement, 'T' included. The result is a
// raw pointer that the caller must put in a list or delete.
TMovimientoCartera* TVencimiento::NuevoMovimiento() const {
  switch (GetTipo()) {
    case 'P':
    case 'B':
      return new TMvtoCarteraPago();
    default:
      return new TMvtoCarteraCobro();
  }
}

// Unlike NuevoMovimiento, this gives 'T' no side, and ImportePendiente has a branch for that zero.
char TVencimiento::LadoReferencias() const {
  switch (GetTipo()) {
    case 'C':
    case 'A':
      return 'S';
    case 'P':
    case 'B':
      return 'E';
    default:
      return '\0';
  }
}

void TVencimiento::MarcarSaldado(TIBSQL*) {}

int32_t TVencimiento::CargarMovimientos(TIBQuery* query) {
  // Deletes the earlier objects, so pointers taken from the old list are no longer valid after a
  // reload.
  VaciarMovimientos();
  query->Close();
  // The outer join keeps a movement whose concept has no row in CONCEPTOCARTERA.
  SetSQL(query, {"SELECT * FROM MOVIMIENTOCARTERA M ", "LEFT OUTER JOIN CONCEPTOCARTERA C ",
                 "ON M.CONCEPTO_=C.CONCEPTO_ AND M.TIPO_=C.TIPO_ ",
                 "WHERE M.VENCIMIENTO_=:VENCIMIENTO_", "ORDER BY M.NUMERO ASC;"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  if (Abrir(query) > 0) query->First();
  while (!query->Eof()) {
    TMovimientoCartera* m = NuevoMovimiento();
    // Added before it is read, so the list already owns it if LeerCampos throws.
    Movimientos.Add(m);
    m->LeerCampos(query);
    m->Vencimiento = this;
    query->Next();
  }
  // Read after the loop, when all the rows have been fetched, and before Close discards them.
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

bool TVencimiento::SaldoCero(TIBQuery* query) {
  query->Close();
  SetSQL(query, {"SELECT SUM(DEBE) AS DEBE, SUM(HABER) AS HABER", "FROM MOVIMIENTOCARTERA",
                 "WHERE VENCIMIENTO_=:VENCIMIENTO_"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  bool cero = false;
  if (Abrir(query) > 0) {
    query->First();
    auto& debe = query->FieldByName("DEBE");
    auto& haber = query->FieldByName("HABER");
    // A SUM without GROUP BY returns one row even when nothing matches, with NULL sums; this test,
    // not the row count, detects a due date without movements.
    if (!debe.IsNull() && !haber.IsNull()) {
      // Compares the sums as text with two decimals, because sums of doubles carry tiny binary
      // errors: 100.001 and 99.999 both read 100.00 and count as balanced.
      cero =
          qv::FormatFloat("#0.00", debe.AsDouble()) == qv::FormatFloat("#0.00", haber.AsDouble());
    }
  }
  query->Close();
  return cero;
}

// With debits of 100.00 and credits of 40.00 it answers 60 for a receivable. A payable opens on
// the credit side, so the subtraction is turned round to make an open balance positive there too.
double TVencimiento::SaldoMovimientos(TIBQuery* query, bool deudor) {
  SetSQL(query, {"SELECT SUM(DEBE) as suma_debe, SUM(HABER) AS suma_haber",
                 "FROM MOVIMIENTOCARTERA", "WHERE VENCIMIENTO_=:VENCIMIENTO_"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  double debe = 0;
  double haber = 0;
  if (Abrir(query) > 0) {
    query->First();
    debe = RedondearCentimos(query->FieldByName("suma_debe").AsDouble());
    haber = RedondearCentimos(query->FieldByName("suma_haber").AsDouble());
  }
  query->Close();
  return deudor ? debe - haber : haber - debe;
}

TMovimientoCartera* TVencimiento::MovimientoInicial(bool alDebe) {
  TMovimientoCartera* m = NuevoMovimiento();
  m->Fecha = Fecha;
  m->Concepto = Concepto;
  // Number 1 marks the opening movement; the invoice kinds' delete of later movements spares it
  // with NUMERO>1.
  m->Numero = 1;
  (alDebe ? m->Debe : m->Haber) = Importe;
  m->Vencimiento = this;
  return m;
}

// Adds no condition of its own: the text must hold :VENCIMIENTO_ and the limits on kind and
// number. The list in memory is not touched.
int32_t TVencimiento::BorrarMovimientosPosteriores(TIBSQL* sql, const std::string& texto) {
  SetSQL(sql, {texto});
  sql->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  return Ejecutar(sql);
}

// On success the query stays open on its first row so that the kind can read its own columns;
// without rows the object is left unchanged.
int32_t TVencimiento::AbrirYLeer(TIBQuery* query) {
  const int32_t filas = Abrir(query);
  if (filas == 0) {
    query->Close();
    return 0;
  }
  query->First();
  LeerCampos(query);
  return filas;
}

// Must follow the last column read, as it closes the query. Actualizado keeps the 1 that
// LeerCampos set.
int32_t TVencimiento::TerminarConsulta(TIBQuery* query, int32_t filas) {
  Nuevo = 0;
  Modificado = 0;
  query->Close();
  return filas;
}

void TVencimiento::AnadirMovimientoCompensacion(TIBQuery* query, TMovimientoCartera* otro,
                                                double importe) {
  if (Movimientos.Empty() || otro == nullptr) return;
  // The receiver is whatever due date the first movement points to, which need not be this one;
  // this object serves only when that pointer is null.
  TVencimiento* receptor = Movimientos.Items(0)->Vencimiento;
  if (receptor == nullptr) receptor = this;
  TMovimientoCartera* m = receptor->NuevoMovimiento();
  receptor->Movimientos.Add(m);
  m->Vencimiento = receptor;
  m->Numero = static_cast<uint16_t>(m->NuevoNumero(query));
  m->Fecha = otro->Fecha;
  m->ConceptoCartera->SetCodigo(otro->ConceptoCartera ? otro->ConceptoCartera->Codigo : 0);
  m->Concepto = otro->Concepto;
  m->Contrapartida = otro->Contrapartida;
  m->SetImporte(importe);
  // VtoRef and NumRef together identify the other movement; a movement without a due date leaves 0
  // in the first.
  m->VtoRef = otro->Vencimiento != nullptr ? otro->Vencimiento->Codigo : 0;
  m->NumRef = otro->Numero;
  m->Subtipo = 'F';
  TIBSQL temporal(query->Database(), query->Transaction());
  // Must come before SaldoCero, which sums stored rows. With sums of 100.00 and 60.00, storing
  // 40.00 on the smaller side makes them equal and the receiver is marked settled.
  m->Save(&temporal);
  if (receptor->SaldoCero(query)) receptor->MarcarSaldado(&temporal);
}

double TVencimiento::ImporteUsadoDocumento(TIBQuery* query, int32_t tipoDoc, int32_t serie,
                                           int32_t numDoc, int32_t factura, char es) {
  // Without a document or an invoice there is nothing to restrict the sum
  // to, and the statement would end in a bare AND.
  if (numDoc <= 0 && factura <= 0) return 0;
  query->Close();
  // The text ends in AND on purpose; exactly one of the branches below completes it.
  SetSQL(query, {"SELECT SUM(IMPORTE_REF) AS SUMA_USADO", "FROM REFERENCIASVTO WHERE",
                 "VENCIMIENTO_=:VENCIMIENTO_ AND SERIE_REF=:SERIEDOC AND ES=:ES AND "});
  // The document number wins when both are given. Each parameter exists only once its line has
  // been added, so the binding follows the Add.
  if (numDoc > 0) {
    query->SQL().Add("TIPO_REF=:TIPODOC AND NUMDOC_REF=:NUMDOC ");
    query->ParamByName("TIPODOC").SetInteger(tipoDoc);
    query->ParamByName("NUMDOC").SetInteger(numDoc);
  } else if (factura > 0) {
    query->SQL().Add("FACTURA_REF=:FACTURA ");
    query->ParamByName("FACTURA").SetInteger(factura);
  }
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  query->ParamByName("SERIEDOC").SetInteger(serie);
  query->ParamByName("ES").SetString(std::string(1, es));
  double suma = 0;
  if (Abrir(query) > 0) {
    query->First();
    suma = query->FieldByName("SUMA_USADO").AsDouble();
  }
  query->Close();
  return suma;
}

double TVencimiento::ImportePendiente(TIBQuery* query, bool facturas) {
  query->Close();
  SetSQL(query, {"SELECT SUM(IMPORTE_REF) AS SUMA", "FROM REFERENCIASVTO ",
                 "WHERE VENCIMIENTO_=:VENCIMIENTO_ AND ES=:ES",
                 facturas ? "AND FACTURA_REF IS NOT NULL" : "AND FACTURA_REF IS NULL"});
  query->ParamByName("VENCIMIENTO_").SetInteger(Codigo);
  auto& es = query->ParamByName("ES");
  const char lado = LadoReferencias();
  if (lado == '\0') {
    // In SQL, ES=NULL matches no row, so the sum is NULL and the whole Importe is answered as
    // pending.
    es.SetNull();
  } else {
    es.SetString(std::string(1, lado));
  }
  double pendiente = Importe;
  if (Abrir(query) > 0) {
    query->First();
    auto& suma = query->FieldByName("SUMA");
    // Starts from the amount in memory, so the due date must be loaded: 500.00 with 120.00 used
    // leaves 380.00.
    if (!suma.IsNull()) pendiente = Importe - suma.AsDouble();
  }
  query->Close();
  return pendiente;
}

}  // namespace qv::business

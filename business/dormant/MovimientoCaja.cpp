/*
 * Stores and loads cash register movements and the concepts that classify them. A movement takes
 * its till, shift, warehouse and series from the shift that owns it, and its database operations
 * throw when that chain is incomplete. Saving first takes a number from the series, then inserts
 * the movement row, its portfolio movements and its payment method amounts, which all depend on
 * that number. Loading reads the movement row first and reuses the same query for the dependent
 * rows.
 */
#include "business/dormant/MovimientoCaja.h"

#include <utility>

#include "business/catalogue/Almacen.h"
#include "business/commercial/NumeroLibre.h"
#include "business/customers/Cliente.h"
#include "business/framework/Seguimiento.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/pos/Caja.h"
#include "business/pos/Turno.h"
#include "business/treasury/ImportesFP.h"
#include "business/treasury/MovimientoCartera.h"
#include "business/treasury/VencimientoTPV.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

// Reads the first row of an open load query with the object's LeerCampos;
// 1 when there was one. The query is closed.
template <typename T>
int32_t LeerPrimera(T& objeto, TIBQuery* query) {
  int32_t leidas = 0;
  // Without a row the object keeps its previous contents and flags, so the result is what tells a
  // caller whether the record was found.
  if (!query->IsEmpty()) {
    query->First();
    objeto.LeerCampos(query);
    leidas = 1;
  }
  query->Close();
  return leidas;
}

}  // namespace

// ---- TConceptoMovimientoCaja ----

TConceptoMovimientoCaja::TConceptoMovimientoCaja() {
  NombreObjeto = "Concepto Mvto Caja";
  CodigoObjeto = "CMTOCJ";
  Tabla = "CONCEPTOMOVIMIENTOCAJA";
  CamposClave = "CONCEPTO_";
  ClaveNumerica = 1;
}

TConceptoMovimientoCaja::~TConceptoMovimientoCaja() = default;

void TConceptoMovimientoCaja::Limpiar() {
  Codigo = 0;
  TipoMovimiento = 0;
  Descripcion.clear();
  CtaContable.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

// Also called by the movement's load with a row that joins the concept's table, so the column
// names used here must be present in that query too.
void TConceptoMovimientoCaja::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("Concepto_").AsInteger();
  TipoMovimiento = dataset->FieldByName("TipoMovimiento").AsInteger();
  Descripcion = dataset->FieldByName("DescripcionConcepto").AsString();
  CtaContable = dataset->FieldByName("CTACONTABLE").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TConceptoMovimientoCaja::GetClave() { return Variant(Codigo); }
std::string TConceptoMovimientoCaja::GetDescripcion() { return Descripcion; }

// Hands the search the used codes in ascending order, with 999999 as its limit. The result is
// returned and not put in Codigo; the caller has to assign it before Save.
Variant TConceptoMovimientoCaja::NuevoCodigo(TIBQuery* query) {
  SetSQL(query, {"SELECT CONCEPTO_ FROM CONCEPTOMOVIMIENTOCAJA ORDER BY CONCEPTO_ ASC;"});
  return Variant(PrimerNumeroLibre(query, 999999, "concepto de movimiento de caja"));
}

namespace {

// Shared by the insert and the update, which must therefore keep the same four parameter names.
// DESCRIPCION feeds the column DESCRIPCIONCONCEPTO.
void EnlazarConcepto(TIBSQL* sql, const TConceptoMovimientoCaja& c) {
  sql->ParamByName("CONCEPTO_").SetInteger(c.Codigo);
  sql->ParamByName("TIPOMOVIMIENTO").SetInteger(c.TipoMovimiento);
  sql->ParamByName("DESCRIPCION").SetString(c.Descripcion);
  sql->ParamByName("CTACONTABLE").SetString(c.CtaContable);
}

}  // namespace

// Inserts Codigo as it stands, without looking for a free one. The flags change after the insert,
// so an error thrown by it leaves them as they were.
int32_t TConceptoMovimientoCaja::Save(TIBSQL* sql) {
  SetSQL(sql, {"INSERT INTO CONCEPTOMOVIMIENTOCAJA (CONCEPTO_, TIPOMOVIMIENTO, DESCRIPCIONCONCEPTO, CTACONTABLE) "
               "VALUES (:CONCEPTO_, :TIPOMOVIMIENTO, :DESCRIPCION, :CTACONTABLE)"});
  EnlazarConcepto(sql, *this);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TConceptoMovimientoCaja::Update(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE CONCEPTOMOVIMIENTOCAJA SET TIPOMOVIMIENTO=:TIPOMOVIMIENTO, DESCRIPCIONCONCEPTO=:DESCRIPCION, "
               "CTACONTABLE=:CTACONTABLE WHERE CONCEPTO_=:CONCEPTO_"});
  EnlazarConcepto(sql, *this);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// Codigo must hold the wanted key before the call; the other fields are replaced when the row is
// found.
int32_t TConceptoMovimientoCaja::Consulta(TIBQuery* query) {
  SetSQL(query, {"SELECT * FROM CONCEPTOMOVIMIENTOCAJA WHERE CONCEPTO_ = :CONCEPTO_ "});
  query->ParamByName("CONCEPTO_").SetInteger(Codigo);
  Abrir(query);
  return LeerPrimera(*this, query);
}

// Only the flags change in memory: the code and the texts stay readable after the row has gone.
int32_t TConceptoMovimientoCaja::Eliminar(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM CONCEPTOMOVIMIENTOCAJA WHERE CONCEPTO_ = :CONCEPTO_"});
  sql->ParamByName("CONCEPTO_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

// ---- TMovimientoCaja ----

TMovimientoCaja::TMovimientoCaja()
    : Concepto(std::make_unique<TConceptoMovimientoCaja>()),
      Recuento(std::make_unique<TRecuentoSaldoFinal>()),
      FormasPago(std::make_unique<TConjuntoImportesFP>()) {
  // The concept, the coin count and the payment amounts exist from here on, and the methods below
  // use them without a null test. The customer is optional and has to be tested.
  NombreObjeto = "Movimiento Caja";
  CodigoObjeto = "MVTOCJ";
  Tabla = "MOVIMIENTOCAJA";
  CamposClave = "MOVIMIENTO_";
  ClaveNumerica = 1;
}

TMovimientoCaja::~TMovimientoCaja() {
  Concepto.reset();
  LimpiarMovimientosCartera();
  Cliente.reset();
  Recuento.reset();
  FormasPago.reset();
  Propietario = nullptr;
}

void TMovimientoCaja::Limpiar() {
  // Stands for no number yet: Save replaces it with one from the series, while Consulta, Update
  // and EliminarFormasPago need the real key set first.
  Movimiento = -1;
  FechaHora = qv::Now();
  Concepto->Limpiar();
  Descripcion.clear();
  Referencia.clear();
  CtaContable.clear();
  TpvPcCecabank.clear();
  Importe = 0;
  TipoMovimiento = 0;
  Contabilizado = false;
  LimpiarMovimientosCartera();
  Recuento->Limpiar();
  FormasPago->Limpiar();
}

void TMovimientoCaja::LeerCampos(TDataSet* dataset) {
  Movimiento = dataset->FieldByName("Movimiento_").AsInteger();
  FechaHora = dataset->FieldByName("FechaHora").AsDateTime();
  Concepto->Codigo = dataset->FieldByName("Concepto_").AsInteger();
  Concepto->LeerCampos(dataset);
  // The type is not written with the movement by Save or Update. A load takes it from the joined
  // concept, so changing a concept's type changes that of its movements when they are next read.
  TipoMovimiento = Concepto->TipoMovimiento;
  Descripcion = dataset->FieldByName("Descripcion").AsString();
  Referencia = dataset->FieldByName("Referencia").AsString();
  Importe = dataset->FieldByName("Importe").AsDouble();
  Contado = dataset->FieldByName("Contado").AsDouble();
  // These fifteen names must match the list in EnlazarValores and both SQL texts; a new
  // denomination has to be added in all of them.
  TRecuentoSaldoFinal& r = *Recuento;
  r.SetCant001C(dataset->FieldByName("CANT001C").AsInteger());
  r.SetCant002C(dataset->FieldByName("CANT002C").AsInteger());
  r.SetCant005C(dataset->FieldByName("CANT005C").AsInteger());
  r.SetCant010C(dataset->FieldByName("CANT010C").AsInteger());
  r.SetCant020C(dataset->FieldByName("CANT020C").AsInteger());
  r.SetCant050C(dataset->FieldByName("CANT050C").AsInteger());
  r.SetCant001E(dataset->FieldByName("CANT001E").AsInteger());
  r.SetCant002E(dataset->FieldByName("CANT002E").AsInteger());
  r.SetCant005E(dataset->FieldByName("CANT005E").AsInteger());
  r.SetCant010E(dataset->FieldByName("CANT010E").AsInteger());
  r.SetCant020E(dataset->FieldByName("CANT020E").AsInteger());
  r.SetCant050E(dataset->FieldByName("CANT050E").AsInteger());
  r.SetCant100E(dataset->FieldByName("CANT100E").AsInteger());
  r.SetCant200E(dataset->FieldByName("CANT200E").AsInteger());
  r.SetCant500E(dataset->FieldByName("CANT500E").AsInteger());
  Tarjeta = dataset->FieldByName("Tarjeta").AsDouble();
  // Anything other than "S" reads as not posted; EnlazarValores writes "S" or "N".
  Contabilizado = dataset->FieldByName("CONTABILIZADO").AsString() == "S";
  CtaContable = dataset->FieldByName("CTACONTABLE").AsString();
  // Dropped first, so that reloading into the same object does not keep the customer of an earlier
  // row.
  Cliente.reset();
  if (const auto& cliente = dataset->FieldByName("CLIENTE_"); !cliente.IsNull()) {
    // Only the number, the tax identifier and the name are filled in; the object is not a full
    // load of the customer.
    auto c = std::make_unique<TCliente>();
    c->SetCliente(cliente.AsInteger());
    c->SetNIF(dataset->FieldByName("NIF").AsString());
    c->SetNombre(dataset->FieldByName("nombre").AsString());
    Cliente = std::move(c);
  }
  // FindField gives null for an absent column where FieldByName would raise, so a dataset without
  // this column is accepted and leaves the text as it was.
  if (auto* f = dataset->FindField("TPVPC_CECABANK")) TpvPcCecabank = f->AsString();
}

// The loaded movements may point to due dates held in the second list, so the movements go first.
// The other order would leave them pointing to entries already removed.
void TMovimientoCaja::LimpiarMovimientosCartera() {
  MovimientosCartera.Clear();
  vencimientosPropios_.Clear();
}

void TMovimientoCaja::SetTotalFormasPago(double v) { FormasPago->SetTotal(v); }

// Checks the whole chain of owner, shift, till, series and warehouse in one place, so that callers
// can dereference each link. A till without a warehouse throws even for a caller that needs just
// the series.
const TTurno& TMovimientoCaja::TurnoPropietario() const {
  const TTurno* turno = Propietario != nullptr ? Propietario->Turno : nullptr;
  if (turno == nullptr || !turno->Caja || !turno->Caja->Serie || !turno->Caja->Almacen) {
    throw qv::Exception("El movimiento de caja no pertenece a ningún turno con caja");
  }
  return *turno;
}

// Gives the till's own series object, not a copy, so the counter that Save advances through it is
// seen by whoever else uses that series.
TSerie& TMovimientoCaja::SerieCaja() const { return *TurnoPropietario().Caja->Serie; }

Variant TMovimientoCaja::NuevoCodigo(TIBQuery* query) {
  SetSQL(query, {"SELECT MOVIMIENTO_ FROM MOVIMIENTOCAJA WHERE SERIE_=:SERIE_ ORDER BY MOVIMIENTO_ ASC;"});
  query->ParamByName("SERIE_").SetInteger(SerieCaja().SERIE_);
  // Numbers are looked for within the series, so two series may use the same one. The limit is one
  // below the largest int32_t: Save adds 1 to the result, and 2147483646 + 1 still fits.
  return Variant(PrimerNumeroLibre(query, 2147483646, "movimiento de caja"));
}

// Binds the full six-part key, for the insert and for the WHERE of the update. The values come
// from the shift as it is now, so if its till, number or opening date changed after the save, the
// update no longer matches the stored row.
void TMovimientoCaja::EnlazarClave(TIBSQL* sql) const {
  const TTurno& turno = TurnoPropietario();
  sql->ParamByName("CAJA_").SetInteger(turno.Caja->Codigo);
  sql->ParamByName("TURNO_").SetInteger(turno.Numero);
  sql->ParamByName("ALMACEN_").SetString(turno.Caja->Almacen->GetCodigo());
  sql->ParamByName("SERIE_").SetInteger(turno.Caja->Serie->SERIE_);
  sql->ParamByName("FECHA_APERTURA_").SetDateTime(turno.FechaApertura);
  sql->ParamByName("MOVIMIENTO_").SetInteger(Movimiento);
}

void TMovimientoCaja::EnlazarValores(TIBSQL* sql) const {
  sql->ParamByName("FECHAHORA").SetDateTime(FechaHora);
  sql->ParamByName("CONCEPTO_").SetInteger(Concepto->Codigo);
  sql->ParamByName("DESCRIPCION").SetString(Descripcion);
  sql->ParamByName("REFERENCIA").SetString(Referencia);
  sql->ParamByName("IMPORTE").SetDouble(Importe);
  sql->ParamByName("contado").SetDouble(Contado);
  sql->ParamByName("tarjeta").SetDouble(Tarjeta);
  // The total is taken as the payment amounts hold it at this moment; it is not added up here from
  // the items.
  sql->ParamByName("OTRASFP").SetDouble(FormasPago->Total);
  // Both the insert and the update set this mark to "N", whatever the row held before.
  sql->ParamByName("SINCRONIZADO").SetString("N");
  sql->ParamByName("ctacontable").SetString(CtaContable);
  sql->ParamByName("contabilizado").SetString(Contabilizado ? "S" : "N");
  if (Cliente) {
    sql->ParamByName("CLIENTE_").SetInteger(Cliente->CLIENTE_);
  } else {
    // Bound explicitly, so that an update after the customer was removed clears the stored one.
    sql->ParamByName("CLIENTE_").SetNull();
  }
  sql->ParamByName("TPVPC_CECABANK").SetString(TpvPcCecabank);
  const TRecuentoSaldoFinal& r = *Recuento;
  const std::pair<const char*, int32_t> cantidades[] = {
      {"CANT001C", r.Cant001C}, {"CANT002C", r.Cant002C}, {"CANT005C", r.Cant005C}, {"CANT010C", r.Cant010C},
      {"CANT020C", r.Cant020C}, {"CANT050C", r.Cant050C}, {"CANT001E", r.Cant001E}, {"CANT002E", r.Cant002E},
      {"CANT005E", r.Cant005E}, {"CANT010E", r.Cant010E}, {"CANT020E", r.Cant020E}, {"CANT050E", r.Cant050E},
      {"CANT100E", r.Cant100E}, {"CANT200E", r.Cant200E}, {"CANT500E", r.Cant500E}};
  // Each name serves as the parameter name, so it must appear with the same spelling in both
  // statements.
  for (const auto& [nombre, valor] : cantidades) sql->ParamByName(nombre).SetInteger(valor);
}

int32_t TMovimientoCaja::Save(TIBSQL* sql) {
  {
    // Runs in the caller's transaction, so numbers of movements inserted there but not yet
    // committed count as used. The block ends this query before the insert is prepared.
    TIBQuery temporal(sql->Database(), sql->Transaction());
    const int32_t libre = NuevoCodigo(&temporal).ToInt();
    TSerie& serie = SerieCaja();
    serie.UpdateSigMovimientoCaja(sql, libre + 1);
    // Read back from the series instead of using the free number directly. If 4 is free, the
    // series is given 5; with its counter then at 5, the movement becomes 4. This must come before
    // the key is bound, and before the dependent rows that use the number.
    Movimiento = serie.SIGMOVIMIENTOCAJA - 1;
  }
  SetSQL(sql, {"INSERT INTO MOVIMIENTOCAJA (CAJA_, TURNO_, ALMACEN_, SERIE_, FECHA_APERTURA_, MOVIMIENTO_, FECHAHORA, "
               "CONCEPTO_, DESCRIPCION, REFERENCIA, IMPORTE, contado, tarjeta, OTRASFP, SINCRONIZADO, ctacontable, "
               "contabilizado, CLIENTE_, TPVPC_CECABANK, CANT001C, CANT002C, CANT005C, CANT010C, CANT020C, CANT050C, "
               "CANT001E, CANT002E, CANT005E, CANT010E, CANT020E, CANT050E, CANT100E, CANT200E, CANT500E)",
               "VALUES (:CAJA_, :TURNO_, :ALMACEN_, :SERIE_, :FECHA_APERTURA_, :MOVIMIENTO_, :FECHAHORA, :CONCEPTO_, "
               ":DESCRIPCION, :REFERENCIA, :IMPORTE, :contado, :tarjeta, :OTRASFP, :SINCRONIZADO, :ctacontable, "
               ":contabilizado, :CLIENTE_, :TPVPC_CECABANK, :CANT001C, :CANT002C, :CANT005C, :CANT010C, :CANT020C, "
               ":CANT050C, :CANT001E, :CANT002E, :CANT005E, :CANT010E, :CANT020E, :CANT050E, :CANT100E, :CANT200E, "
               ":CANT500E)"});
  EnlazarClave(sql);
  EnlazarValores(sql);
  const int32_t filas = Ejecutar(sql);
  // The dependent rows are written after the movement and replace the text of the same statement.
  // Their counts are dropped; the result is that of the movement's own insert.
  GuardarMovimientosCartera(sql);
  InsertarFormasPago(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TMovimientoCaja::Update(TIBSQL* sql) {
  SetSQL(sql, {"UPDATE MOVIMIENTOCAJA SET FECHAHORA=:FECHAHORA, CONCEPTO_=:CONCEPTO_, DESCRIPCION=:DESCRIPCION, "
               "REFERENCIA=:REFERENCIA, IMPORTE=:IMPORTE, contado=:contado, tarjeta=:tarjeta, OTRASFP=:OTRASFP, "
               "SINCRONIZADO=:SINCRONIZADO, ctacontable=:ctacontable, contabilizado=:contabilizado, "
               "cliente_=:CLIENTE_, TPVPC_CECABANK=:TPVPC_CECABANK, CANT001C=:CANT001C, CANT002C=:CANT002C, "
               "CANT005C=:CANT005C, CANT010C=:CANT010C, CANT020C=:CANT020C, CANT050C=:CANT050C, CANT001E=:CANT001E, "
               "CANT002E=:CANT002E, CANT005E=:CANT005E, CANT010E=:CANT010E, CANT020E=:CANT020E, CANT050E=:CANT050E, "
               "CANT100E=:CANT100E, CANT200E=:CANT200E, CANT500E=:CANT500E",
               "WHERE CAJA_=:CAJA_ AND TURNO_=:TURNO_ AND ALMACEN_=:ALMACEN_ AND SERIE_=:SERIE_ AND "
               "FECHA_APERTURA_=:FECHA_APERTURA_ AND MOVIMIENTO_=:MOVIMIENTO_"});
  EnlazarClave(sql);
  EnlazarValores(sql);
  const int32_t filas = Ejecutar(sql);
  // Payment rows are replaced as a whole, which also removes those of items no longer in the list
  // and lets the numbering start at 0 again. Portfolio movements are not written by an update.
  EliminarFormasPago(sql);
  InsertarFormasPago(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TMovimientoCaja::Consulta(TIBQuery* query) {
  // Read before the query is touched, so that a movement without a complete shift throws at once.
  const int32_t serie = SerieCaja().SERIE_;
  // The concept is an inner join, so a movement whose concept no longer exists is not found. The
  // customer is a left join, because a movement may have none.
  SetSQL(query, {"SELECT * FROM MOVIMIENTOCAJA M ",
                 "JOIN CONCEPTOMOVIMIENTOCAJA CM ON (M.CONCEPTO_=CM.CONCEPTO_) LEFT JOIN CLIENTE C ON "
                 "C.CLIENTE_=M.CLIENTE_ ",
                 "WHERE SERIE_=:SERIE_ AND MOVIMIENTO_=:MOVIMIENTO_"});
  query->ParamByName("SERIE_").SetInteger(serie);
  query->ParamByName("MOVIMIENTO_").SetInteger(Movimiento);
  Abrir(query);
  const int32_t leidas = LeerPrimera(*this, query);
  // The query was closed by the read above and can be reused. Both lists are loaded even when the
  // movement was not found, so that nothing from an earlier load remains in them; the result
  // counts the movement alone.
  CargarMovimientosCartera(query, serie);
  CargarFormasPago(query);
  return leidas;
}

int32_t TMovimientoCaja::CargarMovimientosCartera(TIBQuery* query, int32_t serie) {
  LimpiarMovimientosCartera();
  SetSQL(query, {"SELECT * FROM MOVIMIENTOCARTERA M JOIN MOVIMIENTOCAJA CAJ ON CAJ.MOVIMIENTO_=M.MOVIMIENTOCAJA_ AND "
                 "CAJ.SERIE_=M.SERIE_MOV_",
                 "JOIN CONCEPTOMOVIMIENTOCAJA CM ON (CM.CONCEPTO_=CAJ.CONCEPTO_) LEFT JOIN CLIENTE C ON "
                 "C.CLIENTE_=CAJ.CLIENTE_ ",
                 "WHERE M.MOVIMIENTOCAJA_=:MOV and m.serie_mov_=:serie_mov_", "ORDER BY M.VENCIMIENTO_, M.NUMERO ASC;"});
  query->ParamByName("MOV").SetInteger(Movimiento);
  query->ParamByName("serie_mov_").SetInteger(serie);
  const int32_t filas = Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    auto* m = new TMvtoCarteraCobro();
    // Added to the list before its fields are read, so that the list already holds it if the
    // reading throws.
    MovimientosCartera.Add(m);
    m->LeerCampos(query);
    // When the fields bring no due date, a bare one is made to carry the code. It is kept in the
    // list of own due dates, which is emptied together with the movements.
    if (m->Vencimiento == nullptr) {
      auto* vto = new TVencimientoTPV();
      vencimientosPropios_.Add(vto);
      m->Vencimiento = vto;
    }
    m->Vencimiento->Codigo = query->FieldByName("VENCIMIENTO_").AsInteger();
    // Points back to this object, so it must outlive the loaded movements or clear them first.
    m->MovimientoCaja = this;
  }
  query->Close();
  return filas;
}

int32_t TMovimientoCaja::GuardarMovimientosCartera(TIBSQL* sql) {
  TIBQuery temporal(sql->Database(), sql->Transaction());
  int32_t filas = 0;
  for (TMovimientoCartera* m : MovimientosCartera) {
    m->MovimientoCaja = this;
    // Asked for inside the loop, after the previous movement was saved, so that the query, which
    // shares the transaction, can see that row. The number has to fit in 16 bits, 65535 at most.
    m->Numero = static_cast<uint16_t>(m->NuevoNumero(&temporal));
    filas += m->Save(sql);
  }
  return filas;
}

int32_t TMovimientoCaja::CargarFormasPago(TIBQuery* query) {
  FormasPago->Limpiar();
  // List and total are both reset, so that loading twice does not build on the amounts of the
  // first load.
  FormasPago->SetTotal(0);
  // The account stored with the movement goes before the payment method's present one, which
  // stands in where InsertarFormasPago stored null.
  SetSQL(query, {"SELECT MFP.FORMAPAGO_,MFP.DESCFORMAPAGO AS DESCRIPCION, MFP.IMPORTE, COALESCE(MFP.CTACONTABLEFP, "
                 "FP.CTACONTABLE) AS CTACONTABLE, FP.*",
                 "FROM MOVIMIENTOCAJA_FP MFP JOIN FORMAPAGO FP ON MFP.FORMAPAGO_=FP.FORMAPAGO_",
                 "WHERE MFP.SERIE_=:SERIE_ AND MFP.MOVIMIENTO_=:MOVIMIENTO_", "ORDER BY MFP.NUMERO ASC;"});
  query->ParamByName("SERIE_").SetInteger(SerieCaja().SERIE_);
  query->ParamByName("MOVIMIENTO_").SetInteger(Movimiento);
  const int32_t filas = Abrir(query);
  for (query->First(); !query->Eof(); query->Next()) {
    FormasPago->Anadir(query, query->FieldByName("IMPORTE").AsDouble());
  }
  query->Close();
  return filas;
}

int32_t TMovimientoCaja::InsertarFormasPago(TIBSQL* sql) {
  // The text is set once and the loop only binds new values, so each parameter has to be bound for
  // every item or it would keep the previous one's value. Without items nothing is executed and
  // the result is 0.
  SetSQL(sql, {"INSERT INTO MOVIMIENTOCAJA_FP (SERIE_, MOVIMIENTO_, NUMERO, FORMAPAGO_, DESCFORMAPAGO, CTACONTABLEFP, "
               "IMPORTE) VALUES (:SERIE_, :MOVIMIENTO_, :NUMERO, :FORMAPAGO_, :DESCFORMAPAGO, :CTACONTABLEFP, "
               ":IMPORTE)"});
  const int32_t serie = SerieCaja().SERIE_;
  const int32_t n = FormasPago->Items.Count();
  for (int32_t i = 0; i < n; ++i) {
    const TImporteFP& item = *FormasPago->Item(i);
    sql->ParamByName("SERIE_").SetInteger(serie);
    sql->ParamByName("MOVIMIENTO_").SetInteger(Movimiento);
    // The position in the list, from 0: three items are stored as 0, 1 and 2, and the load sorts
    // by this column.
    sql->ParamByName("NUMERO").SetString(std::to_string(i));
    sql->ParamByName("FORMAPAGO_").SetInteger(item.FormaPago->GetCodigo());
    sql->ParamByName("DESCFORMAPAGO").SetString(item.FormaPago->GetDescripcion());
    const std::string& cuenta = item.FormaPago->GetCuentaContable();
    // An account made of blanks is stored as null; as a text it would win in the load's COALESCE
    // and hide the payment method's own account.
    if (qv::Trim(cuenta).empty()) {
      sql->ParamByName("CTACONTABLEFP").SetNull();
    } else {
      sql->ParamByName("CTACONTABLEFP").SetString(cuenta);
    }
    sql->ParamByName("IMPORTE").SetDouble(item.Importe);
    Ejecutar(sql);  // prepared once, for the first item
  }
  return n;
}

// Needs the movement's number as stored, since series and number alone select the rows. It
// replaces the statement's text, so whoever calls it must set a new one before going on.
int32_t TMovimientoCaja::EliminarFormasPago(TIBSQL* sql) {
  SetSQL(sql, {"DELETE FROM MOVIMIENTOCAJA_FP WHERE SERIE_=:SERIE_ AND MOVIMIENTO_=:MOVIMIENTO_"});
  sql->ParamByName("SERIE_").SetInteger(SerieCaja().SERIE_);
  sql->ParamByName("MOVIMIENTO_").SetInteger(Movimiento);
  return Ejecutar(sql);
}

}  // namespace qv::business

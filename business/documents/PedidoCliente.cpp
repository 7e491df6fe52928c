#include "business/documents/PedidoCliente.h"

#include <cmath>
#include <string>
#include <vector>

#include "business/catalogue/PosibleCliente.h"
#include "business/documents/RoundingGuard.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/LineaAlmacen.h"
#include "business/lines/Serie.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business {

using qv::db::TDataSet;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

TPedidoCliente::TPedidoCliente() : PosibleCliente(std::make_unique<TPosibleCliente>()) {
  NombreDocumento = "Pedido Cliente";
  CodigoTipo = "PEDV";
  NombreClase = "TPedidoCliente";
  TIPO_ = kTipoPedido;
  SetMueveStock(false);
  SetEsAlbaran(false);
  SetCobrado(false);
  SetTieneServido(true);
  SetTienePedido(false);
}

TPedidoCliente::~TPedidoCliente() = default;

std::string TPedidoCliente::GetDescripcion() { return Titulo("Pedido de Venta"); }

namespace {

void ComprobarAnticipoPedido(const TPedidoCliente& p) {
  const double a = RedondearCentimos(p.ANTICIPOTOTAL);
  if (a > 0 && a > RedondearCentimos(p.TOTAL)) throw qv::Exception("El anticipo no puede superar el total del documento");
}

// A refused advance before anything is written: shown, and nothing stored.
bool AnticipoAceptado(const TPedidoCliente& p) {
  try {
    ComprobarAnticipoPedido(p);
    return true;
  } catch (const qv::Exception& e) {
    qv::ShowInformation("Error", e.Message());
    return false;
  }
}

}  // namespace

void TPedidoCliente::AsignarPropias(TIBSQL* sql, bool sinPosible) {
  sql->ParamByName("SERVIDO").SetInteger(SERVIDO);
  sql->ParamByName("COMPRADO").SetInteger(COMPRADO);
  sql->ParamByName("FINALIZADO").SetString(EscribirSN(FINALIZADO));
  if (SERVIDO == 1 || SERVIDO == 2) sql->ParamByName("FECHAREALENTREGA").SetDateTime(FECHAREALENTREGA);
  if (static_cast<int64_t>(FECHAPREVENTREGA) != 0) {
    sql->ParamByName("FECHAPREVENTREGA").SetDateTime(FECHAPREVENTREGA);
  } else {
    sql->ParamByName("FECHAPREVENTREGA").SetNull();
  }
  if (!sinPosible) sql->ParamByName("POSIBLECLIENTE_").SetInteger(PosibleCliente->Codigo);
}

int32_t TPedidoCliente::ActualizarPropio(TIBSQL* sql, bool sinPosible) {
  const bool servido = SERVIDO == 1 || SERVIDO == 2;
  SetSQL(sql, {"UPDATE SALIDAALMACEN SET ",
               std::string(sinPosible ? "" : "POSIBLECLIENTE_=:POSIBLECLIENTE_, ") +
                   "SERVIDO=:SERVIDO, FECHAPREVENTREGA=:FECHAPREVENTREGA, ",
               std::string("COMPRADO=:COMPRADO, FINALIZADO=:FINALIZADO") +
                   (servido ? ", FECHAREALENTREGA=:FECHAREALENTREGA" : ""),
               "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMEROSALIDA_=:NUMEROSALIDA_"});
  sql->ParamByName("TIPO_").SetInteger(kTipoPedido);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  AsignarPropias(sql, sinPosible);
  return Ejecutar(sql);
}

int32_t TPedidoCliente::GuardarPropio(TIBSQL* sql, const char* paso) {
  try {
    SERVIDO = CalcularServido();
    COMPRADO = CalcularComprado();
    const int32_t filas = ActualizarPropio(sql, false);
    EliminarAnticipos(sql);
    if (!Anticipos.Empty()) GuardarAnticipos(sql);
    return filas;
  } catch (const qv::Exception& e) {
    InformarFallo(paso, e);
    throw;
  }
}

std::vector<const char*> TPedidoCliente::ColumnasPropiasInsert() {
  // The states follow the lines, taken once the header has passed its
  // checks (a refused store leaves them as they were). The prospect and both
  // dates are columns of every kind's insert: their values are bound here.
  SERVIDO = CalcularServido();
  COMPRADO = CalcularComprado();
  return {};
}

void TPedidoCliente::AsignarPropiasInsert(TIBSQL* sql) { AsignarPropias(sql, false); }

int32_t TPedidoCliente::Save(TIBSQL* sql) {
  if (!AnticipoAceptado(*this)) return 0;
  // The order's own columns go in with the header insert: the row is
  // written once, with the values that the own update would give it (an
  // update of a row written earlier in the transaction costs a copy of the
  // whole wide row, and makes the series' next counter write dear too).
  // A failure past the header insert has been reported and reaches the
  // caller from here.
  const int32_t filas = TAlbaranVenta::Save(sql);
  if (filas == 0) return 0;
  try {
    // Just inserted under a number no stored document held: no advances
    // stored to delete.
    if (!Anticipos.Empty()) GuardarAnticipos(sql);
  } catch (const qv::Exception& e) {
    InformarFallo("Save", e);
    throw;
  }
  Nuevo = false;
  Modificado = false;
  if (OnCambio) OnCambio(nullptr);
  return filas;
}

int32_t TPedidoCliente::Update(TIBSQL* sql) {
  if (!AnticipoAceptado(*this)) return 0;
  const qv::TDateTime prevista = FECHAPREVENTREGA;
  const qv::TDateTime real = FECHAREALENTREGA;
  const int32_t cabecera = TAlbaranVenta::Update(sql);
  FECHAPREVENTREGA = prevista;
  FECHAREALENTREGA = real;
  // A header the base refused (and reported) refuses the order as a whole.
  if (cabecera == 0) return 0;
  return GuardarPropio(sql, "Update");
}

int32_t TPedidoCliente::SetDatos(TDataSet* ds) {
  TAlbaranVenta::SetDatos(ds);
  auto* origen = dynamic_cast<TIBQuery*>(ds);
  TIBQuery q(origen != nullptr ? origen->Database() : nullptr, origen != nullptr ? origen->Transaction() : nullptr);
  FECHAPREVENTREGA = ds->FieldByName("FECHAPREVENTREGA").AsDateTime();
  FECHAREALENTREGA = ds->FieldByName("FECHAREALENTREGA").AsDateTime();
  SERVIDO = ds->FieldByName("SERVIDO").AsInteger();
  PosibleCliente->Codigo = ds->FieldByName("POSIBLECLIENTE_").AsInteger();
  if (PosibleCliente->Codigo != 0) PosibleCliente->Consulta(&q);
  COMPRADO = ds->FieldByName("COMPRADO").AsInteger();
  ANTICIPO = ds->FieldByName("ANTICIPO").AsDouble();
  ANTICIPOTOTAL = ds->FieldByName("ANTICIPOTOTAL").AsDouble();
  CargarAnticipos(&q);
  FINALIZADO = ds->FieldByName("FINALIZADO").AsString() == "S";
  return 0;
}

int32_t TPedidoCliente::CargarLineas(TIBQuery* query) {
  const int32_t filas = TAlbaranVenta::CargarLineas(query);
  COMPRADO = CalcularComprado();
  query->Close();
  return filas;
}

int32_t TPedidoCliente::RecargarCabecera(TIBQuery* query) {
  const int32_t filas = TAlbaranVenta::RecargarCabecera(query);
  if (AbrirCabecera(query) > 0) {
    PosibleCliente->Codigo = query->FieldByName("POSIBLECLIENTE_").AsInteger();
    COMPRADO = query->FieldByName("COMPRADO").AsInteger();
  }
  return filas;
}

int32_t TPedidoCliente::Eliminar(TIBSQL* sql) {
  Nuevo = false;
  Modificado = false;
  EliminarReferencias(sql);
  EliminarAnticipos(sql);
  EliminarReferenciasVto(sql);
  SetSQL(sql, {"DELETE FROM SALIDAALMACEN WHERE NUMEROSALIDA_ = :NUMEROSALIDA_ AND SERIE_ = :SERIE_ AND TIPO_ = :TIPO_"});
  sql->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("TIPO_").SetInteger(TIPO_);
  return Ejecutar(sql);
}

int32_t TPedidoCliente::EliminarReferencias(TIBSQL* sql) {
  int32_t filas = 0;
  for (const char* tabla : {"DELETE FROM REFERENCIASSALIDA ", "DELETE FROM REFERENCIASENTRADA "}) {
    SetSQL(sql, {tabla, "WHERE (NUMERO_=:NUMERO_ AND SERIE_=:SERIE_ AND TIPO_=:TIPO_ ", "AND ES=:ES) ",
                 "OR (NUMERO_REF=:NUMERO_ AND SERIE_REF=:SERIE_ AND TIPO_REF=:TIPO_ ", "AND ES_REF=:ES_REF) "});
    sql->ParamByName("NUMERO_").SetInteger(Numero);
    sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
    sql->ParamByName("TIPO_").SetInteger(kTipoPedido);
    sql->ParamByName("ES").SetString("S");
    sql->ParamByName("ES_REF").SetString("S");
    filas = Ejecutar(sql);
  }
  EliminarLineas(sql);
  return filas;
}

void TPedidoCliente::CalcularDescuentosLinea(TLineaAlmacen* linea) { TAlbaranVenta::CalcularDescuentosLinea(linea); }

int32_t TPedidoCliente::ActualizarEstadoServido(TIBSQL* sql) {
  // The database keeps no served state of its own: the lines' states follow
  // their stored served quantities, and the order's follows its lines. A
  // line of quantity 0 has nothing to serve: it counts as served.
  // Serving writes each line it serves with its new state already
  // (ServirCantidad): only a line whose stored state is not the one its
  // quantities give is written here.
  static const std::string estado = EstadoServidoSegun("CANT_SERVIDA");
  SetSQL(sql, {"UPDATE LINEASALIDA SET SERVIDO = " + estado,
               "WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_ AND SERVIDO IS DISTINCT FROM " + estado});
  sql->ParamByName("TIPO_").SetInteger(kTipoPedido);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMERO_").SetInteger(Numero);
  Ejecutar(sql);
  // The order's state counts the lines with something to serve; an order
  // of none but zero lines follows them (served). The stored bought state
  // comes along (NULL: the order has no stored row, and keeps its own); the
  // served state is the one the lines give.
  SetSQL(sql, {"SELECT SUM(CASE WHEN SERVIDO = 0 THEN 1 ELSE 0 END) AS NINGUNA, ",
               "SUM(CASE WHEN SERVIDO = 1 AND ABS(CANTIDAD) >= 0.000001 THEN 1 ELSE 0 END) AS SERVIDAS, ",
               "SUM(CASE WHEN ABS(CANTIDAD) >= 0.000001 THEN 1 ELSE 0 END) AS TODAS, COUNT(*) AS LINEAS, ",
               "(SELECT COALESCE(S.COMPRADO, 0) FROM SALIDAALMACEN S WHERE S.TIPO_=:TIPO_ AND S.SERIE_=:SERIE_ AND "
               "S.NUMEROSALIDA_=:NUMERO_) AS COMPRADO ",
               "FROM LINEASALIDA WHERE TIPO_=:TIPO_ AND SERIE_=:SERIE_ AND NUMERO_=:NUMERO_"});
  sql->ParamByName("TIPO_").SetInteger(kTipoPedido);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("NUMERO_").SetInteger(Numero);
  sql->ExecQuery();
  const int32_t todas = sql->FieldByName("TODAS").AsInteger();
  const int32_t ninguna = sql->FieldByName("NINGUNA").AsInteger();
  const int32_t servidas = sql->FieldByName("SERVIDAS").AsInteger();
  const int32_t lineas = sql->FieldByName("LINEAS").AsInteger();
  if (const qv::db::TField& comprado = sql->FieldByName("COMPRADO"); !comprado.IsNull()) {
    COMPRADO = comprado.AsInteger();
  }
  sql->Close();
  SERVIDO = todas == 0 ? (lineas > 0 ? 1 : 0) : ninguna == todas ? 0 : (servidas == todas ? 1 : 2);
  FINALIZADO = SERVIDO == 1;
  return ActualizarPropio(sql, true);
}

double TPedidoCliente::ImportePendienteServir(TIBQuery* query) {
  if (SERVIDO == 0) return TOTAL;
  if (SERVIDO != 2) return 0;
  SetSQL(query, {"SELECT L.CANTIDAD, L.CANT_SERVIDA, L.IMPORTETOTAL, L.IMPORTEIVA, L.IMPORTERECARGO FROM LINEASALIDA L",
                 "WHERE L.TIPO_=:TIPO_ AND L.SERIE_=:SERIE_ AND L.NUMERO_=:NUMERO_"});
  query->ParamByName("TIPO_").SetInteger(kTipoPedido);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("NUMERO_").SetInteger(Numero);
  Abrir(query);
  double suma = 0;
  for (query->First(); !query->Eof(); query->Next()) {
    const double cantidad = query->FieldByName("CANTIDAD").AsDouble();
    const double resto = cantidad - query->FieldByName("CANT_SERVIDA").AsDouble();
    if (resto > 0) {
      suma += resto *
              (query->FieldByName("IMPORTETOTAL").AsDouble() + query->FieldByName("IMPORTEIVA").AsDouble() +
               query->FieldByName("IMPORTERECARGO").AsDouble()) /
              cantidad;
    }
  }
  query->Close();
  return suma;
}

}  // namespace qv::business

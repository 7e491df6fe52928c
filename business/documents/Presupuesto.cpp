/*
 * Stores and loads a sales quote as a SALIDAALMACEN row on top of the delivery note's code. A
 * store runs the base's save or update first and then a second UPDATE with the quote's own
 * columns, so the row must already exist by then. PEDIDO is recomputed from the lines at each
 * store and after they are loaded. A failure in the quote's own store step is reported and
 * rethrown to the caller.
 */
#include "business/documents/Presupuesto.h"

#include "business/catalogue/Almacen.h"
#include "business/catalogue/PosibleCliente.h"
#include "business/documents/ContadorSerie.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business {

using qv::db::TDataSet;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

// The prospect is created empty here because the stores and loads below read its code without a
// null check.
TPresupuesto::TPresupuesto() : PosibleCliente(std::make_unique<TPosibleCliente>()) {
  TIPO_ = kTipoPresupuesto;
  NombreDocumento = "Presupuesto Venta";
  CodigoTipo = "PRESV";
  NombreClase = "TPresupuesto";
  SetMueveStock(false);
  SetEsAlbaran(false);
  SetCobrado(false);
  SetTieneServido(false);
  SetTienePedido(true);
}

TPresupuesto::~TPresupuesto() = default;

std::string TPresupuesto::GetDescripcion() { return Titulo("Presupuesto de Venta"); }

// The state comes as a parameter because Update may store one that differs from the member.
int32_t TPresupuesto::ActualizarPropio(TIBSQL* sql, int16_t estado) {
  SetSQL(sql, {"UPDATE SALIDAALMACEN SET ",
               "FECHAVIGENCIA =:FECHAVIGENCIA , FECHAENTREGA =:FECHAENTREGA, ESTADOPRESUPUESTO=:ESTADOPRESUPUESTO, "
               "PEDIDO=:PEDIDO, POSIBLECLIENTE_=:POSIBLECLIENTE_, FINALIZADO=:FINALIZADO",
               "WHERE NUMEROSALIDA_ =:NUMEROSALIDA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
  sql->ParamByName("NUMEROSALIDA_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("TIPO_").SetInteger(TIPO_);
  // A date whose integer value is 0 means none and is stored as NULL.
  auto fecha = [&](const char* n, qv::TDateTime v) {
    if (static_cast<int64_t>(v) != 0) {
      sql->ParamByName(n).SetDateTime(v);
    } else {
      sql->ParamByName(n).SetNull();
    }
  };
  fecha("FECHAVIGENCIA", FECHAVIGENCIA);
  fecha("FECHAENTREGA", FECHAENTREGA);
  sql->ParamByName("PEDIDO").SetSmallInt(static_cast<int16_t>(PEDIDO));
  sql->ParamByName("ESTADOPRESUPUESTO").SetSmallInt(estado);
  sql->ParamByName("POSIBLECLIENTE_").SetInteger(PosibleCliente->Codigo);
  sql->ParamByName("FINALIZADO").SetString(EscribirSN(FINALIZADO));
  return Ejecutar(sql);
}

int32_t TPresupuesto::Save(TIBSQL* sql) {
  {
    TIBQuery q(sql->Database(), sql->Transaction());
    if (Almacen->Consulta(&q) <= 0) throw qv::Exception("¡El almacén indicado no existe!");
    // A quote that already has a number keeps it and leaves the series counter alone.
    if (Numero == 0) {
      // The counter as stored now, not as the object was last loaded.
      Serie->Consulta(&q);
      const int32_t n = NuevoNumero(&q);
      q.Close();
      EscribirContadorSerie(sql, *Serie, kTipoPresupuesto, n + 1);
      // The number is read back from the series object, so this relies on the counter write
      // leaving n + 1 there: with n = 25 it holds 26, and Numero becomes 25.
      Numero = Serie->SIGPRESUPUESTOVENTA - 1;
    }
  }
  if (TAlbaranVenta::Save(sql) == 0) return 0;
  try {
    PEDIDO = EstadoPedidoLineas();
    return ActualizarPropio(sql, ESTADOPRESUPUESTO);
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Save - Presupuesto: \n\n" + e.Message());
    throw;
  }
}

int32_t TPresupuesto::Update(TIBSQL* sql) {
  // A header the base refused (and reported) refuses the quote as a whole.
  if (TAlbaranVenta::Update(sql) == 0) return 0;
  try {
    PEDIDO = EstadoPedidoLineas();
    // PEDIDO 1 or 2 stores state 1, otherwise the quote's own state goes in. The member follows
    // only for 1: with PEDIDO 2 and state 0 the row gets 1 and the object keeps 0.
    const int16_t estado = PEDIDO == 1 || PEDIDO == 2 ? int16_t{1} : ESTADOPRESUPUESTO;
    if (PEDIDO == 1) ESTADOPRESUPUESTO = 1;
    return ActualizarPropio(sql, estado);
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Update - Presupuesto: \n\n" + e.Message());
    throw;
  }
}

int32_t TPresupuesto::SetDatos(TDataSet* ds) {
  TAlbaranVenta::SetDatos(ds);
  try {
    auto* origen = dynamic_cast<TIBQuery*>(ds);
    TIBQuery q(origen != nullptr ? origen->Database() : nullptr, origen != nullptr ? origen->Transaction() : nullptr);
    FECHAENTREGA = ds->FieldByName("FECHAENTREGA").AsDateTime();
    FECHAVIGENCIA = ds->FieldByName("FECHAVIGENCIA").AsDateTime();
    ESTADOPRESUPUESTO = static_cast<int16_t>(ds->FieldByName("ESTADOPRESUPUESTO").AsInteger());
    PEDIDO = ds->FieldByName("PEDIDO").AsInteger();
    PosibleCliente->Codigo = ds->FieldByName("POSIBLECLIENTE_").AsInteger();
    if (PosibleCliente->Codigo != 0) PosibleCliente->Consulta(&q);
    FINALIZADO = ds->FieldByName("FINALIZADO").AsString() == "S";
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "SetDatos - Presupuesto de Venta: \n\n" + e.Message());
  }
  return 0;
}

int32_t TPresupuesto::RecargarCabecera(TIBQuery* query) {
  const int32_t filas = TAlbaranVenta::RecargarCabecera(query);
  if (AbrirCabecera(query) > 0) {
    // Only the prospect's code is refreshed, without looking up its other data as SetDatos does.
    PosibleCliente->Codigo = query->FieldByName("POSIBLECLIENTE_").AsInteger();
    ESTADOPRESUPUESTO = static_cast<int16_t>(query->FieldByName("ESTADOPRESUPUESTO").AsInteger());
  }
  return filas;
}

int32_t TPresupuesto::CargarLineas(TIBQuery* query) {
  const int32_t filas = TAlbaranVenta::CargarLineas(query);
  // Replaces the value SetDatos read from the column with the one the loaded lines give.
  PEDIDO = EstadoPedidoLineas();
  return filas;
}

}  // namespace qv::business

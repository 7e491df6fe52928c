/*
 * Stores a purchase quote on top of the inherited delivery note code, which writes the shared
 * header and lines; a separate UPDATE then adds the quote's own columns. The first save also takes
 * a number from the series and moves its counter on. PEDIDO, the mark that the quote has been
 * ordered, is worked out again before each write of those columns and after the lines are loaded.
 */
#include "business/purchases/PropuestaCompra.h"

#include "business/catalogue/PosibleCliente.h"

namespace qv::business {

TPropuestaCompra::TPropuestaCompra() : PosibleProveedor(std::make_unique<TPosibleProveedor>()) {
  NombreDocumento = "Presupuesto Compra";
  CodigoTipo = "PRESC";
  TIPO_ = kTipoPresupuesto;
  MueveStock = false;
  EsAlbaran = false;
  COBRADO = false;
  TieneServido = false;
  // A quote keeps track of what has been ordered from it, not of what has been served.
  TienePedido = true;
  NombreClase = "TPropuestaCompra";
}

TPropuestaCompra::~TPropuestaCompra() = default;

std::string TPropuestaCompra::GetDescripcion() { return Titulo("Presupuesto de Compra"); }

}  // namespace qv::business

#include "business/catalogue/Almacen.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

using qv::db::TIBQuery;
using qv::db::TIBSQL;

// The state comes as an argument rather than from the member, so Update can store a new state
// before it changes the object.
int32_t TPropuestaCompra::EscribirColumnasPropuesta(TIBSQL* sql, int16_t estado) {
  SetSQL(sql, {"UPDATE ENTRADAALMACEN SET ",
               "FECHAVIGENCIA =:FECHAVIGENCIA , FECHARECEPCION =:FECHARECEPCION, ESTADOPROPUESTA=:ESTADOPROPUESTA, "
               "PEDIDO=:PEDIDO, POSIBLEPROVEEDOR_=:POSIBLEPROVEEDOR_, FINALIZADO=:FINALIZADO, "
               "NOMPROVEEDOR=:NOMPROVEEDOR",
               "WHERE NUMEROENTRADA_ =:NUMEROENTRADA_ AND SERIE_ =:SERIE_ AND TIPO_ =:TIPO_"});
  // As in the order, a value without a whole-day part is bound as no date.
  BindNullIfNoDateTime(sql->ParamByName("FECHAVIGENCIA"), static_cast<int64_t>(FECHAVIGENCIA) != 0 ? FECHAVIGENCIA : 0);
  BindNullIfNoDateTime(sql->ParamByName("FECHARECEPCION"),
                       static_cast<int64_t>(FECHARECEPCION) != 0 ? FECHARECEPCION : 0);
  sql->ParamByName("ESTADOPROPUESTA").SetInteger(estado);
  sql->ParamByName("PEDIDO").SetInteger(PEDIDO);
  sql->ParamByName("POSIBLEPROVEEDOR_").SetString(PosibleProveedor->Codigo);
  sql->ParamByName("FINALIZADO").SetString(EscribirSN(FINALIZADO));
  sql->ParamByName("NOMPROVEEDOR")
      .SetString(PosibleProveedor->Codigo.empty() ? Proveedor->NOMBRE : PosibleProveedor->Nombre);
  sql->ParamByName("NUMEROENTRADA_").SetInteger(Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("TIPO_").SetInteger(kTipoPresupuesto);
  return Ejecutar(sql);
}

int32_t TPropuestaCompra::Save(TIBSQL* sql) {
  {
    TIBQuery q(sql->Database(), sql->Transaction());
    // Checked before a number is taken, so a quote refused for its warehouse does not use one up.
    if (Almacen->Consulta(&q) <= 0) throw qv::Exception("¡El almacén indicado no existe!");
    // Only an unnumbered quote draws on the series; one that already has a number keeps it and
    // leaves the counter alone.
    if (Numero == 0) {
      // The counter as stored now, not as the series object was read.
      if (Serie->Consulta(&q) <= 0) throw qv::Exception("¡La serie indicada no existe!");
      const int32_t n = NuevoNumero(&q);
      q.Close();
      // The counter holds the next free number: a quote that gets 25 leaves 26.
      Serie->UpdateSigPresupuestoCompra(sql, n + 1);
      Numero = n;
    }
  }
  // Has to come before the quote columns, whose UPDATE needs the row. It stands outside the try,
  // so its failures reach the caller without the report made below.
  InsertarDocumento(sql, true);
  try {
    PEDIDO = CalcularPedido();
    return EscribirColumnasPropuesta(sql, ESTADOPROPUESTA);
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Save - Propuesta: \n\n" + e.Message());
    throw;
  }
}

int32_t TPropuestaCompra::Update(TIBSQL* sql) {
  TAlbaranCompra::Update(sql);
  try {
    PEDIDO = CalcularPedido();
    // A fully ordered quote is stored with state 1, whatever state it had; otherwise the current
    // state is written again.
    const int32_t filas = EscribirColumnasPropuesta(sql, PEDIDO == 1 ? int16_t{1} : ESTADOPROPUESTA);
    // Changed only after the write, so a failed statement leaves the state in memory as it was.
    if (PEDIDO == 1) ESTADOPROPUESTA = 1;
    return filas;
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "Update - Propuesta: \n\n" + e.Message());
    throw;
  }
}

void TPropuestaCompra::SetDatos(qv::db::TDataSet* ds) {
  TAlbaranCompra::SetDatos(ds);
  // A failure in this block is reported and not passed on; the fields after the failing one keep
  // their earlier values. Errors from the inherited load above still reach the caller.
  try {
    auto* origen = dynamic_cast<TIBQuery*>(ds);
    if (origen == nullptr) throw qv::Exception("the header row must come from a query of the database");
    TIBQuery q(origen->Database(), origen->Transaction());
    auto f = [&](const char* n) -> qv::db::TField& { return ds->FieldByName(n); };
    FECHARECEPCION = f("FECHARECEPCION").IsNull() ? 0 : f("FECHARECEPCION").AsDateTime();
    FECHAVIGENCIA = f("FECHAVIGENCIA").IsNull() ? 0 : f("FECHAVIGENCIA").AsDateTime();
    ESTADOPROPUESTA = static_cast<int16_t>(f("ESTADOPROPUESTA").AsInteger());
    PEDIDO = f("PEDIDO").AsInteger();
    PosibleProveedor->Codigo = f("POSIBLEPROVEEDOR_").IsNull() ? std::string() : f("POSIBLEPROVEEDOR_").AsString();
    // A code of blanks only counts as no lead and is not looked up.
    if (!qv::Trim(PosibleProveedor->Codigo).empty()) PosibleProveedor->Consulta(&q);
    FINALIZADO = LeerSN(f("FINALIZADO"));
  } catch (const qv::Exception& e) {
    qv::ReportError("Error", "SetDatos - Presupuesto de Compra: \n\n" + e.Message());
  }
}

int32_t TPropuestaCompra::RecargarCabecera(TIBQuery* query) {
  const int32_t filas = TAlbaranCompra::RecargarCabecera(query);
  SetSQL(query, {"SELECT * FROM entradaalmacen WHERE numeroentrada_ = :NUMEROENTRADA_ AND SERIE_ = :SERIE_ AND "
                 "TIPO_ = :TIPO_"});
  query->ParamByName("NUMEROENTRADA_").SetInteger(Numero);
  query->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  query->ParamByName("TIPO_").SetInteger(kTipoPresupuesto);
  if (Abrir(query) > 0) {
    query->First();
    const auto& p = query->FieldByName("POSIBLEPROVEEDOR_");
    PosibleProveedor->Codigo = p.IsNull() ? std::string() : p.AsString();
    // Besides the lead's code, the reload brings the stored state up to date.
    ESTADOPROPUESTA = static_cast<int16_t>(query->FieldByName("ESTADOPROPUESTA").AsInteger());
  }
  return filas;
}

int32_t TPropuestaCompra::CargarLineas(TIBQuery* query) {
  const int32_t filas = TAlbaranCompra::CargarLineas(query);
  // Depends on the lines just loaded, so it must follow them; it replaces the value SetDatos took
  // from the header row.
  PEDIDO = CalcularPedido();
  return filas;
}

}  // namespace qv::business

/*
 * Saves and loads a corrective sales invoice by wrapping the base invoice's insert, update and
 * reads. Save and Update both go through Guardar, which checks that the corrected invoice is
 * stored, runs the base statement and then writes the link with a second UPDATE on the same
 * FACTURA row. Both reads run the base read first, then TomarRectificada rebuilds the corrected
 * invoice from the key columns of that row.
 */
#include "business/documents/FacturaSalidaRectificativa.h"

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/lines/Serie.h"
#include "platform/runtime/ErrorReport.h"

namespace qv::business {

using qv::db::TDataSet;
using qv::db::TIBQuery;
using qv::db::TIBSQL;

TFacturaSalidaRectificativa::TFacturaSalidaRectificativa() { FRARECTIFICATIVA = true; }

TFacturaSalidaRectificativa::~TFacturaSalidaRectificativa() = default;

int32_t TFacturaSalidaRectificativa::Guardar(TIBSQL* sql, bool nueva) {
  bool existe = false;
  if (FacturaRectificada) {
    TIBQuery q(sql->Database(), sql->Transaction());
    existe = FacturaRectificada->ConsultaCabecera(&q);
  }
  if (!existe) {
    qv::ReportError(nueva ? "Guardar Factura Rectificativa" : "Actualizar Factura Rectificativa",
                    "¡La factura a rectificar no existe!");
    return 0;
  }
  if (nueva) {
    // The class name is needed: a plain Save would dispatch to this class's override and come back
    // into Guardar without end.
    TFacturaSalidaAlmacen::Save(sql);
  } else {
    TFacturaSalidaAlmacen::Update(sql);
  }
  sql->Close();
  SetSQL(sql, {"UPDATE FACTURA SET ", "NUMFRA_RECTIFICADA_=:NUMFRA_RECTIFICADA, SERIEFRA_RECTIFICADA_=:SERIEFRA_RECTIFICADA",
               "WHERE SERIE_=:SERIE_ AND FACTURA_=:FACTURA_"});
  sql->ParamByName("SERIEFRA_RECTIFICADA").SetInteger(FacturaRectificada->Serie->SERIE_);
  sql->ParamByName("NUMFRA_RECTIFICADA").SetInteger(FacturaRectificada->Numero);
  sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
  sql->ParamByName("FACTURA_").SetInteger(Numero);
  int32_t filas = Ejecutar(sql);
  if (Vencimientos.Empty()) {
    // The subselect finds the original through the two link columns, so this must run after the
    // UPDATE above has filled them.
    SetSQL(sql, {"UPDATE FACTURA FR SET FR.COBRADO=",
                 "(SELECT FO.COBRADO FROM FACTURA FO WHERE FO.SERIE_=FR.SERIEFRA_RECTIFICADA_ AND "
                 "FO.FACTURA_=FR.NUMFRA_RECTIFICADA_)",
                 "WHERE FR.SERIE_=:SERIE_ AND FR.FACTURA_=:FACTURA_"});
    sql->ParamByName("SERIE_").SetInteger(Serie->SERIE_);
    sql->ParamByName("FACTURA_").SetInteger(Numero);
    filas = Ejecutar(sql);
  }
  return filas;
}

int32_t TFacturaSalidaRectificativa::Save(TIBSQL* sql) { return Guardar(sql, true); }

int32_t TFacturaSalidaRectificativa::Update(TIBSQL* sql) { return Guardar(sql, false); }

void TFacturaSalidaRectificativa::TomarRectificada(TDataSet* ds) {
  // Frees the corrected invoice held before, so a pointer to it must not be kept across a read.
  FacturaRectificada = std::make_unique<TFacturaSalidaAlmacen>();
  FacturaRectificada->Serie->SERIE_ = ds->FieldByName("SERIEFRA_RECTIFICADA_").AsInteger();
  FacturaRectificada->Numero = ds->FieldByName("NUMFRA_RECTIFICADA_").AsInteger();
}

int32_t TFacturaSalidaRectificativa::SetDatos(TDataSet* ds) {
  TFacturaSalidaAlmacen::SetDatos(ds);
  TomarRectificada(ds);
  return 1;
}

int32_t TFacturaSalidaRectificativa::SetDatosResumen(TDataSet* ds) {
  TFacturaSalidaAlmacen::SetDatosResumen(ds);
  TomarRectificada(ds);
  return 1;
}

}  // namespace qv::business

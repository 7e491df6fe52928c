/*
 * Moves one loyalty rule between a joined query row, memory and an insert. The article, subfamily
 * and brand are optional, and a null pointer is what says that the rule does not name one: reading
 * creates an object only for a non-NULL code, copying keeps the same gaps, and saving turns a gap
 * back into NULL. Both reading and saving catch the data layer's exceptions, so callers learn of a
 * failed insert only through the returned 0 and the error sink. The remaining operations are empty
 * answers to the base interface.
 */
#include "business/customers/DetalleTjtaFidelizacion.h"

#include <cmath>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Marca.h"
#include "business/commercial/TipoTarjetaFidelizacion.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TDetalleTjtaFidelizacion::TDetalleTjtaFidelizacion() = default;

// The owned classes are only forward-declared in the header, so their deletion has to be compiled
// here, after the catalogue includes.
TDetalleTjtaFidelizacion::~TDetalleTjtaFidelizacion() = default;

TDetalleTjtaFidelizacion& TDetalleTjtaFidelizacion::operator=(const TDetalleTjtaFidelizacion& o) {
  if (this == &o) return *this;
  // All three are dropped first so that an object the source lacks does not survive from the
  // previous contents; the blocks below then rebuild only what the source has.
  Articulo.reset();
  SubFamilia.reset();
  Marca.reset();
  if (o.Articulo) {
    Articulo = std::make_unique<TArticulo>();
    *Articulo = *o.Articulo;
  }
  if (o.Marca) {
    Marca = std::make_unique<TMarca>();
    *Marca = *o.Marca;
  }
  if (o.SubFamilia) {
    SubFamilia = std::make_unique<TSubFamilia>();
    *SubFamilia = *o.SubFamilia;
  }
  FIDE_TT_INICIO = o.FIDE_TT_INICIO;
  FIDE_TT_FIN = o.FIDE_TT_FIN;
  FIDE_TT_PTOS_ACUM = o.FIDE_TT_PTOS_ACUM;
  FIDE_TT_IMP_ACUM = o.FIDE_TT_IMP_ACUM;
  return *this;
}

void TDetalleTjtaFidelizacion::Limpiar() {}

void TDetalleTjtaFidelizacion::LeerCampos(TDataSet* dataset) {
  try {
    if (auto& f = dataset->FieldByName("FIDE_TT_ARTICULO_"); !f.IsNull()) {
      // A detail read twice holds the article of the last row only.
      Articulo = std::make_unique<TArticulo>();
      Articulo->SetCodigo(f.AsString());
      Articulo->SetNombre(dataset->FieldByName("NOMBRE_ART").AsString());
    }
    if (auto& f = dataset->FieldByName("FIDE_TT_SUBFAMILIA_"); !f.IsNull()) {
      SubFamilia = std::make_unique<TSubFamilia>();
      SubFamilia->SetCodigo(f.AsString());
      SubFamilia->SetNombre(dataset->FieldByName("NOMBRE_SUBF").AsString());
    }
    if (auto& f = dataset->FieldByName("FIDE_TT_MARCA_"); !f.IsNull()) {
      Marca = std::make_unique<TMarca>();
      Marca->SetCodigo(f.AsString());
      Marca->SetNombre(dataset->FieldByName("NOMBRE_MARCA").AsString());
    }
    // The plain values come after the three objects, so a read that stops at an earlier column
    // leaves points, amount and dates as they were.
    FIDE_TT_PTOS_ACUM = dataset->FieldByName("FIDE_TT_PTOS_ACUM").AsInteger();
    FIDE_TT_IMP_ACUM = dataset->FieldByName("FIDE_TT_IMP_ACUM").AsDouble();
    FIDE_TT_INICIO = dataset->FieldByName("FIDE_TT_INICIO").AsDateTime();
    FIDE_TT_FIN = dataset->FieldByName("FIDE_TT_FIN").AsDateTime();
  } catch (const qv::Exception&) {
    // A row without the detail query's columns stops the read; what was
    // read stays.
  }
}

int32_t TDetalleTjtaFidelizacion::Save(TIBSQL* sql) {
  try {
    // The rule's row names its card type: without one there is nothing to
    // write it under.
    if (TipoTarjeta == nullptr) {
      // Thrown before the statement is touched and caught at the end of this same method, so the
      // caller gets a reported message and 0 rather than an exception.
      throw qv::Exception("El detalle de la tarjeta de fidelización no tiene tipo de tarjeta");
    }
    // The caller's statement may still hold earlier text, and Add appends, so it is closed and
    // emptied before the two halves of the insert are added.
    sql->Close();
    sql->SQL().Clear();
    sql->SQL().Add(
        "INSERT INTO FIDE_DETALLE_TIPO_TARJETA (FIDE_TT_TIPO_, FIDE_TT_ARTICULO_, "
        "FIDE_TT_SUBFAMILIA_, FIDE_TT_MARCA_, FIDE_TT_INICIO, FIDE_TT_FIN, FIDE_TT_PTOS_ACUM, "
        "FIDE_TT_IMP_ACUM) ");
    sql->SQL().Add(
        "VALUES (:FIDE_TT_TIPO_, :FIDE_TT_ARTICULO_, :FIDE_TT_SUBFAMILIA_, :FIDE_TT_MARCA_, "
        ":FIDE_TT_INICIO, :FIDE_TT_FIN, :FIDE_TT_PTOS_ACUM, :FIDE_TT_IMP_ACUM)");
    sql->ParamByName("FIDE_TT_TIPO_").SetInteger(TipoTarjeta->Codigo);
    // The pointer tells "names none" from "has a code": null binds NULL, while an object whose
    // code is an empty string still binds that string.
    auto codigo = [sql](const char* nombre, const std::string* valor) {
      if (valor != nullptr) {
        sql->ParamByName(nombre).SetString(*valor);
      } else {
        sql->ParamByName(nombre).SetNull();
      }
    };
    codigo("FIDE_TT_ARTICULO_", Articulo ? &Articulo->Codigo : nullptr);
    codigo("FIDE_TT_SUBFAMILIA_", SubFamilia ? &SubFamilia->Codigo : nullptr);
    codigo("FIDE_TT_MARCA_", Marca ? &Marca->Codigo : nullptr);
    // The whole part of a TDateTime is the day and the fraction the time, so 45000.75 is stored as
    // 45000. A value of 0.5 truncates to 0 and is bound as NULL, which LeerCampos reads back as 0.
    BindNullIfNoDate(sql->ParamByName("FIDE_TT_INICIO"), std::trunc(FIDE_TT_INICIO));
    BindNullIfNoDate(sql->ParamByName("FIDE_TT_FIN"), std::trunc(FIDE_TT_FIN));
    sql->ParamByName("FIDE_TT_PTOS_ACUM").SetInteger(FIDE_TT_PTOS_ACUM);
    sql->ParamByName("FIDE_TT_IMP_ACUM").SetDouble(FIDE_TT_IMP_ACUM);
    const int32_t filas = Ejecutar(sql);
    sql->SQL().Clear();
    return filas;
  } catch (const qv::Exception& e) {
    qv::ReportError("", e.Message());
    return 0;
  }
}

int32_t TDetalleTjtaFidelizacion::Consulta(TIBQuery* /*query*/) { return 0; }
int32_t TDetalleTjtaFidelizacion::Eliminar(TIBSQL* /*sql*/) { return 0; }
int32_t TDetalleTjtaFidelizacion::Update(TIBSQL* /*sql*/) { return 0; }

Variant TDetalleTjtaFidelizacion::GetClave() { return Variant(); }
void TDetalleTjtaFidelizacion::SetClave(Variant /*clave*/) {}
std::string TDetalleTjtaFidelizacion::GetDescripcion() { return {}; }

}  // namespace qv::business

// TDetalleTjtaFidelizacion: one detail rule of a loyalty card type (a row of
// FIDE_DETALLE_TIPO_TARJETA): the points a sale earns for each full amount of
// a line's total when the line's article, subfamily or brand matches,
// optionally limited to a date range. The detail owns the article,
// subfamily and brand it names (null when it names none) and refers to its
// card type without owning it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"
#include "platform/runtime/DateTime.h"

namespace qv::business {

class TArticulo;
class TMarca;
class TSubFamilia;
class TTipoTarjetaFidelizacion;

class TDetalleTjtaFidelizacion : public TObjetoGestion {
 public:
  // Sets no table, key or names on the base.
  TDetalleTjtaFidelizacion();
  // Frees the article, subfamily and brand; never the card type.
  ~TDetalleTjtaFidelizacion() override;
  TDetalleTjtaFidelizacion(const TDetalleTjtaFidelizacion&) = delete;
  // Replaces the article, brand and subfamily by full copies of the
  // source's (none where the source has none) and copies the dates, points
  // and amount; the card type and the base state stay.
  TDetalleTjtaFidelizacion& operator=(const TDetalleTjtaFidelizacion& o);

  int32_t FIDE_TT_PTOS_ACUM = 0;  // points for each full amount
  double FIDE_TT_IMP_ACUM = 0;    // the amount that earns them
  qv::TDateTime FIDE_TT_INICIO = 0;  // 0: no date
  qv::TDateTime FIDE_TT_FIN = 0;
  // FIDE_TT_TIPO_ is its code; set by the card type, not owned.
  TTipoTarjetaFidelizacion* TipoTarjeta = nullptr;
  std::unique_ptr<TArticulo> Articulo;     // FIDE_TT_ARTICULO_, NOMBRE_ART
  std::unique_ptr<TSubFamilia> SubFamilia;  // FIDE_TT_SUBFAMILIA_, NOMBRE_SUBF
  std::unique_ptr<TMarca> Marca;           // FIDE_TT_MARCA_, NOMBRE_MARCA

  // Does nothing: a detail is filled by its reader or its copy.
  void Limpiar() override;
  // Needs every column of the card type's detail query: a non-NULL article,
  // subfamily or brand code gives a new object of that kind (replacing the
  // one held) with the code and the joined name; then points, amount and
  // the two dates (NULL gives 0). The flags are not touched; a failing
  // field keeps what was read.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the rule for its card type: article, subfamily and brand codes
  // (NULL for the ones it names none of), the dates as dates (NULL when
  // their day part is 0), points and amount. Rows affected; a failure of
  // the data layer, or a rule without a card type, is reported through the
  // error sink (empty caption) and gives 0. The flags are not touched.
  int32_t Save(TIBSQL* sql) override;
  // A detail is loaded by its card type: these run nothing and answer 0.
  int32_t Consulta(TIBQuery* query) override;
  int32_t Eliminar(TIBSQL* sql) override;
  int32_t Update(TIBSQL* sql) override;
  // An unassigned Variant.
  Variant GetClave() override;
  // Ignored.
  void SetClave(Variant clave) override;
  // Always empty.
  std::string GetDescripcion() override;

  void SetPuntos(int32_t v) { FIDE_TT_PTOS_ACUM = v; }
  void SetImporte(double v) { FIDE_TT_IMP_ACUM = v; }
  void SetInicio(qv::TDateTime v) { FIDE_TT_INICIO = v; }
  void SetFin(qv::TDateTime v) { FIDE_TT_FIN = v; }
};

}  // namespace qv::business

/*
 * Links an article to separately owned reference objects before loading it by code.
 */
#include "transform/ArticuloCargado.h"

namespace qv::transform {

TArticuloCargado::TArticuloCargado() {
  // This family object is distinct from the article's own.
  subfamilia->Familia = familiaSub.get();
  articulo.Proveedor = proveedor.get();
  articulo.Familia = familia.get();
  articulo.SubFamilia = subfamilia.get();
  articulo.Magnitud = magnitud.get();
  articulo.Iva = iva.get();
}

int32_t TArticuloCargado::Cargar(qv::db::TIBQuery& query, const std::string& codigo) {
  // Set first, since Consulta receives no code.
  articulo.SetCodigo(codigo);
  return articulo.Consulta(&query);
}

}  // namespace qv::transform

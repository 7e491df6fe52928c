// TCombinado: the combined article, a kit (COMBINADO, key COMBINADO_) sold
// as a fixed combination of component articles (ARTCOMBINADO, each with its
// quantity in the component's factor), optionally carrying one article
// property with one of its values.
#pragma once

#include <string>

#include "business/catalogue/Kit.h"
#include "business/catalogue/Propiedad.h"

namespace qv::business {

class TCombinado : public TKit {
 public:
  // The kit, table COMBINADO, key COMBINADO_ (text, 14 characters), display
  // name "Combinado", object code "COMBI", the article defaults (family
  // "COM", subfamily "COMB", VAT and purchase VAT 10, unit "U"), an empty
  // property value pointing at the (empty) property.
  TCombinado();
  // Frees the kit's article and the components, then the property and the
  // property value.
  ~TCombinado() override;
  TCombinado(const TCombinado&) = delete;
  TCombinado& operator=(const TCombinado&) = delete;

  // valor_prop (its value text); its property link is Propiedad.
  TValorPropiedad ValorPropiedad;
  // propiedad_ (its code).
  TPropiedad Propiedad;

  // The article's own reset and the article defaults, the property's reset
  // and the value text empty, the components freed, then the kit's reset.
  void Limpiar() override;
  // The code from CCOMBINADO_ or else COMBINADO_ (kit and article), the name
  // from CNOMBRE or else NOMBRE (kit and article); then, each when present,
  // CODARTBASE (the article's code alone), PROPIEDAD_ (the property's code)
  // and VALOR_PROP (the value text). Flags new 0, modified 0, updated 1.
  void LeerCampos(TDataSet* dataset) override;
  // Whether a COMBINADO row has the kit's code; the query is left closed.
  // Database errors reach the caller.
  bool Existe(TIBQuery* query) override;
  // Deletes the kit's ARTCOMBINADO rows, then its COMBINADO row; the kit's
  // ARTICULO row stays. Empties the components; flags new 0, modified 0,
  // updated 1. Returns the COMBINADO rows deleted.
  int32_t Eliminar(TIBSQL* sql) override;
  // Light load of the components (ARTCOMBINADO joined with COMBINADO and
  // ARTICULO, in component code order): each component gets its code, its
  // factor and its affects-stock flag, the rest keeps the article defaults.
  // When rows come, the first one gives the kit article's code (the base
  // article column) and the kit's name; a kit without components keeps both.
  void CargarComponentes(TIBQuery* query) override;
  // COMBINADO_ and NOMBRE into the kit's own code and name (the article
  // stays); flags new 0, modified 0, updated 1.
  void LeerCabecera(TDataSet* dataset) override;
  // Takes O's code, name and price, a copy of O's article, deep copies of
  // O's components (each with five new sub-objects), O's property value and
  // property; returns this object.
  TCombinado* Copiar(const TCombinado& o);

 private:
  void PonerDefectosArticulo();
};

}  // namespace qv::business

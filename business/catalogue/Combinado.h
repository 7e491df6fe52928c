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
  // Inserts the combined article: the cost price from the components, the
  // kit article (not synchronised, entered now) when its code is not blank
  // and ARTICULO has no such row, the COMBINADO row (article code NULL when
  // blank; property code and value text both NULL unless both are filled)
  // and one ARTCOMBINADO row per component. Flags all 0; returns the
  // COMBINADO rows inserted. Database errors reach the caller, whatever was
  // written before them stays in the caller's transaction.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the combined article: the cost price; the kit article inserted
  // when its code is not blank and ARTICULO has no such row, else fully
  // updated (without stock) when the kit's code equals the article's; the
  // COMBINADO row with the NULL rules of Save; the ARTCOMBINADO rows deleted
  // and inserted again from the components. Flags new 0, modified 0,
  // updated 1; returns the COMBINADO rows updated.
  int32_t Update(TIBSQL* sql) override;
  // Full load by the kit's code: the kit article (with its warehouses), the
  // header and every component with its article columns and its factor.
  // Returns the rows found (one per component, one for a combined article
  // without components); 0 leaves the components empty.
  int32_t Consulta(TIBQuery* query) override;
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
  // Inserts or rewrites the kit article as Save (nuevo) or Update does, on
  // a query of the statement's own connection and transaction.
  void GuardarArticulo(TIBSQL* sql, bool nuevo);
  // Binds the COMBINADO values with their NULL rules.
  void EnlazarCabecera(TIBSQL* sql);
};

}  // namespace qv::business

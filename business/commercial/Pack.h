// TPack: a pack of articles, a kit sold as one article. Its header is a row
// of PACK, its own article the ARTICULO row with the pack's code (price,
// cost, VAT and stock settings), and its components the ARTPACK rows, each an
// article whose factor is its units in one pack.
#pragma once

#include <string>

#include "business/catalogue/Kit.h"

namespace qv::business {

class TPack : public TKit {
 public:
  // The kit with "Pack de artículos", "PACKAR", table PACK, text key PACK_
  // of up to 14 characters, no components, and the article defaults: family
  // "PAC", subfamily "PACK", sales and purchase VAT 21, unit "U".
  TPack();
  // Built as a new pack, then filled from the other with Copiar.
  TPack(const TPack& o);
  TPack& operator=(const TPack&) = delete;
  // The kit frees the pack's article and the components with their
  // sub-objects.
  ~TPack() override;

  // The article's own reset and the article defaults above, the components
  // freed, then the kit's reset (empty code and name, price 0, new flags).
  void Limpiar() override;
  // The code from ppack_ when the row has it, else pack_; the name from
  // pnombre, else nombre; both given to the article too.
  void LeerCampos(TDataSet* dataset) override;
  // pack_ and nombre into the pack's own code and name only; the flags and
  // the article stay.
  void LeerCabecera(TDataSet* dataset) override;
  // Whether the object's table has a row whose key is the code (for a pack
  // PACK, for a voucher BONO); the query is left closed and the flags stay.
  // Database errors reach the caller.
  bool Existe(TIBQuery* query) override;
  // Recomputes the cost price, inserts the pack's article when ARTICULO
  // lacks it (an existing one stays as it is), then the PACK row and one
  // ARTPACK row per component; every flag 0; rows of the PACK insert.
  int32_t Save(TIBSQL* sql) override;
  // As Save, but an existing article is rewritten (its warehouses' stock
  // untouched) and the component rows are replaced; updated 1, new and
  // modified 0; rows of the PACK update.
  int32_t Update(TIBSQL* sql) override;
  // Loads the pack's article (whether or not the pack exists) with its
  // warehouses, then the header and the components with their articles;
  // the record count of the pack query (0: no such pack).
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the component rows and the PACK row (the article stays) and
  // frees the components; new and modified 0, updated 1; rows of the PACK
  // delete.
  int32_t Eliminar(TIBSQL* sql) override;
  // Only the components' codes, factors and stock flags, in article order,
  // of the components whose article exists; the query is left closed.
  void CargarComponentes(TIBQuery* query) override;
  // Code, name and price (the other article's tarifa1) of the other pack, a
  // deep copy of its article, and its components copied in order into new
  // articles with their own sub-objects (this pack's components are freed
  // first).
  TPack& Copiar(const TPack& o);

 private:
  void ValoresArticulo();
  // The cost price recomputed and the article inserted when it is missing,
  // or (reescribir) rewritten when it exists.
  void GuardarArticulo(TIBSQL* sql, bool reescribir);
};

}  // namespace qv::business

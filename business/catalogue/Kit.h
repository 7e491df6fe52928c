// TKit: the abstract base of the business objects that sell several articles
// as one article (combined articles, voucher packs, packs, set menus). A kit
// has a code, a name and a price of its own, an article of its own that
// stands for it in ARTICULO, and a list of component articles whose factor
// holds the quantity of that article in one kit. The kit's article and every
// component own five sub-objects (subfamily, family, unit, VAT type and
// supplier) that the kit creates, attaches as the article's links and frees
// before the article itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/catalogue/ArticuloPropio.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TArticulo;

class TKit : public TObjetoGestion {
 public:
  // Empty code and name, price 0 and the kit's article with its five
  // sub-objects (code and name empty; ptp, tarifa1..3 and puntoverde 0).
  TKit();
  // Frees the kit's article with its sub-objects, then every component.
  ~TKit() override;
  TKit(const TKit&) = delete;
  TKit& operator=(const TKit&) = delete;

  std::string Codigo;  // the subclass's key column
  std::string Nombre;  // NOMBRE of the subclass's table
  double Precio = 0;   // the value last given to SetPrecio

  // Resets code and name (empty), price (0) and the flags (new 1, modified 0,
  // updated 0); the article and the components stay. The concrete kits reset
  // the article and empty the components before calling it.
  void Limpiar() override;

  // The code as a text variant.
  Variant GetClave() override;
  // The code from the variant's text; the article's code does not change.
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;

  // Loads the concrete kit's components (lightly) through the query;
  // nothing here.
  virtual void CargarComponentes(TIBQuery* query);
  // Reads the concrete kit's header columns (code and name of its own
  // table) from a dataset row; nothing here.
  virtual void LeerCabecera(TDataSet* dataset);
  // The sum of every component's cost price times its factor, unrounded;
  // also stored as the kit article's cost price (0 for a kit without
  // components). Without an article only the sum is returned.
  virtual double CalcularPrecioCoste();

  // Kit code and the article's code.
  void SetCodigo(const std::string& v);
  // Kit name and the article's name.
  void SetNombre(const std::string& v);
  // The price member and the article's tarifa1.
  void SetPrecio(double v);
  // The article's tarifa1 (not the price member).
  double GetPrecio() const;

  // The kit's own article; null only after LiberarSubobjetosArticulo.
  TArticulo* GetArticulo() const { return ArticuloKit ? ArticuloKit->Articulo() : nullptr; }

  // The component at index (from 0), not a copy; raises EListError outside
  // the list.
  TArticulo* GetComponente(int32_t index) const;
  int32_t NumComponentes() const { return Componentes.Count(); }
  // Appends a new component (an article with its own five sub-objects, the
  // subfamily's family being the article's) and returns it; the kit owns it.
  TArticulo* NuevoComponente();

  // Frees every component with its five sub-objects and empties the list.
  void LimpiarComponentes();
  // Frees the kit's article with its five sub-objects; afterwards the kit has
  // no article. Only destruction needs it.
  void LiberarSubobjetosArticulo();

  // The article columns that the full loads of the kits select for their
  // components (ARTICULO A joined with IVA I), as one select-list fragment.
  static const char* ColumnasArticulo();

 protected:
  // The kit article's code; empty once the article is freed.
  std::string CodigoArticulo() const;
  // The first steps of a kit's full load: the components emptied, then the
  // kit's article loaded by its code with its warehouses, on the query
  // (left closed and empty for the kit's own select).
  void ConsultarArticulo(TIBQuery* query);
  // The kit's component rows in `tabla` (columns `clave`, articulo_,
  // factor; `clave` holds the kit's code): one row per component in list
  // order, or every row of the kit deleted. Both names are the kit class's
  // own table and key, never outside input.
  void InsertarComponentes(TIBSQL* sql, const char* tabla, const char* clave);
  void EliminarComponentes(TIBSQL* sql, const char* tabla, const char* clave);
  // Opens the kit's full select (header columns with one row per component,
  // the component's article columns and its factor under the aliases
  // given); on a row, reads the header from the first and a component from
  // every row whose `articulo` column is not NULL. Returns the record
  // count; the query is left closed.
  int32_t AbrirConComponentes(TIBQuery* query, const char* articulo, const char* factor);
  // The kit's article with its five sub-objects.
  std::unique_ptr<TArticuloPropio> ArticuloKit;
  // The components, each with its own five sub-objects.
  TListaArticulosPropios Componentes;
};

}  // namespace qv::business

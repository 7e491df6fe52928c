// TArticuloPropio: an article copy that owns the five objects an article only
// refers to (subfamily, family, unit, sales VAT type and usual supplier), as
// kits, extras, set-menu courses, price-list lines and appointments hold
// their articles; and TListaArticulosPropios, an ordered list of them. The
// holder keeps its own owning pointers, so what it frees never depends on
// the article's links: it clears the links, frees the sub-objects, then the
// article.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace qv::business {

class TArticulo;
class TFamilia;
class TIva;
class TMagnitud;
class TProveedor;
class TSubFamilia;

class TArticuloPropio {
 public:
  // Which family the subfamily's own family link refers to.
  enum class TFamiliaSubfamilia {
    Compartida,  // the article's family object
    Propia,      // a second family object of its own
    Ninguna,     // no family attached to the subfamily
  };

  // A new article with a new subfamily, family, unit, VAT type and supplier
  // attached as its links.
  explicit TArticuloPropio(TFamiliaSubfamilia modo = TFamiliaSubfamilia::Compartida);
  // Clears the article's links, frees the subfamily, the family (and the
  // subfamily's own family when it has one, also one that a copy into the
  // article gave it), the unit, the VAT type and the supplier, then the
  // article.
  ~TArticuloPropio();
  TArticuloPropio(const TArticuloPropio&) = delete;
  TArticuloPropio& operator=(const TArticuloPropio&) = delete;

  TArticulo* Articulo() const { return articulo_.get(); }

 private:
  std::unique_ptr<TArticulo> articulo_;
  std::unique_ptr<TSubFamilia> subFamilia_;
  std::unique_ptr<TFamilia> familiaSubFamilia_;
  std::unique_ptr<TFamilia> familia_;
  std::unique_ptr<TMagnitud> magnitud_;
  std::unique_ptr<TIva> iva_;
  std::unique_ptr<TProveedor> proveedor_;
};

class TListaArticulosPropios {
 public:
  TListaArticulosPropios() = default;
  ~TListaArticulosPropios();
  TListaArticulosPropios(const TListaArticulosPropios&) = delete;
  TListaArticulosPropios& operator=(const TListaArticulosPropios&) = delete;

  // Appends a new article with its own sub-objects and returns it.
  TArticulo* Nuevo(
      TArticuloPropio::TFamiliaSubfamilia modo = TArticuloPropio::TFamiliaSubfamilia::Compartida);
  // The article at index (from 0); raises EListError outside the list.
  TArticulo* Items(int32_t index) const;
  TArticulo* operator[](int32_t index) const { return Items(index); }
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  bool Empty() const { return items_.empty(); }
  // Frees every article with its sub-objects, in order, and empties the
  // list; returns how many there were.
  int32_t Clear();

 private:
  std::vector<std::unique_ptr<TArticuloPropio>> items_;
};

}  // namespace qv::business

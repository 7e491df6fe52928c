/*
 * Builds an article together with the sub-objects it points to, and keeps an ordered list of such
 * bundles. The constructor allocates the objects first and then joins them with raw links; the
 * destructor cuts those links before it frees anything, so neither the article nor the subfamily
 * is destroyed while still pointing at a freed object. The list hands out plain article pointers,
 * which stay good while their holder is in the list, because growth of the vector moves the
 * holders' pointers and not the holders.
 */
#include "business/catalogue/ArticuloPropio.h"

#include <string>

#include "business/catalogue/Articulo.h"
#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TArticuloPropio::TArticuloPropio(TFamiliaSubfamilia modo)
    : articulo_(std::make_unique<TArticulo>()),
      subFamilia_(std::make_unique<TSubFamilia>()),
      familia_(std::make_unique<TFamilia>()),
      magnitud_(std::make_unique<TMagnitud>()),
      iva_(std::make_unique<TIva>()),
      proveedor_(std::make_unique<TProveedor>()) {
  switch (modo) {
    case TFamiliaSubfamilia::Compartida:
      subFamilia_->Familia = familia_.get();
      break;
    case TFamiliaSubfamilia::Propia:
      familiaSubFamilia_ = std::make_unique<TFamilia>();
      subFamilia_->Familia = familiaSubFamilia_.get();
      break;
    case TFamiliaSubfamilia::Ninguna:
      break;
  }
  articulo_->SubFamilia = subFamilia_.get();
  articulo_->Familia = familia_.get();
  articulo_->Magnitud = magnitud_.get();
  articulo_->Iva = iva_.get();
  articulo_->Proveedor = proveedor_.get();
}

TArticuloPropio::~TArticuloPropio() {
  articulo_->SubFamilia = nullptr;
  articulo_->Familia = nullptr;
  articulo_->Magnitud = nullptr;
  articulo_->Iva = nullptr;
  articulo_->Proveedor = nullptr;
  // A copy into an article whose subfamily had no family gives the subfamily
  // a family object of its own, to be freed with the subfamily.
  TFamilia* f = subFamilia_->Familia;
  // The two families held by this object's own pointers are excluded, since they are freed below
  // and would otherwise be deleted twice.
  if (f != nullptr && f != familia_.get() && f != familiaSubFamilia_.get()) delete f;
  subFamilia_->Familia = nullptr;
  subFamilia_.reset();
  familiaSubFamilia_.reset();
  familia_.reset();
  magnitud_.reset();
  iva_.reset();
  proveedor_.reset();
  articulo_.reset();
}

TListaArticulosPropios::~TListaArticulosPropios() { Clear(); }

TArticulo* TListaArticulosPropios::Nuevo(TArticuloPropio::TFamiliaSubfamilia modo) {
  items_.push_back(std::make_unique<TArticuloPropio>(modo));
  return items_.back()->Articulo();
}

TArticulo* TListaArticulosPropios::Items(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= items_.size()) {
    ListIndexError(index);
  }
  return items_[static_cast<size_t>(index)]->Articulo();
}

int32_t TListaArticulosPropios::Clear() {
  const int32_t n = Count();
  // The items move to a local vector first, so the list already reads as empty while its articles
  // are being destroyed; the count is taken before that.
  std::vector<std::unique_ptr<TArticuloPropio>> items;
  items.swap(items_);
  // An explicit loop fixes the order of release from first to last, which the vector's own
  // destructor does not promise.
  for (auto& item : items) item.reset();
  return n;
}

}  // namespace qv::business

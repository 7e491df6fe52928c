// TAlUsar<T>: an owned sub-object that is built on its first use. A business
// object holds many sub-objects (a supplier its province, country, payment
// terms, accounts, banks, portfolio and salesperson) that most of its users
// never touch; this holder reads like the std::unique_ptr it replaces, but
// makes the object only when someone reaches it through get(), -> or *.
//
// What its users see is what an eagerly made object would give them:
// - a holder that was not reset is never null (operator bool, == nullptr),
//   also before the object is made;
// - the object is made by T's default constructor, then cleared (when the
//   owner cleared it before it existed, see Limpiar), then handed to the
//   owner's preparation (wiring that the owner's constructor used to do);
// - reset() leaves the holder null, as the unique_ptr's reset did; nothing
//   is made after that.
// The object is made also through a const holder: a const owner still reads
// it as the object it logically always had.
#pragma once

#include <cstddef>
#include <memory>

namespace qv::business {

template <typename T>
class TAlUsar {
 public:
  // Owner-side wiring for the object just made, with the owner given back.
  using FnPreparar = void (*)(void* duenio, T& objeto);

  TAlUsar() = default;
  TAlUsar(void* duenio, FnPreparar preparar) noexcept : duenio_(duenio), preparar_(preparar) {}
  TAlUsar(const TAlUsar&) = delete;
  TAlUsar& operator=(const TAlUsar&) = delete;
  ~TAlUsar() = default;

  // The object, made now when it does not exist yet; null after reset().
  T* get() const {
    if (objeto_ == nullptr && !vacio_) Crear();
    return objeto_.get();
  }
  T& operator*() const { return *get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const noexcept { return !vacio_; }
  friend bool operator==(const TAlUsar& a, std::nullptr_t) noexcept { return a.vacio_; }

  // True once the object exists (made or handed in), without making it.
  bool Creado() const noexcept { return objeto_ != nullptr; }

  // Frees the object and leaves the holder null for good.
  void reset() noexcept {
    objeto_.reset();
    vacio_ = true;
    limpiar_ = false;
  }

  // The object's own Limpiar: now when it exists, else when it is made (a
  // new object and a cleared one differ for most classes).
  void Limpiar() {
    if (objeto_ != nullptr) {
      objeto_->Limpiar();
    } else if (!vacio_) {
      limpiar_ = true;
    }
  }

  // *this's object = o's object (T's copy assignment), without making either
  // when neither exists yet and both are in the same state (both new, or
  // both to be cleared): a copy of field values between two objects in the
  // same state leaves the target as it is. False when it made nothing.
  bool CopiarDe(const TAlUsar& o) {
    if (this == &o) return true;
    if (objeto_ == nullptr && o.objeto_ == nullptr && !vacio_ && !o.vacio_ &&
        limpiar_ == o.limpiar_) {
      return false;
    }
    **this = *o;
    return true;
  }

 private:
  void Crear() const {
    objeto_ = std::make_unique<T>();
    if (limpiar_) {
      limpiar_ = false;
      objeto_->Limpiar();
    }
    if (preparar_ != nullptr) preparar_(duenio_, *objeto_);
  }

  mutable std::unique_ptr<T> objeto_;
  void* duenio_ = nullptr;
  FnPreparar preparar_ = nullptr;
  bool vacio_ = false;
  mutable bool limpiar_ = false;
};

}  // namespace qv::business

// TConjuntoBaseClass: the interface of the business objects' owned-item
// collections (load, empty, item, count), and TConjuntoPermisos, the
// permission set that a user profile owns.
#pragma once

#include <cstdint>

#include "business/framework/ObjectList.h"
#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TConjuntoBaseClass {
 public:
  TConjuntoBaseClass() = default;
  virtual ~TConjuntoBaseClass() = default;
  virtual int32_t Cargar(TIBQuery* query) = 0;
  // Frees every item; returns how many entries it held.
  virtual int32_t Vaciar() = 0;
  // The item at index (from 0); raises EListError outside the collection.
  virtual TObjetoGestion* GetElemento(int32_t index) = 0;
  virtual int32_t NumElementos() = 0;
};

class TPerfil;

class TConjuntoPermisos : public TConjuntoBaseClass {
 public:
  TConjuntoPermisos() = default;
  ~TConjuntoPermisos() override;
  TConjuntoPermisos(const TConjuntoPermisos&) = delete;
  TConjuntoPermisos& operator=(const TConjuntoPermisos&) = delete;

  // The owning profile (not owned); its constructor sets it.
  TPerfil* Perfil = nullptr;
  // The permissions; whoever creates them appends them here, the set frees them.
  TObjectList<TObjetoGestion> Elementos;

  // The permissions come with their profile: the set itself loads nothing.
  int32_t Cargar(TIBQuery* query) override;
  int32_t Vaciar() override;
  TObjetoGestion* GetElemento(int32_t index) override;
  int32_t NumElementos() override;
};

}  // namespace qv::business

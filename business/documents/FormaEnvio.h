// TFormaEnvio: a shipping method, one row of FORMAENVIO (a code of at most
// three characters with a description).
#pragma once

#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TFormaEnvio : public TObjetoGestion {
 public:
  TFormaEnvio();
  ~TFormaEnvio() override;
  TFormaEnvio(const TFormaEnvio&) = delete;
  // Copies FORMAENVIO_ and DESCRIPCION only.
  TFormaEnvio& operator=(const TFormaEnvio& o);

  std::string FORMAENVIO_;  // FORMAENVIO_ (key)
  std::string DESCRIPCION;  // DESCRIPCION

  // Empties both texts; Nuevo on, Modificado and Actualizado off.
  void Limpiar() override;
  // Reads formaenvio_ and Descripcion (NULL reads as empty); Actualizado on,
  // Nuevo and Modificado off.
  void LeerCampos(TDataSet* dataset) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description.
  std::string GetDescripcion() override;

  void SetFormaEnvio(const std::string& v) { FORMAENVIO_ = v; }
};

}  // namespace qv::business

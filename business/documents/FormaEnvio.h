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
  // Loads the method of FORMAENVIO_; the rows found (0 leaves every field and
  // flag as it was). Database errors reach the caller.
  int32_t Consulta(TIBQuery* query) override;
  // Inserts the row; the rows inserted.
  int32_t Save(TIBSQL* sql) override;
  // Deletes the row of FORMAENVIO_; the rows deleted.
  int32_t Eliminar(TIBSQL* sql) override;
  // Writes the description of FORMAENVIO_ (the code never changes); the rows
  // updated. Actualizado goes on even when no row had the code.
  int32_t Update(TIBSQL* sql) override;

  void SetFormaEnvio(const std::string& v) { FORMAENVIO_ = v; }
};

}  // namespace qv::business

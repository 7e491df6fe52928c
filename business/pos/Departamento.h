// TDepartamento: the department an employee works in, a row of DEPARTAMENTO
// (code, description, observations). A salesperson owns one and only relies
// on its code being set and copied.
#pragma once

#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TDepartamento : public TObjetoGestion {
 public:
  TDepartamento();
  ~TDepartamento() override;
  TDepartamento(const TDepartamento&) = delete;
  // Copies code, description and observations through the setters; the
  // flags of the receiver stay as they were.
  TDepartamento& operator=(const TDepartamento& o);

  std::string Codigo;         // DEPARTAMENTO_ (at most 4 characters)
  std::string Descripcion;    // DESCRIPCION
  std::string Observaciones;  // OBSERVACIONES

  // Empties the three texts; new 1, modified 0, updated 0.
  void Limpiar() override;
  // DEPARTAMENTO_, DESCRIPCION and OBSERVACIONES as text; updated 1, new and
  // modified 0.
  void LeerCampos(TDataSet* dataset) override;
  // Loads the code's row; the rows found (0 leaves fields and flags alone).
  int32_t Consulta(TIBQuery* query) override;
  // Insert, rewrite and delete of the code's row; the rows affected.
  int32_t Save(TIBSQL* sql) override;
  int32_t Update(TIBSQL* sql) override;
  int32_t Eliminar(TIBSQL* sql) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description.
  std::string GetDescripcion() override;

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetDescripcion(const std::string& v) { Descripcion = v; }
  void SetObservaciones(const std::string& v) { Observaciones = v; }
};

}  // namespace qv::business

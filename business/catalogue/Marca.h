// TMarca (a brand, a row of MARCA) and TMagnitud (a unit of measure, a row of
// MAGNITUD): the two small reference objects every article owns.
#pragma once

#include <cstdint>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TMarca : public TObjetoGestion {
 public:
  TMarca();
  ~TMarca() override;
  TMarca(const TMarca&) = delete;
  // Copies the code, the name, the description and the spare values
  // Dato1/Dato2; not the state flags.
  TMarca& operator=(const TMarca& o);

  std::string Codigo;  // MARCA_, at most 8 characters
  std::string Nombre;  // MARCA
  std::string Descripcion;

  void Limpiar() override;
  // Needs the columns marca_, marca and descripcion.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the brand's row; rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Rewrites the name and the description of the brand's row; rows affected.
  int32_t Update(TIBSQL* sql) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description, not the brand name.
  std::string GetDescripcion() override;

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetNombre(const std::string& v) { Nombre = v; }
  void SetDescripcion(const std::string& v) { Descripcion = v; }
};

class TMagnitud : public TObjetoGestion {
 public:
  TMagnitud();
  ~TMagnitud() override;
  TMagnitud(const TMagnitud&) = delete;
  // Copies the code, the description and both flags; nothing of the base.
  TMagnitud& operator=(const TMagnitud& o);

  std::string Codigo;  // MAGNITUD_, at most 2 characters
  std::string Descripcion;
  bool Sexagesimal = false;  // 'S'/'N'
  bool PorCajas = false;     // 'S'/'N': the unit is sold by boxes

  // Leaves Dato1 and Dato2 as they are.
  void Limpiar() override;
  // Needs magnitud_; descripcion, sexagesimal and porcajas are each read
  // only when the dataset has them.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the unit's row, the code in upper case; rows affected.
  int32_t Save(TIBSQL* sql) override;
  // Loads the unit of the code (compared as stored); record count. Failures
  // reach the caller.
  int32_t Consulta(TIBQuery* query) override;
  // Rewrites description and flags of the unit's row; rows affected.
  int32_t Update(TIBSQL* sql) override;
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  std::string GetDescripcion() override;

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetPorCajas(bool v) { PorCajas = v; }
};

}  // namespace qv::business

// TMarca (a brand, a row of MARCA) and TMagnitud (a unit of measure, a row of
// MAGNITUD): the two small reference objects every article owns.
#pragma once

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
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  std::string GetDescripcion() override;

  void SetCodigo(const std::string& v) { Codigo = v; }
  void SetPorCajas(bool v) { PorCajas = v; }
};

}  // namespace qv::business

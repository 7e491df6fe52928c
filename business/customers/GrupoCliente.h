// TGrupoCliente: a customer group, one row of GRUPO_CLIENTE keyed by a text
// code of up to 8 characters, with a description and remarks. Every customer
// owns one and lets it read the group columns its load joins in.
#pragma once

#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TGrupoCliente : public TObjetoGestion {
 public:
  TGrupoCliente();
  ~TGrupoCliente() override;
  TGrupoCliente(const TGrupoCliente&) = delete;
  // Copies the three texts; the base state stays.
  TGrupoCliente& operator=(const TGrupoCliente& o);

  std::string GRUPO_CLIENTE_;  // the key
  std::string DESC_GRUPO_CLIENTE;
  std::string OBS_GRUPO_CLIENTE;

  // Empties the texts; new 1, modified 0, updated 0.
  void Limpiar() override;
  // Each of the three columns only when the row has it; updated 1, new 0,
  // modified 0. A failing field keeps what was read and leaves the flags.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the group's row; rows affected, then new 0, modified 0,
  // updated 0. Database errors (a duplicate code) reach the caller.
  int32_t Save(TIBSQL* sql) override;
  // Loads the group of the code: 1 when the row was found (read with
  // LeerCampos), else 0 with the object unchanged. Leaves the query closed.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the group's row; rows affected, then every flag 0.
  int32_t Eliminar(TIBSQL* sql) override;
  // Writes the description and remarks of the code's row; rows affected,
  // then updated 1, new 0, modified 0.
  int32_t Update(TIBSQL* sql) override;
  // The code as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // DESC_GRUPO_CLIENTE.
  std::string GetDescripcion() override;
};

}  // namespace qv::business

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
  // The code as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // DESC_GRUPO_CLIENTE.
  std::string GetDescripcion() override;
};

}  // namespace qv::business

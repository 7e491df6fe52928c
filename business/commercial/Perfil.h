// User permission profiles and terminal profiles: TPerfil (a row of PERFIL
// with the permission values it gives, rows of PERF_PERM), TPermiso (a row of
// PERMISO with the value one profile gives it) and TPerfilTerminal (a row of
// PERFIL_TERM, the profile of a point-of-sale terminal).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TConjuntoPermisos;

class TPerfil : public TObjetoGestion {
 public:
  // Code and name empty; a new empty permission set owned by this profile.
  TPerfil();
  // Frees the permission set with its items.
  ~TPerfil() override;
  TPerfil(const TPerfil&) = delete;
  TPerfil& operator=(const TPerfil&) = delete;

  std::string Codigo;  // PERFIL_, up to 8 characters
  std::string Nombre;  // NOMBRE
  // The permissions (TPermiso items) its holder appends; owned, never null.
  std::unique_ptr<TConjuntoPermisos> Permisos;

  void SetCodigo(const std::string& v) { Codigo = v; }

  // Code and name empty, every permission freed; new = 1, others 0.
  void Limpiar() override;
  // PERFIL_ and NOMBRE; updated = 1, new = 0, modified = 0. The permissions
  // are not touched.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts the PERFIL row, then the permissions (GuardarPermisos); every
  // flag 0; rows affected by the insert. Database errors reach the caller
  // and leave the flags.
  int32_t Save(TIBSQL* sql) override;
  // Loads the profile of Codigo (not its permissions); the record count.
  int32_t Consulta(TIBQuery* query) override;
  // Deletes the PERFIL row (its PERF_PERM rows stay); every flag 0; rows
  // affected.
  int32_t Eliminar(TIBSQL* sql) override;
  // Rewrites the PERFIL row, then the permissions; updated 1, new and
  // modified 0; rows affected by the update.
  int32_t Update(TIBSQL* sql) override;
  // Writes each permission's value for this profile (UPDATE OR INSERT on
  // PERF_PERM). A permission that PERMISO lacks, told by Firebird's
  // foreign-key violation of PERF_PERM_PERMISO, is created (its code as its
  // name) and the value written again; any other failure reaches the caller
  // and ends the loop. Returns the number of permissions written.
  int32_t GuardarPermisos(TIBSQL* sql);
  // The code as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The name.
  std::string GetDescripcion() override;
};

class TPermiso : public TObjetoGestion {
 public:
  TPermiso();
  ~TPermiso() override;
  TPermiso(const TPermiso&) = delete;
  TPermiso& operator=(const TPermiso&) = delete;

  std::string Codigo;       // PERM_PERMISO_
  std::string Nombre;       // PERM_NOMBRE
  std::string Descripcion;  // PERM_DESCRIPCION
  int32_t Valor = 0;        // PERM_VALOR: the value a profile gives it
  std::string Categoria;    // PERM_CATEGORIA
  int32_t ValorActivo = 0;  // PERM_VALORACTIVO

  // Does nothing.
  void Limpiar() override;
  // PERM_PERMISO_, PERM_NOMBRE, PERM_DESCRIPCION, PERM_CATEGORIA and
  // PERM_VALORACTIVO (required), PERM_VALOR when present;
  // updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;
  // Inserts code, name and description into PERMISO; every flag 0; rows
  // affected.
  int32_t Save(TIBSQL* sql) override;
  // Loads the permission of Codigo; the record count.
  int32_t Consulta(TIBQuery* query) override;
  // A permission is never deleted or rewritten here: 0, nothing runs.
  int32_t Eliminar(TIBSQL* sql) override;
  int32_t Update(TIBSQL* sql) override;
};

class TPerfilTerminal : public TObjetoGestion {
 public:
  TPerfilTerminal();
  ~TPerfilTerminal() override;
  TPerfilTerminal(const TPerfilTerminal&) = delete;
  TPerfilTerminal& operator=(const TPerfilTerminal&) = delete;

  std::string Codigo;       // PERFIL_
  std::string Descripcion;  // DESCPERFIL

  // Both texts empty; new = 1, others 0.
  void Limpiar() override;
  // PERFIL_ and DESCPERFIL; updated = 1, new = 0, modified = 0.
  void LeerCampos(TDataSet* dataset) override;
  // Insert, load by code, delete and rewrite of the PERFIL_TERM row, with
  // the flags of the business objects; rows affected or the record count.
  int32_t Save(TIBSQL* sql) override;
  int32_t Consulta(TIBQuery* query) override;
  int32_t Eliminar(TIBSQL* sql) override;
  int32_t Update(TIBSQL* sql) override;
  // The code as text.
  Variant GetClave() override;
  void SetClave(Variant clave) override;
  // The description.
  std::string GetDescripcion() override;
};

}  // namespace qv::business

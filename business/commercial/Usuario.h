// TUsuario: the application user (login, password, the code of the
// salesperson the user is, an identification tag and a permission profile,
// plus a fixed block of access-rights values and masks). It is the base of
// the salesperson TVendedor, whose row stores the user part.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "business/framework/ObjetoGestion.h"

namespace qv::business {

class TPerfil;

class TUsuario : public TObjetoGestion {
 public:
  // Right values 8, 4, 2, 1, every mask 15, texts empty, a new profile.
  TUsuario();
  // Drops its share of the profile (freed with the last user holding it).
  ~TUsuario() override;
  TUsuario(const TUsuario&) = delete;
  // Copies login, password, salesperson code, tag id and the profile object
  // itself (shared, not duplicated); not the rights, not the state flags.
  virtual TUsuario& operator=(const TUsuario& o);

  std::string Login;     // LOGIN
  std::string Pass;      // PASS, held exactly as stored
  std::string Vendedor;  // VENDEDOR_: the salesperson this user is
  int32_t ValorDerecho1 = 8;
  int32_t ValorDerecho2 = 4;
  int32_t ValorDerecho3 = 2;
  int32_t ValorDerecho4 = 1;
  // Access-rights masks 1 to 50.
  std::array<int32_t, 50> Derechos1;
  std::string UsrTagId;  // USRTAGID
  // Access-rights masks 51 to 71.
  std::array<int32_t, 21> Derechos2;
  // PERFIL_ is its code; never null. Copies of a user share it.
  std::shared_ptr<TPerfil> Perfil;
  // Access-rights mask 72.
  int32_t Derecho72 = 15;

  void SetLogin(const std::string& v) { Login = v; }
  void SetPass(const std::string& v) { Pass = v; }
  // Names the salesperson by code (how every holder names it before loading).
  void SetVendedor(const std::string& v) { Vendedor = v; }
  void SetUsrTagId(const std::string& v) { UsrTagId = v; }
  void SetValorDerecho1(int32_t v) { ValorDerecho1 = v; }
  void SetValorDerecho2(int32_t v) { ValorDerecho2 = v; }
  void SetValorDerecho3(int32_t v) { ValorDerecho3 = v; }
  void SetValorDerecho4(int32_t v) { ValorDerecho4 = v; }

  // Right values back to 8, 4, 2, 1, the profile cleared, tag id empty;
  // login, password, salesperson code, masks and state flags stay.
  void Limpiar() override;
  // LOGIN and PASS (required), USRTAGID and VENDEDOR_ when present; then the
  // profile cleared and given the PERFIL_ code when that is not NULL (a
  // failure there is ignored). The state flags are not touched.
  void LeerCampos(TDataSet* dataset) override;
  // A plain user is neither stored, loaded, deleted nor rewritten by these
  // slots: each runs nothing and answers 0 (the salesperson has its own).
  // The administrator account has its explicit operations below.
  int32_t Save(TIBSQL* sql) override;
  int32_t Consulta(TIBQuery* query) override;
  int32_t Eliminar(TIBSQL* sql) override;
  int32_t Update(TIBSQL* sql) override;

  // Reads the password (as stored) and the tag id of the ERP's administrator
  // account, the USR row whose login is "admin" in any letter case, into
  // this object; the login and the flags stay. The record count (0: nothing
  // changes). The password is never logged or shown.
  int32_t ConsultarAdministrador(TIBQuery* query);
  // Writes this object's password (in its stored form) and tag id (NULL
  // when empty) into the administrator's row; rows affected.
  int32_t ActualizarAdministrador(TIBSQL* sql);
};

}  // namespace qv::business

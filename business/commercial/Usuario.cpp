/*
 * Fills the user part of an object from a dataset row, and reads or rewrites the administrator's
 * row in USR. The four general storage methods run no SQL and return 0, so a derived class has to
 * override them to be stored. Rights values and masks exist only in memory here: nothing reads
 * them from a column or binds them to one.
 */
#include "business/commercial/Usuario.h"

#include "business/commercial/Perfil.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

TUsuario::TUsuario() : Perfil(std::make_shared<TPerfil>()) {
  // The class gives these arrays no initialiser, so without the fills their elements would hold
  // indeterminate values.
  Derechos1.fill(15);
  Derechos2.fill(15);
}

TUsuario::~TUsuario() = default;

TUsuario& TUsuario::operator=(const TUsuario& o) {
  if (this == &o) return *this;
  Login = o.Login;
  Pass = o.Pass;
  Vendedor = o.Vendedor;
  UsrTagId = o.UsrTagId;
  // Both users now hold one profile object, so clearing it or changing its code through either
  // user changes it for both.
  Perfil = o.Perfil;
  return *this;
}

void TUsuario::Limpiar() {
  SetValorDerecho1(8);
  SetValorDerecho2(4);
  SetValorDerecho3(2);
  SetValorDerecho4(1);
  Perfil->Limpiar();
  UsrTagId.clear();
}

void TUsuario::LeerCampos(TDataSet* dataset) {
  Login = dataset->FieldByName("LOGIN").AsString();
  Pass = dataset->FieldByName("PASS").AsString();
  if (auto* f = dataset->FindField("USRTAGID")) UsrTagId = f->AsString();
  if (auto* f = dataset->FindField("VENDEDOR_")) Vendedor = f->AsString();
  Perfil->Limpiar();
  try {
    auto& perfil = dataset->FieldByName("PERFIL_");
    if (!perfil.IsNull()) Perfil->SetCodigo(perfil.AsString());
  } catch (const qv::Exception&) {
    // A row without a usable profile leaves the profile cleared.
  }
}

int32_t TUsuario::Save(TIBSQL* /*sql*/) { return 0; }
int32_t TUsuario::Consulta(TIBQuery* /*query*/) { return 0; }
int32_t TUsuario::Eliminar(TIBSQL* /*sql*/) { return 0; }
int32_t TUsuario::Update(TIBSQL* /*sql*/) { return 0; }

int32_t TUsuario::ConsultarAdministrador(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM USR WHERE UPPER(login) = UPPER('admin')");
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    Pass = query->FieldByName("PASS").AsString();
    UsrTagId = query->FieldByName("USRTAGID").AsString();
  }
  query->Close();
  return filas;
}

int32_t TUsuario::ActualizarAdministrador(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE USR SET PASS = :NEWPASS, USRTAGID=:USRTAGID WHERE UPPER(LOGIN) = UPPER('admin')");
  // Both columns are written together, so a caller that changes only one must first load the other
  // with ConsultarAdministrador.
  sql->ParamByName("NEWPASS").SetString(Pass);
  BindNullIfEmpty(sql->ParamByName("USRTAGID"), UsrTagId);
  return Ejecutar(sql);
}

}  // namespace qv::business

/*
 * Stores user profiles with their permission values, single permissions, and terminal profiles,
 * each found by a text code. Loads bind Codigo and pass the object with the open query text to
 * CargarPrimeraFila; row writes bind the fields, run through Ejecutar and set the state flags
 * last, so a failure that throws leaves the flags as they were. TPerfil owns a permission set:
 * Save and Update write the profile's row first, then GuardarPermisos reuses the same statement
 * object for one PERF_PERM row per permission. Codigo must be set before any load, update or
 * delete.
 */
#include "business/commercial/Perfil.h"

#include "business/framework/ConjuntoBase.h"
#include "business/framework/Sentencia.h"
#include "business/commercial/Carga.h"

namespace qv::business {

// ---- TPerfil ----

TPerfil::TPerfil() : Permisos(std::make_unique<TConjuntoPermisos>()) {
  NombreObjeto = "Perfil de usuario";
  CodigoObjeto = "PERUSR";
  Tabla = "PERFIL";
  CamposClave = "PERFIL_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  // The set keeps a plain pointer back to its owner. It stays valid because the profile cannot be
  // copied and the set is freed with it.
  Permisos->Perfil = this;
}

// Freed in the body, while the profile that the set points back to is still whole.
TPerfil::~TPerfil() { Permisos.reset(); }

void TPerfil::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  // Emptied, not replaced, so the set keeps its pointer to this profile.
  Permisos->Vaciar();
  FijarEstados(*this, 1, 0, 0);
}

void TPerfil::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("PERFIL_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  FijarEstados(*this, 0, 0, 1);
}

int32_t TPerfil::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO PERFIL (PERFIL_, NOMBRE) VALUES (:PERFIL_, :NOMBRE)");
  sql->ParamByName("PERFIL_").SetString(Codigo);
  sql->ParamByName("NOMBRE").SetString(Nombre);
  // The count is kept before GuardarPermisos reuses the statement, so the result speaks of the
  // PERFIL row alone and not of the permissions.
  const int32_t filas = Ejecutar(sql);
  GuardarPermisos(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

// The permissions are not loaded here. An Update right after this, on a profile whose set is
// empty, rewrites the name and leaves the stored PERF_PERM rows as they are.
int32_t TPerfil::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT PERFIL_, NOMBRE");
  query->SQL().Add("FROM PERFIL PF");
  query->SQL().Add("WHERE PF.PERFIL_ = :PERFIL_");
  query->ParamByName("PERFIL_").SetString(Codigo);
  return CargarPrimeraFila(*this, query);
}

int32_t TPerfil::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM PERFIL WHERE PERFIL_ = :PERFIL_");
  sql->ParamByName("PERFIL_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TPerfil::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // PERFIL_ is both assigned and matched from one parameter, so the row is found by the code the
  // object holds now and its key does not change. The name travels in a parameter called NOMBRE_,
  // not NOMBRE as in Save.
  sql->SQL().Add("UPDATE PERFIL SET PERFIL_=:PERFIL_, NOMBRE=:NOMBRE_");
  sql->SQL().Add("WHERE PERFIL_=:PERFIL_");
  sql->ParamByName("PERFIL_").SetString(Codigo);
  sql->ParamByName("NOMBRE_").SetString(Nombre);
  const int32_t filas = Ejecutar(sql);
  GuardarPermisos(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

namespace {

// Firebird's code for a foreign-key violation (isc_foreign_key).
constexpr int64_t kViolacionClaveAjena = 335544466;

// Whether the failure is Firebird's foreign-key violation of that
// constraint: its message names the constraint between double quotes.
bool ViolaClaveAjena(const qv::db::EIBError& e, const std::string& restriccion) {
  if (e.ErrorCode() != kViolacionClaveAjena) return false;
  // The error code covers every foreign key, so the constraint's name decides. The closing quote
  // is part of the search: looking for PERF_PERM_PERMISO does not match a constraint called
  // PERF_PERM_PERMISO2.
  return e.Message().find("constraint \"" + restriccion + "\"") != std::string::npos;
}

}  // namespace

// The SQL text is set once and run again for each permission with new values. Rows are only
// inserted or updated: a permission taken out of the set keeps its stored value, so withdrawing
// one means writing another Valor for it. An empty set writes nothing and returns 0.
int32_t TPerfil::GuardarPermisos(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE OR INSERT INTO PERF_PERM (PERFIL_, PERMISO_, VALOR) VALUES (:PERFIL_, :PERMISO_, "
      ":VALOR) MATCHING (PERFIL_, PERMISO_)");
  int32_t escritos = 0;
  for (int32_t i = 0; i < Permisos->NumElementos(); ++i) {
    // The cast is unchecked, so the set must hold nothing but TPermiso items.
    const auto* permiso = static_cast<const TPermiso*>(Permisos->GetElemento(i));
    const auto enlazar = [&] {
      sql->ParamByName("PERFIL_").SetString(Codigo);
      sql->ParamByName("PERMISO_").SetString(permiso->Codigo);
      sql->ParamByName("VALOR").SetString(std::to_string(permiso->Valor));
    };
    enlazar();
    try {
      sql->ExecQuery();
      sql->Close();
    } catch (const qv::db::EIBError& e) {
      sql->Close();
      // Any other failure goes on to the caller; the permissions before this one have already been
      // run in the transaction.
      if (!ViolaClaveAjena(e, "PERF_PERM_PERMISO")) throw;
      // A statement of its own, because sql must keep its text for the retry and the next
      // permissions. It shares sql's transaction, so the retry sees the new PERMISO row and both
      // are committed or undone together.
      TIBSQL alta(sql->Database(), sql->Transaction());
      alta.SQL().Add("INSERT INTO PERMISO (PERMISO_, NOMBRE) VALUES (:PERMISO_, :NOMBRE)");
      alta.ParamByName("PERMISO_").SetString(permiso->Codigo);
      alta.ParamByName("NOMBRE").SetString(permiso->Codigo);
      alta.ExecQuery();
      alta.Close();
      // All three values are bound again before the second run. If that run fails too, its error
      // leaves the loop, as no further retry is made.
      enlazar();
      sql->ExecQuery();
      sql->Close();
    }
    // Counted once per permission, also when it took two runs.
    ++escritos;
  }
  return escritos;
}

Variant TPerfil::GetClave() { return Variant(Codigo); }
void TPerfil::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TPerfil::GetDescripcion() { return Nombre; }

// ---- TPermiso ----

TPermiso::TPermiso() {
  NombreObjeto = "Permiso";
  Tabla = "PERMISO";
  CamposClave = "PERMISO_";
  ClaveNumerica = 0;
}

TPermiso::~TPermiso() = default;

void TPermiso::Limpiar() {}

void TPermiso::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("PERM_PERMISO_").AsString();
  Nombre = dataset->FieldByName("PERM_NOMBRE").AsString();
  Descripcion = dataset->FieldByName("PERM_DESCRIPCION").AsString();
  Categoria = dataset->FieldByName("PERM_CATEGORIA").AsString();
  ValorActivo = dataset->FieldByName("PERM_VALORACTIVO").AsInteger();
  // PERM_VALOR belongs to a profile, not to the permission, so a query may lack it. Consulta below
  // does not select it, and Valor then keeps what it had, 0 in a new object.
  if (auto* f = dataset->FindField("PERM_VALOR")) Valor = f->AsInteger();
  FijarEstados(*this, 0, 0, 1);
}

// ---- TPerfilTerminal ----

int32_t TPermiso::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // Valor is not written here: it is stored per profile in PERF_PERM by GuardarPermisos.
  sql->SQL().Add("INSERT INTO PERMISO (PERMISO_, NOMBRE, DESCRIPCION) VALUES (:PERMISO_, :NOMBRE, :DESCRIPCION)");
  sql->ParamByName("PERMISO_").SetString(Codigo);
  sql->ParamByName("NOMBRE").SetString(Nombre);
  sql->ParamByName("DESCRIPCION").SetString(Descripcion);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TPermiso::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  // The aliases supply the PERM_ names that LeerCampos asks for; the bare column names would not
  // be found.
  query->SQL().Add(
      "SELECT PERMISO_ AS PERM_PERMISO_, NOMBRE AS PERM_NOMBRE, DESCRIPCION AS PERM_DESCRIPCION, "
      "CATEGORIA AS PERM_CATEGORIA, VALORACTIVO AS PERM_VALORACTIVO");
  query->SQL().Add("FROM PERMISO");
  query->SQL().Add("WHERE PERMISO_ = :PERMISO_");
  query->ParamByName("PERMISO_").SetString(Codigo);
  return CargarPrimeraFila(*this, query);
}

int32_t TPermiso::Eliminar(TIBSQL* /*sql*/) { return 0; }
int32_t TPermiso::Update(TIBSQL* /*sql*/) { return 0; }

TPerfilTerminal::TPerfilTerminal() {
  NombreObjeto = "Perfil Terminal";
  CodigoObjeto = "PERTER";
  Tabla = "PERFIL_TERM";
  CamposClave = "PERFIL_";
  ClaveNumerica = 0;
}

TPerfilTerminal::~TPerfilTerminal() = default;

void TPerfilTerminal::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  FijarEstados(*this, 1, 0, 0);
}

void TPerfilTerminal::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("PERFIL_").AsString();
  Descripcion = dataset->FieldByName("DESCPERFIL").AsString();
  FijarEstados(*this, 0, 0, 1);
}

int32_t TPerfilTerminal::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO PERFIL_TERM (PERFIL_, DESCPERFIL) VALUES (:PERFIL_, :DESCPERFIL)");
  sql->ParamByName("PERFIL_").SetString(Codigo);
  sql->ParamByName("DESCPERFIL").SetString(Descripcion);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TPerfilTerminal::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT PERFIL_, DESCPERFIL");
  query->SQL().Add("FROM PERFIL_TERM");
  query->SQL().Add("WHERE PERFIL_ = :PERFIL_");
  query->ParamByName("PERFIL_").SetString(Codigo);
  return CargarPrimeraFila(*this, query);
}

int32_t TPerfilTerminal::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM PERFIL_TERM WHERE PERFIL_ = :PERFIL_");
  sql->ParamByName("PERFIL_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 0);
  return filas;
}

int32_t TPerfilTerminal::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // As in TPerfil, one parameter both sets and matches the key, so only the description can
  // change.
  sql->SQL().Add("UPDATE PERFIL_TERM SET PERFIL_=:PERFIL_, DESCPERFIL=:DESCPERFIL");
  sql->SQL().Add("WHERE PERFIL_=:PERFIL_");
  sql->ParamByName("PERFIL_").SetString(Codigo);
  sql->ParamByName("DESCPERFIL").SetString(Descripcion);
  const int32_t filas = Ejecutar(sql);
  FijarEstados(*this, 0, 0, 1);
  return filas;
}

Variant TPerfilTerminal::GetClave() { return Variant(Codigo); }
// Only the code changes; the description stays until Consulta reads the row.
void TPerfilTerminal::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TPerfilTerminal::GetDescripcion() { return Descripcion; }

}  // namespace qv::business

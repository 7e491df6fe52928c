/*
 * Loads, stores and deletes two kinds of lead: possible customers, with an integer code that
 * NuevoCodigo can propose, and possible suppliers, with a text code. In both, EnlazarCampos binds
 * what the INSERT and the UPDATE share, while Save and Update add the code and the entry date. A
 * lead holds its province and country twice, as text from its row and as an object with a code.
 * The customer remembers the objects' names at load time to decide which text to write; the
 * supplier writes its text fields as they stand.
 */
#include "business/catalogue/PosibleCliente.h"

#include "business/commercial/Vendedor.h"
#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/purchases/Proveedor.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/StrUtils.h"

namespace qv::business {

namespace {

// The identity, address and contact fields, salesperson, entry date,
// province and country that both kinds of lead carry.
template <typename T>
void CopiarDatosComunes(T& d, const T& o) {
  d.Nombre = o.Nombre;
  d.Nif = o.Nif;
  d.Direccion = o.Direccion;
  d.Poblacion = o.Poblacion;
  d.NomProvincia = o.NomProvincia;
  d.CPostal = o.CPostal;
  d.NomPais = o.NomPais;
  d.Email = o.Email;
  d.TlfFijo = o.TlfFijo;
  d.TlfMovil = o.TlfMovil;
  d.Fax = o.Fax;
  d.Observaciones = o.Observaciones;
  *d.Vendedor = *o.Vendedor;
  d.FechaAlta = o.FechaAlta;
  // These follow the objects' own copy rules: the province comes without its inner country, and
  // the country with code and name alone.
  d.Provincia = o.Provincia;
  d.Pais = o.Pais;
}

template <typename T>
void LimpiarDatosComunes(T& d) {
  d.Nombre.clear();
  d.Nif.clear();
  d.Direccion.clear();
  d.Poblacion.clear();
  d.NomProvincia.clear();
  d.CPostal.clear();
  d.NomPais.clear();
  d.Email.clear();
  d.TlfFijo.clear();
  d.TlfMovil.clear();
  d.Fax.clear();
  d.Observaciones.clear();
  d.Provincia.Limpiar();
  // The country goes back to 724 "España", not to nothing, although NomPais is emptied. The entry
  // date is left to each class's Limpiar, which sets it to the current time.
  d.Pais.Limpiar();
  d.Vendedor->Limpiar();
}

}  // namespace

// ---- TPosibleCliente ----

TPosibleCliente::TPosibleCliente()
    : Vendedor(std::make_unique<TVendedor>()), Cliente(std::make_unique<TCliente>()) {
  NombreObjeto = "Posible Cliente";
  CodigoObjeto = "POSCLI";
  Tabla = "POSIBLECLIENTE";
  CamposClave = "POSIBLECLIENTE_";
  ClaveNumerica = 1;
  LongitudCodigo = 0;
  Provincia.Limpiar();
  Pais.Limpiar();
}

TPosibleCliente::~TPosibleCliente() {
  Vendedor.reset();
  Cliente.reset();
}

TPosibleCliente& TPosibleCliente::operator=(const TPosibleCliente& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  CopiarDatosComunes(*this, o);
  NomComercial = o.NomComercial;
  *Cliente = *o.Cliente;
  // The remembered names must travel with NomProvincia and NomPais; without them a fresh copy
  // would write the objects' names in place of the texts read from the row.
  provinciaLeida_ = o.provinciaLeida_;
  paisLeido_ = o.paisLeido_;
  return *this;
}

void TPosibleCliente::Limpiar() {
  Codigo = 0;
  LimpiarDatosComunes(*this);
  NomComercial.clear();
  Cliente->Limpiar();
  provinciaLeida_.reset();
  paisLeido_.reset();
  FechaAlta = qv::Now();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

// Actualizado becomes 1 here only when the whole row has been read. On an exception the fields
// read so far keep their new values, the rest their old ones, and the flags do not change.
void TPosibleCliente::LeerCampos(TDataSet* dataset) {
  try {
    Codigo = dataset->FieldByName("POSIBLECLIENTE_").AsInteger();
    Nif = dataset->FieldByName("NIF").AsString();
    Nombre = dataset->FieldByName("NOMBRE").AsString();
    Direccion = dataset->FieldByName("DIRECCION").AsString();
    Poblacion = dataset->FieldByName("POBLACION").AsString();
    CPostal = dataset->FieldByName("CPOSTAL").AsString();
    NomProvincia = dataset->FieldByName("PROVINCIA").AsString();
    NomPais = dataset->FieldByName("PAIS").AsString();
    Provincia.SetCodigo(dataset->FieldByName("PROVINCIA_").AsInteger());
    // The name as it stands after the load, which sets only the province's code. TextoProvincia
    // compares against it later: as long as the two match, the row's own text is written back.
    provinciaLeida_ = Provincia.Nombre;
    const int32_t pais = dataset->FieldByName("PAIS_").AsInteger();
    // Gives the province the country within which TProvincia::Consulta looks its code up.
    Provincia.Pais->SetCodigo(pais);
    Pais.SetCodigo(pais);
    // Taken after SetCodigo, which may just have emptied the name. On a freshly cleared lead, a
    // row with PAIS_ 724 remembers "España" and one with PAIS_ 100 an empty name; recorded before
    // SetCodigo, the second would look like a change of country.
    paisLeido_ = Pais.Nombre;
    Email = dataset->FieldByName("EMAIL").AsString();
    NomComercial = dataset->FieldByName("NOMCOMERCIAL").AsString();
    TlfFijo = dataset->FieldByName("TLFFIJO").AsString();
    TlfMovil = dataset->FieldByName("TLFMOVIL").AsString();
    Fax = dataset->FieldByName("FAX").AsString();
    Observaciones = dataset->FieldByName("OBSERVACIONES").AsVariant().ToString();
    Vendedor->SetVendedor(dataset->FieldByName("VENDEDOR_CLI").AsString());
    FechaAlta = dataset->FieldByName("FECHAALTA").AsDateTime();
    const auto& cliente = dataset->FieldByName("CLIENTE_");
    // A NULL leaves the customer object as it was, which is why Consulta clears it before reading.
    if (!cliente.IsNull()) Cliente->SetCliente(cliente.AsInteger());
  } catch (const qv::Exception&) {
    // A row that lacks a column or holds a bad value ends the read here.
    return;
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TPosibleCliente::GetClave() { return Variant(Codigo); }
void TPosibleCliente::SetClave(Variant clave) { Codigo = clave.ToInt(); }
std::string TPosibleCliente::GetDescripcion() { return Nombre; }

namespace {

// The last code the lead customer scan hands out.
constexpr int32_t kUltimoPosibleCliente = 9999;

// A salesperson code that names nobody (empty or "0") is stored as NULL.
void EnlazarVendedor(TIBSQL* sql, const char* parametro, const std::string& codigo) {
  // The trimmed copy serves the test only: " 0 " becomes NULL, while " 7" is bound with its space.
  const std::string c = qv::Trim(codigo);
  if (c.empty() || c == "0") {
    sql->ParamByName(parametro).SetNull();
  } else {
    sql->ParamByName(parametro).SetString(codigo);
  }
}

}  // namespace

// Finds a free code by walking the ascending codes beside a counter and stopping at the first code
// above it. Codes 1, 2, 4 give 3; codes 1, 2, 3 run out of rows and give 4; an empty table gives
// 1. The result is the lowest free code when the codes are distinct and start at 1 or above; a
// code below 1 also advances the counter, which skips a number but still gives an unused one. The
// method only reads, so the code is taken once Save inserts the row.
Variant TPosibleCliente::NuevoCodigo(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT posiblecliente_ FROM posiblecliente ORDER BY posiblecliente_ ASC;");
  Abrir(query);
  int32_t n = 1;
  if (!query->IsEmpty()) {
    query->First();
    while (n < kUltimoPosibleCliente) {
      if (query->Eof()) break;
      if (query->FieldByName("POSIBLECLIENTE_").AsInteger() > n) break;
      query->Next();
      ++n;
    }
    // The counter has reached 9999 after passing 9998 rows. Remaining codes below 9999 are
    // skipped; a row with 9999 means it is taken, while a higher code such as 10000, or the end of
    // the rows, means it is free.
    if (n == kUltimoPosibleCliente) {
      // The walk stops at the last code: hand it out only when it is free.
      while (!query->Eof()) {
        const int32_t codigo = query->FieldByName("POSIBLECLIENTE_").AsInteger();
        if (codigo >= kUltimoPosibleCliente) {
          if (codigo == kUltimoPosibleCliente) {
            // Closed here because the throw skips the Close at the end.
            query->Close();
            throw qv::Exception("No hay ningún código libre en " + Tabla);
          }
          break;
        }
        query->Next();
      }
    }
  }
  query->Close();
  return Variant(n);
}

bool TPosibleCliente::Existe(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT POSIBLECLIENTE_ FROM POSIBLECLIENTE WHERE posiblecliente_ = :posiblecliente_");
  query->ParamByName("posiblecliente_").SetString(std::to_string(Codigo));
  Abrir(query);
  const bool existe = query->RecordCount() > 0;
  query->Close();
  return existe;
}

int32_t TPosibleCliente::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM POSIBLECLIENTE WHERE posiblecliente_ = :posiblecliente_");
  query->ParamByName("posiblecliente_").SetString(std::to_string(Codigo));
  Abrir(query);
  if (query->RecordCount() > 0) {
    query->First();
    Cliente->Limpiar();
    LeerCampos(query);
    // The row exists, so the lead is not new even if LeerCampos stopped part-way; Actualizado is
    // left to LeerCampos.
    Nuevo = 0;
    Modificado = 0;
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

std::string TPosibleCliente::TextoProvincia() const {
  // On a cleared lead, a row with the text "Girona" loads with the province name empty on both
  // sides, so "Girona" is written back. Once the province object is given the name "Madrid", the
  // two differ and "Madrid" is written. A lead that was never loaded has nothing remembered and
  // also takes the object's name.
  if (provinciaLeida_ && *provinciaLeida_ == Provincia.Nombre) return NomProvincia;
  return Provincia.Nombre;
}

std::string TPosibleCliente::TextoPais(TIBSQL* sql) const {
  if (paisLeido_ && *paisLeido_ == Pais.Nombre) return NomPais;
  // A country given by its code alone goes under its own name.
  TPais pais;
  // NombreDeSuCodigo stores the name it finds, which this const method may not do to Pais, hence
  // the copy. It carries code and name, so a name already held is returned without a query.
  pais = Pais;
  return pais.NombreDeSuCodigo(sql);
}

// Every parameter but the code and FECHAALTA.
void TPosibleCliente::EnlazarCampos(TIBSQL* sql) const {
  // Each name bound here has to appear in both the INSERT of Save and the UPDATE of Update; a new
  // column goes into all three places.
  sql->ParamByName("NOMBRE").SetString(Nombre);
  sql->ParamByName("NIF").SetString(Nif);
  sql->ParamByName("DIRECCION").SetString(Direccion);
  sql->ParamByName("POBLACION").SetString(Poblacion);
  sql->ParamByName("PROVINCIA").SetString(TextoProvincia());
  sql->ParamByName("CPOSTAL").SetString(CPostal);
  sql->ParamByName("PAIS").SetString(TextoPais(sql));
  sql->ParamByName("EMAIL").SetString(Email);
  sql->ParamByName("NOMCOMERCIAL").SetString(NomComercial);
  sql->ParamByName("TLFFIJO").SetString(TlfFijo);
  sql->ParamByName("TLFMOVIL").SetString(TlfMovil);
  sql->ParamByName("FAX").SetString(Fax);
  sql->ParamByName("OBSERVACIONES").SetVariant(Variant(Observaciones));
  EnlazarVendedor(sql, "VENDEDOR_CLI", Vendedor->Vendedor);
  // A code of 0 means no link and is stored as NULL; LeerCampos reads a NULL province or country
  // back as 0.
  BindNullIfZero(sql->ParamByName("CLIENTE_"), Cliente->CLIENTE_);
  BindNullIfZero(sql->ParamByName("PROVINCIA_"), Provincia.Codigo);
  BindNullIfZero(sql->ParamByName("PAIS_"), Pais.Codigo);
}

int32_t TPosibleCliente::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO POSIBLECLIENTE (POSIBLECLIENTE_, NOMBRE, NIF, DIRECCION, POBLACION, PROVINCIA, "
      "CPOSTAL, PAIS, EMAIL, NOMCOMERCIAL, TLFFIJO, TLFMOVIL, FAX, OBSERVACIONES, VENDEDOR_CLI, "
      "FECHAALTA, CLIENTE_, PROVINCIA_, PAIS_) VALUES (:POSIBLECLIENTE_, :NOMBRE, :NIF, "
      ":DIRECCION, :POBLACION, :PROVINCIA, :CPOSTAL, :PAIS, :EMAIL, :NOMCOMERCIAL, :TLFFIJO, "
      ":TLFMOVIL, :FAX, :OBSERVACIONES, :VENDEDOR_CLI, :FECHAALTA, :CLIENTE_, :PROVINCIA_, "
      ":PAIS_)");
  // Only a missing entry date is filled in, and in the object too, so that it agrees with the row.
  // A date set by the caller is kept.
  if (FechaAlta == 0) FechaAlta = qv::Now();
  sql->ParamByName("POSIBLECLIENTE_").SetInteger(Codigo);
  EnlazarCampos(sql);
  sql->ParamByName("FECHAALTA").SetDate(FechaAlta);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TPosibleCliente::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE POSIBLECLIENTE SET NOMBRE = :NOMBRE, NIF = :NIF, DIRECCION = :DIRECCION, "
      "POBLACION = :POBLACION, PROVINCIA = :PROVINCIA, CPOSTAL = :CPOSTAL, PAIS = :PAIS, "
      "EMAIL = :EMAIL, NOMCOMERCIAL = :NOMCOMERCIAL, TLFFIJO = :TLFFIJO, TLFMOVIL = :TLFMOVIL, "
      "FAX = :FAX, OBSERVACIONES = :OBSERVACIONES, VENDEDOR_CLI = :VENDEDOR_CLI, "
      "FECHAALTA = :FECHAALTA, CLIENTE_ = :CLIENTE_, PROVINCIA_ = :PROVINCIA_, PAIS_ = :PAIS_ "
      "WHERE POSIBLECLIENTE_ = :POSIBLECLIENTE_");
  sql->ParamByName("POSIBLECLIENTE_").SetInteger(Codigo);
  EnlazarCampos(sql);
  // Unlike Save, this does not replace an unset date with the current time: it is written as NULL.
  BindNullIfNoDate(sql->ParamByName("FECHAALTA"), FechaAlta);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// Removes the row only: the object keeps its fields, and with the flags all 0 it is not marked as
// new.
int32_t TPosibleCliente::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM POSIBLECLIENTE WHERE posiblecliente_ = :posiblecliente_");
  sql->ParamByName("posiblecliente_").SetInteger(Codigo);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

// ---- TPosibleProveedor ----

TPosibleProveedor::TPosibleProveedor()
    : Vendedor(std::make_unique<TVendedor>()), Proveedor(std::make_unique<TProveedor>()) {
  NombreObjeto = "Posible Proveedor";
  CodigoObjeto = "POSPRV";
  Tabla = "POSIBLEPROVEEDOR";
  CamposClave = "POSIBLEPROVEEDOR_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
  Provincia.Limpiar();
  Pais.Limpiar();
}

TPosibleProveedor::~TPosibleProveedor() {
  Vendedor.reset();
  Proveedor.reset();
}

TPosibleProveedor& TPosibleProveedor::operator=(const TPosibleProveedor& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  CopiarDatosComunes(*this, o);
  *Proveedor = *o.Proveedor;
  return *this;
}

void TPosibleProveedor::Limpiar() {
  Codigo.clear();
  LimpiarDatosComunes(*this);
  Proveedor->Limpiar();
  FechaAlta = qv::Now();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

// Unlike the customer's, this read lets exceptions reach the caller; the flags at the end are then
// not set, though fields already read keep their new values.
void TPosibleProveedor::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("POSIBLEPROVEEDOR_").AsString();
  Nombre = dataset->FieldByName("NOMBRE").AsString();
  Nif = dataset->FieldByName("NIF").AsString();
  Direccion = dataset->FieldByName("DIRECCION").AsString();
  Poblacion = dataset->FieldByName("POBLACION").AsString();
  CPostal = dataset->FieldByName("CPOSTAL").AsString();
  NomProvincia = dataset->FieldByName("PROVINCIA").AsString();
  NomPais = dataset->FieldByName("PAIS").AsString();
  Provincia.SetCodigo(dataset->FieldByName("PROVINCIA_").AsInteger());
  const int32_t pais = dataset->FieldByName("PAIS_").AsInteger();
  Provincia.Pais->SetCodigo(pais);
  Pais.SetCodigo(pais);
  TlfFijo = dataset->FieldByName("TLFFIJO").AsString();
  TlfMovil = dataset->FieldByName("TLFMOVIL").AsString();
  Fax = dataset->FieldByName("FAX").AsString();
  Email = dataset->FieldByName("EMAIL").AsString();
  Observaciones = dataset->FieldByName("OBSERVACIONES").AsString();
  Vendedor->SetVendedor(dataset->FieldByName("VENDEDOR_PRO").AsString());
  FechaAlta = dataset->FieldByName("FECHAALTA").AsDateTime();
  const auto& proveedor = dataset->FieldByName("PROVEEDOR_");
  if (!proveedor.IsNull()) Proveedor->SetCodigo(proveedor.AsString());
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TPosibleProveedor::GetClave() { return Variant(Codigo); }
void TPosibleProveedor::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TPosibleProveedor::GetDescripcion() { return Nombre; }

bool TPosibleProveedor::Existe(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT POSIBLEPROVEEDOR_ FROM POSIBLEPROVEEDOR WHERE POSIBLEPROVEEDOR_ = "
      ":POSIBLEPROVEEDOR_");
  query->ParamByName("POSIBLEPROVEEDOR_").SetString(Codigo);
  Abrir(query);
  const bool existe = query->RecordCount() > 0;
  query->Close();
  return existe;
}

int32_t TPosibleProveedor::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM POSIBLEPROVEEDOR WHERE posibleproveedor_ = :posibleproveedor_");
  query->ParamByName("posibleproveedor_").SetString(Codigo);
  Abrir(query);
  if (query->RecordCount() > 0) {
    query->First();
    // LeerCampos skips a NULL PROVEEDOR_, so without this a reused lead would keep the previous
    // row's supplier.
    Proveedor->Limpiar();
    LeerCampos(query);
    Nuevo = 0;
    Modificado = 0;
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

// Every parameter but the code and FECHAALTA.
void TPosibleProveedor::EnlazarCampos(TIBSQL* sql) const {
  sql->ParamByName("nombre").SetString(Nombre);
  sql->ParamByName("nif").SetString(Nif);
  sql->ParamByName("direccion").SetString(Direccion);
  sql->ParamByName("poblacion").SetString(Poblacion);
  // Written as it stands, like NomPais below, without regard to the province and country objects;
  // whoever changes one of their codes must change the text as well.
  sql->ParamByName("provincia").SetString(NomProvincia);
  sql->ParamByName("cpostal").SetString(CPostal);
  sql->ParamByName("pais").SetString(NomPais);
  sql->ParamByName("email").SetString(Email);
  sql->ParamByName("observaciones").SetVariant(Variant(Observaciones));
  EnlazarVendedor(sql, "vendedor_pro", Vendedor->Vendedor);
  sql->ParamByName("tlffijo").SetString(TlfFijo);
  sql->ParamByName("tlfmovil").SetString(TlfMovil);
  sql->ParamByName("fax").SetString(Fax);
  // Only a blank code becomes NULL. Unlike a salesperson's, a supplier code of "0" is stored as
  // given.
  if (qv::Trim(Proveedor->PROVEEDOR_).empty()) {
    sql->ParamByName("proveedor_").SetNull();
  } else {
    sql->ParamByName("proveedor_").SetString(Proveedor->PROVEEDOR_);
  }
  // The UPDATE spells this parameter in lower case and the INSERT in upper case, so the binding
  // relies on names being matched without regard to case.
  BindNullIfZero(sql->ParamByName("PROVINCIA_"), Provincia.Codigo);
  BindNullIfZero(sql->ParamByName("PAIS_"), Pais.Codigo);
}

int32_t TPosibleProveedor::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO POSIBLEPROVEEDOR (POSIBLEPROVEEDOR_, NOMBRE, NIF, DIRECCION, POBLACION, "
      "PROVINCIA, CPOSTAL, PAIS, EMAIL, OBSERVACIONES, VENDEDOR_PRO, TLFFIJO, TLFMOVIL, FAX, "
      "FECHAALTA, PROVEEDOR_, PROVINCIA_, PAIS_)");
  sql->SQL().Add(
      "VALUES (:posibleproveedor_, :nombre, :nif, :direccion, :poblacion, :provincia, :cpostal, "
      ":pais, :email, :observaciones, :vendedor_pro, :tlffijo, :tlfmovil, :fax, :fechaalta, "
      ":proveedor_, :PROVINCIA_, :PAIS_)");
  // Overwrites whatever date the lead held, where the customer's Save fills in only a missing one.
  // The object keeps the new value.
  FechaAlta = qv::Now();
  sql->ParamByName("posibleproveedor_").SetString(Codigo);
  EnlazarCampos(sql);
  sql->ParamByName("fechaalta").SetDate(FechaAlta);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TPosibleProveedor::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE POSIBLEPROVEEDOR SET nombre = :nombre, nif = :nif, direccion = :direccion, "
      "poblacion = :poblacion, cpostal = :cpostal, provincia = :provincia, pais = :pais, "
      "tlffijo = :tlffijo, tlfmovil = :tlfmovil, fax = :fax, email = :email, "
      "observaciones = :observaciones, vendedor_pro = :vendedor_pro, fechaalta = :fechaalta, "
      "proveedor_ = :proveedor_, provincia_ = :provincia_, pais_ = :pais_ "
      "WHERE posibleproveedor_ = :posibleproveedor_");
  sql->ParamByName("posibleproveedor_").SetString(Codigo);
  EnlazarCampos(sql);
  // Writes the date the object holds over the row's, so the lead should be loaded before an
  // Update; with no date the column becomes NULL.
  BindNullIfNoDate(sql->ParamByName("fechaalta"), FechaAlta);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TPosibleProveedor::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM POSIBLEPROVEEDOR WHERE posibleProveedor_ = :posibleProveedor_");
  sql->ParamByName("posibleProveedor_").SetString(Codigo);
  // The flags change only once the delete has returned; an exception leaves them as they were.
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

}  // namespace qv::business

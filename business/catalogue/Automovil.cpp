/*
 * Moves routes, customer sub-accounts and vehicles between memory and their database rows. Each
 * Consulta binds the key held in the object, opens the query and hands the row to LeerCampos,
 * which skips columns the dataset lacks, so one reader serves plain and joined queries. The
 * writing methods build their statement afresh on the caller's TIBSQL, run it through Ejecutar and
 * then set the Nuevo, Modificado and Actualizado flags. A vehicle's owner lives either in
 * Subcuenta or in Cliente, and reading and writing both follow that split. The key must be set
 * before a query or a write.
 */
#include "business/catalogue/Automovil.h"

#include <cmath>

#include "business/customers/Cliente.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

// ---- TRuta ----

TRuta::TRuta() {
  NombreObjeto = "Ruta";
  CodigoObjeto = "RUTA";
  Tabla = "RUTA";
  CamposClave = "RUTA_";
  // The key is text, bound with SetString throughout, hence not numeric.
  ClaveNumerica = 0;
  LongitudCodigo = 5;
}

TRuta::~TRuta() = default;

// The state flags are not assigned, so the target keeps its own Nuevo, Modificado and Actualizado.
TRuta& TRuta::operator=(const TRuta& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  return *this;
}

void TRuta::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

// A missing column leaves its field as it was, so a reused object keeps the old value unless
// Limpiar runs first. The flags change even if neither column was there.
void TRuta::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("RUTA_")) Codigo = f->AsString();
  if (auto* f = dataset->FindField("DESCRIPCION_RUTA")) Nombre = f->AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TRuta::GetClave() { return Variant(Codigo); }
void TRuta::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TRuta::GetDescripcion() { return Nombre; }

int32_t TRuta::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT ruta_,descripcion_ruta");
  query->SQL().Add("FROM RUTA");
  query->SQL().Add("WHERE ruta_=:ruta_");
  query->ParamByName("ruta_").SetString(Codigo);
  Abrir(query);
  // With no row the object keeps its fields and its flags, so the caller must tell "not found"
  // from the returned 0.
  if (query->RecordCount() > 0) {
    query->First();
    LeerCampos(query);
    Nuevo = 0;
    Modificado = 0;
  }
  // The count is taken while the query is still open, because Close gives up the result set.
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

int32_t TRuta::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO RUTA ");
  sql->SQL().Add(" (ruta_,DESCRIPCION_ruta)");
  sql->SQL().Add(" VALUES (:RUTA_,:DESCRIPCION)");
  sql->ParamByName("RUTA_").SetString(Codigo);
  sql->ParamByName("DESCRIPCION").SetString(Nombre);
  const int32_t filas = Ejecutar(sql);
  // The flags are set whatever the row count, so a caller that cares must look at the returned
  // number. Actualizado ends at 0 here and at 1 after Update.
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

// The code serves only to find the row. If Codigo was changed after loading, the statement looks
// for the new code and does not rename the old route.
int32_t TRuta::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE RUTA SET DESCRIPCION_ruta=:DESCRIPCION ");
  sql->SQL().Add("WHERE RUTA_=:RUTA_");
  sql->ParamByName("RUTA_").SetString(Codigo);
  sql->ParamByName("DESCRIPCION").SetString(Nombre);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TRuta::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM RUTA WHERE ruta_=:ruta_");
  sql->ParamByName("ruta_").SetString(Codigo);
  const int32_t filas = Ejecutar(sql);
  // Codigo and Nombre stay in memory after the delete; only the flags change.
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

// ---- TSubcuenta ----

TSubcuenta::TSubcuenta() : Cliente(std::make_unique<TCliente>()), Ruta(std::make_unique<TRuta>()) {
  Provincia.Limpiar();
  Pais.Limpiar();
}

// Defined here because the header only declares TCliente, and unique_ptr needs the complete type
// to delete it.
TSubcuenta::~TSubcuenta() {
  Ruta.reset();
  Cliente.reset();
}

TSubcuenta& TSubcuenta::operator=(const TSubcuenta& o) {
  if (this == &o) return *this;
  Numero = o.Numero;
  Nif = o.Nif;
  Descripcion = o.Descripcion;
  Direccion = o.Direccion;
  Poblacion = o.Poblacion;
  NomProvincia = o.NomProvincia;
  CPostal = o.CPostal;
  NomPais = o.NomPais;
  TlfFijo = o.TlfFijo;
  TlfMovil = o.TlfMovil;
  Fax = o.Fax;
  Email = o.Email;
  Observaciones = o.Observaciones;
  Ean13 = o.Ean13;
  Referencia = o.Referencia;
  Provincia = o.Provincia;
  Pais = o.Pais;
  // Only the route's code is copied, into the route this object already owns, so the two
  // sub-accounts never share a TRuta.
  Ruta->SetCodigo(o.Ruta->Codigo);
  Longitud = o.Longitud;
  Latitud = o.Latitud;
  return *this;
}

namespace {

// Reads a text column if the dataset has it and otherwise leaves the target untouched. Shared by
// the readers of sub-accounts and vehicles.
void LeerTexto(TDataSet* ds, const char* columna, std::string& destino) {
  if (auto* f = ds->FindField(columna)) destino = f->AsString();
}

}  // namespace

void TSubcuenta::LeerCampos(TDataSet* dataset) {
  if (auto* f = dataset->FindField("CLIENTE_")) Cliente->SetCliente(f->AsInteger());
  if (auto* f = dataset->FindField("NUMERO")) Numero = f->AsInteger();
  LeerTexto(dataset, "REFERENCIA", Referencia);
  LeerTexto(dataset, "DESCRIPCION", Descripcion);
  LeerTexto(dataset, "NIF", Nif);
  LeerTexto(dataset, "DIRECCION", Direccion);
  LeerTexto(dataset, "POBLACION", Poblacion);
  LeerTexto(dataset, "CPOSTAL", CPostal);
  LeerTexto(dataset, "PROVINCIA", NomProvincia);
  LeerTexto(dataset, "PAIS", NomPais);
  if (auto* f = dataset->FindField("PROVINCIA_")) Provincia.SetCodigo(f->AsInteger());
  // One column feeds two objects: the country inside the province and the sub-account's own
  // country. Both must be set together or they would disagree about the same row.
  if (auto* f = dataset->FindField("PAIS_")) {
    const int32_t pais = f->AsInteger();
    Provincia.Pais->SetCodigo(pais);
    Pais.SetCodigo(pais);
  }
  LeerTexto(dataset, "TLFFIJO", TlfFijo);
  LeerTexto(dataset, "TLFMOVIL", TlfMovil);
  LeerTexto(dataset, "FAX", Fax);
  LeerTexto(dataset, "EMAIL", Email);
  if (auto* f = dataset->FindField("OBSERVACIONES")) Observaciones = f->AsVariant().ToString();
  LeerTexto(dataset, "EAN13", Ean13);
  // A NULL route leaves the code already held, so on a fresh object it stays as the constructor
  // made it.
  if (auto* f = dataset->FindField("RUTA_"); f != nullptr && !f->IsNull()) {
    Ruta->SetCodigo(f->AsString());
  }
  if (auto* f = dataset->FindField("LONGITUD")) Longitud = f->AsDouble();
  if (auto* f = dataset->FindField("LATITUD")) Latitud = f->AsDouble();
}

int32_t TSubcuenta::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM SUBCUENTA S");
  query->SQL().Add("WHERE S.CLIENTE_ = :CLIENTE_ AND S.NUMERO=:NUMERO");
  // Both halves of the key are numbers bound as text, so the database does the conversion. The
  // caller must have set the customer's code and Numero beforehand.
  query->ParamByName("CLIENTE_").SetString(std::to_string(Cliente->CLIENTE_));
  query->ParamByName("NUMERO").SetString(std::to_string(Numero));
  const int32_t filas = Abrir(query);
  if (filas > 0) {
    query->First();
    LeerCampos(query);
    // The customer reuses this query, which replaces the sub-account's row. LeerCampos therefore
    // has to come first, and filas was saved earlier so that the result still counts sub-accounts.
    Cliente->Consulta(query);
  }
  query->Close();
  return filas;
}

// ---- TAutomovil ----

TAutomovil::TAutomovil() : Cliente(std::make_unique<TCliente>()) {
  NombreObjeto = "Automóvil";
  CodigoObjeto = "AUTOM";
  Tabla = "AUTOMOVIL";
  CamposClave = "MATRICULA_";
  ClaveNumerica = 0;
  LongitudCodigo = 18;
}

// The explicit order matters: members are destroyed in reverse order of declaration, which would
// free Cliente before Subcuenta.
TAutomovil::~TAutomovil() {
  Subcuenta.reset();
  Cliente.reset();
}

TAutomovil& TAutomovil::operator=(const TAutomovil& o) {
  if (this == &o) return *this;
  Matricula = o.Matricula;
  Modelo = o.Modelo;
  Bastidor = o.Bastidor;
  FechaCompra = o.FechaCompra;
  FechaIniGarantia = o.FechaIniGarantia;
  FechaFinGarantia = o.FechaFinGarantia;
  TextoGarantia = o.TextoGarantia;
  Aseguradora = o.Aseguradora;
  AgenteSeg = o.AgenteSeg;
  TlfSeg = o.TlfSeg;
  FaxSeg = o.FaxSeg;
  EmailSeg = o.EmailSeg;
  Cliente->SetCliente(o.Cliente->CLIENTE_);
  if (o.Subcuenta) {
    // The copy gets a sub-account of its own with just the two key values; its texts, address and
    // route stay at their defaults until it is loaded. Building it in a local first means the old
    // one is released only once the new one is complete.
    auto sc = std::make_unique<TSubcuenta>();
    sc->Cliente->SetCliente(o.Subcuenta->Cliente->CLIENTE_);
    sc->SetNumero(o.Subcuenta->Numero);
    Subcuenta = std::move(sc);
  }
  return *this;
}

void TAutomovil::Limpiar() {
  Matricula.clear();
  Modelo.clear();
  Bastidor.clear();
  FechaCompra = 0;
  FechaIniGarantia = 0;
  FechaFinGarantia = 0;
  TextoGarantia.clear();
  Aseguradora.clear();
  AgenteSeg.clear();
  TlfSeg.clear();
  FaxSeg.clear();
  EmailSeg.clear();
  // The customer object is kept and reset, not freed, because the other methods use Cliente
  // without a null test. Subcuenta may be null, and null means that the vehicle has none.
  Cliente->Limpiar();
  Subcuenta.reset();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TAutomovil::LeerCampos(TDataSet* dataset) {
  LeerTexto(dataset, "MATRICULA_", Matricula);
  LeerTexto(dataset, "MODELO", Modelo);
  LeerTexto(dataset, "BASTIDOR", Bastidor);
  if (auto* f = dataset->FindField("FECHACOMPRA")) FechaCompra = f->AsDateTime();
  if (auto* f = dataset->FindField("FECHA_INI_GARANTIA")) FechaIniGarantia = f->AsDateTime();
  if (auto* f = dataset->FindField("FECHA_FIN_GARANTIA")) FechaFinGarantia = f->AsDateTime();
  if (auto* f = dataset->FindField("TEXTO_GARANTIA")) TextoGarantia = f->AsVariant().ToString();
  LeerTexto(dataset, "ASEGURADORA", Aseguradora);
  LeerTexto(dataset, "AGENTE_SEG", AgenteSeg);
  LeerTexto(dataset, "TLF_SEG", TlfSeg);
  LeerTexto(dataset, "FAX_SEG", FaxSeg);
  LeerTexto(dataset, "EMAIL_SEG", EmailSeg);
  // Dropped first so that a sub-account from an earlier row cannot survive a row without NUMERO.
  Subcuenta.reset();
  auto* cliente = dataset->FindField("CLIENTE_");
  // NUMERO decides who owns the vehicle. CLIENTE_ 42 with NUMERO 3 gives sub-account 42/3 and a
  // Cliente code of 0; CLIENTE_ 42 with NUMERO NULL gives no sub-account and a Cliente code of 42.
  if (auto* numero = dataset->FindField("NUMERO"); numero != nullptr && !numero->IsNull()) {
    auto sc = std::make_unique<TSubcuenta>();
    if (cliente != nullptr) sc->Cliente->SetCliente(cliente->AsInteger());
    sc->SetNumero(numero->AsInteger());
    sc->LeerCampos(dataset);
    Subcuenta = std::move(sc);
  }
  // Zeroed before the test so that a reused object does not keep the previous owner beside a
  // sub-account, or when CLIENTE_ is NULL.
  Cliente->SetCliente(0);
  if (!Subcuenta && cliente != nullptr && !cliente->IsNull()) {
    Cliente->SetCliente(cliente->AsInteger());
  }
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TAutomovil::GetClave() { return Variant(Matricula); }
void TAutomovil::SetClave(Variant clave) { Matricula = clave.ToString(); }
std::string TAutomovil::GetDescripcion() { return Modelo; }

int32_t TAutomovil::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM AUTOMOVIL");
  query->SQL().Add("WHERE MATRICULA_ = :MATRICULA_");
  query->ParamByName("MATRICULA_").SetString(Matricula);
  Abrir(query);
  int32_t filas = 0;
  if (query->RecordCount() > 0) {
    query->First();
    LeerCampos(query);
    // Read after LeerCampos but before Close, while the result set still exists. When nothing is
    // found, filas stays 0 and the vehicle is untouched.
    filas = query->RecordCount();
  }
  query->Close();
  return filas;
}

// The parameters that Save and Update bind alike.
void TAutomovil::EnlazarCampos(TIBSQL* sql) const {
  // Subcuenta wins over Cliente whenever it exists. Without it, a Cliente code of 42 is stored as
  // 42, while 0 becomes NULL, so no row points to a customer 0.
  if (Subcuenta) {
    sql->ParamByName("CLIENTE_").SetInteger(Subcuenta->Cliente->CLIENTE_);
    sql->ParamByName("NUMERO").SetInteger(Subcuenta->Numero);
  } else {
    sql->ParamByName("NUMERO").SetNull();
    if (Cliente->CLIENTE_ > 0) {
      sql->ParamByName("CLIENTE_").SetInteger(Cliente->CLIENTE_);
    } else {
      sql->ParamByName("CLIENTE_").SetNull();
    }
  }
  sql->ParamByName("MATRICULA_").SetString(Matricula);
  sql->ParamByName("MODELO").SetString(Modelo);
  sql->ParamByName("BASTIDOR").SetString(Bastidor);
  sql->ParamByName("TEXTO_GARANTIA").SetVariant(Variant(TextoGarantia));
  sql->ParamByName("ASEGURADORA").SetString(Aseguradora);
  sql->ParamByName("AGENTE_SEG").SetString(AgenteSeg);
  sql->ParamByName("TLF_SEG").SetString(TlfSeg);
  sql->ParamByName("FAX_SEG").SetString(FaxSeg);
  sql->ParamByName("EMAIL_SEG").SetString(EmailSeg);
}

int32_t TAutomovil::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "INSERT INTO AUTOMOVIL (CLIENTE_, NUMERO, MATRICULA_, MODELO, BASTIDOR, FECHACOMPRA, "
      "FECHA_INI_GARANTIA, FECHA_FIN_GARANTIA, TEXTO_GARANTIA, ASEGURADORA, AGENTE_SEG, TLF_SEG, "
      "FAX_SEG, EMAIL_SEG)");
  sql->SQL().Add(
      "VALUES (:CLIENTE_, :NUMERO, :MATRICULA_, :MODELO, :BASTIDOR, :FECHACOMPRA, "
      ":FECHA_INI_GARANTIA, :FECHA_FIN_GARANTIA, :TEXTO_GARANTIA, :ASEGURADORA, :AGENTE_SEG, "
      ":TLF_SEG, :FAX_SEG, :EMAIL_SEG)");
  EnlazarCampos(sql);
  // A date without a whole day is no date.
  const auto fecha = [sql](const char* parametro, qv::TDateTime v) {
    // The whole part of a TDateTime counts days and the fraction is the time: 45000.5 is stored as
    // a date, while 0 and 0.75 both truncate to 0 and become NULL.
    if (std::trunc(v) != 0) {
      sql->ParamByName(parametro).SetDate(v);
    } else {
      sql->ParamByName(parametro).SetNull();
    }
  };
  fecha("FECHACOMPRA", FechaCompra);
  fecha("FECHA_INI_GARANTIA", FechaIniGarantia);
  fecha("FECHA_FIN_GARANTIA", FechaFinGarantia);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TAutomovil::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE AUTOMOVIL SET MODELO=:MODELO, ");
  sql->SQL().Add(
      "BASTIDOR=:BASTIDOR, FECHACOMPRA=:FECHACOMPRA, FECHA_INI_GARANTIA=:FECHA_INI_GARANTIA, ");
  sql->SQL().Add(
      "FECHA_FIN_GARANTIA=:FECHA_FIN_GARANTIA, TEXTO_GARANTIA=:TEXTO_GARANTIA, ");
  sql->SQL().Add("ASEGURADORA=:ASEGURADORA, AGENTE_SEG=:AGENTE_SEG, TLF_SEG=:TLF_SEG, ");
  sql->SQL().Add("FAX_SEG=:FAX_SEG, EMAIL_SEG=:EMAIL_SEG, CLIENTE_=:CLIENTE_, NUMERO=:NUMERO");
  // The plate appears only in the condition, so Update cannot change it; a vehicle whose Matricula
  // was edited in memory would address another row or none.
  sql->SQL().Add("WHERE MATRICULA_=:MATRICULA_");
  EnlazarCampos(sql);
  sql->ParamByName("FECHACOMPRA").SetDate(FechaCompra);
  sql->ParamByName("FECHA_INI_GARANTIA").SetDate(FechaIniGarantia);
  sql->ParamByName("FECHA_FIN_GARANTIA").SetDate(FechaFinGarantia);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

}  // namespace qv::business

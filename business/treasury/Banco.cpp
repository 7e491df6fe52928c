/*
 * Loads, stores, browses and deletes bank branches together with their accounts. Consulta reads
 * the BANCO row by entity and branch, then reuses the same query for the accounts, the province
 * and the country. Save and Update bind one shared set of parameters, write the bank row and hand
 * over to GuardarCuentas, which makes the stored accounts follow the list in memory. That list
 * must be complete before a write, because a stored account missing from it is deleted. Browsing
 * copies back the key alone, so the other fields need a Consulta afterwards.
 */
#include "business/treasury/Banco.h"

#include <vector>

#include "business/catalogue/Pais.h"
#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"
#include "business/treasury/Comun.h"
#include "business/treasury/CuentaBancaria.h"
#include "platform/runtime/Exception.h"

namespace qv::business {

namespace {

// FindField gives null for a column the dataset lacks, and destino then keeps its former value. A
// dataset with only ENTIDAD and BIC refreshes those two and leaves, say, the address of an earlier
// read.
void LeerTexto(TDataSet* ds, const char* nombre, std::string& destino) {
  if (auto* f = ds->FindField(nombre)) destino = f->AsString();
}

// Same rule for whole numbers: an absent column is no error and does not reset the field to 0.
void LeerEntero(TDataSet* ds, const char* nombre, int32_t& destino) {
  if (auto* f = ds->FindField(nombre)) destino = f->AsInteger();
}

}  // namespace

// Both helper objects exist from here on, so the other methods use them without a null test.
TBanco::TBanco()
    : ObjProvincia(std::make_unique<TProvincia>()), ObjPais(std::make_unique<TPais>()) {
  Tabla = "BANCO";
  // The same two columns, in the same order, as the pair in GetClave and Localizar; the three have
  // to change together.
  CamposClave = "ENTIDAD;SUCURSAL";
  ClaveNumerica = 1;
  NombreObjeto = "Banco";
  CodigoObjeto = "BANCO";
  ObjPais->Limpiar();
}

// Defined here because deleting the unique_ptr members needs the full TProvincia and TPais types,
// which the header only declares. The accounts go first, while the bank they point back to is
// still whole.
TBanco::~TBanco() { LimpiarCuentas(); }

void TBanco::LimpiarCuentas() { Cuentas.Clear(); }

void TBanco::Limpiar() {
  LimpiarCuentas();
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
  Entidad = 0;
  Sucursal = 0;
  IdCedenteCuaderno32 = 0;
  CodigoABA = 0;
  // A text field added to the class has to join this list, or the previous bank's text survives
  // into the next one.
  for (std::string* s : {&NombreEntidad,
                         &NombreSucursal,
                         &Direccion,
                         &Poblacion,
                         &Provincia,
                         &Telefono,
                         &Fax,
                         &Email,
                         &NombreContacto1,
                         &CargoContacto1,
                         &TelefonoContacto1,
                         &EmailContacto1,
                         &NombreContacto2,
                         &CargoContacto2,
                         &TelefonoContacto2,
                         &EmailContacto2,
                         &SufijoCuaderno19,
                         &SufijoCuaderno58,
                         &CtaContable,
                         &BIC}) {
    s->clear();
  }
  // Cleared in place, not replaced, so pointers to the two objects stay valid.
  ObjProvincia->Limpiar();
  ObjPais->Limpiar();
}

void TBanco::LeerCampos(TDataSet* dataset) {
  LeerEntero(dataset, "Entidad", Entidad);
  LeerEntero(dataset, "Sucursal", Sucursal);
  LeerTexto(dataset, "NombreEntidad", NombreEntidad);
  LeerTexto(dataset, "NombreSucursal", NombreSucursal);
  LeerTexto(dataset, "Direccion", Direccion);
  LeerTexto(dataset, "Poblacion", Poblacion);
  LeerTexto(dataset, "Provincia", Provincia);
  LeerTexto(dataset, "Telefono", Telefono);
  LeerTexto(dataset, "Fax", Fax);
  LeerTexto(dataset, "Email", Email);
  LeerTexto(dataset, "nombrecontacto1", NombreContacto1);
  LeerTexto(dataset, "cargocontacto1", CargoContacto1);
  LeerTexto(dataset, "telefonocontacto1", TelefonoContacto1);
  LeerTexto(dataset, "emailcontacto1", EmailContacto1);
  LeerTexto(dataset, "nombrecontacto2", NombreContacto2);
  LeerTexto(dataset, "cargocontacto2", CargoContacto2);
  LeerTexto(dataset, "telefonocontacto2", TelefonoContacto2);
  LeerTexto(dataset, "emailcontacto2", EmailContacto2);
  LeerEntero(dataset, "idcedentecuaderno32", IdCedenteCuaderno32);
  LeerTexto(dataset, "sufijocuaderno19", SufijoCuaderno19);
  LeerTexto(dataset, "sufijocuaderno58", SufijoCuaderno58);
  LeerTexto(dataset, "ctacontable", CtaContable);
  LeerTexto(dataset, "BIC", BIC);
  LeerEntero(dataset, "CODIGO_ABA", CodigoABA);
  // Only the code is taken from the row; Consulta fills in the rest of the province afterwards.
  if (auto* f = dataset->FindField("PROVINCIA_")) ObjProvincia->Codigo = f->AsInteger();
  // One column feeds two objects, which keeps the province's country equal to the bank's. On
  // writing, PonerParametros takes PAIS_ from ObjPais alone, so a change made only in the
  // province's country is not stored.
  if (auto* f = dataset->FindField("PAIS_")) {
    const int32_t pais = f->AsInteger();
    ObjProvincia->Pais->Codigo = pais;
    ObjPais->Codigo = pais;
  }
  // What was just read matches the database, so the bank counts neither as new nor as modified.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

Variant TBanco::GetClave() {
  return Variant(std::vector<Variant>{Variant(Entidad), Variant(Sucursal)});
}

// Takes what GetClave returns: {49, 1500} gives entity 49 and branch 1500. A value that is no
// array, or an empty one, throws before either field changes. With a single element, first and
// last are the same, so both fields receive it.
void TBanco::SetClave(Variant clave) {
  if (!clave.IsArray() || clave.Count() == 0) throw EVariantError("Variant is not an array");
  Entidad = clave.Items().front().ToInt();
  Sucursal = clave.Items().back().ToInt();
}

std::string TBanco::GetDescripcion() { return NombreEntidad; }

int32_t TBanco::Consulta(TIBQuery* query) {
  query->Close();
  SetSQL(query, {"SELECT ENTIDAD, SUCURSAL, NOMBREENTIDAD, NOMBRESUCURSAL, TELEFONO, FAX, EMAIL, "
                 "DIRECCION, POBLACION, PROVINCIA, NOMBRECONTACTO1, CARGOCONTACTO1, "
                 "TELEFONOCONTACTO1, EMAILCONTACTO1, NOMBRECONTACTO2, CARGOCONTACTO2, "
                 "TELEFONOCONTACTO2, EMAILCONTACTO2, CTACONTABLE, IDCEDENTECUADERNO32, "
                 "SUFIJOCUADERNO19, SUFIJOCUADERNO58, BIC, CODIGO_ABA, PAIS, PAIS_, PROVINCIA_",
                 "FROM BANCO", "WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL"});
  query->ParamByName("ENTIDAD").SetInteger(Entidad);
  query->ParamByName("SUCURSAL").SetInteger(Sucursal);
  const int32_t filas = ConsultarFila(*this, query);
  // The extra reads run only after a hit; on a miss the accounts, province and country in memory
  // stay as they were. The bank's own row must be read by now, because CargarCuentas closes this
  // query and replaces its SQL.
  if (filas > 0) {
    CargarCuentas(query);
    ObjProvincia->Consulta(query);
    ObjPais->Consulta(query);
  }
  return filas;
}

int32_t TBanco::CargarCuentas(TIBQuery* query) {
  LimpiarCuentas();
  query->Close();
  // The inner join drops accounts whose bank row no longer exists, such as those left behind by
  // Eliminar.
  SetSQL(query, {"SELECT C.ENTIDAD, C.SUCURSAL, C.CUENTA_, C.DC, C.CTACONTABLE, C.PROPIA, C.IBAN",
                 "FROM CUENTABANCARIA C JOIN BANCO B ON C.ENTIDAD=B.ENTIDAD AND "
                 "C.SUCURSAL=B.SUCURSAL",
                 "WHERE C.ENTIDAD=:ENTIDAD AND C.SUCURSAL=:SUCURSAL",
                 "ORDER BY C.ENTIDAD ASC, C.SUCURSAL ASC, C.CUENTA_ ASC;"});
  query->ParamByName("ENTIDAD").SetInteger(Entidad);
  query->ParamByName("SUCURSAL").SetInteger(Sucursal);
  // With no rows the cursor is not moved, and the loop below ends at its first test.
  if (Abrir(query) > 0) query->First();
  while (!query->Eof()) {
    auto* c = new TCuentaBancaria();
    // The list owns the account before its columns are read, so an exception in LeerCampos does
    // not leak it.
    Cuentas.Add(c);
    c->LeerCampos(query);
    c->Banco = this;
    query->Next();
  }
  // Counted after the loop has gone through the rows and before Close ends the result set.
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

// Works in two passes with one statement object: first the delete, then account by account the
// insert or update. Accounts that are neither new nor modified cost no statement in the second
// pass. The bank's key must already be final, since it limits the delete.
void TBanco::GuardarCuentas(TIBSQL* sql) {
  // An empty list means the bank has no accounts, so all its stored ones go. It needs its own
  // statement because NOT IN with an empty list is not valid SQL. A bank filled by LeerCampos
  // alone has not loaded its accounts; call CargarCuentas before writing it.
  if (Cuentas.Empty()) {
    SetSQL(sql, {"DELETE FROM CUENTABANCARIA WHERE entidad=:entidad AND sucursal=:sucursal"});
  } else {
    SetSQL(sql, {"DELETE FROM CUENTABANCARIA WHERE entidad=:entidad AND sucursal=:sucursal AND "
                 "cuenta_ NOT IN (" +
                 ParameterList("cuenta", static_cast<size_t>(Cuentas.Count())) + ");"});
    // The numbering must match the names ParameterList put in the text. With three accounts in the
    // list, cuenta0, cuenta1 and cuenta2 are bound, and stored accounts with any other number are
    // deleted.
    int32_t i = 0;
    for (const TCuentaBancaria* c : Cuentas) {
      sql->ParamByName("cuenta" + std::to_string(i++)).SetInt64(static_cast<int64_t>(c->Cuenta));
    }
  }
  sql->ParamByName("entidad").SetInteger(Entidad);
  sql->ParamByName("sucursal").SetInteger(Sucursal);
  Ejecutar(sql);
  for (TCuentaBancaria* c : Cuentas) {
    // New is tested first, so an account both new and modified is inserted once and not updated as
    // well.
    if (c->Nuevo != 0) {
      c->Save(sql);
    } else if (c->Modificado != 0) {
      c->Update(sql);
    }
  }
}

// Serves the INSERT and the UPDATE, which name the same parameters. A new column has to be added
// to both texts and here, and also to the SELECT in Consulta and to LeerCampos to be read back.
void TBanco::PonerParametros(TIBSQL* sql) {
  sql->ParamByName("ENTIDAD").SetInteger(Entidad);
  sql->ParamByName("SUCURSAL").SetInteger(Sucursal);
  sql->ParamByName("NOMBREENTIDAD").SetString(NombreEntidad);
  sql->ParamByName("NOMBRESUCURSAL").SetString(NombreSucursal);
  sql->ParamByName("TELEFONO").SetString(Telefono);
  sql->ParamByName("FAX").SetString(Fax);
  sql->ParamByName("EMAIL").SetString(Email);
  sql->ParamByName("DIRECCION").SetString(Direccion);
  sql->ParamByName("POBLACION").SetString(Poblacion);
  sql->ParamByName("PROVINCIA").SetString(Provincia);
  sql->ParamByName("NOMBRECONTACTO1").SetString(NombreContacto1);
  sql->ParamByName("CARGOCONTACTO1").SetString(CargoContacto1);
  sql->ParamByName("TELEFONOCONTACTO1").SetString(TelefonoContacto1);
  sql->ParamByName("EMAILCONTACTO1").SetString(EmailContacto1);
  sql->ParamByName("NOMBRECONTACTO2").SetString(NombreContacto2);
  sql->ParamByName("CARGOCONTACTO2").SetString(CargoContacto2);
  sql->ParamByName("TELEFONOCONTACTO2").SetString(TelefonoContacto2);
  sql->ParamByName("EMAILCONTACTO2").SetString(EmailContacto2);
  sql->ParamByName("CTACONTABLE").SetString(CtaContable);
  sql->ParamByName("IDCEDENTECUADERNO32").SetInteger(IdCedenteCuaderno32);
  sql->ParamByName("SUFIJOCUADERNO19").SetString(SufijoCuaderno19);
  sql->ParamByName("SUFIJOCUADERNO58").SetString(SufijoCuaderno58);
  sql->ParamByName("BIC").SetString(BIC);
  sql->ParamByName("CODIGO_ABA").SetInteger(CodigoABA);
  // Code 0 stands for no province or no country and is stored as NULL, so the row does not refer
  // to a code 0.
  BindNullIfZero(sql->ParamByName("PROVINCIA_"), ObjProvincia->Codigo);
  BindNullIfZero(sql->ParamByName("PAIS_"), ObjPais->Codigo);
}

int32_t TBanco::Save(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql,
         {"INSERT INTO BANCO (ENTIDAD, SUCURSAL, NOMBREENTIDAD, NOMBRESUCURSAL, TELEFONO, FAX, "
          "EMAIL, DIRECCION, POBLACION, PROVINCIA, NOMBRECONTACTO1, CARGOCONTACTO1, "
          "TELEFONOCONTACTO1, EMAILCONTACTO1, NOMBRECONTACTO2, CARGOCONTACTO2, "
          "TELEFONOCONTACTO2, EMAILCONTACTO2, CTACONTABLE, IDCEDENTECUADERNO32, "
          "SUFIJOCUADERNO19, SUFIJOCUADERNO58, BIC, CODIGO_ABA, PROVINCIA_, PAIS_) ",
          "VALUES (:ENTIDAD, :SUCURSAL, :NOMBREENTIDAD, :NOMBRESUCURSAL, :TELEFONO, :FAX, "
          ":EMAIL, :DIRECCION, :POBLACION, :PROVINCIA, :NOMBRECONTACTO1, :CARGOCONTACTO1, "
          ":TELEFONOCONTACTO1, :EMAILCONTACTO1, :NOMBRECONTACTO2, :CARGOCONTACTO2, "
          ":TELEFONOCONTACTO2, :EMAILCONTACTO2, :CTACONTABLE, :IDCEDENTECUADERNO32, "
          ":SUFIJOCUADERNO19, :SUFIJOCUADERNO58, :BIC, :CODIGO_ABA, :PROVINCIA_, :PAIS_)"});
  PonerParametros(sql);
  // Kept before GuardarCuentas reuses the statement, so the result counts the bank row and not the
  // accounts.
  const int32_t filas = Ejecutar(sql);
  GuardarCuentas(sql);
  // Reached only when both writes succeeded; if one throws, a new bank is still marked as new.
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// The key appears only in the WHERE, so an update cannot renumber a bank: with Entidad changed in
// memory it looks for the row of the new number, and the account delete follows that number too.
int32_t TBanco::Update(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql, {"UPDATE BANCO SET NOMBREENTIDAD=:NOMBREENTIDAD, NOMBRESUCURSAL=:NOMBRESUCURSAL, "
               "TELEFONO=:TELEFONO, FAX=:FAX, EMAIL=:EMAIL, DIRECCION=:DIRECCION, "
               "POBLACION=:POBLACION, PROVINCIA=:PROVINCIA, NOMBRECONTACTO1=:NOMBRECONTACTO1, "
               "CARGOCONTACTO1=:CARGOCONTACTO1, TELEFONOCONTACTO1=:TELEFONOCONTACTO1, "
               "EMAILCONTACTO1=:EMAILCONTACTO1, NOMBRECONTACTO2=:NOMBRECONTACTO2, "
               "CARGOCONTACTO2=:CARGOCONTACTO2, TELEFONOCONTACTO2=:TELEFONOCONTACTO2, "
               "EMAILCONTACTO2=:EMAILCONTACTO2, CTACONTABLE=:CTACONTABLE, "
               "IDCEDENTECUADERNO32=:IDCEDENTECUADERNO32, SUFIJOCUADERNO19=:SUFIJOCUADERNO19, "
               "SUFIJOCUADERNO58=:SUFIJOCUADERNO58, BIC=:BIC, CODIGO_ABA=:CODIGO_ABA, "
               "PROVINCIA_=:PROVINCIA_, PAIS_=:PAIS_ ",
               "WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL"});
  PonerParametros(sql);
  const int32_t filas = Ejecutar(sql);
  GuardarCuentas(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TBanco::Eliminar(TIBSQL* sql) {
  sql->Close();
  SetSQL(sql, {"DELETE FROM BANCO WHERE entidad=:entidad_ AND sucursal=:sucursal_"});
  sql->ParamByName("entidad_").SetInteger(Entidad);
  sql->ParamByName("sucursal_").SetInteger(Sucursal);
  // The last argument is the updated flag to leave behind: 0 here, 1 in ActualizarBIC.
  return EjecutarEscritura(*this, sql, 0);
}

// Writes a single column and skips GuardarCuentas, so the account list need not be loaded for this
// call.
int32_t TBanco::ActualizarBIC(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE BANCO SET BIC=:BIC WHERE ENTIDAD=:ENTIDAD AND SUCURSAL=:SUCURSAL");
  sql->ParamByName("ENTIDAD").SetInteger(Entidad);
  sql->ParamByName("SUCURSAL").SetInteger(Sucursal);
  sql->ParamByName("BIC").SetString(BIC);
  return EjecutarEscritura(*this, sql, 1);
}

// Without a navigation dataset there is nothing to position, and the call does nothing.
void TBanco::Localizar() {
  if (DataSetNavegacion == nullptr) return;
  DataSetNavegacion->Locate("ENTIDAD;SUCURSAL",
                            Variant(std::vector<Variant>{Variant(Entidad), Variant(Sucursal)}));
}

bool TBanco::Siguiente() { return Mover(TPaso::Siguiente); }
bool TBanco::Anterior() { return Mover(TPaso::Anterior); }
bool TBanco::Primero() { return Mover(TPaso::Primero); }
bool TBanco::Ultimo() { return Mover(TPaso::Ultimo); }

// The four browse methods differ only in the step they pass. Navegar gets two callbacks: one
// places the dataset on this bank's key, the other copies the key of the row reached.
bool TBanco::Mover(TPaso paso) {
  return Navegar(
      DataSetNavegacion, paso, [this] { Localizar(); },
      [this](TDataSet* ds) {
        Entidad = ds->FieldByName("entidad").AsInteger();
        Sucursal = ds->FieldByName("sucursal").AsInteger();
      });
}

}  // namespace qv::business

/*
 * Moves two small reference records, MARCA and MAGNITUD, between their rows and memory. Each
 * constructor gives the base the table, key column and code length; LeerCampos fills the fields
 * from the current row, while Save and Update rewrite the caller's statement, bind the fields and
 * run it through Ejecutar. The state flags follow these steps: new after Limpiar, updated after a
 * load or an Update, all 0 after a Save.
 */
#include "business/catalogue/Marca.h"

#include "business/framework/Sentencia.h"

namespace qv::business {

// ---- TMarca ----

TMarca::TMarca() {
  NombreObjeto = "Marca";
  CodigoObjeto = "MARCA";
  Tabla = "MARCA";
  CamposClave = "MARCA_";
  ClaveNumerica = 0;
  LongitudCodigo = 8;
}

TMarca::~TMarca() = default;

TMarca& TMarca::operator=(const TMarca& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Descripcion = o.Descripcion;
  Dato1 = o.Dato1;
  Dato2 = o.Dato2;
  return *this;
}

void TMarca::Limpiar() {
  Codigo.clear();
  Nombre.clear();
  Descripcion.clear();
  Dato1 = 0;
  Dato2 = 0;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TMarca::LeerCampos(TDataSet* dataset) {
  // The trailing underscore tells the key column marca_ from the name column marca; swapping the
  // two would exchange code and name.
  Codigo = dataset->FieldByName("marca_").AsString();
  Nombre = dataset->FieldByName("marca").AsString();
  Descripcion = dataset->FieldByName("descripcion").AsString();
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

int32_t TMarca::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO MARCA ");
  sql->SQL().Add(" (MARCA_,MARCA, DESCRIPCION)");
  sql->SQL().Add(" VALUES (:MARCA_,:MARCA,:DESCRIPCION)");
  sql->ParamByName("MARCA_").SetString(Codigo);
  sql->ParamByName("MARCA").SetString(Nombre);
  sql->ParamByName("DESCRIPCION").SetString(Descripcion);
  // The flags below change only after Ejecutar returns, so an exception from it leaves them as
  // they were.
  const int32_t filas = Ejecutar(sql);
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TMarca::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // The code appears only in the WHERE clause, so this cannot move a brand to another code; a code
  // without a row affects 0 rows.
  sql->SQL().Add("UPDATE MARCA SET MARCA=:MARCA,DESCRIPCION = :DESCRIPCION WHERE MARCA_ = :MARCA_");
  sql->ParamByName("MARCA_").SetString(Codigo);
  sql->ParamByName("MARCA").SetString(Nombre);
  sql->ParamByName("DESCRIPCION").SetString(Descripcion);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

Variant TMarca::GetClave() { return Variant(Codigo); }
void TMarca::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TMarca::GetDescripcion() { return Descripcion; }

// ---- TMagnitud ----

TMagnitud::TMagnitud() {
  NombreObjeto = "Magnitud";
  CodigoObjeto = "MAGNIT";
  Tabla = "MAGNITUD";
  CamposClave = "MAGNITUD_";
  ClaveNumerica = 0;
  LongitudCodigo = 2;
}

TMagnitud::~TMagnitud() = default;

TMagnitud& TMagnitud::operator=(const TMagnitud& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Descripcion = o.Descripcion;
  Sexagesimal = o.Sexagesimal;
  PorCajas = o.PorCajas;
  return *this;
}

void TMagnitud::Limpiar() {
  Codigo.clear();
  Descripcion.clear();
  Sexagesimal = false;
  PorCajas = false;
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
}

void TMagnitud::LeerCampos(TDataSet* dataset) {
  Codigo = dataset->FieldByName("magnitud_").AsString();
  // A column the dataset lacks leaves its field with the value it had before the read.
  if (auto* f = dataset->FindField("descripcion")) Descripcion = f->AsString();
  if (auto* f = dataset->FindField("sexagesimal")) Sexagesimal = LeerSN(*f);
  if (auto* f = dataset->FindField("porcajas")) PorCajas = LeerSN(*f);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

namespace {

// Binds the four parameters that the INSERT and the UPDATE both name; a new column has to be added
// to both statements and here.
void EnlazarMagnitud(TIBSQL* sql, const TMagnitud& m) {
  sql->ParamByName("magnitud_").SetString(m.Codigo);
  sql->ParamByName("descripcion").SetString(m.Descripcion);
  sql->ParamByName("sexagesimal").SetString(EscribirSN(m.Sexagesimal));
  sql->ParamByName("porcajas").SetString(EscribirSN(m.PorCajas));
}

}  // namespace

int32_t TMagnitud::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  // Without a column list the values follow the table's own column order, so MAGNITUD must have
  // exactly these four columns in this order. UPPER acts in the database: a Codigo of "kg" is
  // stored as "KG" while the field stays "kg".
  sql->SQL().Add(
      "INSERT INTO magnitud VALUES (UPPER(:magnitud_), :descripcion, :sexagesimal, :porcajas)");
  EnlazarMagnitud(sql, *this);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

int32_t TMagnitud::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add(
      "UPDATE magnitud SET descripcion = :descripcion, sexagesimal=:sexagesimal, "
      "porcajas=:porcajas WHERE magnitud_ = :magnitud_");
  EnlazarMagnitud(sql, *this);
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// A code without a row returns 0 and leaves the fields and flags untouched.
int32_t TMagnitud::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM magnitud WHERE magnitud_ = :magnitud_");
  query->ParamByName("magnitud_").SetString(Codigo);
  Abrir(query);
  if (query->RecordCount() > 0) {
    query->First();
    LeerCampos(query);
    Nuevo = 0;
    Modificado = 0;
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

Variant TMagnitud::GetClave() { return Variant(Codigo); }
void TMagnitud::SetClave(Variant clave) { Codigo = clave.ToString(); }
std::string TMagnitud::GetDescripcion() { return Descripcion; }

}  // namespace qv::business

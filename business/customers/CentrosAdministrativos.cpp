/*
 * Maps one row of three like-shaped column groups to an object, with SQL to insert, load, update
 * and delete it and moves over a browse dataset. Each call builds a small set of pointers to the
 * members of one group, so one reader and one binder serve all three. The three codes together are
 * the key and must be set before a load, update or delete. Siguiente, Anterior, Primero and Ultimo
 * bring back only those codes, so a Consulta has to follow to fill the rest. Consulta reads the
 * row first and then lends the same query to its provinces and countries.
 */
#include "business/customers/CentrosAdministrativos.h"

#include "business/catalogue/Pais.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

namespace {

// Borrowed pointers to the members of one unit; it owns nothing and is good only while that object
// lives. Five fields share a type, so swapping two in an initialiser still compiles and crosses
// their columns. CodPostal stands before Poblacion here, the reverse of the SQL column order.
struct Unidad {
  std::string* Codigo;
  std::string* Nombre;
  std::string* Direccion;
  std::string* CodPostal;
  std::string* Poblacion;
  TProvincia* Provincia;
  TPais* Pais;
};

// Reads one unit's columns, named by its prefix ("oc_", "og_", "ut_").
void LeerUnidad(TDataSet* ds, const std::string& prefijo, const Unidad& u) {
  // Joins prefix and suffix, "oc_" and "codigo" giving "oc_codigo". A column the row lacks leaves
  // the member as it was.
  auto texto = [&](const char* sufijo, std::string* destino) {
    if (auto* f = ds->FindField(prefijo + sufijo)) *destino = f->AsString();
  };
  texto("codigo", u.Codigo);
  texto("nombre", u.Nombre);
  texto("direccion", u.Direccion);
  texto("poblacion", u.Poblacion);
  texto("codpostal", u.CodPostal);
  // The row holds only codes for these two; the reference objects are filled from their own tables
  // later, in Consulta.
  if (auto* f = ds->FindField(prefijo + "provincia")) u.Provincia->SetCodigo(f->AsInteger());
  if (auto* f = ds->FindField(prefijo + "pais")) u.Pais->SetCodigo(f->AsInteger());
}

// Binds one unit's columns, named by its upper-case prefix ("OC_"...): the
// five texts as text and the province and country codes as integers.
void EnlazarUnidad(TIBSQL* sql, const std::string& prefijo, const Unidad& u) {
  // Binds all seven names, so it suits only statements that hold them all, such as those of Save
  // and Update. Consulta and Eliminar have just the three codes and bind them by hand.
  sql->ParamByName(prefijo + "CODIGO").SetString(*u.Codigo);
  sql->ParamByName(prefijo + "NOMBRE").SetString(*u.Nombre);
  sql->ParamByName(prefijo + "DIRECCION").SetString(*u.Direccion);
  sql->ParamByName(prefijo + "POBLACION").SetString(*u.Poblacion);
  sql->ParamByName(prefijo + "CODPOSTAL").SetString(*u.CodPostal);
  sql->ParamByName(prefijo + "PROVINCIA").SetInteger(u.Provincia->Codigo);
  sql->ParamByName(prefijo + "PAIS").SetInteger(u.Pais->Codigo);
}

// Takes the object by non-const reference because the same pointers serve LeerUnidad, which writes
// through them, and EnlazarUnidad, which only reads.
Unidad Oficina(TCentrosAdministrativos& c) {
  return {&c.OC_CODIGO, &c.OC_NOMBRE,    &c.OC_DIRECCION,    &c.OC_CODPOSTAL,
          &c.OC_POBLACION, c.OC_Provincia.get(), c.OC_Pais.get()};
}

Unidad Organo(TCentrosAdministrativos& c) {
  return {&c.OG_CODIGO, &c.OG_NOMBRE,    &c.OG_DIRECCION,    &c.OG_CODPOSTAL,
          &c.OG_POBLACION, c.OG_Provincia.get(), c.OG_Pais.get()};
}

Unidad UnidadTramitadora(TCentrosAdministrativos& c) {
  return {&c.UT_CODIGO, &c.UT_NOMBRE,    &c.UT_DIRECCION,    &c.UT_CODPOSTAL,
          &c.UT_POBLACION, c.UT_Provincia.get(), c.UT_Pais.get()};
}

// Has no leading blank, and the texts put before it end without one, so the statements rely on
// SQL().Add keeping its pieces apart.
constexpr const char* kWhereClave =
    "WHERE OC_CODIGO=:OC_CODIGO AND OG_CODIGO=:OG_CODIGO AND UT_CODIGO=:UT_CODIGO";

}  // namespace

TCentrosAdministrativos::TCentrosAdministrativos()
    : OC_Provincia(std::make_unique<TProvincia>()),
      OC_Pais(std::make_unique<TPais>()),
      OG_Provincia(std::make_unique<TProvincia>()),
      OG_Pais(std::make_unique<TPais>()),
      UT_Provincia(std::make_unique<TProvincia>()),
      UT_Pais(std::make_unique<TPais>()) {
  Tabla = "FACE_CENTROS_ADMINISTRATIVOS";
  // The three columns identify a row only together; the order is the same as in Localizar and in
  // kWhereClave.
  CamposClave = "OC_CODIGO;OG_CODIGO;UT_CODIGO";
  ClaveNumerica = 0;
  NombreObjeto = "Centros administrativos";
}

// Defined here and not in the header, which only forward-declares TProvincia and TPais: unique_ptr
// needs the complete types to delete them.
TCentrosAdministrativos::~TCentrosAdministrativos() = default;

// Assigns through the owned provinces and countries instead of replacing them, so pointers to this
// object's own ones stay valid.
TCentrosAdministrativos& TCentrosAdministrativos::operator=(const TCentrosAdministrativos& o) {
  if (this == &o) return *this;
  OC_CODIGO = o.OC_CODIGO;
  OC_NOMBRE = o.OC_NOMBRE;
  OC_DIRECCION = o.OC_DIRECCION;
  OC_CODPOSTAL = o.OC_CODPOSTAL;
  OC_POBLACION = o.OC_POBLACION;
  *OC_Provincia = *o.OC_Provincia;
  *OC_Pais = *o.OC_Pais;
  OG_CODIGO = o.OG_CODIGO;
  OG_NOMBRE = o.OG_NOMBRE;
  OG_DIRECCION = o.OG_DIRECCION;
  OG_CODPOSTAL = o.OG_CODPOSTAL;
  OG_POBLACION = o.OG_POBLACION;
  *OG_Provincia = *o.OG_Provincia;
  *OG_Pais = *o.OG_Pais;
  UT_CODIGO = o.UT_CODIGO;
  UT_NOMBRE = o.UT_NOMBRE;
  UT_DIRECCION = o.UT_DIRECCION;
  UT_CODPOSTAL = o.UT_CODPOSTAL;
  UT_POBLACION = o.UT_POBLACION;
  *UT_Provincia = *o.UT_Provincia;
  *UT_Pais = *o.UT_Pais;
  return *this;
}

void TCentrosAdministrativos::Limpiar() {
  Nuevo = 1;
  Modificado = 0;
  Actualizado = 0;
  // Lists addresses, not strings, so that the members themselves are emptied and not copies. A new
  // text member has to be added here by hand.
  for (std::string* s : {&OC_CODIGO, &OC_NOMBRE, &OC_DIRECCION, &OC_CODPOSTAL, &OC_POBLACION,
                         &OG_CODIGO, &OG_NOMBRE, &OG_DIRECCION, &OG_CODPOSTAL, &OG_POBLACION,
                         &UT_CODIGO, &UT_NOMBRE, &UT_DIRECCION, &UT_CODPOSTAL, &UT_POBLACION}) {
    s->clear();
  }
  OC_Provincia->Limpiar();
  OC_Pais->Limpiar();
  OG_Provincia->Limpiar();
  OG_Pais->Limpiar();
  UT_Provincia->Limpiar();
  UT_Pais->Limpiar();
}

void TCentrosAdministrativos::LeerCampos(TDataSet* dataset) {
  LeerUnidad(dataset, "oc_", Oficina(*this));
  LeerUnidad(dataset, "og_", Organo(*this));
  LeerUnidad(dataset, "ut_", UnidadTramitadora(*this));
  // Set only after the three units are read, so a conversion error that leaves this method also
  // leaves the flags as they were.
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

// The values must follow the order of the column names. The result of Locate is not looked at, so
// the callers move on from whatever row is current afterwards.
void TCentrosAdministrativos::Localizar() {
  if (DataSetNavegacion == nullptr) return;
  DataSetNavegacion->Locate("oc_codigo;og_codigo;ut_codigo",
                            Variant(std::vector<Variant>{Variant(OC_CODIGO), Variant(OG_CODIGO),
                                                         Variant(UT_CODIGO)}));
}

// Needs a browse dataset standing on a row; the callers check for null and for empty first. The
// other members keep the values of the earlier row.
void TCentrosAdministrativos::TomarCodigos() {
  OC_CODIGO = DataSetNavegacion->FieldByName("oc_codigo").AsString();
  OG_CODIGO = DataSetNavegacion->FieldByName("og_codigo").AsString();
  UT_CODIGO = DataSetNavegacion->FieldByName("ut_codigo").AsString();
}

// Unlike the other moves, fills the whole object from the browse row, as far as that row has the
// columns.
bool TCentrosAdministrativos::BuscarPrimero() {
  if (DataSetNavegacion == nullptr) return false;
  DataSetNavegacion->First();
  if (DataSetNavegacion->IsEmpty()) return false;
  LeerCampos(DataSetNavegacion);
  return true;
}

// Goes back to the row of the held codes before stepping, since the dataset may have been moved
// meanwhile. The result is true on every path, so it does not tell whether another row was
// reached.
bool TCentrosAdministrativos::Siguiente() {
  if (DataSetNavegacion == nullptr) return true;
  Localizar();
  DataSetNavegacion->Next();
  if (!DataSetNavegacion->IsEmpty()) TomarCodigos();
  return true;
}

// Mirror of Siguiente, with the same result of true on every path.
bool TCentrosAdministrativos::Anterior() {
  if (DataSetNavegacion == nullptr) return true;
  Localizar();
  DataSetNavegacion->Prior();
  if (!DataSetNavegacion->IsEmpty()) TomarCodigos();
  return true;
}

bool TCentrosAdministrativos::Primero() {
  if (DataSetNavegacion == nullptr || DataSetNavegacion->IsEmpty()) return false;
  DataSetNavegacion->First();
  TomarCodigos();
  return true;
}

// Needs no Localizar, because the target does not depend on the held codes.
bool TCentrosAdministrativos::Ultimo() {
  if (DataSetNavegacion == nullptr || DataSetNavegacion->IsEmpty()) return false;
  DataSetNavegacion->Last();
  TomarCodigos();
  return true;
}

int32_t TCentrosAdministrativos::Save(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("INSERT INTO FACE_CENTROS_ADMINISTRATIVOS ");
  sql->SQL().Add("(OC_CODIGO,OC_NOMBRE,OC_DIRECCION,OC_POBLACION,OC_CODPOSTAL,OC_PROVINCIA,OC_PAIS,");
  sql->SQL().Add("OG_CODIGO,OG_NOMBRE,OG_DIRECCION,OG_POBLACION,OG_CODPOSTAL,OG_PROVINCIA,OG_PAIS,");
  sql->SQL().Add("UT_CODIGO,UT_NOMBRE,UT_DIRECCION,UT_POBLACION,UT_CODPOSTAL,UT_PROVINCIA,UT_PAIS) ");
  sql->SQL().Add(
      "VALUES (:OC_CODIGO,:OC_NOMBRE,:OC_DIRECCION,:OC_POBLACION,:OC_CODPOSTAL,:OC_PROVINCIA,:OC_PAIS,");
  sql->SQL().Add(
      ":OG_CODIGO,:OG_NOMBRE,:OG_DIRECCION,:OG_POBLACION,:OG_CODPOSTAL,:OG_PROVINCIA,:OG_PAIS,");
  sql->SQL().Add(
      ":UT_CODIGO,:UT_NOMBRE,:UT_DIRECCION,:UT_POBLACION,:UT_CODPOSTAL,:UT_PROVINCIA,:UT_PAIS)");
  // The prefixes must match the parameter names in the text above, "OC_" giving OC_CODIGO to
  // OC_PAIS.
  EnlazarUnidad(sql, "OC_", Oficina(*this));
  EnlazarUnidad(sql, "OG_", Organo(*this));
  EnlazarUnidad(sql, "UT_", UnidadTramitadora(*this));
  const int32_t filas = Ejecutar(sql);
  Actualizado = 0;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

// The three codes are both the input and, after a hit, read again from the row found.
int32_t TCentrosAdministrativos::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT * FROM FACE_CENTROS_ADMINISTRATIVOS");
  query->SQL().Add(kWhereClave);
  query->ParamByName("OC_CODIGO").SetString(OC_CODIGO);
  query->ParamByName("OG_CODIGO").SetString(OG_CODIGO);
  query->ParamByName("UT_CODIGO").SetString(UT_CODIGO);
  int32_t filas = 0;
  if (Abrir(query) > 0) {
    query->First();
    LeerCampos(query);
    // Taken now because the loads below run other statements on this query.
    filas = query->RecordCount();
    // Each of these closes the query and reuses it for its own read.
    OC_Provincia->Consulta(query);
    OC_Pais->Consulta(query);
    OG_Provincia->Consulta(query);
    OG_Pais->Consulta(query);
    UT_Provincia->Consulta(query);
    UT_Pais->Consulta(query);
    Nuevo = 0;
    Modificado = 0;
  }
  query->Close();
  return filas;
}

int32_t TCentrosAdministrativos::Eliminar(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("DELETE FROM FACE_CENTROS_ADMINISTRATIVOS");
  sql->SQL().Add(kWhereClave);
  // Only the key is bound; the members keep their values after the row is gone.
  sql->ParamByName("OC_CODIGO").SetString(OC_CODIGO);
  sql->ParamByName("OG_CODIGO").SetString(OG_CODIGO);
  sql->ParamByName("UT_CODIGO").SetString(UT_CODIGO);
  const int32_t filas = Ejecutar(sql);
  Nuevo = 0;
  Modificado = 0;
  Actualizado = 0;
  return filas;
}

int32_t TCentrosAdministrativos::Update(TIBSQL* sql) {
  sql->Close();
  sql->SQL().Clear();
  sql->SQL().Add("UPDATE FACE_CENTROS_ADMINISTRATIVOS SET ");
  sql->SQL().Add(
      "OC_NOMBRE=:OC_NOMBRE,OC_DIRECCION=:OC_DIRECCION,OC_POBLACION=:OC_POBLACION,"
      "OC_CODPOSTAL=:OC_CODPOSTAL,OC_PROVINCIA=:OC_PROVINCIA,OC_PAIS=:OC_PAIS,");
  sql->SQL().Add(
      "OG_NOMBRE=:OG_NOMBRE,OG_DIRECCION=:OG_DIRECCION,OG_POBLACION=:OG_POBLACION,"
      "OG_CODPOSTAL=:OG_CODPOSTAL,OG_PROVINCIA=:OG_PROVINCIA,OG_PAIS=:OG_PAIS,");
  sql->SQL().Add(
      "UT_NOMBRE=:UT_NOMBRE,UT_DIRECCION=:UT_DIRECCION,UT_POBLACION=:UT_POBLACION,"
      "UT_CODPOSTAL=:UT_CODPOSTAL,UT_PROVINCIA=:UT_PROVINCIA,UT_PAIS=:UT_PAIS");
  sql->SQL().Add(kWhereClave);
  // Also binds the three codes, which occur only in the WHERE clause. An update therefore cannot
  // rename a key: a changed code makes it look for a different row.
  EnlazarUnidad(sql, "OC_", Oficina(*this));
  EnlazarUnidad(sql, "OG_", Organo(*this));
  EnlazarUnidad(sql, "UT_", UnidadTramitadora(*this));
  const int32_t filas = Ejecutar(sql);
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
  return filas;
}

}  // namespace qv::business

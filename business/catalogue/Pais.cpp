/*
 * Loads countries and provinces from PAIS and PROVINCIA; nothing here writes a row. The two types
 * nest in both directions: a country owns the provinces it has read, and each province owns a
 * country object whose own list starts empty, which ends the nesting. A reset country is 724
 * rather than nothing, so code and name have to be kept in step: SetCodigo drops a name that no
 * longer fits, and NombreDeSuCodigo looks the right one up.
 */
#include "business/catalogue/Pais.h"

#include "business/framework/Sentencia.h"
#include "business/framework/ValueOrNull.h"

namespace qv::business {

// ---- TPais ----

TPais::TPais() { Limpiar(); }

TPais::~TPais() { LimpiarProvincias(); }

TPais& TPais::operator=(const TPais& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  return *this;
}

void TPais::Localizar() {}
bool TPais::BuscarPrimero() { return false; }
bool TPais::Siguiente() { return false; }
bool TPais::Anterior() { return false; }
bool TPais::Primero() { return false; }
bool TPais::Ultimo() { return false; }

void TPais::Limpiar() {
  Codigo = 724;
  Iso3166_3 = "ESP";
  Iso3166_2 = "ES";
  Nombre = "España";
  LimpiarProvincias();
}

void TPais::LimpiarProvincias() { Provincias.Clear(); }

void TPais::SetCodigo(int32_t v) {
  // Compared before Codigo is overwritten. From the reset state, SetCodigo(724) keeps "España"
  // while SetCodigo(100) empties the name.
  if (v != Codigo) Nombre.clear();
  Codigo = v;
}

const std::string& TPais::NombreDeSuCodigo(TIBQuery* query) {
  // Code 0 is not looked up. A look-up that finds no row leaves the name empty, so the next call
  // asks again.
  if (!Nombre.empty() || Codigo == 0) return Nombre;
  query->Close();
  SetSQLReutilizable(query, {"SELECT PAIS FROM PAIS WHERE PAIS_=:PAIS_"});
  query->ParamByName("PAIS_").SetInteger(Codigo);
  Abrir(query);
  if (!query->IsEmpty()) Nombre = query->FieldByName("PAIS").AsString();
  query->Close();
  return Nombre;
}

const std::string& TPais::NombreDeSuCodigo(TIBSQL* sql) {
  if (!Nombre.empty() || Codigo == 0) return Nombre;
  // A separate query leaves the caller's statement, with its SQL and the parameters already bound,
  // undisturbed.
  TIBQuery consulta(sql->Database(), sql->Transaction());
  return NombreDeSuCodigo(&consulta);
}

void TPais::LeerCampos(TDataSet* dataset) {
  Limpiar();
  Codigo = dataset->FieldByName("pais_").AsInteger();
  Nombre = dataset->FieldByName("pais").AsString();
  Iso3166_2 = dataset->FieldByName("iso3166_2").AsString();
  Iso3166_3 = dataset->FieldByName("iso3166_3").AsString();
  while (!dataset->Eof() && dataset->FieldByName("pais_").AsInteger() == Codigo) {
    if (!dataset->FieldByName("pais_").IsNull()) {
      auto* p = new TProvincia();
      // Added to the owning list before it is read, so that an exception in LeerCampos does not
      // leak it.
      Provincias.Add(p);
      // The province reads this same row, so the query must carry the province's columns beside
      // the country's.
      p->LeerCampos(dataset);
    }
    dataset->Next();
  }
}

int32_t TPais::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT P.PAIS_, P.ISO3166_3, P.ISO3166_2, PAIS, R.PROVINCIA_, R.PROVINCIA, R.AUTONOMIA_, "
      "R.NUT_III");
  query->SQL().Add("FROM PAIS P ");
  query->SQL().Add("LEFT OUTER JOIN PROVINCIA R ON P.PAIS_=R.PAIS_");
  query->SQL().Add("WHERE P.PAIS_=:PAIS_");
  query->SQL().Add("ORDER BY P.PAIS ASC, R.PROVINCIA_ ASC;");
  query->ParamByName("PAIS_").SetInteger(Codigo);
  Abrir(query);
  if (query->RecordCount() <= 0) {
    Codigo = 724;
    Nombre = "España";
    Iso3166_2 = "ES";
    Iso3166_3 = "ESP";
  } else {
    query->First();
    LeerCampos(query);
    Codigo = query->FieldByName("PAIS_").AsInteger();
    Nombre = query->FieldByName("PAIS").AsString();
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

int32_t TPais::ConsultaSinProvincias(TIBQuery* query) {
  query->Close();
  SetSQLReutilizable(query, {"SELECT PAIS_, ISO3166_3, ISO3166_2, PAIS FROM PAIS WHERE PAIS_=:PAIS_"});
  query->ParamByName("PAIS_").SetInteger(Codigo);
  Abrir(query);
  const int32_t filas = query->IsEmpty() ? 0 : 1;
  // Has to follow the binding of Codigo, which it sets back to 724. When no row was found, this
  // reset is the result.
  Limpiar();
  if (filas > 0) {
    Codigo = query->FieldByName("PAIS_").AsInteger();
    Nombre = query->FieldByName("PAIS").AsString();
    Iso3166_2 = query->FieldByName("ISO3166_2").AsString();
    Iso3166_3 = query->FieldByName("ISO3166_3").AsString();
  }
  query->Close();
  return filas;
}

// ---- TProvincia ----

TProvincia::TProvincia() : Pais(std::make_unique<TPais>()) { Limpiar(); }

TProvincia::~TProvincia() = default;

TProvincia& TProvincia::operator=(const TProvincia& o) {
  if (this == &o) return *this;
  Codigo = o.Codigo;
  Nombre = o.Nombre;
  Autonomia = o.Autonomia;
  NutIII = o.NutIII;
  return *this;
}

void TProvincia::Localizar() {}
bool TProvincia::BuscarPrimero() { return false; }
bool TProvincia::Siguiente() { return false; }
bool TProvincia::Anterior() { return false; }
bool TProvincia::Primero() { return false; }
bool TProvincia::Ultimo() { return false; }

void TProvincia::Limpiar() {
  Codigo = 0;
  Autonomia = 0;
  Nombre.clear();
  NutIII.clear();
  // Puts the country back to 724, so a caller that wants a province of another country sets that
  // code after this.
  Pais->Limpiar();
}

void TProvincia::LeerCampos(TDataSet* dataset) {
  Limpiar();
  Codigo = dataset->FieldByName("PROVINCIA_").AsInteger();
  Nombre = dataset->FieldByName("PROVINCIA").AsString();
  NutIII = dataset->FieldByName("NUT_III").AsString();
  Autonomia = dataset->FieldByName("AUTONOMIA_").AsInteger();
  // The code goes first: SetCodigo clears the name when the code changes, so the reverse order
  // would lose the name just set.
  Pais->SetCodigo(dataset->FieldByName("PAIS_").AsInteger());
  Pais->SetNombre(dataset->FieldByName("PAIS").AsString());
}

int32_t TProvincia::Consulta(TIBQuery* query) {
  query->Close();
  query->SQL().Clear();
  query->SQL().Add(
      "SELECT PR.PROVINCIA_, PR.PROVINCIA, A.AUTONOMIA_, A.AUTONOMIA, P.PAIS_, P.PAIS, PR.NUT_III");
  // Outer joins keep a province that has no region; its country, reached through the region, then
  // reads as code 0 with an empty name.
  query->SQL().Add(
      "FROM PROVINCIA PR LEFT OUTER JOIN AUTONOMIA A ON PR.AUTONOMIA_=A.AUTONOMIA_ LEFT OUTER JOIN "
      "PAIS P ON P.PAIS_=A.PAIS_");
  query->SQL().Add("WHERE PR.PROVINCIA_=:PROVINCIA_ AND PR.PAIS_=:PAIS_");
  query->SQL().Add("ORDER BY PR.PROVINCIA_ ASC");
  query->ParamByName("PROVINCIA_").SetInteger(Codigo);
  // The country's code is half of the key, so it must be set on Pais before the call.
  query->ParamByName("PAIS_").SetInteger(Pais->Codigo);
  Abrir(query);
  if (query->RecordCount() < 1) {
    Codigo = 0;
    Nombre.clear();
    NutIII.clear();
    Autonomia = 0;
  } else {
    query->First();
    LeerCampos(query);
    Pais->SetCodigo(query->FieldByName("PAIS_").AsInteger());
    Pais->SetNombre(query->FieldByName("PAIS").AsString());
  }
  const int32_t filas = query->RecordCount();
  query->Close();
  return filas;
}

}  // namespace qv::business

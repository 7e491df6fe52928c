/*
 * Handles shipping addresses and also supplies the province and country naming that contacts
 * share. Names can be resolved in two ways: CargarNombresReferencia queries for one record, while
 * the column and join fragments let a list query bring the names along for LeerNombresReferencia
 * to pick up. Both prefer the name that belongs to the code and fall back on the text stored with
 * the row. Either way the codes must already be in the objects, so LeerCampos comes first.
 */
#include "business/customers/DireccionEnvio.h"

#include "business/catalogue/Pais.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

// Both objects exist from the start because reading, copying and clearing dereference them without
// a check.
TDireccionEnvio::TDireccionEnvio()
    : Provincia(std::make_unique<TProvincia>()), Pais(std::make_unique<TPais>()) {}

TDireccionEnvio::~TDireccionEnvio() = default;

TDireccionEnvio& TDireccionEnvio::operator=(const TDireccionEnvio& o) {
  if (this == &o) return *this;
  ENVIO_Direccion = o.ENVIO_Direccion;
  ENVIO_Poblacion = o.ENVIO_Poblacion;
  ENVIO_Provincia = o.ENVIO_Provincia;
  ENVIO_CPostal = o.ENVIO_CPostal;
  ENVIO_Pais = o.ENVIO_Pais;
  ENVIO_Telefono1 = o.ENVIO_Telefono1;
  ENVIO_Telefono2 = o.ENVIO_Telefono2;
  ENVIO_Fax = o.ENVIO_Fax;
  ENVIO_Email = o.ENVIO_Email;
  ENVIO_Obra = o.ENVIO_Obra;
  *Provincia = *o.Provincia;
  *Pais = *o.Pais;
  return *this;
}

void TDireccionEnvio::LeerCampos(qv::db::TDataSet* dataset) {
  auto texto = [dataset](const char* columna, std::string& destino) {
    if (auto* f = dataset->FindField(columna)) destino = f->AsString();
  };
  texto("ENVIO_Direccion", ENVIO_Direccion);
  texto("ENVIO_Poblacion", ENVIO_Poblacion);
  texto("ENVIO_CPostal", ENVIO_CPostal);
  texto("ENVIO_Provincia", ENVIO_Provincia);
  texto("ENVIO_Pais", ENVIO_Pais);
  if (auto* f = dataset->FindField("Provincia_")) Provincia->SetCodigo(f->AsInteger());
  if (auto* f = dataset->FindField("Pais_")) {
    const int32_t pais = f->AsInteger();
    Pais->SetCodigo(pais);
    // Kept equal to the address's own country, since the province lookup filters by this code too.
    Provincia->Pais->SetCodigo(pais);
  }
  texto("ENVIO_Telefono1", ENVIO_Telefono1);
  texto("ENVIO_Telefono2", ENVIO_Telefono2);
  texto("ENVIO_Fax", ENVIO_Fax);
  texto("ENVIO_Email", ENVIO_Email);
  texto("ENVIO_Obra", ENVIO_Obra);
}

void TDireccionEnvio::Limpiar() {
  ENVIO_Direccion.clear();
  ENVIO_Poblacion.clear();
  ENVIO_Provincia.clear();
  ENVIO_CPostal.clear();
  ENVIO_Pais.clear();
  ENVIO_Telefono1.clear();
  ENVIO_Telefono2.clear();
  ENVIO_Fax.clear();
  ENVIO_Email.clear();
  ENVIO_Obra.clear();
  Provincia->Limpiar();
  Pais->Limpiar();
}

void TDireccionEnvio::CargarNombres(qv::db::TIBQuery* query) {
  CargarNombresReferencia(query, *Provincia, *Pais, ENVIO_Provincia, ENVIO_Pais);
}

void CargarNombresReferencia(qv::db::TIBQuery* query, TProvincia& provincia, TPais& pais,
                             const std::string& provinciaGuardada,
                             const std::string& paisGuardado) {
  // Starts from the stored text, so it remains the answer when the lookup is skipped or finds no
  // row.
  std::string nombreProvincia = provinciaGuardada;
  // Only the province skips its lookup at code 0; the country below is searched even with 0. With
  // both codes 0 and "Lugo" stored, the province stays "Lugo" without a query, and the country
  // keeps its text only if PAIS has no row 0.
  if (provincia.Codigo != 0) {
    query->Close();
    query->SQL().Clear();
    // A province is identified by its code together with its country, so the code alone could give
    // the name of another country's province.
    query->SQL().Add("SELECT PROVINCIA FROM PROVINCIA WHERE PROVINCIA_=:PROVINCIA_ AND PAIS_=:PAIS_");
    query->ParamByName("PROVINCIA_").SetInteger(provincia.Codigo);
    query->ParamByName("PAIS_").SetInteger(provincia.Pais->Codigo);
    if (Abrir(query) > 0) {
      query->First();
      nombreProvincia = query->FieldByName("PROVINCIA").AsString();
    }
    query->Close();
  }
  std::string nombrePais = paisGuardado;
  query->Close();
  query->SQL().Clear();
  query->SQL().Add("SELECT PAIS FROM PAIS WHERE PAIS_=:PAIS_");
  query->ParamByName("PAIS_").SetInteger(pais.Codigo);
  if (Abrir(query) > 0) {
    query->First();
    nombrePais = query->FieldByName("PAIS").AsString();
  }
  query->Close();
  // Only once both reads went through, so a failure changes nothing.
  provincia.Nombre = nombreProvincia;
  pais.Nombre = nombrePais;
}

void LeerNombresReferencia(qv::db::TDataSet* dataset, TProvincia& provincia, TPais& pais,
                           const std::string& provinciaGuardada, const std::string& paisGuardado) {
  // FieldByName needs both aliases in the result, so the query must include
  // ColumnasNombresReferencia and the matching join.
  const qv::db::TField& nombreProvincia = dataset->FieldByName("NOMBRE_PROVINCIA_REF");
  const qv::db::TField& nombrePais = dataset->FieldByName("NOMBRE_PAIS_REF");
  // The join also compares code 0, so a PROVINCIA row numbered 0 could supply a name; testing the
  // code discards it and keeps the result the same as in CargarNombresReferencia.
  const bool conProvincia = provincia.Codigo != 0 && !nombreProvincia.IsNull();
  provincia.Nombre = conProvincia ? nombreProvincia.AsString() : provinciaGuardada;
  pais.Nombre = nombrePais.IsNull() ? paisGuardado : nombrePais.AsString();
}

std::string ColumnasNombresReferencia() {
  // The leading comma means this goes after at least one selected column; PR_REF and PA_REF exist
  // only when JoinNombresReferencia is in the same query.
  return ", PR_REF.PROVINCIA AS NOMBRE_PROVINCIA_REF, PA_REF.PAIS AS NOMBRE_PAIS_REF";
}

// A NULL code reads as 0, so it is matched as 0, as the lookup by code does.
std::string JoinNombresReferencia(const std::string& alias) {
  // Outer joins keep a row whose codes match nothing, leaving the names NULL so that the stored
  // texts apply. The alias is inserted as it stands and must be the one the query gives its main
  // table: "D" yields COALESCE(D.PROVINCIA_, 0). The text begins without a space, so the caller
  // has to separate it from what precedes it.
  return "LEFT OUTER JOIN PROVINCIA PR_REF ON PR_REF.PROVINCIA_ = COALESCE(" + alias +
         ".PROVINCIA_, 0) AND PR_REF.PAIS_ = COALESCE(" + alias +
         ".PAIS_, 0) LEFT OUTER JOIN PAIS PA_REF ON PA_REF.PAIS_ = COALESCE(" + alias + ".PAIS_, 0)";
}

}  // namespace qv::business

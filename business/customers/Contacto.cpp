/*
 * Gives customer and supplier contacts their shared behaviour: copying, filling from a dataset
 * row, naming the province and country, and binding the values of an insert. Reading sets only the
 * codes of the province and country objects and keeps the stored names as plain texts;
 * CargarNombres then turns codes and texts into object names. Binding takes the names from those
 * objects, so a contact that has just been read must go through CargarNombres before it is bound.
 */
#include "business/customers/Contacto.h"

#include "business/catalogue/Pais.h"
#include "business/customers/DireccionEnvio.h"
#include "business/framework/ValueOrNull.h"

namespace qv::business {

TContacto::TContacto()
    : Provincia(std::make_unique<TProvincia>()), Pais(std::make_unique<TPais>()) {
  Provincia->Limpiar();
  Pais->Limpiar();
}

// Defined here, where TProvincia and TPais are complete types: the header only forward-declares
// them, and unique_ptr needs the full type to delete its object.
TContacto::~TContacto() = default;

TContacto& TContacto::operator=(const TContacto& o) {
  if (this == &o) return *this;
  NUMEROCONT_ = o.NUMEROCONT_;
  CONTACTO_NOMBRE = o.CONTACTO_NOMBRE;
  CONTACTO_NIF = o.CONTACTO_NIF;
  CONTACTO_CPOSTAL = o.CONTACTO_CPOSTAL;
  CONTACTO_DIRECCION = o.CONTACTO_DIRECCION;
  CONTACTO_POBLACION = o.CONTACTO_POBLACION;
  CONTACTO_PROVINCIA = o.CONTACTO_PROVINCIA;
  CONTACTO_PAIS = o.CONTACTO_PAIS;
  CONTACTO_TELEFONO1 = o.CONTACTO_TELEFONO1;
  CONTACTO_TELEFONO2 = o.CONTACTO_TELEFONO2;
  CONTACTO_EMAIL = o.CONTACTO_EMAIL;
  CONTACTO_FAX = o.CONTACTO_FAX;
  *Provincia = *o.Provincia;
  *Pais = *o.Pais;
  return *this;
}

void TContacto::LeerCampos(qv::db::TDataSet* dataset) {
  auto texto = [dataset](const char* columna, std::string& destino) {
    if (auto* f = dataset->FindField(columna)) destino = f->AsString();
  };
  if (auto* f = dataset->FindField("NUMEROCONT_")) NUMEROCONT_ = f->AsInteger();
  texto("CONTACTO_NOMBRE", CONTACTO_NOMBRE);
  texto("CONTACTO_NIF", CONTACTO_NIF);
  texto("CONTACTO_DIRECCION", CONTACTO_DIRECCION);
  texto("CONTACTO_CPOSTAL", CONTACTO_CPOSTAL);
  texto("CONTACTO_POBLACION", CONTACTO_POBLACION);
  texto("CONTACTO_PROVINCIA", CONTACTO_PROVINCIA);
  texto("CONTACTO_PAIS", CONTACTO_PAIS);
  texto("CONTACTO_TELEFONO1", CONTACTO_TELEFONO1);
  texto("CONTACTO_TELEFONO2", CONTACTO_TELEFONO2);
  texto("CONTACTO_FAX", CONTACTO_FAX);
  texto("CONTACTO_EMAIL", CONTACTO_EMAIL);
  if (auto* f = dataset->FindField("PROVINCIA_")) Provincia->SetCodigo(f->AsInteger());
  if (auto* f = dataset->FindField("PAIS_")) {
    const int32_t pais = f->AsInteger();
    // The province needs the country code as well, because its name is looked up by both:
    // PROVINCIA_ 27 with PAIS_ 1 is searched as that pair. Without this line the search would use
    // whatever country code the province held before.
    Provincia->Pais->SetCodigo(pais);
    Pais->SetCodigo(pais);
  }
}

void TContacto::CargarNombres(qv::db::TIBQuery* query) {
  CargarNombresReferencia(query, *Provincia, *Pais, CONTACTO_PROVINCIA, CONTACTO_PAIS);
}

TContactoCliente::TContactoCliente() = default;
TContactoCliente::~TContactoCliente() = default;
TContactoProveedor::TContactoProveedor() = default;
TContactoProveedor::~TContactoProveedor() = default;

void TContacto::BindColumnas(qv::db::TIBSQL* sql) const {
  sql->ParamByName("Nombre").SetString(CONTACTO_NOMBRE);
  sql->ParamByName("CONTACTO_NIF").SetString(CONTACTO_NIF);
  sql->ParamByName("Direccion").SetString(CONTACTO_DIRECCION);
  sql->ParamByName("Poblacion").SetString(CONTACTO_POBLACION);
  // The name comes from the province object, so a change made only to CONTACTO_PROVINCIA does not
  // reach the row unless CargarNombres carries it over first.
  sql->ParamByName("Provincia").SetString(Provincia->Nombre);
  sql->ParamByName("CPostal").SetString(CONTACTO_CPOSTAL);
  sql->ParamByName("Pais").SetString(Pais->NombreDeSuCodigo(sql));
  sql->ParamByName("Telefono1").SetString(CONTACTO_TELEFONO1);
  sql->ParamByName("Telefono2").SetString(CONTACTO_TELEFONO2);
  sql->ParamByName("Fax").SetString(CONTACTO_FAX);
  sql->ParamByName("Email").SetString(CONTACTO_EMAIL);
  BindNullIfZero(sql->ParamByName("Provincia_"), Provincia->Codigo);
  BindNullIfZero(sql->ParamByName("Pais_"), Pais->Codigo);
}

}  // namespace qv::business

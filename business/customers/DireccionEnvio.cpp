#include "business/customers/DireccionEnvio.h"

#include "business/catalogue/Pais.h"
#include "business/framework/Sentencia.h"

namespace qv::business {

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
  std::string nombreProvincia = provinciaGuardada;
  if (provincia.Codigo != 0) {
    query->Close();
    query->SQL().Clear();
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

}  // namespace qv::business

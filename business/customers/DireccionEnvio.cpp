#include "business/customers/DireccionEnvio.h"

#include "business/catalogue/Pais.h"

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

}  // namespace qv::business

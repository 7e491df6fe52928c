#include "business/customers/CentrosAdministrativos.h"

#include "business/catalogue/Pais.h"

namespace qv::business {

namespace {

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
  auto texto = [&](const char* sufijo, std::string* destino) {
    if (auto* f = ds->FindField(prefijo + sufijo)) *destino = f->AsString();
  };
  texto("codigo", u.Codigo);
  texto("nombre", u.Nombre);
  texto("direccion", u.Direccion);
  texto("poblacion", u.Poblacion);
  texto("codpostal", u.CodPostal);
  if (auto* f = ds->FindField(prefijo + "provincia")) u.Provincia->SetCodigo(f->AsInteger());
  if (auto* f = ds->FindField(prefijo + "pais")) u.Pais->SetCodigo(f->AsInteger());
}

}  // namespace

TCentrosAdministrativos::TCentrosAdministrativos()
    : OC_Provincia(std::make_unique<TProvincia>()),
      OC_Pais(std::make_unique<TPais>()),
      OG_Provincia(std::make_unique<TProvincia>()),
      OG_Pais(std::make_unique<TPais>()),
      UT_Provincia(std::make_unique<TProvincia>()),
      UT_Pais(std::make_unique<TPais>()) {
  Tabla = "FACE_CENTROS_ADMINISTRATIVOS";
  CamposClave = "OC_CODIGO;OG_CODIGO;UT_CODIGO";
  ClaveNumerica = 0;
  NombreObjeto = "Centros administrativos";
}

TCentrosAdministrativos::~TCentrosAdministrativos() = default;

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
  LeerUnidad(dataset, "oc_",
             {&OC_CODIGO, &OC_NOMBRE, &OC_DIRECCION, &OC_CODPOSTAL, &OC_POBLACION, OC_Provincia.get(),
              OC_Pais.get()});
  LeerUnidad(dataset, "og_",
             {&OG_CODIGO, &OG_NOMBRE, &OG_DIRECCION, &OG_CODPOSTAL, &OG_POBLACION, OG_Provincia.get(),
              OG_Pais.get()});
  LeerUnidad(dataset, "ut_",
             {&UT_CODIGO, &UT_NOMBRE, &UT_DIRECCION, &UT_CODPOSTAL, &UT_POBLACION, UT_Provincia.get(),
              UT_Pais.get()});
  Actualizado = 1;
  Nuevo = 0;
  Modificado = 0;
}

}  // namespace qv::business

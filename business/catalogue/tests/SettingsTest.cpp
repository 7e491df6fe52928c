// What each constructor sets on the base, through the common interface.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "business/catalogue/Familia.h"
#include "business/catalogue/Iva.h"
#include "business/catalogue/Marca.h"
#include "business/catalogue/Pais.h"
#include "business/catalogue/Propiedad.h"

namespace qv::business::testing {
namespace {

// One table row: a factory and the values its object must show. The rows are filled by position,
// so a field added or moved here has to be added or moved in every row of the table too.
struct Ajustes {
  const char* clase;
  std::function<std::unique_ptr<TObjetoGestion>()> crear;
  const char* nombreObjeto;
  const char* codigoObjeto;
  const char* tabla;
  const char* camposClave;
  uint8_t claveNumerica;
  uint16_t longitudCodigo;
};

// Gives the factories of the different classes one signature, so they fit the same std::function
// field and the object is built inside the loop, not with the table.
template <typename T>
std::unique_ptr<TObjetoGestion> Crear() {
  return std::make_unique<T>();
}

TEST(CatalogueSettingsTest, ConstructorsSetTheBaseAndANewObjectsFlags) {
  // In these rows a numeric key (1) goes with a code length of 0. The rows with empty texts expect
  // a constructor that sets none of these members.
  const std::vector<Ajustes> casos = {
      {"TMarca", Crear<TMarca>, "Marca", "MARCA", "MARCA", "MARCA_", 0, 8},
      {"TMagnitud", Crear<TMagnitud>, "Magnitud", "MAGNIT", "MAGNITUD", "MAGNITUD_", 0, 2},
      {"TFamilia", Crear<TFamilia>, "Familia", "FAMILI", "FAMILIA", "FAMILIA_", 0, 3},
      {"TSubFamilia", Crear<TSubFamilia>, "Subfamilia", "SUBFAM", "SUBFAMILIA", "SUBFAMILIA_", 0,
       4},
      {"TIva", Crear<TIva>, "Tipo de Iva", "TIVA", "IVA", "IVA_", 1, 0},
      {"TTasa", Crear<TTasa>, "Tasa", "TASA", "TASAS", "TASA_", 1, 0},
      {"TPais", Crear<TPais>, "", "", "", "", 0, 0},
      {"TProvincia", Crear<TProvincia>, "", "", "", "", 0, 0},
      {"TPropiedad", Crear<TPropiedad>, "Propiedad", "PROPIE", "PROPIEDAD", "PROPIEDAD_", 0, 8},
  };
  for (const auto& c : casos) {
    // The checks below share their source lines across the classes, so a failure names its class
    // through this trace.
    SCOPED_TRACE(c.clase);
    auto o = c.crear();
    EXPECT_EQ(o->NombreObjeto, c.nombreObjeto);
    EXPECT_EQ(o->CodigoObjeto, c.codigoObjeto);
    EXPECT_EQ(o->Tabla, c.tabla);
    EXPECT_EQ(o->CamposClave, c.camposClave);
    EXPECT_EQ(o->ClaveNumerica, c.claveNumerica);
    EXPECT_EQ(o->LongitudCodigo, c.longitudCodigo);
    EXPECT_EQ(o->Nuevo, 1);
    EXPECT_EQ(o->Modificado, 0);
    EXPECT_EQ(o->Actualizado, 0);
    EXPECT_EQ(o->Dato1, 0u);
    EXPECT_EQ(o->Dato2, 0);
    EXPECT_EQ(o->GetImagen(), "");
  }
}

}  // namespace
}  // namespace qv::business::testing

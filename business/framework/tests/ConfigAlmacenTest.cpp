/*
 * Checks how the ERP settings object gets its values from three places: its constructor, the ini
 * file and the CONFIG table of a test database. The ini getters work without any storage, while
 * LeerConfiguracion needs the company storage and copies the options into public fields. Tests
 * store options through the fixture, call LeerConfiguracion and compare the fields. Repeated calls
 * on one object matter, because some options fall back to the value already held and others to a
 * fixed default.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "business/framework/ConfigAlmacen.h"
#include "platform/runtime/StringList.h"
#include "platform/storage/SettingsStorage.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business {
namespace {

namespace fs = std::filesystem;
using qv::testing::ErpTestDb;

// Provides a test database and a private directory per test. The ini file is created only by the
// tests that call Ini, so the others run with a path to a missing file.
class ConfigAlmacenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qv-config-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    ini = (dir / "TRVS.ini").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  void Ini(const std::string& text) { std::ofstream(ini) << text; }
  void Opcion(const std::string& seccion, const std::string& nombre, const std::string& valor) {
    // MATCHING on section and name makes a repeated call replace the value instead of adding a
    // second row. The arguments are pasted into the SQL text, so they must not contain an
    // apostrophe.
    db.Exec("UPDATE OR INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('" + seccion +
            "', '" + nombre + "', '" + valor + "') MATCHING (SECTION, OPTIONNAME)");
  }
  ErpTestDb db;
  fs::path dir;
  std::string ini;
};

TEST_F(ConfigAlmacenTest, ConstructionDefaultsAndSearchModes) {
  TConfigAlmacen c((dir / "missing.ini").string(), nullptr, nullptr);
  EXPECT_EQ(c.NDecimales, 0);
  EXPECT_EQ(c.IvaIncPrecios, 1);
  EXPECT_EQ(c.RecIncPrecios, 0);
  EXPECT_EQ(c.AjustarDecimalesVentas, 0);
  EXPECT_EQ(c.FirmaDigitalActiva, 0);
  EXPECT_EQ(c.StorageEmpresa, nullptr);
  // A fatal check, since the lines below index the list up to position 3.
  ASSERT_EQ(c.ModosBusqueda->Count(), 4);
  EXPECT_EQ(c.ModosBusqueda->Strings(0), "\"por Código\",COD");
  EXPECT_EQ(c.ModosBusqueda->Strings(3), "\"por Referencia de Proveedor\",PRO");
  // A missing ini file gives the defaults.
  EXPECT_EQ(c.GetRutaBD(), "");
  EXPECT_FALSE(c.GetFirmaDigitalActiva());
}

TEST_F(ConfigAlmacenTest, IniSettings) {
  Ini("[Sistema]\nRutaBD=127.0.0.1:/datos/ORDALIS.FDB\n[ePadInk]\nEnabled=1\n");
  TConfigAlmacen c(ini, nullptr, nullptr);
  EXPECT_EQ(c.GetRutaBD(), "127.0.0.1:/datos/ORDALIS.FDB");
  EXPECT_TRUE(c.GetFirmaDigitalActiva());
  // The field is read after the getter, so this doesn't settle which of the constructor and the
  // getter fills it.
  EXPECT_EQ(c.FirmaDigitalActiva, 1);
}

TEST_F(ConfigAlmacenTest, LeerConfiguracionReadsTheCompanyOptions) {
  qv::storage::DbSettingsStorage empresa(&db.Db(), &db.Tr());
  TConfigAlmacen c(ini, &empresa, nullptr);
  // Loading from an empty table still changes fields: NDecimales goes from 0 at construction to 2,
  // and AjustarDecimalesVentas from 0 to 1.
  c.LeerConfiguracion();
  // Nothing stored: fixed defaults, and the construction values where the
  // default is the cached value.
  EXPECT_EQ(c.NDecimales, 2);
  EXPECT_EQ(c.IvaIncPrecios, 1);
  EXPECT_EQ(c.RecIncPrecios, 0);
  EXPECT_EQ(c.IvaIncPreciosCompras, 0);
  EXPECT_EQ(c.AjustarDecimalesVentas, 1);
  EXPECT_EQ(c.AjustarDecimalesCompras, 1);
  EXPECT_EQ(c.RedondearLineasVentas, 0);
  EXPECT_EQ(c.ActualizarPrecioCoste, 0);
  EXPECT_TRUE(c.GetStockNegPropDinManual());

  struct Caso {
    const char* seccion;
    const char* opcion;
    const char* valor;
  };
  // Where a default was checked above, the stored value differs from it, so an option that is not
  // read shows up. The rows also cover the accepted spellings: Y, YES and TRUE give 1, N, NO and
  // FALSE give 0. "Ventas" and "Compras" share option names, so the section has to decide the
  // field.
  const Caso casos[] = {
      {"General", "NDecimales", "3"},       {"General", "IvaIncPrecios", "N"},
      {"General", "RecIncPrecios", "Y"},    {"General", "IvaIncPreciosCompras", "YES"},
      {"General", "RecIncPreciosCompras", "TRUE"}, {"General", "ActivarOfertasAlmacen", "S"},
      {"Compras", "ActualizarPrecioCoste", "TRUE"}, {"Ventas", "AjustarDecimales", "NO"},
      {"Ventas", "RedondearTotales", "Y"},  {"Ventas", "RedondearLineas", "YES"},
      {"Compras", "RedondearTotales", "Y"}, {"Compras", "RedondearLineas", "Y"},
      {"Compras", "AjustarDecimales", "FALSE"}, {"Stock", "StockNegPropDinManual", "N"},
  };
  for (const auto& o : casos) Opcion(o.seccion, o.opcion, o.valor);
  c.LeerConfiguracion();
  EXPECT_EQ(c.NDecimales, 3);
  EXPECT_EQ(c.IvaIncPrecios, 0);
  EXPECT_EQ(c.RecIncPrecios, 1);
  EXPECT_EQ(c.IvaIncPreciosCompras, 1);
  EXPECT_EQ(c.RecIncPreciosCompras, 1);
  EXPECT_EQ(c.ActivarOfertasAlmacen, 0);  // "S" is not a boolean text: the cached value stays
  EXPECT_EQ(c.ActualizarPrecioCoste, 1);
  EXPECT_EQ(c.AjustarDecimalesVentas, 0);
  EXPECT_EQ(c.RedondearTotalesVentas, 1);
  EXPECT_EQ(c.RedondearLineasVentas, 1);
  EXPECT_EQ(c.RedondearTotalesCompras, 1);
  EXPECT_EQ(c.RedondearLineasCompras, 1);
  EXPECT_EQ(c.AjustarDecimalesCompras, 0);
  EXPECT_FALSE(c.GetStockNegPropDinManual());
}

TEST_F(ConfigAlmacenTest, DeletedOptionsKeepTheValueReadBefore) {
  qv::storage::DbSettingsStorage empresa(&db.Db(), &db.Tr());
  TConfigAlmacen c(ini, &empresa, nullptr);
  for (const char* o : {"IvaIncPrecios", "RecIncPrecios", "IvaIncPreciosCompras",
                        "RecIncPreciosCompras", "ActivarOfertasAlmacen"}) {
    // Each value is the opposite of what construction gives where that is known: IvaIncPrecios
    // starts at 1 and is stored as "N". The std::string is needed because comparing two char
    // pointers would compare addresses, not text.
    Opcion("General", o, o == std::string("IvaIncPrecios") ? "N" : "Y");
  }
  // The contrast to the five options above: this one has a fixed default, so after the deletion it
  // must go from 1 back to 0.
  Opcion("Ventas", "RedondearLineas", "Y");
  c.LeerConfiguracion();
  db.Exec("DELETE FROM CONFIG");
  c.LeerConfiguracion();
  // A return to the construction value would give 1 here; 0 shows that the value from the first
  // load was kept.
  EXPECT_EQ(c.IvaIncPrecios, 0);
  EXPECT_EQ(c.RecIncPrecios, 1);
  EXPECT_EQ(c.IvaIncPreciosCompras, 1);
  EXPECT_EQ(c.RecIncPreciosCompras, 1);
  EXPECT_EQ(c.ActivarOfertasAlmacen, 1);
  // Fixed defaults come back.
  EXPECT_EQ(c.RedondearLineasVentas, 0);
}

TEST_F(ConfigAlmacenTest, NoCompanyStorageIsAnError) {
  TConfigAlmacen c(ini, nullptr, nullptr);
  // Constructing without a company storage is allowed; the error comes only when the options are
  // loaded.
  EXPECT_THROW(c.LeerConfiguracion(), qv::Exception);
}

}  // namespace
}  // namespace qv::business

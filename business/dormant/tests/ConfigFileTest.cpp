/*
 * Checks the construction and cleanup of TConfigFile against a fresh temporary folder for each
 * test. The fixture hands out paths inside that folder, and none of the four ini files is created
 * beforehand, so construction is tested on absent files. One test reads the new object's parts and
 * a range of its settings for empty or zero values; the other fills the guest list, clears it and
 * fills it again.
 */
#include "business/dormant/ConfigFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "business/commercial/Perfil.h"
#include "platform/runtime/Font.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StringList.h"

namespace qv::business::testing {
namespace {

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla =
        (std::filesystem::temp_directory_path() / "qv_configfile_XXXXXX").string();
    // mkdtemp replaces the six X characters in the string's own buffer, so the path must be a
    // writable local and can be copied to dir_ only after this call.
    ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
    dir_ = plantilla;
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Ini(const char* nombre) const { return (dir_ / nombre).string(); }

  std::filesystem::path dir_;
};

TEST_F(ConfigFileTest, NewObjectOwnsItsPartsAndStartsEmpty) {
  TConfigFile c(Ini("1.ini"), Ini("2.ini"), Ini("3.ini"), Ini("4.ini"), nullptr, nullptr);
  ASSERT_NE(c.IniFile1, nullptr);
  EXPECT_EQ(c.IniFile1->FileName(), Ini("1.ini"));
  EXPECT_EQ(c.IniFile4->FileName(), Ini("4.ini"));
  EXPECT_EQ(c.DBStorage1, nullptr);
  EXPECT_EQ(c.DBStorage2, nullptr);
  for (const auto* lista : {c.Magnitudes.get(), c.ImpresorasTickets.get(), c.Prefijos.get(),
                            c.ColumnasVisiblesLVTicket.get(), c.LogOper.get(), c.LogObj.get()}) {
    // The assertion ends the test on a null list, before the next line would dereference it.
    ASSERT_NE(lista, nullptr);
    EXPECT_EQ(lista->Count(), 0);
  }
  ASSERT_NE(c.BalanzaComSettings, nullptr);
  ASSERT_NE(c.OrderCardComSettings, nullptr);
  EXPECT_EQ(c.BalanzaComSettings->Baud, 0);
  EXPECT_EQ(c.BalanzaComSettings->SendChar, "");
  EXPECT_FALSE(c.OrderCardComSettings->ASCII7);
  ASSERT_NE(c.TPVFont, nullptr);
  ASSERT_NE(c.LocalizadoresFont, nullptr);
  ASSERT_NE(c.PerfilTerminal, nullptr);
  EXPECT_EQ(c.PerfilTerminal->Codigo, "");
  EXPECT_EQ(c.ClientesGastoMarvino.Count(), 0);
  // A sample of the settings, one of each form, and both members of pairs
  // that share a key name.
  EXPECT_EQ(c.IPServidor, "");
  EXPECT_EQ(c.PortServidor, 0);
  EXPECT_EQ(c.Sistema_RutaBD, "");
  EXPECT_EQ(c.Marvino_RutaBD, "");
  EXPECT_FALSE(c.ConfVisualTerminal);
  EXPECT_EQ(c.NDecimales, 0);
  EXPECT_EQ(c.MaximoOrden, 0);
  EXPECT_EQ(c.FacturaDefecto, 0);
  EXPECT_EQ(c.MaxCantidad, 0.0f);
  EXPECT_EQ(c.HoraInicialTS, 0);
  EXPECT_EQ(c.UltimaFecha, 0);
  EXPECT_EQ(c.Ventas_IVAAltaArticulo, 0);
  EXPECT_EQ(c.Compras_IVAAltaArticulo, 0);
  EXPECT_EQ(c.EMAIL_FormatoTicket, "");
  EXPECT_EQ(c.Impresoras_FormatoTicket, "");
  EXPECT_EQ(c.LocalizadorPorDefecto, "");
  // Nothing is written by construction.
  EXPECT_FALSE(std::filesystem::exists(Ini("1.ini")));
}

TEST_F(ConfigFileTest, LimpiarClientesGastoMarvinoFreesTheEntries) {
  TConfigFile c(Ini("1.ini"), Ini("2.ini"), Ini("3.ini"), Ini("4.ini"), nullptr, nullptr);
  c.ClientesGastoMarvino.Add(new TClienteGastoMarvino(17, "Hab 17"));
  c.ClientesGastoMarvino.Add(new TClienteGastoMarvino(18, "Hab 18"));
  // Items counts from zero, so index 1 is the second entry added, number 18.
  EXPECT_EQ(c.ClientesGastoMarvino.Items(1)->Numero, 18);
  // The entries were created with plain new and are not deleted here, so clearing must both free
  // them and bring the count to zero.
  c.LimpiarClientesGastoMarvino();
  EXPECT_EQ(c.ClientesGastoMarvino.Count(), 0);
  // Entries left in the list go with the object.
  c.ClientesGastoMarvino.Add(new TClienteGastoMarvino(19, "Hab 19"));
}

}  // namespace
}  // namespace qv::business::testing

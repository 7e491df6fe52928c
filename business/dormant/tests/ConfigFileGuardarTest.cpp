// The terminal configuration's save: every key of the table written to the
// four ini files and the two settings storages, pinned letter for letter
// against checked-in copies (golden/); the blocks that a missing storage
// skips; the per-profile paths; the printers' section and the hotel-charge
// customers rewritten whole; the settings object saving a held terminal
// configuration without letting a failure escape its destructor.
//
// QV_UPDATE_GOLDEN=1 rewrites the checked-in copies from the save.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

#include "business/commercial/Perfil.h"
#include "business/dormant/ConfigFile.h"
#include "business/dormant/ConfigFileClaves.h"
#include "business/framework/ConfigAlmacen.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/ErrorReport.h"
#include "platform/runtime/Font.h"
#include "platform/runtime/IniFile.h"
#include "platform/runtime/StringList.h"
#include "platform/runtime/UUE.h"
#include "platform/storage/SettingsStorage.h"
#include "standins/erp/testing/ErpTestDb.h"

namespace qv::business::testing {
namespace {

namespace fs = std::filesystem;
using config::Bloque;
using config::Forma;

std::string Leer(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The "[section] key=value" lines of an ini file, sorted: its values
// without their order.
std::vector<std::string> Valores(const fs::path& p) {
  std::vector<std::string> valores;
  std::istringstream s(Leer(p));
  std::string seccion;
  for (std::string l; std::getline(s, l);) {
    if (!l.empty() && l[0] == '[') {
      seccion = l;
    } else if (!l.empty()) {
      valores.push_back(seccion + " " + l);
    }
  }
  std::sort(valores.begin(), valores.end());
  return valores;
}

// Gives every member of the table a value of its own: texts name their key
// (one with letters beyond ASCII), integers count up (the signed 16-bit ones
// below zero), flags alternate, the single-precision real is 0.1 and the
// dates are distinct days and times.
void Rellenar(TConfigFile& c) {
  int n = 0;
  for (const config::Clave& k : config::Claves()) {
    ++n;
    std::visit(
        [&](auto m) {
          using M = decltype(m);
          if constexpr (std::is_same_v<M, std::string TConfigFile::*>) {
            c.*m = std::string(k.seccion) + "." + k.nombre;
          } else if constexpr (std::is_same_v<M, bool TConfigFile::*>) {
            c.*m = n % 2 == 1;
          } else if constexpr (std::is_same_v<M, int32_t TConfigFile::*>) {
            c.*m = 1000 + n;
          } else if constexpr (std::is_same_v<M, uint16_t TConfigFile::*> || std::is_same_v<M, uint8_t TConfigFile::*>) {
            c.*m = static_cast<std::decay_t<decltype(c.*m)>>(n);
          } else if constexpr (std::is_same_v<M, int16_t TConfigFile::*>) {
            c.*m = static_cast<int16_t>(-n);
          } else if constexpr (std::is_same_v<M, float TConfigFile::*>) {
            c.*m = 0.1f;
          } else if constexpr (std::is_same_v<M, qv::TDateTime TConfigFile::*>) {
            c.*m = qv::EncodeDateTime(2026, 1 + n % 12, 1 + n % 28, n % 24, n % 60, 0);
          }
        },
        k.fuente);
  }
  c.LocalizadorPorDefecto = "Terraza Año";
  c.SMTPPassword = "clave SMTP";
  c.CertPass = "Certificado#2026";
  c.UltimaFecha = qv::EncodeDate(2026, 12, 17);
  c.ConfVisualTerminal = false;
  c.PerfilTerminal->Codigo = "T01";
  c.TPVFont->Name = "Segoe UI";
  c.TPVFont->Size = 14;
  c.TPVFont->Color = 0x0000FF;
  c.TPVFont->Style = {qv::TFontStyle::fsBold, qv::TFontStyle::fsUnderline};
  c.LocalizadoresFont->Name = "Arial";
  c.LocalizadoresFont->Size = 9;
  c.LocalizadoresFont->Style = {qv::TFontStyle::fsItalic, qv::TFontStyle::fsStrikeOut};
  for (TComSettings* com : {c.BalanzaComSettings.get(), c.OrderCardComSettings.get()}) {
    const int base = com == c.BalanzaComSettings.get() ? 1 : 2;
    com->ComNumber = static_cast<uint16_t>(base);
    com->Baud = 9600 * base;
    com->DataBits = 8;
    com->StopBits = static_cast<uint16_t>(base);
    com->Parity = static_cast<uint8_t>(base + 1);
    com->SendChar = base == 1 ? "$P" : "no se escribe";
    com->TriggerChar = 13;
    com->TimeOut = 250 * base;
    com->ASCII7 = true;
  }
  c.Magnitudes->Add("kg");
  c.Magnitudes->Add("g");
  c.Magnitudes->Add("media docena");
  c.Prefijos->Add("21");
  c.Prefijos->Add("2\"2");
  c.ImpresorasTickets->Add("Cocina=EPSON TM-T20");
  c.ImpresorasTickets->Add("Barra=Star TSP100");
  c.ImpresorasTickets->Add("Cocina=EPSON TM-T88");  // the later line wins
  for (const char* col : {"Articulo", "Cantidad", "Importe"}) c.ColumnasVisiblesLVTicket->Add(col);
  c.LogOper->Add("Alta");
  c.LogOper->Add("Baja");
  c.LogObj->Add("Ticket");
  c.ClientesGastoMarvino.Add(new TClienteGastoMarvino(17, "Habitación 17"));
  c.ClientesGastoMarvino.Add(new TClienteGastoMarvino(204, "Suite 204"));
}

class ConfigFileGuardarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string plantilla = (fs::temp_directory_path() / "qv_configsave_XXXXXX").string();
    ASSERT_NE(mkdtemp(plantilla.data()), nullptr);
    dir_ = plantilla;
  }
  void TearDown() override { fs::remove_all(dir_); }

  fs::path Ruta(const char* nombre) const { return dir_ / nombre; }
  std::unique_ptr<TConfigFile> Config(qv::storage::SettingsStorage* db1, qv::storage::SettingsStorage* db2) {
    return std::make_unique<TConfigFile>(Ruta("terminal1.ini").string(), Ruta("terminal2.ini").string(),
                                         Ruta("terminal3.ini").string(), Ruta("terminal4.ini").string(), db1, db2);
  }
  // The keys of every section of an ini file, counted.
  static int Claves(const fs::path& p) {
    if (!fs::exists(p)) return 0;
    int n = 0;
    std::istringstream s(Leer(p));
    for (std::string l; std::getline(s, l);) {
      if (!l.empty() && l[0] != '[' && l.find('=') != std::string::npos) ++n;
    }
    return n;
  }

  fs::path dir_;
};

constexpr const char* kFicheros[] = {"terminal1.ini", "terminal2.ini", "terminal3.ini",
                                     "terminal4.ini", "storage1.ini",  "storage2.ini"};

TEST(ConfigFileClavesTest, TheTableHoldsEveryFixedValueOfEachBlock) {
  int porBloque[3] = {0, 0, 0};
  int variables = 0;
  for (const config::Clave& k : config::Claves()) {
    if (k.forma == Forma::Impresoras || k.forma == Forma::ClientesGasto) {
      ++variables;
      continue;
    }
    ++porBloque[static_cast<int>(k.bloque)];
  }
  EXPECT_EQ(porBloque[0], 9);
  EXPECT_EQ(porBloque[1], 102);
  EXPECT_EQ(porBloque[2], 210);
  EXPECT_EQ(variables, 2);
}

// Every key, section, order and stored form of a full save, against the
// checked-in files.
TEST_F(ConfigFileGuardarTest, AFullSaveWritesTheFilesLetterForLetter) {
  qv::storage::IniSettingsStorage db1(Ruta("storage1.ini").string());
  qv::storage::IniSettingsStorage db2(Ruta("storage2.ini").string());
  auto c = Config(&db1, &db2);
  Rellenar(*c);
  c->GuardarConfiguracion();
  const fs::path golden = fs::path(QV_DORMANT_GOLDEN_DIR);
  const bool actualizar = std::getenv("QV_UPDATE_GOLDEN") != nullptr;
  for (const char* f : kFicheros) {
    SCOPED_TRACE(f);
    if (actualizar) fs::copy_file(Ruta(f), golden / f, fs::copy_options::overwrite_existing);
    ASSERT_TRUE(fs::exists(golden / f));
    EXPECT_EQ(Leer(Ruta(f)), Leer(golden / f));
  }
  // The stored passwords read back to the members; the printer named twice
  // keeps its later value.
  EXPECT_EQ(qv::UUDecode(db2.ReadString("EMAIL", "SMTPPassword", "")), "clave SMTP");
  EXPECT_EQ(qv::UUDecode(db2.ReadString("TicketBai", "CertPass", "")), "Certificado#2026");
  EXPECT_EQ(c->IniFile3->ReadString("ImpresorasTickets", "Cocina", ""), "EPSON TM-T88");
  // A second save with nothing changed writes the same values (the printers'
  // section and the hotel-charge subtree, rewritten whole, move to the end).
  c->GuardarConfiguracion();
  for (const char* f : kFicheros) EXPECT_EQ(Valores(Ruta(f)), Valores(golden / f)) << f;
}

// Without storages only the nine terminal keys are written; without the
// first storage nothing of its block reaches the ini files either.
TEST_F(ConfigFileGuardarTest, AMissingStorageSkipsItsBlockIniKeysIncluded) {
  {
    auto c = Config(nullptr, nullptr);
    Rellenar(*c);
    c->GuardarConfiguracion();
    int total = 0;
    for (const char* f : {"terminal1.ini", "terminal2.ini", "terminal3.ini", "terminal4.ini"}) total += Claves(Ruta(f));
    EXPECT_EQ(total, 9);
    EXPECT_EQ(c->IniFile3->ReadString("General", "IDPerfilTerminal", ""), "T01");
  }
  for (const char* f : {"terminal1.ini", "terminal2.ini", "terminal3.ini", "terminal4.ini"}) fs::remove(Ruta(f));
  qv::storage::IniSettingsStorage db2(Ruta("storage2.ini").string());
  auto c = Config(nullptr, &db2);
  Rellenar(*c);
  c->GuardarConfiguracion();
  // Block A and the two locator keys of block B in the ini files.
  EXPECT_EQ(Claves(Ruta("terminal1.ini")) + Claves(Ruta("terminal2.ini")) + Claves(Ruta("terminal3.ini")) +
                Claves(Ruta("terminal4.ini")),
            11);
  EXPECT_FALSE(fs::exists(Ruta("terminal4.ini")));  // fonts, till, last user: block C
  EXPECT_EQ(c->IniFile3->ReadString("Localizadores", "LocalizadorPorDefecto", ""), "Terraza Año");
  EXPECT_EQ(c->IniFile3->ReadString("Varios", "LocalizadoresFont_Name", "none"), "none");
  EXPECT_EQ(c->IniFile1->ReadString("Sinqro", "Activado", "none"), "none");
  EXPECT_EQ(db2.ReadString("Localizadores", "LocalizadorPorDefecto", ""), "Terraza Año");
}

// With the visual configuration per terminal, the marked keys move under the
// profile's code and the visible ticket columns to the code itself; others
// keep their paths.
TEST_F(ConfigFileGuardarTest, PerTerminalKeysMoveUnderTheProfileCode) {
  qv::storage::IniSettingsStorage db2(Ruta("storage2.ini").string());
  auto c = Config(nullptr, &db2);
  Rellenar(*c);
  c->ConfVisualTerminal = true;
  c->ButtonCtrlTicketWidth = 88;
  c->VentanaVentasAlt = true;
  c->GuardarConfiguracion();
  EXPECT_EQ(db2.ReadInteger("FInicial\\T01", "ButtonCtrlTicketWidth", 0), 88);
  EXPECT_FALSE(db2.ValueExists("FInicial", "ButtonCtrlTicketWidth"));
  EXPECT_TRUE(db2.ReadBoolean("General\\T01", "VentanaVentasAlt", false));
  EXPECT_TRUE(db2.ValueExists("Botonera\\T01", "NumColBotonesArticulo"));
  EXPECT_TRUE(db2.ValueExists("Varios\\T01", "ButtonArtFontSize"));
  qv::TStringList columnas;
  db2.ReadStringList("T01", columnas, "ColumnasVisiblesLVTicket");
  EXPECT_EQ(columnas.CommaText(), "Articulo,Cantidad,Importe");
  EXPECT_TRUE(db2.ValueExists("General", "ConfVisualTerminal"));  // not per terminal
  EXPECT_TRUE(db2.ValueExists("EMAIL", "SMTPHost"));

  struct Caso {
    bool porTerminal;
    const char* ruta;
    const char* esperada;
  };
  const Caso casos[] = {
      {false, "Botonera\\NumColBotonesArticulo", "Botonera\\NumColBotonesArticulo"},
      {true, "Botonera\\NumColBotonesArticulo", "Botonera\\T01\\NumColBotonesArticulo"},
      {true, "General", "T01"},
      {false, "General", "General"},
      {true, "A\\B\\C", "A\\T01\\B\\C"},
  };
  for (const Caso& k : casos) {
    c->ConfVisualTerminal = k.porTerminal;
    EXPECT_EQ(c->RutaTerminal(k.ruta), k.esperada) << k.ruta;
  }
}

// The printers' section and the hotel-charge subtree are rewritten whole:
// what left the lists since the last save leaves the files.
TEST_F(ConfigFileGuardarTest, ThePrintersAndTheHotelChargeCustomersAreRewrittenWhole) {
  qv::storage::IniSettingsStorage db1(Ruta("storage1.ini").string());
  auto c = Config(&db1, nullptr);
  Rellenar(*c);
  c->GuardarConfiguracion();
  EXPECT_EQ(db1.ReadString("Marvino_CliGasto", "17", ""), "Habitación 17");
  EXPECT_EQ(db1.ReadString("Marvino_CliGasto", "204", ""), "Suite 204");
  EXPECT_EQ(c->RutaClienteGasto("Marvino_CliGasto", "17"), "Marvino_CliGasto\\17");
  c->LimpiarClientesGastoMarvino();
  c->ClientesGastoMarvino.Add(new TClienteGastoMarvino(5, "Bungalow 5"));
  c->ImpresorasTickets->Clear();
  c->GuardarConfiguracion();
  EXPECT_FALSE(db1.ValueExists("Marvino_CliGasto", "17"));
  EXPECT_FALSE(db1.ValueExists("Marvino_CliGasto", "204"));
  EXPECT_EQ(db1.ReadString("Marvino_CliGasto", "5", ""), "Bungalow 5");
  EXPECT_EQ(c->IniFile3->ReadString("ImpresorasTickets", "Cocina", "none"), "none");
  EXPECT_EQ(c->IniFile3->ReadString("ImpresorasTickets", "Barra", "none"), "none");
  auto sinAlmacen = Config(nullptr, nullptr);
  EXPECT_EQ(sinAlmacen->RutaClienteGasto("Marvino_CliGasto", "17"), "");
}

// Over the ERP's CONFIG table the save commits the storage's transaction:
// another connection reads the values.
TEST_F(ConfigFileGuardarTest, OverTheDatabaseTheSaveCommitsItsStorage) {
  qv::testing::ErpTestDb db(true);
  if (db.Tr().InTransaction()) db.Tr().Commit();
  qv::storage::DbSettingsStorage almacen(&db.Db(), &db.Tr());
  auto c = Config(&almacen, &almacen);
  Rellenar(*c);
  c->GuardarConfiguracion();
  EXPECT_FALSE(db.Tr().InTransaction());
  qv::db::TIBTransaction otra(&db.Db());
  qv::storage::DbSettingsStorage lector(&db.Db(), &otra);
  lector.Open();
  EXPECT_EQ(lector.ReadString("Marvino", "RutaBD", ""), "Marvino.RutaBD");
  EXPECT_EQ(lector.ReadString("Marvino_CliGasto", "204", ""), "Suite 204");
  EXPECT_EQ(lector.ReadString("Balanza", "Magnitudes", ""), "kg,g,\"media docena\"");
  EXPECT_EQ(lector.ReadString("Balanza", "Prefijos", ""), "21,\"2\"\"2\"");
  EXPECT_NEAR(lector.ReadFloat("Varios", "MaxCantidad", 0), 0.1, 1e-7);
  EXPECT_NE(lector.ReadFloat("Varios", "MaxCantidad", 0), 0.1);  // the single-precision value
  EXPECT_EQ(qv::UUDecode(lector.ReadString("EMAIL", "SMTPPassword", "")), "clave SMTP");
  if (otra.InTransaction()) otra.Commit();
}

// A terminal configuration held by the settings object: saved explicitly
// with its failure reaching the caller; left to the destructor, a failure
// is reported and does not escape.
class ConfigTerminalQueFalla : public TConfiguracionTerminal {
 public:
  explicit ConfigTerminalQueFalla(int* guardados) : guardados_(guardados) {}
  void GuardarConfiguracion() override {
    ++*guardados_;
    throw qv::Exception("disco lleno");
  }

 private:
  int* guardados_;
};

TEST_F(ConfigFileGuardarTest, TheSettingsObjectSavesItsTerminalConfigurationWithoutThrowingFromItsDestructor) {
  auto informes = std::make_shared<qv::RecordingErrorSink>();
  qv::ScopedErrorSink sink(informes);
  int guardados = 0;
  {
    TConfigAlmacen ajustes(Ruta("erp.ini").string(), nullptr, nullptr);
    ajustes.ConfigFile = std::make_unique<ConfigTerminalQueFalla>(&guardados);
    EXPECT_THROW(ajustes.GuardarConfigFile(), qv::Exception);
    EXPECT_NE(ajustes.ConfigFile, nullptr);  // kept after a failure
    EXPECT_TRUE(informes->Entries().empty());
  }  // the destructor tries once more and reports
  EXPECT_EQ(guardados, 2);
  ASSERT_EQ(informes->Count(), 1u);
  EXPECT_NE(informes->Entries()[0].text.find("disco lleno"), std::string::npos);

  // A real terminal configuration saved by the settings object's destructor.
  {
    TConfigAlmacen ajustes(Ruta("erp.ini").string(), nullptr, nullptr);
    auto c = Config(nullptr, nullptr);
    c->IDTerminal = "CAJA-2";
    ajustes.ConfigFile = std::move(c);
  }
  qv::IniFile terminal3(Ruta("terminal3.ini").string());
  EXPECT_EQ(terminal3.ReadString("General", "IDTerminal", ""), "CAJA-2");
}

}  // namespace
}  // namespace qv::business::testing

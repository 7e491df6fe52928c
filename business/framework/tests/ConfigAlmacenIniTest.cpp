// The ERP settings object's ini files: connection values written and read
// back on real files, the "DATOS" connection list, the per-company files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "business/framework/ConfigAlmacen.h"
#include "platform/runtime/Exception.h"
#include "platform/runtime/IniFile.h"

namespace qv::business {
namespace {

namespace fs = std::filesystem;

// Each test works in its own temporary directory, named from the process id and the test name, so
// test processes running at the same time don't overwrite each other's ini files. The two paths
// are only set here; neither file exists until a test writes it.
class ConfigAlmacenIniTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("qv-config-ini-" + std::to_string(::getpid()) + "-" +
                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir);
    erp = (dir / "TRVS.ini").string();
    datos = (dir / "DATOS.ini").string();
  }
  void TearDown() override { fs::remove_all(dir); }
  // The temporary stream truncates the file, writes, and closes at the end of the statement, so
  // the new text is on disk before the next line reads it.
  static void Escribir(const std::string& fichero, const std::string& texto) { std::ofstream(fichero) << texto; }
  static std::string Leer(const std::string& fichero) {
    std::ifstream f(fichero);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }
  fs::path dir;
  std::string erp, datos;
};

TEST_F(ConfigAlmacenIniTest, ConnectionValuesDefaultsAndWritesReadBackFromTheFile) {
  // The comment line and the unrelated section are there to be checked after the writes: saving
  // settings must not drop what the object doesn't know.
  Escribir(erp, "; ERP\r\n[Otros]\r\nA=1\r\n");
  {
    TConfigAlmacen c(erp, nullptr, nullptr);
    EXPECT_EQ(c.GetIPServidor(), "127.0.0.1");
    EXPECT_EQ(c.GetRutaBD(), "");
    EXPECT_EQ(c.GetIPServidorBD(), "");
    EXPECT_EQ(c.GetRutaBDAlmacen(), "");
    EXPECT_EQ(c.GetConexionDefecto(), -1);  // no "DATOS" file set
    c.SetIPServidor("SRV01");
    c.SetRutaBD("C:\\ERP\\DATA\\");
    c.SetRutaBDAlmacen("/srv/erp/Data/ORDALIS.GDB");
  }
  IniFile otro(erp);  // another reader sees the values on disk
  EXPECT_EQ(otro.ReadString("Sistema", "IPServidor", "?"), "SRV01");
  EXPECT_EQ(otro.ReadString("Sistema", "RutaBD", "?"), "C:\\ERP\\DATA\\");
  // This value belongs to section "General", while the two above are kept in "Sistema".
  EXPECT_EQ(otro.ReadString("General", "RutaBDAlmacen", "?"), "/srv/erp/Data/ORDALIS.GDB");
  EXPECT_EQ(otro.ReadString("Otros", "A", "?"), "1");
  // The raw text is searched because a read by section and key can't show whether the comment line
  // survived.
  EXPECT_NE(Leer(erp).find("; ERP"), std::string::npos);
  TConfigAlmacen c(erp, nullptr, nullptr);
  EXPECT_EQ(c.GetIPServidor(), "SRV01");
  EXPECT_EQ(c.GetRutaBD(), "C:\\ERP\\DATA\\");
}

TEST_F(ConfigAlmacenIniTest, DefaultConnectionFromTheDatosSection) {
  struct Caso {
    const char* nombre;
    std::string seccion;      // section "DATOS" of the ERP ini file
    const char* conexion;     // "ConexionDefecto" of the DATOS file, or null
    std::string servidor, carpeta;
  };
  // An entry holds three comma-separated parts; the second is the server and the third the
  // database file, of which only the folder is returned, with its closing separator. In the blank
  // case the third part ends at "C:\Mis", so the folder is "C:\"; with inner quotes the path stays
  // whole and gives "C:\Mis Datos\".
  const Caso casos[] = {
      {"one entry, no default", "E1=\"0,SRV01,C:\\ERP\\DATA\\ORDALIS.GDB\"\r\n", nullptr, "SRV01",
       "C:\\ERP\\DATA\\"},
      {"second entry chosen", "E1=\"0,SRV01,C:\\A\\X.GDB\"\r\nE2=\"1,SRV02,D:\\B\\Y.GDB\"\r\n", "1", "SRV02",
       "D:\\B\\"},
      {"negative counts as first", "E1=\"0,SRV01,C:\\A\\X.GDB\"\r\nE2=\"1,SRV02,D:\\B\\Y.GDB\"\r\n", "-5",
       "SRV01", "C:\\A\\"},
      {"blank outside quotes splits", "E1=\"0,SRV01,C:\\Mis Datos\\X.GDB\"\r\n", nullptr, "SRV01", "C:\\"},
      {"quoted part stays whole", "E1=\"0,SRV01,\"C:\\Mis Datos\\X.GDB\"\"\r\n", nullptr, "SRV01",
       "C:\\Mis Datos\\"},
      {"server-relative file: up to the colon", "E1=\"0,SRV01,DATA:X.GDB\"\r\n", nullptr, "SRV01", "DATA:"},
      {"POSIX folder", "E1=\"0,10.0.0.5,/srv/erp/X.FDB\"\r\n", nullptr, "10.0.0.5", "/srv/erp/"},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    Escribir(erp, "[DATOS]\r\n" + caso.seccion + "[General]\r\nIPServidorBD=OTRO\r\nRutaBDAlmacen=Z:\\Q\\R.GDB\r\n");
    // A null "conexion" leaves the file empty, so no default is stored and the first entry is
    // expected. The stored index counts from zero: "1" picks E2, and "-5" falls back to E1.
    Escribir(datos, caso.conexion ? std::string("[DATOS]\r\nConexionDefecto=") + caso.conexion + "\r\n" : "");
    TConfigAlmacen c(erp, nullptr, nullptr);
    c.SetIniDatos(datos);
    EXPECT_EQ(c.NombreIniDatos, datos);
    // Starting from "?" makes an output that was never assigned fail the comparison.
    std::string servidor = "?", carpeta = "?";
    c.ObtenerConexionDatos(servidor, carpeta);
    EXPECT_EQ(servidor, caso.servidor);
    EXPECT_EQ(carpeta, caso.carpeta);
  }
}

TEST_F(ConfigAlmacenIniTest, WithoutDatosEntriesTheGeneralValuesServe) {
  Escribir(erp, "[General]\r\nIPServidorBD=SRV09\r\nRutaBDAlmacen=C:\\ERP\\Data\\ORDALIS.GDB\r\n");
  TConfigAlmacen c(erp, nullptr, nullptr);
  std::string servidor, carpeta;
  c.ObtenerConexionDatos(servidor, carpeta);
  EXPECT_EQ(servidor, "SRV09");
  // The fallback path is cut to its folder in the same way as an entry of the "DATOS" list.
  EXPECT_EQ(carpeta, "C:\\ERP\\Data\\");

  // The file is emptied under the same live object. Empty results are expected although both
  // variables still hold the earlier values, so the call must read the file again and assign both
  // outputs even when it finds nothing.
  Escribir(erp, "");
  c.ObtenerConexionDatos(servidor, carpeta);
  EXPECT_EQ(servidor, "");
  EXPECT_EQ(carpeta, "");
}

TEST_F(ConfigAlmacenIniTest, BadDatosEntriesRaise) {
  // With a single entry the only index in range is 0, so 2 points past the end. Unlike a negative
  // index, it is not brought back to the first entry.
  Escribir(datos, "[DATOS]\r\nConexionDefecto=2\r\n");
  Escribir(erp, "[DATOS]\r\nE1=\"0,SRV01,C:\\A\\X.GDB\"\r\n");
  TConfigAlmacen c(erp, nullptr, nullptr);
  c.SetIniDatos(datos);
  EXPECT_EQ(c.GetConexionDefecto(), 2);
  std::string servidor, carpeta;
  EXPECT_THROW(c.ObtenerConexionDatos(servidor, carpeta), qv::Exception);  // beyond the entries
  // Emptying this file removes the out-of-range index, so the second exception can come only from
  // the entry itself, which has two parts, "0" and "SRV01".
  Escribir(datos, "");
  Escribir(erp, "[DATOS]\r\nE1=\"0,SRV01\"\r\n");
  EXPECT_THROW(c.ObtenerConexionDatos(servidor, carpeta), qv::Exception);  // fewer than three parts
}

TEST_F(ConfigAlmacenIniTest, IniObjectsAreReplacedByTheNamedFiles) {
  const std::string a = (dir / "a.ini").string(), b = (dir / "b.ini").string();
  Escribir(a, "[X]\r\nK=a\r\n");
  Escribir(b, "[X]\r\nK=b\r\n");
  TConfigAlmacen c(erp, nullptr, nullptr);
  EXPECT_EQ(c.IniEmpresa, nullptr);
  EXPECT_EQ(c.IniEmpresaUsuario, nullptr);
  c.SetIniEmpresa(a);
  c.SetIniEmpresaUsuario(b);
  EXPECT_EQ(c.IniEmpresa->ReadString("X", "K", ""), "a");
  EXPECT_EQ(c.IniEmpresaUsuario->ReadString("X", "K", ""), "b");
  // The two files are swapped, so an object kept from the first calls would still answer with its
  // old file name or value.
  c.SetIniEmpresa(b);
  c.SetIniEmpresaUsuario(a);
  EXPECT_EQ(c.IniEmpresa->FileName(), b);
  EXPECT_EQ(c.IniEmpresaUsuario->ReadString("X", "K", ""), "a");

  Escribir(datos, "[DATOS]\r\nConexionDefecto=1\r\n");
  c.SetIniDatos(datos);
  EXPECT_EQ(c.GetConexionDefecto(), 1);
  // a.ini has only section "X", so the answer must return to -1 and not stay at the 1 read from
  // the previous file.
  c.SetIniDatos(a);  // no value there
  EXPECT_EQ(c.NombreIniDatos, a);
  EXPECT_EQ(c.GetConexionDefecto(), -1);
}

}  // namespace
}  // namespace qv::business

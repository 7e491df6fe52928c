/*
 * Starts the data module against test databases and checks how their link tables reach the version
 * the service expects: backup first, then the scripts newer than the recorded version, in version
 * order. The tests drive this through ArrancarModuloDatos at start, ActualizarBDModulo directly,
 * ActualizarDesdeRemoto for a remote request, or the TQuiventa migration timer. Results are read
 * back from the version row, the .FBK files on disk and the log text. Failures are injected by
 * replacing the backup path or a script's callable in OpcionesArranque; such lambdas often hold
 * references to test locals, so flipping a flag changes the behaviour of copies already handed
 * over.
 */
#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <set>

#include "core/PrestaShopServerData.h"
#include "service/SchemaMigration.h"
#include "service/ServiceVersions.h"
#include "service/PendingSweep.h"
#include "service/PictureFolders.h"
#include "service/PushedOrder.h"
#include "service/QuiventaService.h"
#include "service/tests/ServiceTestSupport.h"

namespace fs = std::filesystem;
using namespace qv::service;
using qv::core::TVersion;

namespace {

class MigrationTest : public qv::service::testing::ServiceEnv {
 protected:
  // Gives the recorded version as text, or "none" when PS_APP_VERSION has no row. It borrows the
  // module's own query and transaction, opening the database if needed, and closes and commits
  // afterwards so that no transaction stays open between a check and the next migration.
  std::string VersionRow(ModuloServicio& m) {
    auto& q = *m.datos->QueryQuiventa;
    auto& db = m.datos->Conexiones().AlmacenDB;
    if (!db.Connected()) db.Open();
    q.Close();
    q.SQL().Clear();
    q.SQL().Add("SELECT V_MAYOR, V_MENOR, V_RELEASE, V_COMPILACION FROM PS_APP_VERSION");
    q.Open();
    std::string out = q.IsEmpty() ? "none"
                                  : TVersion(q.Fields(0).AsInteger(), q.Fields(1).AsInteger(), q.Fields(2).AsInteger(),
                                             q.Fields(3).AsInteger()).Texto();
    q.Close();
    m.datos->Conexiones().TranSIS.Commit();
    return out;
  }
  // Looks directly in the test's folder, not below it, and matches the extension in upper case.
  // The listing order is unspecified, so callers index the result only after asserting that it
  // holds one name.
  std::vector<std::string> Backups() {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir_))
      if (e.path().extension() == ".FBK") out.push_back(e.path().filename().string());
    return out;
  }
};

}  // namespace

TEST_F(MigrationTest, FreshDatabaseRunsEveryScriptAfterABackup) {
  WriteSettings();
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, Arranque());
  EXPECT_EQ(VersionRow(modulo), "1.6.6.0");
  const auto backups = Backups();
  ASSERT_EQ(backups.size(), 1u);
  EXPECT_EQ(backups[0].rfind("ORDALIS.", 0), 0u);
  // Compares lengths, as the date and time change with each run: 7 letters, 8 digits, 6 digits and
  // FBK with their three dots make 27 characters.
  EXPECT_EQ(backups[0].size(), std::string("ORDALIS.yyyymmdd.HHmmss.FBK").size());
  const std::string log = UserLog();
  const size_t backup = log.find("Realizando backup de la base de datos... No pare el servicio");
  // The record names the file written and its folder.
  const size_t done = log.find("Backup de la base de datos realizado correctamente en el archivo " + backups[0] +
                               " de la carpeta " + dir_ + ".");
  const size_t first = log.find("Ejecutando script V_1_00_00_000");
  const size_t last = log.find("Ejecutando script V_1_06_06_000");
  ASSERT_NE(backup, std::string::npos);
  ASSERT_NE(done, std::string::npos);
  ASSERT_NE(first, std::string::npos);
  ASSERT_NE(last, std::string::npos);
  // The order matters more than the presence: the backup must be finished before the first script
  // touches the database, or the copy would hold a half-migrated state.
  EXPECT_LT(backup, done);
  EXPECT_LT(done, first);
  EXPECT_LT(first, last);
  EXPECT_NE(log.find("Marcando todas las imágenes como sincronizadas..."), std::string::npos);
  size_t scripts = 0;
  // Searching on from p + 1 counts each occurrence once; the trailing space in the text keeps it
  // to lines that go on to name a script.
  for (size_t p = log.find("Ejecutando script "); p != std::string::npos; p = log.find("Ejecutando script ", p + 1))
    ++scripts;
  EXPECT_EQ(scripts, 20u);

  // At the expected version: no backup, no script.
  modulo.datos.reset();
  // A second module on the same database stands for a restart of the service. The first one's data
  // is released beforehand, and the backup count must stay at the one file already there.
  ModuloServicio again;
  ArrancarModuloDatos(again, Arranque());
  EXPECT_EQ(Backups().size(), 1u);
  EXPECT_EQ(UserLog().find("Ejecutando script"), std::string::npos);
}

TEST_F(MigrationTest, FromARecordedVersionOnlyNewerScriptsRun) {
  WriteSettings();
  ModuloServicio modulo;
  OpcionesArranque o = Arranque();
  auto todos = o.scripts;
  // Bring the database to 1.2.1.1 first.
  o.scripts = qv::service::testing::ScriptsHasta(todos, TVersion(1, 2, 1, 1));
  ArrancarModuloDatos(modulo, o);
  ASSERT_EQ(VersionRow(modulo), "1.2.1.1");
  std::vector<std::string> run;
  std::vector<ScriptEsquema> watched = todos;
  for (auto& s : watched) {
    // The original callable is copied out before the member is overwritten; the wrapper would
    // otherwise call itself. The name is captured by value and run by reference, so run has to
    // outlive every migration that uses these scripts.
    auto inner = s.ejecutar;
    s.ejecutar = [&run, inner, name = s.nombre](qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
      run.push_back(name);
      inner(db, tr);
    };
  }
  // The scripts listed out of order still run in version order.
  std::reverse(watched.begin(), watched.end());
  const auto r = ActualizarBDModulo(*modulo.datos, TVersion(1, 6, 6, 0), watched, o.migracion);
  EXPECT_TRUE(r.ok) << r.error;
  ASSERT_EQ(run.size(), 14u);
  EXPECT_EQ(run.front(), "V_1_02_01_002");
  EXPECT_EQ(run.back(), "V_1_06_06_000");
  EXPECT_EQ(VersionRow(modulo), "1.6.6.0");
  // A database above the expected version: nothing runs.
  run.clear();
  const auto r2 = ActualizarBDModulo(*modulo.datos, TVersion(1, 5, 0, 0), watched, o.migracion);
  EXPECT_TRUE(r2.ok);
  EXPECT_TRUE(run.empty());
}

// A database at 1.6.0.0 with two payment modules linked to one ERP payment
// form (legal under that version's key) migrates, and the log says what was
// merged into the new key.
TEST_F(MigrationTest, RowsTheNewKeyRefusesAreMergedAndLogged) {
  WriteSettings();
  ModuloServicio modulo;
  OpcionesArranque o = Arranque();
  const auto todos = o.scripts;
  o.scripts = qv::service::testing::ScriptsHasta(todos, TVersion(1, 6, 0, 0));
  ArrancarModuloDatos(modulo, o);
  ASSERT_EQ(VersionRow(modulo), "1.6.0.0");
  auto& cx = modulo.datos->Conexiones();
  for (const char* sql : {"INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('cheque', 3)",
                          "INSERT INTO PS_FORMAPAGO (MODULE, FORMAPAGO_) VALUES ('transfer', 3)"}) {
    qv::db::TIBQuery q(&cx.AlmacenDB, &cx.TranSIS);
    q.SQL().Add(sql);
    q.ExecSQL();
  }
  cx.TranSIS.Commit();
  o.scripts = todos;
  // An empty string is the success result of ActualizarDesdeRemoto; any other text is the error
  // handed back to the caller.
  EXPECT_EQ(ActualizarDesdeRemoto(modulo, o), "");
  EXPECT_EQ(VersionRow(modulo), "1.6.6.0");
  EXPECT_NE(UserLog().find(", 2, Sistema, -, Ajuste de datos antes del script V_1_06_01_000: La forma de pago 3 "
                           "estaba enlazada a 2 módulos de pago (cheque, transfer): queda enlazada solo a cheque."),
            std::string::npos);
}

TEST_F(MigrationTest, FailedBackupRunsNoScriptAndReportsTheError) {
  WriteSettings();
  OpcionesArranque o = Arranque();
  // The path points into a folder that does not exist, so the backup fails when its file is to be
  // created. The argument is ignored.
  o.migracion.ficheroBackup = [this](const std::string&) { return dir_ + "/no-existe/copia.FBK"; };
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, o);
  // No version was recorded because no script ran: a failed backup blocks the migration instead of
  // letting it go on without a copy.
  EXPECT_EQ(VersionRow(modulo), "none");
  const std::string log = UserLog();
  EXPECT_NE(log.find(", 0, Sistema, -, Excepción haciendo backup: "), std::string::npos);
  EXPECT_NE(log.find(", 0, Sistema, -, Error al realizar el backup de la base de datos."), std::string::npos);
  EXPECT_EQ(log.find("Ejecutando script"), std::string::npos);
  EXPECT_EQ(log.find("realizado correctamente"), std::string::npos);
  const std::string err = ActualizarDesdeRemoto(modulo, o);
  EXPECT_EQ(err, "Error al realizar el backup de la base de datos.");
}

// Link tables older than the program's scripts (here after a failed
// backup): no timed work and no order import runs on them; the backup and
// the migration are tried again by a timer of their own, and once they
// complete the service goes on without a restart.
TEST_F(MigrationTest, AnOlderSchemaStopsTheServiceUntilItsMigrationCompletes) {
  WriteSettings();
  OpcionesArranque o = Arranque();
  bool roto = true;
  // The path is chosen at each call from roto, which is captured by reference. The copy of these
  // options placed in so.arranque below refers to the same flag, so clearing it later also repairs
  // the timer's retries.
  o.migracion.ficheroBackup = [this, &roto](const std::string&) {
    return roto ? dir_ + "/no-existe/copia.FBK" : dir_ + "/copia.FBK";
  };
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, o);
  EXPECT_TRUE(modulo.esquemaAtrasado);
  EXPECT_NE(UserLog().find(", 0, Sistema, -, La base de datos de enlaces es anterior a la versión del servicio"),
            std::string::npos);
  // Both import roads, one order by number and the pending sweep, must throw while the schema is
  // behind. The message is checked too, so that a failure for some other reason does not pass for
  // the refusal.
  for (const auto& importar : std::vector<std::function<void()>>{[&] { RecibirPedido(modulo, "12"); },
                                                                   [&] { RecibirPedidosPendientes(modulo); }}) {
    try {
      importar();
      ADD_FAILURE() << "an import ran on the old link tables";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find("no se importan pedidos"), std::string::npos) << e.what();
    }
  }

  boost::asio::io_context io;
  OpcionesServicio so;
  so.arranque = o;
  so.reintentoMigracionMs = 30;
  // The counters take the place of the real product and order work, so the test sees whether a
  // timer got as far as calling it.
  int productos = 0, pedidos = 0;
  so.actualizarProductos = [&](ModuloServicio&) { ++productos; };
  so.recibirPedidosPendientes = [&](ModuloServicio&) { ++pedidos; };
  TQuiventa svc(io, modulo, so);
  // At 10 ms each timer could fire about twenty times within the 200 ms wait below, so counters
  // still at zero show that work is held back and not merely not due yet.
  svc.TimerActualizar().SetInterval(10);
  svc.TimerActualizarPedidos().SetInterval(10);
  svc.TimerActualizarPedidos().SetEnabled(true);
  EXPECT_TRUE(svc.TimerMigracion().Enabled());
  // At least 200 ms, and until the migration was tried again and again
  // however long each try takes (a bounded wait).
  const auto desde = std::chrono::steady_clock::now();
  const auto transcurrido = [&] { return std::chrono::steady_clock::now() - desde; };
  do {
    // run_for leaves the context stopped if it runs out of work, and a stopped context runs
    // nothing more until restart() is called.
    io.restart();
    io.run_for(std::chrono::milliseconds(20));
  } while ((transcurrido() < std::chrono::milliseconds(200) || svc.TimerMigracion().Disparos() < 2) &&
           transcurrido() < std::chrono::seconds(30));
  EXPECT_EQ(productos, 0);
  EXPECT_EQ(pedidos, 0);
  EXPECT_GE(svc.TimerMigracion().Disparos(), 2u);  // tried again, and again
  EXPECT_EQ(VersionRow(modulo), "none");

  roto = false;  // the disk is fixed
  // Waits for three things, as the flag clears before the work timers have necessarily fired
  // again. The 200 rounds of 100 ms bound the waiting to about 20 seconds if something never
  // resumes.
  for (int i = 0; i < 200 && (modulo.esquemaAtrasado || productos == 0 || pedidos == 0); ++i) {
    io.restart();
    io.run_for(std::chrono::milliseconds(100));
  }
  EXPECT_FALSE(modulo.esquemaAtrasado);
  EXPECT_FALSE(svc.TimerMigracion().Enabled());
  EXPECT_EQ(VersionRow(modulo), "1.6.6.0");
  EXPECT_NE(UserLog().find("La base de datos de enlaces está actualizada: el servicio reanuda su trabajo."),
            std::string::npos);
  EXPECT_GT(productos, 0);
  EXPECT_GT(pedidos, 0);
}

TEST_F(MigrationTest, FailedScriptIsAnErrorAndRunsAgainNextTime) {
  WriteSettings();
  OpcionesArranque o = Arranque();
  auto scripts = o.scripts;
  bool romper = true;
  for (auto& s : scripts) {
    if (s.nombre != "V_1_03_00_000") continue;
    auto inner = s.ejecutar;
    // The failing query comes before the original script, so none of that script's statements run
    // while romper is true. Once the flag is cleared the same wrapper goes straight on to the real
    // script.
    s.ejecutar = [&romper, inner](qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
      if (romper) {
        qv::db::TIBQuery q(&db, &tr);
        q.SQL().Add("SELECT * FROM TABLA_QUE_NO_EXISTE");
        q.Open();
      }
      inner(db, tr);
    };
  }
  o.scripts = scripts;
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, o);
  EXPECT_EQ(VersionRow(modulo), "1.2.1.2");
  const std::string log = UserLog();
  const size_t p = log.find(", 0, Sistema, -, Ha habido un problema actualizando la Base de Datos a la nueva versión \n");
  ASSERT_NE(p, std::string::npos);
  // The search starts at the failure record, so the table name has to appear as its detail and not
  // somewhere earlier in the log.
  EXPECT_NE(log.find("TABLA_QUE_NO_EXISTE", p), std::string::npos);
  EXPECT_EQ(log.find("Ejecutando script V_1_04_00_000"), std::string::npos);
  // Through update the same failure comes back as the call's error.
  std::string err = ActualizarDesdeRemoto(modulo, o);
  EXPECT_NE(err.find("Ha habido un problema actualizando la Base de Datos"), std::string::npos);
  romper = false;
  err = ActualizarDesdeRemoto(modulo, o);
  EXPECT_EQ(err, "");
  EXPECT_EQ(VersionRow(modulo), "1.6.6.0");
}

// A script that always fails: the retries take no new backup while the
// database still records the version of the last one, wait twice as long
// each time, and the failure gives one level-0 record and one notice line.
TEST_F(MigrationTest, AScriptThatAlwaysFailsIsRetriedWithoutNewBackupsAndReportedOnce) {
  WriteSettings();
  OpcionesArranque o = Arranque();
  int copias = 0;
  // Each request for a path gives a new name, copia1, copia2 and so on, so copias tells how many
  // backups were begun and a repeated one could not hide by overwriting the first.
  o.migracion.ficheroBackup = [this, &copias](const std::string&) {
    return dir_ + "/copia" + std::to_string(++copias) + ".FBK";
  };
  for (auto& s : o.scripts) {
    if (s.nombre != "V_1_00_00_000") continue;
    // The original script is not called at all here. As it is the first one, no version is ever
    // recorded, which is why the log below speaks of version 0.0.0.0.
    s.ejecutar = [](qv::db::TIBDatabase& db, qv::db::TIBTransaction& tr) {
      qv::db::TIBQuery q(&db, &tr);
      q.SQL().Add("SELECT * FROM TABLA_QUE_NO_EXISTE");
      q.Open();
    };
  }
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, o);
  ASSERT_TRUE(modulo.esquemaAtrasado);
  EXPECT_EQ(copias, 1);

  boost::asio::io_context io;
  OpcionesServicio so;
  so.arranque = o;
  so.reintentoMigracionMs = 20;
  so.reintentoMigracionMaxMs = 100;
  TQuiventa svc(io, modulo, so);
  // Starts with the wait before the first retry; each later entry is the interval set after a
  // firing, that is, the wait before the next try.
  std::vector<uint32_t> esperas{svc.TimerMigracion().Interval()};
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (svc.TimerMigracion().Disparos() < 4 && std::chrono::steady_clock::now() < limite) {
    const uint64_t antes = svc.TimerMigracion().Disparos();
    io.restart();
    // At most one handler runs per round, so the interval is read after each firing. Running for a
    // fixed time could let two firings pass and lose a value in between.
    io.run_one_for(std::chrono::milliseconds(50));
    if (svc.TimerMigracion().Disparos() != antes) esperas.push_back(svc.TimerMigracion().Interval());
  }
  // 20 doubles to 40 and 80; the next would be 160 but is held at reintentoMigracionMaxMs, 100,
  // and stays there.
  EXPECT_EQ(esperas, (std::vector<uint32_t>{20, 40, 80, 100, 100}));
  EXPECT_TRUE(modulo.esquemaAtrasado);
  EXPECT_EQ(copias, 1);  // one backup for five attempts
  EXPECT_EQ(Backups().size(), 1u);

  const std::string log = UserLog();
  auto cuenta = [&log](const std::string& texto) {
    size_t n = 0;
    for (size_t p = log.find(texto); p != std::string::npos; p = log.find(texto, p + 1)) ++n;
    return n;
  };
  // Five attempts in all: the one at start writes the level-0 record, and the four retries repeat
  // the same text at level 2.
  EXPECT_EQ(cuenta(", 0, Sistema, -, Ha habido un problema actualizando la Base de Datos"), 1u);
  EXPECT_EQ(cuenta(", 2, Sistema, -, Ha habido un problema actualizando la Base de Datos"), 4u);
  EXPECT_EQ(cuenta(", 0, Sistema, -, La base de datos de enlaces es anterior"), 1u);
  EXPECT_EQ(cuenta("No se hace un nuevo backup: el último (" + dir_ + "/copia1.FBK) es de la versión 0.0.0.0"), 4u);
  // The spool holds the notice text. It is read in binary so that its bytes arrive unchanged, and
  // the repeated failures must have added only one mention to it.
  std::ifstream spool(modulo.datos->Logs()->SpoolPath(), std::ios::binary);
  const std::string avisos((std::istreambuf_iterator<char>(spool)), std::istreambuf_iterator<char>());
  size_t lineas = 0;
  for (size_t p = avisos.find("Ha habido un problema"); p != std::string::npos;
       p = avisos.find("Ha habido un problema", p + 1))
    ++lineas;
  EXPECT_EQ(lineas, 1u) << avisos;
}

TEST_F(MigrationTest, MigrationThroughTheServer) {
  const auto server = qv::service::testing::TestServer();
  // Without a configured server the test is skipped rather than failed, so the suite can run where
  // there is none.
  if (!server.available()) GTEST_SKIP() << "QV_FB_SERVER not set";
  WriteSettings({{"PrestaShop", "IpEmpresa", server.host},
                 {"PrestaShop", "PuertoEmpresa", server.port},
                 {"PrestaShop", "IpServidor", server.host},
                 {"PrestaShop", "PuertoServidor", server.port},
                 {"Base de datos", "Usuario", server.user},
                 {"Base de datos", "Clave", server.password}},
                false);
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, Arranque());
  // With a host and port set, the connection string takes the form host/port:path, which shows
  // that the migration went through the server and not straight to the file.
  EXPECT_EQ(modulo.datos->Conexiones().AlmacenDB.DatabaseName(), server.host + "/" + server.port + ":" + company_);
  EXPECT_EQ(VersionRow(modulo), "1.6.6.0");
  ASSERT_EQ(Backups().size(), 1u);
  EXPECT_NE(UserLog().find("Backup de la base de datos realizado correctamente en el archivo " + Backups()[0] +
                           " de la carpeta " + dir_ + "."),
            std::string::npos);
}

TEST_F(MigrationTest, ImageLinksMarkedForPicturesAlreadyThere) {
  WriteSettings();
  ModuloServicio modulo;
  ArrancarModuloDatos(modulo, Arranque());
  const std::string pics = dir_ + "/fotos";
  auto file = [](const std::string& p) { std::ofstream(p) << "x"; };
  fs::create_directories(pics + "/A1");
  fs::create_directories(pics + "/A2");
  fs::create_directories(pics + "/A3");
  // Four files with different fates: a.jpg and th_fdra_c.png are expected as links, while
  // notas.txt and B.JPG are not but still take a place in the numbering checked below.
  for (const char* n : {"notas.txt", "a.jpg", "B.JPG", "th_fdra_c.png"}) file(pics + "/A1/" + n);
  file(pics + "/A2/a.jpg");
  file(pics + "/A3/z.png");
  // Lies one level above the picture folder, where the code ".." and the link made at the end both
  // lead.
  file(dir_ + "/secreto.jpg");
  auto& cx = modulo.datos->Conexiones();
  if (!cx.AlmacenDB.Connected()) cx.AlmacenDB.Open();
  qv::db::TIBQuery q(&cx.AlmacenDB, &cx.TranSIS);
  auto exec = [&](const std::string& sql) {
    q.Close();
    q.SQL().Clear();
    q.SQL().Add(sql);
    q.ExecSQL();
  };
  // Empties the image links left by the migration at start, so the rows read later come from the
  // direct call alone.
  exec("DELETE FROM PS_IMAGEN_ARTICULO");
  exec("UPDATE OR INSERT INTO CONFIG (SECTION, OPTIONNAME, OPTIONVALUE) VALUES ('General', 'ArtDocsPath', '" + pics +
       "') MATCHING (OPTIONNAME)");
  // Articles of the stand-in linked to products; one code leads out of the folder.
  q.Close();
  q.SQL().Clear();
  q.SQL().Add("SELECT FIRST 3 ARTICULO_ FROM ARTICULO ORDER BY ARTICULO_");
  q.Open();
  std::vector<std::string> codes;
  for (; !q.Eof(); q.Next()) codes.push_back(q.Fields(0).AsString());
  q.Close();
  ASSERT_EQ(codes.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    // The folders were made under provisional names because the article codes are known only after
    // the query; renaming ties each set of files to a real article.
    fs::rename(pics + "/A" + std::to_string(i + 1), pics + "/" + codes[i]);
  }
  exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT) VALUES ('" + codes[0] + "', 101)");
  exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT) VALUES ('" + codes[1] + "', 102)");
  // Linked to no product: its folder does hold z.png, yet no row may come of it.
  exec("INSERT INTO PS_ARTICULO (ARTICULO_, ID_PRODUCT) VALUES ('" + codes[2] + "', NULL)");
  cx.TranSIS.Commit();

  MarcarTodasImagenesSincronizadas(q);
  // The expected positions: the folder's own listing order.
  std::map<std::string, int> expected;
  int i = 0;
  for (const auto& e : fs::directory_iterator(pics + "/" + codes[0])) {
    const std::string n = e.path().filename().string();
    // The stored value is minus the file's position, counting the files passed over. If the
    // listing gave notas.txt, a.jpg, B.JPG, th_fdra_c.png, the two links would hold -1 and -3. The
    // order depends on the file system, so it is read here and not written down as constants.
    if (n == "a.jpg" || n == "th_fdra_c.png") expected["101/" + n] = -i;
    ++i;
  }
  expected["102/a.jpg"] = 0;
  q.Close();
  q.SQL().Clear();
  q.SQL().Add("SELECT ID_PRODUCT, DECLINATION, NOMBRE_IMAGEN, FECHA_ARCHIVO FROM PS_IMAGEN_ARTICULO");
  q.Open();
  std::map<std::string, int> got;
  for (; !q.Eof(); q.Next()) {
    got[q.Fields(0).AsString() + "/" + q.Fields(2).AsString()] = q.Fields(1).AsInteger();
    EXPECT_TRUE(q.Fields(3).IsNull());
  }
  q.Close();
  cx.TranSIS.Commit();
  EXPECT_EQ(got, expected);

  // Codes that would leave the picture folder are not followed.
  EXPECT_FALSE(CarpetaImagenesArticulo(pics, "..").has_value());
  EXPECT_FALSE(CarpetaImagenesArticulo(pics, "../t1").has_value());
  EXPECT_FALSE(CarpetaImagenesArticulo(pics, "a/b").has_value());
  EXPECT_FALSE(CarpetaImagenesArticulo(pics, "a\\b").has_value());
  EXPECT_FALSE(CarpetaImagenesArticulo(pics, "").has_value());
  // The name itself looks like an ordinary code, with no dots or separators, so it can be refused
  // only by resolving where the link leads.
  fs::create_symlink(dir_, pics + "/fuera");
  EXPECT_FALSE(CarpetaImagenesArticulo(pics, "fuera").has_value());
  EXPECT_EQ(CarpetaImagenesArticulo(pics, codes[0]).value(), pics + "/" + codes[0]);
}

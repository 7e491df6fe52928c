// The backup dialog on a fresh copy of the ERP stand-in database through the
// embedded engine's services: the parts of the connection string, the
// automatic backup of its construction, the interactive backup with the
// server's lines and the settings files beside the copy, the restore after
// its question (the data and the settings files back as they were), a
// restore failure in its box, no close while a service runs; and the
// resources module's pictures with their grey copies.
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "core/VistaPaths.h"
#include "gui/shell/BackupDialog.h"
#include "gui/shell/Resources.h"
#include "gui/tests/GuiTestSupport.h"
#include "standins/erp/testing/ErpTestDb.h"

using namespace qv::gui;
namespace fs = std::filesystem;

namespace {

std::string Leer(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Escribir(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path) << text;
}

}  // namespace

class BackupDialogTest : public QObject {
  Q_OBJECT
  std::string dir_;
  const qv::core::CredencialesBD sysdba_{"SYSDBA", ""};

 private slots:
  void initTestCase() {
    dir_ = qv::guitest::TempDir("backup");
    qputenv("QV_COMMON_APPDATA", QByteArray::fromStdString(dir_ + "/common"));
    qputenv("QV_USER_APPDATA", QByteArray::fromStdString(dir_ + "/user"));
    qv::core::TVistaPaths::GetInstance().SetSubPath("/Orvalde sistemas/Ordalis");
  }
  void cleanupTestCase() { fs::remove_all(dir_); }

  void ConnectionStringParts() {
    struct Caso {
      const char* conexion;
      const char* servidor;
      const char* puerto;
      const char* ruta;
    };
    for (const Caso& c : {Caso{"127.0.0.1/3050:C:\\Datos\\EMPRESA.FDB", "127.0.0.1", "3050", "C:\\Datos\\EMPRESA.FDB"},
                          Caso{"servidor:C:\\Datos\\EMPRESA.FDB", "servidor", "", "C:\\Datos\\EMPRESA.FDB"},
                          Caso{"C:\\Datos\\EMPRESA.FDB", "", "", "C:\\Datos\\EMPRESA.FDB"}}) {
      TFIBBackup f(nullptr, c.conexion, nullptr, "", "Quiventa.ini", "", sysdba_);
      QCOMPARE(f.ServidorBD, std::string(c.servidor));
      QCOMPARE(f.PuertoBD, std::string(c.puerto));
      QCOMPARE(f.RutaFicheroBD, std::string(c.ruta));
      QCOMPARE(f.edSourceDB()->text(), QString::fromStdString(c.ruta));
      QVERIFY(f.edTargetDB()->text().isEmpty());  // no backup file: no automatic backup
    }
  }

  void AutomaticBackupWhenMade() {
    qv::testing::ErpTestDb db(false);
    db.Tr().Commit();
    const std::string fbk = dir_ + "/auto.FBK";
    TFIBBackup f(nullptr, db.Path(), &db.Db(), "", "Quiventa.ini", fbk, sysdba_);
    QVERIFY(fs::exists(fbk) && fs::file_size(fbk) > 0);
    QCOMPARE(f.edTargetDB()->text(), QString::fromStdString(fbk));
    QVERIFY(!f.Activo());
    QCOMPARE(f.windowTitle(), QStringLiteral("Copias de Seguridad"));
    QCOMPARE(f.lbBaseCaption()->text(), QStringLiteral("Realizar Copia de Seguridad"));
    QVERIFY(!f.bRestore()->isVisibleTo(&f));
  }

  void InteractiveBackupThenRestore() {
    try {
      InteractiveBackupThenRestoreBody();
    } catch (const std::exception& e) {
      QFAIL(e.what());
    }
  }

 private:
  void InteractiveBackupThenRestoreBody() {
    qv::testing::ErpTestDb db(false);
    db.Tr().Commit();
    TFIBBackup f(nullptr, db.Path(), &db.Db(), "", "Quiventa.ini", "", sysdba_);
    Escribir(f.ConfigGeneral(), "general 1");
    Escribir(f.ConfigUsuario(), "user 1");
    const std::string fbk = dir_ + "/manual.FBK";
    QString propuesto;
    f.ElegirFichero = [&](bool guardar, const QString& p) {
      propuesto = p;
      return guardar ? QString::fromStdString(fbk) : QString::fromStdString(fbk);
    };
    // Closing while the server writes the copy is refused.
    bool refusado = false;
    QTimer::singleShot(0, &f, [&] {
      f.reject();
      refusado = f.Activo() && !f.bBackup()->isEnabled();
    });
    f.show();
    f.acBackupExecute();
    QVERIFY(refusado);
    QVERIFY(f.isVisible());
    QVERIFY(propuesto.endsWith(".FBK"));
    QVERIFY(propuesto.startsWith(QString::fromStdString(db.Path()).chopped(4) + "."));  // dated beside the database
    QVERIFY(fs::exists(fbk));
    QVERIFY(f.lvStatus()->topLevelItemCount() > 3);  // the server's lines
    QCOMPARE(f.edTargetDB()->text(), QString::fromStdString(fbk));
    QCOMPARE(Leer(fbk + ".general.Quiventa.ini"), std::string("general 1"));
    QCOMPARE(Leer(fbk + ".user.Quiventa.ini"), std::string("user 1"));

    // Changes after the copy, then the restore.
    db.Exec("INSERT INTO ALMACEN (ALMACEN_, NOMBRE) VALUES ('ZZ', 'Tras la copia')");
    db.Tr().Commit();
    Escribir(f.ConfigGeneral(), "general 2");
    Escribir(f.ConfigUsuario(), "user 2");
    QStringList avisos;
    f.Avisar = [&](QMessageBox::Icon, const QString& titulo, const QString& texto) { avisos << titulo + "|" + texto; };
    QString pregunta;
    QMessageBox::StandardButton respuesta = QMessageBox::No;
    f.Confirmar = [&](const QString& titulo, const QString& texto) {
      pregunta = titulo + "|" + texto;
      return respuesta;
    };
    f.MostrarRestauracion();
    f.acRestoreExecute();  // "No": nothing
    QVERIFY(pregunta.startsWith("Restaurar copia|Antes de continuar"));
    QVERIFY(!f.Restaurado);
    QVERIFY(db.Db().Connected());
    respuesta = QMessageBox::Yes;
    f.acRestoreExecute();
    QVERIFY(f.Restaurado);
    QCOMPARE(avisos, QStringList{"Restore|Restauración acabada con éxito!"});
    QCOMPARE(f.edSourceDB()->text(), QString::fromStdString(fbk));
    QCOMPARE(Leer(f.ConfigGeneral()), std::string("general 1"));
    QCOMPARE(Leer(f.ConfigUsuario()), std::string("user 1"));
    db.Db().Open();
    auto q = db.NewQuery();
    q->SQL().Add("SELECT COUNT(*) FROM ALMACEN WHERE ALMACEN_ = 'ZZ'");
    q->Open();
    QCOMPARE(q->Fields(0).AsInteger(), 0);
    q->Close();
  }

 private slots:
  void RestoreFailureInItsBox() {
    qv::testing::ErpTestDb db(false);
    db.Tr().Commit();
    TFIBBackup f(nullptr, db.Path(), &db.Db(), "", "Quiventa.ini", "", sysdba_);
    f.MostrarRestauracion();
    QStringList avisos;
    f.Avisar = [&](QMessageBox::Icon icono, const QString& titulo, const QString& texto) {
      if (icono == QMessageBox::Critical) avisos << titulo + "|" + texto;
    };
    f.FicheroRestaurar = dir_ + "/no-existe.FBK";  // no question asked
    f.Confirmar = [](const QString&, const QString&) { return QMessageBox::Yes; };
    f.acRestoreExecute();
    QVERIFY(!f.Restaurado);
    QCOMPARE(avisos.size(), 1);
    QVERIFY2(avisos.front().startsWith(QString::fromUtf8("Backup|Excepción haciendo restauración: ")) &&
                 avisos.front().size() > 48,
             qPrintable(avisos.front()));
    db.Db().Open();
    QVERIFY(db.Count("ALMACEN") >= 0);  // the database is still there
  }

  // Each action picture with its grey copy (the panel's tone: white becomes
  // 255, black 128), the same number and size in both lists.
  void ResourcesGreyCopies() {
    const TFResources& r = TFResources::Get();
    QCOMPARE(r.imlBaseActions22px_disabled().Count(), r.imlBaseActions22px().Count());
    QCOMPARE(r.imlBaseActions32px_disabled().Count(), r.imlBaseActions32px().Count());
    QCOMPARE(r.imlBaseActions22px_disabled().Width(), 22);
    QCOMPARE(r.imlBaseActions32px_disabled().Height(), 32);
    QVERIFY(r.imlBaseActions22px().Count() > kImgAceptar);
    const qv::Bitmap& ok = r.imlBaseActions22px().Image(kImgAceptar);
    const qv::Bitmap& gris = r.imlBaseActions22px_disabled().Image(kImgAceptar);
    int opacos = 0;
    for (int y = 0; y < ok.Height(); ++y)
      for (int x = 0; x < ok.Width(); ++x) {
        const qv::Rgba a = ok.Pixel(x, y), g = gris.Pixel(x, y);
        if (a.a != 255) continue;  // (edges are greyed over the mask colour)
        ++opacos;
        QCOMPARE(int(g.r), (a.r + a.g + a.b) / 3 / 2 + 128);
        QCOMPARE(g.r, g.g);
        QCOMPARE(g.g, g.b);
      }
    QVERIFY(opacos > 10);
    QVERIFY(!r.Icono22(kImgExportar).isNull());
  }
};

QTEST_MAIN(BackupDialogTest)
#include "BackupDialogTest.moc"

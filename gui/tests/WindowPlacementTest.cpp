// The windows' placement on a real desktop: an X server of the test's own
// (Xvfb) with a reparenting window manager (openbox) that draws a frame
// round each window. Every kind of form is opened, moved, closed and
// opened again: it stands where it was left, frame and all, to the pixel,
// and the stored keys hold the frame's place and the inside's size. A
// place kept from a screen that is gone comes back on the screen.
#include <QApplication>
#include <QProcess>
#include <QWindow>
#include <QScreen>
#include <QtTest>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

#include "core/Settings.h"
#include "gui/association/AssociationForm.h"
#include "gui/association/LookupDialog.h"
#include "gui/export/ExportForm.h"
#include "gui/import/ImportForm.h"
#include "gui/shell/BaseForm.h"
#include "gui/shell/WindowPlacement.h"
#include "gui/tests/ShopWorld.h"
#include "gui/tests/TestDesktop.h"
#include "platform/runtime/IniFile.h"

using namespace qv::gui;

namespace {

constexpr const char* kPlacementKey = "PLACEKEY0123456789PLACEKEY012345";

// The desktop of this test program: its X server and window manager
// (openbox; another one, for a trial by hand, named with its arguments in
// QV_PLACEMENT_WM), or why there is none.
qv::guitest::TestDesktop& Escritorio() {
  static qv::guitest::TestDesktop e;
  return e;
}

std::vector<std::string> GestorDeVentanas() {
  std::vector<std::string> args;
  const char* otro = std::getenv("QV_PLACEMENT_WM");
  std::istringstream in(otro && *otro ? otro : "openbox --sm-disable");
  for (std::string a; in >> a;) args.push_back(a);
  return args;
}

// A program's output, run in the C locale.
QString Salida(const QString& programa, const QStringList& args) {
  QProcess p;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
  p.setProcessEnvironment(env);
  p.start(programa, args);
  if (!p.waitForFinished(10000)) {
    p.kill();
    p.waitForFinished(2000);
    return {};
  }
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

// The frame round a window as the X server and the window manager have it
// (not as the toolkit believes): the inside's place on the screen
// (xwininfo) grown by the frame's widths that the window manager announces
// on the window (_NET_FRAME_EXTENTS). Empty until the window is framed.
QRect MarcoEnX(const QWidget& w) {
  const QWindow* h = w.windowHandle();
  if (!h || !w.isVisible()) return {};
  const QString id = QString::number(h->winId());
  const QString extents = Salida(QStringLiteral("xprop"), {QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")});
  const int igual = extents.indexOf(QLatin1Char('='));
  if (igual < 0) return {};
  const QStringList anchos = extents.mid(igual + 1).trimmed().split(QLatin1Char(','));
  if (anchos.size() != 4) return {};
  int lado[4];  // left, right, top, bottom
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    lado[i] = anchos[i].trimmed().toInt(&ok);
    if (!ok) return {};
  }
  if (lado[0] + lado[1] + lado[2] + lado[3] == 0) return {};
  int x = 0, y = 0, ancho = 0, alto = 0, vistos = 0;
  for (const QString& l : Salida(QStringLiteral("xwininfo"), {QStringLiteral("-id"), id}).split(QLatin1Char('\n'))) {
    const QString t = l.trimmed();
    const int dos = t.indexOf(QLatin1Char(':'));
    if (dos < 0) continue;
    const QString k = t.left(dos), v = t.mid(dos + 1).trimmed();
    if (k == QStringLiteral("Absolute upper-left X")) x = v.toInt(), ++vistos;
    else if (k == QStringLiteral("Absolute upper-left Y")) y = v.toInt(), ++vistos;
    else if (k == QStringLiteral("Width")) ancho = v.toInt(), ++vistos;
    else if (k == QStringLiteral("Height")) alto = v.toInt(), ++vistos;
    else if (k == QStringLiteral("Map State") && v != QStringLiteral("IsViewable")) return {};
  }
  if (vistos != 4) return {};
  return QRect(x - lado[0], y - lado[2], ancho + lado[0] + lado[1], alto + lado[2] + lado[3]);
}

QString Lugar(const QWidget& w) {
  const QRect f = MarcoEnX(w), g = w.geometry(), q = w.frameGeometry();
  return QStringLiteral("frame %1,%2 %3x%4, inside %5,%6 %7x%8 (the toolkit's frame %9,%10)")
      .arg(f.x()).arg(f.y()).arg(f.width()).arg(f.height())
      .arg(g.x()).arg(g.y()).arg(g.width()).arg(g.height()).arg(q.x()).arg(q.y());
}

// Moved as the user moves it: the frame to that place (asked again while
// the window manager, busy on a loaded machine, has not put it there).
bool MoverMarco(QWidget& w, QPoint destino) {
  QElapsedTimer reloj;
  reloj.start();
  while (reloj.elapsed() < 20000) {
    const QRect f = MarcoEnX(w);
    if (f.topLeft() == destino) return true;
    if (f.isValid()) {
      const QRect g = w.geometry();
      const QPoint dentro = g.topLeft() - f.topLeft();  // where the inside stands in the frame
      w.setGeometry(QRect(destino + dentro, g.size()));
    }
    if (QTest::qWaitFor([&] { return MarcoEnX(w).topLeft() == destino; }, 2000)) return true;
  }
  return false;
}

// A window's placement keys as stored under `seccion`, and as they read for
// a frame at `lugar` round an inside of `tamano` in state `estado`.
QString Claves(const std::string& file, const std::string& seccion) {
  const qv::IniFile ini(file);
  return QStringLiteral("%1,%2 %3x%4 state %5")
      .arg(ini.ReadInteger(seccion, "Left", -1)).arg(ini.ReadInteger(seccion, "Top", -1))
      .arg(ini.ReadInteger(seccion, "Width", -1)).arg(ini.ReadInteger(seccion, "Height", -1))
      .arg(ini.ReadInteger(seccion, "WindowState", -1));
}
QString ClavesDe(QPoint lugar, QSize tamano, int estado) {
  return QStringLiteral("%1,%2 %3x%4 state %5").arg(lugar.x()).arg(lugar.y()).arg(tamano.width()).arg(tamano.height()).arg(estado);
}

// A form of each kind, built afresh at each opening as the main window does.
struct Clase {
  const char* nombre;
  const char* foto;  // the picture's name (scripts/screenshots.sh)
  std::function<std::unique_ptr<QWidget>()> crear;
  std::string ini, seccion;
};

}  // namespace

class WindowPlacementTest : public QObject {
  Q_OBJECT
 private:
  std::unique_ptr<qv::guitest::ShopWorld> mundo_;

  std::vector<Clase> Clases() {
    auto& m = *mundo_;
    const std::string config = m.dir + "/Quiventa_Config.ini", kestra = m.dir + "/KestraMaestros.ini";
    std::vector<Clase> c;
    c.push_back({"base dialog", "base", [kestra] { return std::make_unique<TFBaseForm>(nullptr, QString::fromStdString(kestra)); },
                 kestra, "FBaseForm"});
    c.push_back({"lookup", "busqueda",
                 [&m, config] {
                   return std::make_unique<TFPrestaShopBusquedaGenerica>(nullptr, m.settings, config, 0);
                 },
                 config, "FPrestaShopBusquedaGenerica\\products"});
    c.push_back({"link-table editor", "asociacion",
                 [&m, config] {
                   ContextoAsociacion ctx{m.settings};
                   ctx.database = &m.db.Db();
                   ctx.layoutFile = config;
                   ctx.tienda = [&m] { return m.Tienda(); };
                   ctx.buscar = [](int, const std::string&) { return EleccionTienda{}; };
                   return std::make_unique<TFPrestaShopAsociacionElementos>(ctx);
                 },
                 config, "FPrestaShopAsociacionElementos"});
    c.push_back({"import form", "importacion",
                 [&m, config] {
                   ContextoImportacion ctx{m.settings};
                   ctx.database = &m.db.Db();
                   ctx.layoutFile = config;
                   ctx.decimales = [] { return 2; };
                   ctx.tienda = [&m] { return m.Tienda(); };
                   return std::make_unique<TFPrestaShopImportacion>(ctx);
                 },
                 config, "FPrestaShopImportacion"});
    c.push_back({"export form", "exportacion",
                 [&m, config] {
                   TEntornoExportacion e;
                   e.db = &m.db.Db();
                   e.settings = &m.settings;
                   e.log = [](uint8_t, bool, const std::string&, const std::string&, const std::string&) {};
                   e.carpetaDatos = m.dir;
                   e.layoutFile = config;
                   return std::make_unique<TFPrestaShopExportacion>(nullptr, e);
                 },
                 config, "FPrestaShopExportacion"});
    return c;
  }

  // Let go by the window manager once hidden: the window is no longer in
  // its frame.
  static bool Soltada(const QWidget& w) {
    const QWindow* h = w.windowHandle();
    if (!h) return true;
    const QString arbol = Salida(QStringLiteral("xwininfo"), {QStringLiteral("-tree"), QStringLiteral("-id"), QString::number(h->winId())});
    for (const QString& l : arbol.split(QLatin1Char('\n')))
      if (l.trimmed().startsWith(QStringLiteral("Parent window id:"))) return l.contains(QStringLiteral("(the root window)"));
    return false;
  }

  // Shown and placed by the window manager (mapped inside its frame).
  static bool Abrir(QWidget& w) {
    w.show();
    if (!QTest::qWaitForWindowExposed(&w, 20000)) return false;
    return QTest::qWaitFor([&] { return MarcoEnX(w).isValid(); }, 20000);
  }

  // Five times: moved, closed, opened again. What went wrong, or empty.
  QString Ronda(const Clase& c, int& ronda) {
    QPoint dejado(-1, -1);
    QSize tamano;
    for (int vez = 0; vez < 6; ++vez, ++ronda) {
      auto w = c.crear();
      if (!Abrir(*w)) return QStringLiteral("not framed by the window manager");
      if (vez > 0) {
        // Opened again: the frame stands where it was closed.
        if (!QTest::qWaitFor([&] { return MarcoEnX(*w).topLeft() == dejado; }, 10000))
          return QStringLiteral("opening %1: left at %2,%3, now %4").arg(vez).arg(dejado.x()).arg(dejado.y()).arg(Lugar(*w));
        if (w->size() != tamano)
          return QStringLiteral("opening %1: size %2x%3, left %4x%5")
              .arg(vez).arg(w->width()).arg(w->height()).arg(tamano.width()).arg(tamano.height());
      }
      if (vez == 5) {
        // For a look: the screen with the form opened again in its frame.
        if (const char* fotos = std::getenv("QV_PLACEMENT_SHOTS")) {
          QTest::qWait(200);  // the frame and the inside drawn
          const QString file = QStringLiteral("%1/reabierta-%2-%3.png")
                                 .arg(QString::fromLocal8Bit(fotos), QString::fromStdString(GestorDeVentanas()[0]), c.foto);
          if (!w->screen()->grabWindow(0).save(file)) return QStringLiteral("cannot save ") + file;
        }
        return {};
      }
      // Moved by the user elsewhere (a different place each time).
      const QPoint destino(40 + 31 * (ronda % 9), 30 + 17 * (ronda % 7));
      if (!MoverMarco(*w, destino))
        return QStringLiteral("moved to %1,%2, stands at %3").arg(destino.x()).arg(destino.y()).arg(Lugar(*w));
      dejado = destino;
      tamano = w->size();
      w->close();
      if (!QTest::qWaitFor([&] { return !w->isVisible(); }, 10000)) return QStringLiteral("not closed");
      w.reset();
      const QString claves = Claves(c.ini, c.seccion), esperadas = ClavesDe(dejado, tamano, 0);
      if (claves != esperadas) return QStringLiteral("closed %1: stored %2, not %3").arg(vez).arg(claves, esperadas);
    }
    return {};
  }

  // Maximised by the window manager: the frame fills the screen's free area.
  static bool Maximizada(const QWidget& w) {
    if (!w.isMaximized()) return false;
    const QRect f = MarcoEnX(w), a = w.screen()->availableGeometry();
    return f.isValid() && f.width() >= a.width() && f.height() >= a.height() - 1;
  }
  static bool Maximizar(QWidget& w) {
    w.setWindowState(w.windowState() | Qt::WindowMaximized);
    return QTest::qWaitFor([&] { return Maximizada(w); }, 20000);
  }
  // Restored from maximised: the frame where it stood before, the size it
  // had. What went wrong, or empty.
  static QString Restaurar(QWidget& w, QPoint dejado, QSize tamano) {
    w.setWindowState(w.windowState() & ~Qt::WindowMaximized);
    if (!QTest::qWaitFor([&] { return !w.isMaximized() && MarcoEnX(w).topLeft() == dejado && w.size() == tamano; },
                         10000))
      return QStringLiteral("restored, left at %1,%2 %3x%4, now %5")
          .arg(dejado.x()).arg(dejado.y()).arg(tamano.width()).arg(tamano.height()).arg(Lugar(w));
    // and it stays there (nothing moves it once the window manager is done)
    QTest::qWait(300);
    if (MarcoEnX(w).topLeft() != dejado || w.size() != tamano)
      return QStringLiteral("restored to %1,%2, then moved: %3").arg(dejado.x()).arg(dejado.y()).arg(Lugar(w));
    return {};
  }

  // Twice: opened, moved, maximised, closed; opened again maximised, then
  // restored. What went wrong, or empty.
  QString RondaMaximizada(const Clase& c, int& ronda) {
    for (int vez = 0; vez < 2; ++vez, ++ronda) {
      const QString cual = QStringLiteral("round %1: ").arg(vez);
      QPoint dejado;
      QSize tamano;
      {
        auto w = c.crear();
        if (!Abrir(*w)) return cual + QStringLiteral("not framed by the window manager");
        const QPoint destino(60 + 29 * (ronda % 8), 40 + 19 * (ronda % 6));
        if (!MoverMarco(*w, destino))
          return cual + QStringLiteral("moved to %1,%2, stands at %3").arg(destino.x()).arg(destino.y()).arg(Lugar(*w));
        dejado = destino;
        tamano = w->size();
        if (!Maximizar(*w)) return cual + QStringLiteral("not maximised: %1").arg(Lugar(*w));
        w->close();
        if (!QTest::qWaitFor([&] { return !w->isVisible(); }, 10000)) return cual + QStringLiteral("not closed");
      }
      const QString claves = Claves(c.ini, c.seccion), esperadas = ClavesDe(dejado, tamano, 2);
      // (what the window does, then what the keys say)
      const QString guardado =
          claves == esperadas ? QString() : QStringLiteral("; closed maximised: stored %1, not %2").arg(claves, esperadas);
      auto w = c.crear();
      if (!Abrir(*w)) return cual + QStringLiteral("opened again: not framed by the window manager") + guardado;
      if (!QTest::qWaitFor([&] { return Maximizada(*w); }, 10000))
        return cual + QStringLiteral("opened again: not maximised: %1").arg(Lugar(*w)) + guardado;
      if (const QString fallo = Restaurar(*w, dejado, tamano); !fallo.isEmpty() || !guardado.isEmpty())
        return cual + fallo + guardado;
    }
    return {};
  }

 private slots:
  void initTestCase() {
    if (!Escritorio().missing.empty()) QSKIP(("no desktop for the placement tests: " + Escritorio().missing).c_str());
    if (!Escritorio().failure.empty()) QFAIL(("no desktop for the placement tests: " + Escritorio().failure).c_str());
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    mundo_ = std::make_unique<qv::guitest::ShopWorld>("placement", kPlacementKey);
  }
  void cleanupTestCase() {
    if (mundo_) std::filesystem::remove_all(mundo_->dir);
    mundo_.reset();
  }

  // Open, move, close, open again, five times for each kind of form: the
  // frame stands where it was left; the keys hold the frame's place and the
  // size inside it.
  void EveryFormReopensWhereItWasLeft() {
    int ronda = 0;
    QStringList fallos;  // every kind is tried, whatever the one before did
    for (const Clase& c : Clases()) {
      const QString fallo = Ronda(c, ronda);
      if (!fallo.isEmpty()) fallos << QStringLiteral("%1: %2").arg(c.nombre, fallo);
    }
    QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QStringLiteral("\n"))));
  }

  // Maximised (as the window manager's button does), closed maximised,
  // opened again maximised and then restored: the frame stands where it
  // stood before it was maximised, with the same inside. First from a
  // section that holds no frame widths yet (a form that was never closed
  // normal), then from what that close stored; the keys of a maximised
  // close hold the normal frame's place, as those of a normal one do.
  void AFormClosedMaximisedIsRestoredWhereItStood() {
    int ronda = 0;
    QStringList fallos;
    for (const Clase& c : Clases()) {
      qv::IniFile(c.ini).EraseSection(c.seccion);
      const QString fallo = RondaMaximizada(c, ronda);
      if (!fallo.isEmpty()) fallos << QStringLiteral("%1: %2").arg(c.nombre, fallo);
    }
    QVERIFY2(fallos.isEmpty(), qPrintable(fallos.join(QStringLiteral("\n"))));
  }

  // Kept maximised (never shown normal in between): opened maximised,
  // closed maximised, the keys stay; restored, the frame stands at the
  // stored place, with the frame widths stored and with the keys of the
  // earlier version (none).
  void AFormKeptMaximisedIsRestoredAtTheStoredPlace() {
    const std::string ini = mundo_->dir + "/KestraMaestros.ini";
    std::string margenes;
    {
      TFBaseForm f(nullptr, QString::fromStdString(ini));
      QVERIFY(Abrir(f));
      f.close();
      margenes = qv::IniFile(ini).ReadString("FBaseForm", "FrameMargins", "");
      QVERIFY(!margenes.empty());
    }
    for (const bool conMargenes : {true, false}) {
      const QString que = conMargenes ? QStringLiteral("with frame widths") : QStringLiteral("earlier keys");
      {
        qv::IniFile f(ini);
        f.EraseSection("FBaseForm");
        std::vector<qv::IniEntry> claves = {{"FBaseForm", "Left", "210"},   {"FBaseForm", "Top", "150"},
                                            {"FBaseForm", "Width", "500"},  {"FBaseForm", "Height", "400"},
                                            {"FBaseForm", "WindowState", "2"}};
        if (conMargenes) claves.push_back({"FBaseForm", "FrameMargins", margenes});
        f.WriteStrings(claves);
      }
      for (int vez = 0; vez < 2; ++vez) {
        TFBaseForm f(nullptr, QString::fromStdString(ini));
        QVERIFY2(Abrir(f), qPrintable(que));
        QVERIFY2(QTest::qWaitFor([&] { return Maximizada(f); }, 10000), qPrintable(que + ": " + Lugar(f)));
        if (vez == 0) {
          f.close();
          QTRY_VERIFY(!f.isVisible());
          QCOMPARE(Claves(ini, "FBaseForm"), ClavesDe(QPoint(210, 150), QSize(500, 400), 2));
          QCOMPARE(QString::fromStdString(qv::IniFile(ini).ReadString("FBaseForm", "FrameMargins", "")),
                   QString::fromStdString(conMargenes ? margenes : std::string()));
        } else {
          const QString fallo = Restaurar(f, QPoint(210, 150), QSize(500, 400));
          QVERIFY2(fallo.isEmpty(), qPrintable(que + ": " + fallo));
        }
      }
    }
  }

  // The same for a dialog kept and shown again (hidden while maximised).
  void AKeptDialogHiddenMaximisedIsRestoredWhereItStood() {
    auto& m = *mundo_;
    const std::string config = m.dir + "/Quiventa_Config.ini", kestra = m.dir + "/KestraMaestros.ini";
    qv::IniFile(config).EraseSection("FPrestaShopBusquedaGenerica\\product_option_values");
    qv::IniFile(kestra).EraseSection("FBaseForm");
    TFPrestaShopBusquedaGenerica lookup(nullptr, m.settings, config, 2);
    TFBaseForm base(nullptr, QString::fromStdString(kestra));
    for (QWidget* d : std::initializer_list<QWidget*>{&lookup, &base}) {
      for (int vez = 0; vez < 2; ++vez) {
        QVERIFY(Abrir(*d));
        const QPoint destino(120 + 37 * vez, 70 + 23 * vez);
        QVERIFY2(MoverMarco(*d, destino), qPrintable(Lugar(*d)));
        const QSize tamano = d->size();
        QVERIFY2(Maximizar(*d), qPrintable(Lugar(*d)));
        d->hide();
        QTRY_VERIFY(!d->isVisible());
        // Shown again once the window manager has let it go, as a person
        // does (one shown again before that may be mapped with the
        // window manager's view of the withdrawn window: not maximised).
        QVERIFY2(QTest::qWaitFor([&] { return Soltada(*d); }, 20000), qPrintable(Lugar(*d)));
        QVERIFY(Abrir(*d));
        QVERIFY2(QTest::qWaitFor([&] { return Maximizada(*d); }, 10000), qPrintable(Lugar(*d)));
        const QString fallo = Restaurar(*d, destino, tamano);
        QVERIFY2(fallo.isEmpty(), qPrintable(QStringLiteral("%1 shown again %2: %3").arg(d->objectName()).arg(vez).arg(fallo)));
        d->hide();
        QTRY_VERIFY(!d->isVisible());
      }
    }
  }

  // Dialogs kept and shown again (the lookup of the link-table editor, a
  // base dialog): hidden and shown five times, moved between, each stands
  // where it was left.
  void AKeptDialogShownAgainStandsWhereItWasLeft() {
    auto& m = *mundo_;
    TFPrestaShopBusquedaGenerica lookup(nullptr, m.settings, m.dir + "/Quiventa_Config.ini", 2);
    TFBaseForm base(nullptr, QString::fromStdString(m.dir + "/KestraMaestros.ini"));
    for (QWidget* d : std::initializer_list<QWidget*>{&lookup, &base}) {
      for (int vez = 0; vez < 5; ++vez) {
        QVERIFY(Abrir(*d));
        const QPoint destino(100 + 41 * vez, 60 + 29 * vez);
        QVERIFY2(MoverMarco(*d, destino), qPrintable(Lugar(*d)));
        d->hide();
        QTRY_VERIFY(!d->isVisible());
        QVERIFY(Abrir(*d));
        QVERIFY2(QTest::qWaitFor([&] { return MarcoEnX(*d).topLeft() == destino; }, 10000),
                 qPrintable(QStringLiteral("%1 shown again %2: left at %3,%4, now %5")
                                .arg(d->objectName()).arg(vez).arg(destino.x()).arg(destino.y()).arg(Lugar(*d))));
        d->hide();
        QTRY_VERIFY(!d->isVisible());
      }
    }
  }

  // A place kept from a screen that is gone (a second monitor beside or
  // above this one): the window comes back on the screen, whole; so too
  // with the keys of the earlier version (no frame widths). A place on the
  // screen from the earlier version's keys is the frame's.
  void APlaceFromAScreenThatIsGoneComesBackOnTheScreen() {
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    const std::string ini = mundo_->dir + "/KestraMaestros.ini";
    // The frame's widths as this window manager draws them, stored by a close.
    std::string margenes;
    {
      TFBaseForm f(nullptr, QString::fromStdString(ini));
      QVERIFY(Abrir(f));
      const QRect fr = MarcoEnX(f), g = f.geometry();
      f.close();
      margenes = qv::IniFile(ini).ReadString("FBaseForm", "FrameMargins", "");
      QCOMPARE(QString::fromStdString(margenes), QStringLiteral("%1,%2,%3,%4")
                                                     .arg(g.left() - fr.left()).arg(g.top() - fr.top())
                                                     .arg(fr.right() - g.right()).arg(fr.bottom() - g.bottom()));
    }
    struct Caso {
      const char* nombre;
      int left, top;
      bool exacto;  // on the screen: the frame right there
    };
    const Caso casos[] = {{"right", pantalla.right() + 300, 200, false},
                          {"straddling the right edge", pantalla.right() - 80, 300, false},
                          {"left", -1500, 120, false},
                          {"above", 100, -900, false},
                          {"far below", 50, pantalla.bottom() + 2000, false},
                          {"on the screen", 333, 222, true}};
    for (const bool conMargenes : {true, false}) {
      for (const Caso& caso : casos) {
        const QString que = QStringLiteral("%1%2").arg(caso.nombre).arg(conMargenes ? "" : " (earlier keys)");
        {
          qv::IniFile f(ini);
          f.EraseSection("FBaseForm");
          std::vector<qv::IniEntry> claves = {{"FBaseForm", "Left", std::to_string(caso.left)},
                                              {"FBaseForm", "Top", std::to_string(caso.top)},
                                              {"FBaseForm", "Width", "500"},
                                              {"FBaseForm", "Height", "400"},
                                              {"FBaseForm", "WindowState", "0"}};
          if (conMargenes) claves.push_back({"FBaseForm", "FrameMargins", margenes});
          f.WriteStrings(claves);
        }
        TFBaseForm f(nullptr, QString::fromStdString(ini));
        QVERIFY2(Abrir(f), qPrintable(que));
        const QPoint esperado(caso.left, caso.top);
        QVERIFY2(QTest::qWaitFor([&] { return caso.exacto ? MarcoEnX(f).topLeft() == esperado
                                                          : pantalla.contains(MarcoEnX(f)); }, 10000),
                 qPrintable(QStringLiteral("%1: %2").arg(que).arg(Lugar(f))));
        QCOMPARE(f.size(), QSize(500, 400));
        f.close();
      }
    }
  }
};

int main(int argc, char** argv) {
  // libxkbcommon-x11 reads X replies with strndup past their end, which the
  // strict string checks of a sanitizer build report: that library's habit,
  // not ours; the program starts again without those checks.
  if (const char* asan = std::getenv("ASAN_OPTIONS")) {
    std::string o = asan;
    const std::string estricto = "strict_string_checks=1";
    if (const size_t p = o.find(estricto); p != std::string::npos) {
      o.replace(p, estricto.size(), "strict_string_checks=0");
      ::setenv("ASAN_OPTIONS", o.c_str(), 1);
      ::execv("/proc/self/exe", argv);
    }
  }
  // The test's desktop has no session bus (and the bus library's own
  // allocations at its first use are never given back).
  ::setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
  // A display of this program's own (another program may take one at the
  // same time).
  Escritorio().Start(GestorDeVentanas(), 141 + ::getpid() % 40, 60);
  const bool conEscritorio = Escritorio().missing.empty() && Escritorio().failure.empty();
  if (conEscritorio) ::setenv("DISPLAY", Escritorio().display.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", conEscritorio ? "xcb" : "offscreen", 1);
  int rc = 0;
  {
    QApplication app(argc, argv);
    WindowPlacementTest t;
    rc = QTest::qExec(&t, argc, argv);
  }
  Escritorio().Stop();
  return rc;
}

#include "WindowPlacementTest.moc"


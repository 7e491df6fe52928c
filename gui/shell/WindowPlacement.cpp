#include "gui/shell/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <exception>
#include <string>
#include <vector>

#include "platform/runtime/IniFile.h"

namespace qv::gui {

void GuardarVentana(const std::string& file, const std::string& seccion, const QWidget* ventana) {
  if (file.empty() || !ventana) return;
  qv::IniFile ini(file);
  const bool normal = !ventana->isMaximized() && !ventana->isMinimized();
  const QRect g = normal ? ventana->geometry() : ventana->normalGeometry();
  // The place is the frame's (what move() takes back), the size the
  // window's inside (what resize() takes).
  const QPoint frame = ventana->geometry().topLeft() - ventana->frameGeometry().topLeft();
  const QPoint place = normal ? ventana->pos() : g.topLeft() - frame;
  std::vector<qv::IniEntry> entries;
  if (g.isValid()) {
    entries.push_back({seccion, "Left", std::to_string(place.x())});
    entries.push_back({seccion, "Top", std::to_string(place.y())});
    entries.push_back({seccion, "Width", std::to_string(g.width())});
    entries.push_back({seccion, "Height", std::to_string(g.height())});
  }
  entries.push_back({seccion, "WindowState", ventana->isMaximized() ? "2" : "0"});
  ini.WriteStrings(entries);
}

void RestaurarVentana(const std::string& file, const std::string& seccion, QWidget* ventana) {
  if (file.empty() || !ventana) return;
  const qv::IniFile ini(file);
  const int w = ini.ReadInteger(seccion, "Width", 0), h = ini.ReadInteger(seccion, "Height", 0);
  if (w <= 0 || h <= 0) return;
  const int x = ini.ReadInteger(seccion, "Left", ventana->x()), y = ini.ReadInteger(seccion, "Top", ventana->y());
  bool enPantalla = false;
  for (const QScreen* s : QGuiApplication::screens()) enPantalla = enPantalla || s->availableGeometry().contains(x, y);
  if (enPantalla) ventana->move(x, y);
  ventana->resize(w, h);
  if (ini.ReadInteger(seccion, "WindowState", 0) == 2) ventana->setWindowState(ventana->windowState() | Qt::WindowMaximized);
}

namespace {

class Recuerdo : public QObject {
 public:
  Recuerdo(QWidget* ventana, std::string file, std::string seccion)
      : QObject(ventana), file_(std::move(file)), seccion_(std::move(seccion)) {
    ventana->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = static_cast<QWidget*>(o);
    try {
      if (e->type() == QEvent::Show && !restaurada_) {
        restaurada_ = true;
        RestaurarVentana(file_, seccion_, w);
      } else if (e->type() == QEvent::Hide && restaurada_ && !w->isMinimized()) {
        GuardarVentana(file_, seccion_, w);
      }
    } catch (const std::exception&) {
      // the layout file cannot be written: the window opens as built next time
    }
    return false;
  }

 private:
  std::string file_, seccion_;
  bool restaurada_ = false;
};

}  // namespace

void RecordarVentana(QWidget* ventana, const std::string& file, const std::string& seccion) {
  if (!ventana || file.empty()) return;
  new Recuerdo(ventana, file, seccion);
}

}  // namespace qv::gui

#include "gui/shell/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/runtime/Format.h"
#include "platform/runtime/IniFile.h"

namespace qv::gui {

namespace {

// The widths of the frame round the inside, while the window manager has
// framed the window (all zero before, or without decorations).
QMargins MargenesDelMarco(const QWidget* w) {
  const QRect f = w->frameGeometry(), g = w->geometry();
  return QMargins(g.left() - f.left(), g.top() - f.top(), f.right() - g.right(), f.bottom() - g.bottom());
}

bool MargenesValidos(const QMargins& m) {
  auto ok = [](int v) { return v >= 0 && v <= 200; };
  return ok(m.left()) && ok(m.top()) && ok(m.right()) && ok(m.bottom()) && !m.isNull();
}

std::string TextoMargenes(const QMargins& m) {
  return std::to_string(m.left()) + "," + std::to_string(m.top()) + "," + std::to_string(m.right()) + "," +
         std::to_string(m.bottom());
}

QMargins LeerMargenes(const std::string& texto) {
  std::vector<int32_t> v;
  size_t i = 0;
  while (i <= texto.size() && v.size() < 5) {
    const size_t j = std::min(texto.find(',', i), texto.size());
    int32_t n = 0;
    if (!qv::TryStrToInt(std::string_view(texto).substr(i, j - i), n)) return {};
    v.push_back(n);
    i = j + 1;
  }
  if (v.size() != 4) return {};
  const QMargins m(v[0], v[1], v[2], v[3]);
  return MargenesValidos(m) ? m : QMargins();
}

// The frame's rectangle brought onto the screens: kept where it lies wholly
// on one screen's free area, otherwise moved onto the screen nearest to it,
// its top left corner on that screen when it is larger than the screen.
QRect EnPantalla(QRect marco) {
  const QList<QScreen*> pantallas = QGuiApplication::screens();
  if (pantallas.isEmpty()) return marco;
  for (const QScreen* s : pantallas)
    if (s->availableGeometry().contains(marco)) return marco;
  const QScreen* mejor = nullptr;
  qint64 mejorArea = -1, mejorDistancia = 0;
  for (const QScreen* s : pantallas) {
    const QRect a = s->availableGeometry();
    const QRect comun = a.intersected(marco);
    const qint64 area = comun.isValid() ? qint64(comun.width()) * comun.height() : 0;
    const QPoint d = a.center() - marco.center();
    const qint64 distancia = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
    if (area > mejorArea || (area == mejorArea && distancia < mejorDistancia)) {
      mejor = s;
      mejorArea = area;
      mejorDistancia = distancia;
    }
  }
  const QRect a = mejor->availableGeometry();
  const int x = std::max(a.left(), std::min(marco.left(), a.right() + 1 - marco.width()));
  const int y = std::max(a.top(), std::min(marco.top(), a.bottom() + 1 - marco.height()));
  marco.moveTopLeft(QPoint(x, y));
  return marco;
}

// Puts the frame at the place asked for once the window manager has framed
// the window (the place was given without knowing the frame's widths).
class CorreccionMarco : public QObject {
 public:
  CorreccionMarco(QWidget* ventana, QPoint destino) : QObject(ventana), ventana_(ventana), destino_(destino) {
    ventana->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != ventana_) return false;
    if (e->type() == QEvent::Hide) {
      deleteLater();
    } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::WindowActivate) {
      if (ventana_->isVisible() && !ventana_->isMaximized() && MargenesValidos(MargenesDelMarco(ventana_))) {
        ventana_->removeEventFilter(this);
        // On the screen with the frame's real size.
        const QPoint lugar = EnPantalla(QRect(destino_, ventana_->frameGeometry().size())).topLeft();
        if (ventana_->frameGeometry().topLeft() != lugar) ventana_->move(lugar);
        deleteLater();
      }
    }
    return false;
  }

 private:
  QPointer<QWidget> ventana_;
  QPoint destino_;
};

}  // namespace

void GuardarVentana(const std::string& file, const std::string& seccion, const QWidget* ventana) {
  if (file.empty() || !ventana) return;
  qv::IniFile ini(file);
  const bool normal = !ventana->isMaximized() && !ventana->isMinimized();
  const QRect g = normal ? ventana->geometry() : ventana->normalGeometry();
  // The frame's widths of a normal window as the window manager drew them
  // (a maximised window may be drawn with others: the stored ones stay).
  QMargins marco = LeerMargenes(ini.ReadString(seccion, "FrameMargins", ""));
  const QMargins ahora = MargenesDelMarco(ventana);
  const bool conMarco = normal && MargenesValidos(ahora);
  if (conMarco) marco = ahora;
  // The place is the frame's, the size the window's inside.
  const QPoint place = normal ? ventana->frameGeometry().topLeft()
                              : g.topLeft() - QPoint(marco.left(), marco.top());
  std::vector<qv::IniEntry> entries;
  if (g.isValid()) {
    entries.push_back({seccion, "Left", std::to_string(place.x())});
    entries.push_back({seccion, "Top", std::to_string(place.y())});
    entries.push_back({seccion, "Width", std::to_string(g.width())});
    entries.push_back({seccion, "Height", std::to_string(g.height())});
    if (conMarco) entries.push_back({seccion, "FrameMargins", TextoMargenes(marco)});
  }
  entries.push_back({seccion, "WindowState", ventana->isMaximized() ? "2" : "0"});
  ini.WriteStrings(entries);
}

void RestaurarVentana(const std::string& file, const std::string& seccion, QWidget* ventana) {
  if (file.empty() || !ventana) return;
  const qv::IniFile ini(file);
  const int w = ini.ReadInteger(seccion, "Width", 0), h = ini.ReadInteger(seccion, "Height", 0);
  if (w <= 0 || h <= 0) return;
  const QSize tamano = QSize(w, h).expandedTo(ventana->minimumSize()).boundedTo(ventana->maximumSize());
  const bool conLugar = ini.ValueExists(seccion, "Left") && ini.ValueExists(seccion, "Top");
  if (!conLugar) {
    ventana->resize(tamano);
  } else {
    const QMargins guardado = LeerMargenes(ini.ReadString(seccion, "FrameMargins", ""));
    // Before the window manager frames the window again its place is that
    // of the inside: the frame's widths of the last time tell where the
    // inside goes for the frame to stand where it stood.
    const QMargins conocido = MargenesDelMarco(ventana);
    const QMargins m = MargenesValidos(conocido) ? conocido : guardado;
    QRect marco(QPoint(ini.ReadInteger(seccion, "Left", 0), ini.ReadInteger(seccion, "Top", 0)),
                tamano.grownBy(m));
    marco = EnPantalla(marco);
    ventana->setGeometry(QRect(marco.topLeft() + QPoint(m.left(), m.top()), tamano));
    if (!MargenesValidos(m)) new CorreccionMarco(ventana, marco.topLeft());
  }
  if (ini.ReadInteger(seccion, "WindowState", 0) == 2) ventana->setWindowState(ventana->windowState() | Qt::WindowMaximized);
}

namespace {

class Recuerdo : public QObject {
 public:
  Recuerdo(QWidget* ventana, std::string file, std::string seccion, bool cadaVez)
      : QObject(ventana), file_(std::move(file)), seccion_(std::move(seccion)), cadaVez_(cadaVez) {
    ventana->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    auto* w = static_cast<QWidget*>(o);
    if (e->type() == QEvent::Show && (!restaurada_ || cadaVez_) && !e->spontaneous()) {
      restaurada_ = true;
      try {
        RestaurarVentana(file_, seccion_, w);
      } catch (const std::exception&) {
        // an unreadable layout file: the window opens as built
      }
    } else if (e->type() == QEvent::Hide && restaurada_ && !w->isMinimized() && !e->spontaneous()) {
      Guardar(w);
    }
    return false;
  }

 private:
  void Guardar(QWidget* w) {
    try {
      GuardarVentana(file_, seccion_, w);
    } catch (const std::exception&) {
      // the layout file cannot be written: the window opens as built next time
    }
  }
  std::string file_, seccion_;
  bool cadaVez_;
  bool restaurada_ = false;
};

}  // namespace

void RecordarVentana(QWidget* ventana, const std::string& file, const std::string& seccion, bool cadaVez) {
  if (!ventana || file.empty()) return;
  new Recuerdo(ventana, file, seccion, cadaVez);
}

}  // namespace qv::gui

#include "gui/shell/WindowPlacement.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QVariant>
#include <QWindow>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "platform/runtime/Format.h"
#include "platform/runtime/IniFile.h"

namespace qv::gui {

namespace {

// The property where a window keeps the frame's widths last seen while it
// was shown (the window manager drops them as it hides the window).
constexpr const char* kUltimoMarco = "qv_ultimo_marco";

bool MargenesValidos(const QMargins& m) {
  auto ok = [](int v) { return v >= 0 && v <= 200; };
  return ok(m.left()) && ok(m.top()) && ok(m.right()) && ok(m.bottom()) && !m.isNull();
}

// The frame's widths last seen round the window while it was shown neither
// maximised nor minimised; none when it never was.
QMargins UltimoMarco(const QWidget* w) {
  const QVariant ultimo = w->property(kUltimoMarco);
  return ultimo.isValid() ? ultimo.value<QMargins>() : QMargins();
}

// The widths of the frame round the inside as the window manager drew them
// (all zero before it framed the window, or without decorations): while
// shown, the native window's own (the widget's copy may still hold widths
// read while the window manager was framing it); once hidden, the last
// seen while shown.
QMargins MargenesDelMarco(const QWidget* w) {
  QMargins m;
  if (const QWindow* h = w->windowHandle(); h && h->isVisible() && w->isVisible()) m = h->frameMargins();
  return MargenesValidos(m) ? m : UltimoMarco(w);
}

// The widths of the frame round the window shown normal, also while it is
// maximised or minimised now (a maximised window is drawn with another
// frame, or none): those the window manager last drew round it normal.
QMargins MargenesDelMarcoNormal(const QWidget* w) {
  return !w->isMaximized() && !w->isMinimized() ? MargenesDelMarco(w) : UltimoMarco(w);
}

// Keeps the frame's widths of a shown window in kUltimoMarco: looked at when
// it is drawn, moved, resized or activated, and twice a second while shown.
class SeguimientoMarco : public QObject {
 public:
  explicit SeguimientoMarco(QWidget* ventana) : QObject(ventana), ventana_(ventana) {
    ventana->installEventFilter(this);
    reloj_.setInterval(500);
    connect(&reloj_, &QTimer::timeout, this, [this] { Mirar(); });
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != ventana_) return false;
    switch (e->type()) {
      case QEvent::Show: reloj_.start(); break;
      case QEvent::Hide: reloj_.stop(); break;
      case QEvent::Paint:
      case QEvent::Move:
      case QEvent::Resize:
      case QEvent::WindowActivate: Mirar(); break;
      default: break;
    }
    return false;
  }

 private:
  void Mirar() {
    const QWindow* h = ventana_->windowHandle();
    if (!h || !h->isVisible() || !ventana_->isVisible() || ventana_->isMaximized() || ventana_->isMinimized()) return;
    const QMargins m = h->frameMargins();
    if (MargenesValidos(m)) ventana_->setProperty(kUltimoMarco, QVariant::fromValue(m));
  }
  QWidget* ventana_;
  QTimer reloj_;
};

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
// the window normal (the place was given without knowing the frame's
// widths). A window opened maximised waits until it is restored and the
// window manager has given it back its normal size: until then the frame
// round it is the maximised one, which says nothing of the normal frame.
class CorreccionMarco : public QObject {
 public:
  CorreccionMarco(QWidget* ventana, QPoint destino, QSize tamano, bool maximizada)
      : QObject(ventana), ventana_(ventana), destino_(destino), tamano_(tamano), maximizada_(maximizada) {
    ventana->installEventFilter(this);
  }

 protected:
  bool eventFilter(QObject* o, QEvent* e) override {
    if (o != ventana_) return false;
    if (e->type() == QEvent::Hide) {
      deleteLater();
    } else if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::WindowActivate ||
               e->type() == QEvent::WindowStateChange) {
      if (ventana_->isMaximized()) maximizada_ = true;
      const QMargins m = MargenesDelMarco(ventana_);
      if (ventana_->isVisible() && !ventana_->isMaximized() && !ventana_->isMinimized() &&
          (!maximizada_ || ventana_->size() == tamano_) && MargenesValidos(m)) {
        ventana_->removeEventFilter(this);
        // On the screen with the frame's real size.
        const QRect dentro = ventana_->geometry();
        const QPoint lugar = EnPantalla(QRect(destino_, dentro.size().grownBy(m))).topLeft();
        const QPoint destinoDentro = lugar + QPoint(m.left(), m.top());
        if (dentro.topLeft() != destinoDentro) ventana_->setGeometry(QRect(destinoDentro, dentro.size()));
        deleteLater();
      }
    }
    return false;
  }

 private:
  QPointer<QWidget> ventana_;
  QPoint destino_;
  QSize tamano_;
  bool maximizada_;
};

}  // namespace

void GuardarVentana(const std::string& file, const std::string& seccion, const QWidget* ventana) {
  if (file.empty() || !ventana) return;
  qv::IniFile ini(file);
  const bool normal = !ventana->isMaximized() && !ventana->isMinimized();
  const QRect g = normal ? ventana->geometry() : ventana->normalGeometry();
  // The frame's widths of the normal window as the window manager drew
  // them, also for a window maximised now (drawn with others meanwhile);
  // the stored ones where it never drew the normal window.
  QMargins marco = LeerMargenes(ini.ReadString(seccion, "FrameMargins", ""));
  const QMargins visto = MargenesDelMarcoNormal(ventana);
  const bool conMarco = MargenesValidos(visto);
  if (conMarco) marco = visto;
  // The place is the frame's, the size the window's inside.
  // (A normal window without a frame now stands where its inside does.)
  const QMargins delante = normal && !conMarco ? QMargins() : marco;
  const QPoint place = g.topLeft() - QPoint(delante.left(), delante.top());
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
  const bool maximizada = ini.ReadInteger(seccion, "WindowState", 0) == 2;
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
    if (!MargenesValidos(m)) new CorreccionMarco(ventana, marco.topLeft(), tamano, maximizada);
  }
  if (maximizada) ventana->setWindowState(ventana->windowState() | Qt::WindowMaximized);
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

void SeguirMarcoVentana(QWidget* ventana) {
  if (!ventana || ventana->property("qv_seguimiento_marco").toBool()) return;
  ventana->setProperty("qv_seguimiento_marco", true);
  new SeguimientoMarco(ventana);
}

void RecordarVentana(QWidget* ventana, const std::string& file, const std::string& seccion, bool cadaVez) {
  if (!ventana || file.empty()) return;
  SeguirMarcoVentana(ventana);
  new Recuerdo(ventana, file, seccion, cadaVez);
}

}  // namespace qv::gui

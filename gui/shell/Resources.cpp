/*
 * Draws the panel's icons in code and keeps them as image lists of 22, 32 and 16 pixels, the first
 * two with greyed copies. The constructor paints each picture with Dibujar on a transparent
 * QImage, and ABitmap converts it to the lists' own bitmap type. On request the way is reversed:
 * APixmap turns a stored bitmap into a pixmap, and Icono pairs the normal and greyed ones in a
 * QIcon. Get() holds the single instance, so the drawing is done once.
 */
#include "gui/shell/Resources.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace qv::gui {

namespace {

// The pictures are drawn at their size; indexes no form uses stay empty
// (transparent).
void Dibujar(QPainter& g, int index, double s) {
  g.setRenderHint(QPainter::Antialiasing);
  // Coordinates are given on a 22 by 22 grid and scaled by s, as pen widths are. At 32 pixels s is
  // 32/22, so the centre (11, 11) lands on (16, 16).
  const auto P = [s](double x, double y) { return QPointF(x * s, y * s); };
  switch (index) {
    case kImgAceptar: {  // a green tick
      g.setPen(QPen(QColor(20, 140, 60), 3.2 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      g.drawPolyline(QPolygonF{P(4, 11.5), P(9, 16.5), P(18, 5.5)});
      break;
    }
    case kImgCerrar: {  // a red cross
      g.setPen(QPen(QColor(200, 40, 40), 3 * s, Qt::SolidLine, Qt::RoundCap));
      g.drawLine(P(5, 5), P(17, 17));
      g.drawLine(P(17, 5), P(5, 17));
      break;
    }
    case kImgSalir: {  // a door with an arrow out
      g.setPen(QPen(QColor(90, 90, 90), 1.6 * s));
      g.setBrush(QColor(230, 230, 230));
      g.drawRect(QRectF(P(3, 3), P(12, 19)));
      g.setPen(QPen(QColor(200, 40, 40), 2.4 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      g.drawLine(P(9, 11), P(19, 11));
      g.drawPolyline(QPolygonF{P(16, 8), P(19, 11), P(16, 14)});
      break;
    }
    case kImgExportar: {  // a sheet with a green arrow out of it
      g.setPen(QPen(QColor(90, 90, 90), 1.4 * s));
      g.setBrush(Qt::white);
      g.drawRect(QRectF(P(3, 3), P(14, 19)));
      g.setPen(QPen(QColor(20, 140, 60), 2.4 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      g.drawLine(P(9, 11), P(20, 11));
      g.drawPolyline(QPolygonF{P(17, 8), P(20, 11), P(17, 14)});
      break;
    }
    case kImgBuscar: {  // a magnifying glass
      g.setPen(QPen(QColor(40, 70, 140), 2.2 * s));
      g.setBrush(QColor(220, 235, 250));
      g.drawEllipse(QRectF(P(3, 3), P(14, 14)));
      g.setPen(QPen(QColor(40, 70, 140), 3 * s, Qt::SolidLine, Qt::RoundCap));
      g.drawLine(P(13, 13), P(19, 19));
      break;
    }
    case kImgRealizarCopia:
    case kImgRestaurarCopia: {  // a database with an arrow in or out
      g.setPen(QPen(QColor(40, 70, 140), 1.2 * s));
      g.setBrush(QColor(120, 160, 220));
      QPainterPath cilindro;
      // The body is drawn first, then the bottom and the lid over it, so that the ellipses cover
      // its straight edges.
      cilindro.addRect(QRectF(P(2, 5), P(13, 18)));
      g.drawPath(cilindro);
      g.drawEllipse(QRectF(P(2, 16), P(13, 20)));
      g.drawEllipse(QRectF(P(2, 3), P(13, 7)));
      g.setPen(QPen(QColor(20, 140, 60), 2.4 * s, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
      if (index == kImgRealizarCopia) {  // down into a copy
        g.drawLine(P(17.5, 4), P(17.5, 17));
        g.drawPolyline(QPolygonF{P(14.5, 14), P(17.5, 17), P(20.5, 14)});
      } else {  // back up into the database
        g.drawLine(P(17.5, 17), P(17.5, 4));
        g.drawPolyline(QPolygonF{P(14.5, 7), P(17.5, 4), P(20.5, 7)});
      }
      break;
    }
    default:
      break;
  }
}

// Adds a picture for each index from 0 to count - 1, blank ones included, so that a picture's
// position in the list equals its kImg constant.
std::unique_ptr<qv::core::TImageList> Lista(int size, int count, double escala) {
  auto list = std::make_unique<qv::core::TImageList>(nullptr, size, size);
  list->SetColorDepth(qv::core::TColorDepth::Bit32);
  for (int i = 0; i < count; ++i) {
    QImage img(size, size, QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    {
      // The inner block ends the painter before the image is read.
      QPainter g(&img);
      Dibujar(g, i, escala);
    }
    list->Add(TFResources::ABitmap(img));
  }
  return list;
}

}  // namespace

// Both sides hold four bytes per pixel in RGBA order once converted, so rows are copied as raw
// bytes. Going row by row avoids relying on the two types laying out their rows alike.
qv::Bitmap TFResources::ABitmap(const QImage& image) {
  const QImage img = image.convertToFormat(QImage::Format_RGBA8888);
  qv::Bitmap b(img.width(), img.height());
  for (int y = 0; y < img.height(); ++y)
    std::copy_n(img.constScanLine(y), static_cast<size_t>(img.width()) * 4, b.Row(y));
  return b;
}

// Needs the Qt GUI application to exist, as QPixmap does.
QPixmap TFResources::APixmap(const qv::Bitmap& b) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGBA8888);
  for (int y = 0; y < b.Height(); ++y) std::copy_n(b.Row(y), static_cast<size_t>(b.Width()) * 4, img.scanLine(y));
  return QPixmap::fromImage(img);
}

TFResources::TFResources()
    : imlBaseActions22px_(Lista(22, kNumImagenesAcciones, 1.0)),
      imlBaseActions32px_(Lista(32, kNumImagenesAcciones, 32.0 / 22.0)),
      iml16px_(std::make_unique<qv::core::TImageList>(nullptr, 16, 16)) {
  iml16px_->SetColorDepth(qv::core::TColorDepth::Bit32);
  // This list is not indexed by the kImg constants: position 0 holds kImgRealizarCopia and
  // position 1 kImgExportar, and Imagen16 takes those positions.
  for (int i : {kImgRealizarCopia, kImgExportar}) {  // the database, a copy
    QImage img(16, 16, QImage::Format_RGBA8888);
    img.fill(Qt::transparent);
    {
      QPainter g(&img);
      Dibujar(g, i, 16.0 / 22.0);
    }
    iml16px_->Add(ABitmap(img));
  }
  // The greyed copies of the two action lists, in the panel's tone.
  imlBaseActions22px_disabled_ = qv::core::DisabledImages(*imlBaseActions22px_, qv::core::kDisabledLift);
  imlBaseActions32px_disabled_ = qv::core::DisabledImages(*imlBaseActions32px_, qv::core::kDisabledLift);
}

// Built on the first call and kept until the program ends.
TFResources& TFResources::Get() {
  static TFResources module;
  return module;
}

namespace {
QIcon Icono(const qv::core::TImageList& base, const qv::core::TImageList& gris, int index) {
  QIcon icono;
  // The index must exist in both lists; otherwise the icon stays null and the action or button
  // shows no picture.
  if (index < 0 || index >= base.Count() || index >= gris.Count()) return icono;
  icono.addPixmap(TFResources::APixmap(base.Image(index)), QIcon::Normal);
  icono.addPixmap(TFResources::APixmap(gris.Image(index)), QIcon::Disabled);
  return icono;
}
}  // namespace

QIcon TFResources::Icono22(int index) const {
  return Icono(*imlBaseActions22px_, *imlBaseActions22px_disabled_, index);
}

QIcon TFResources::Icono32(int index) const {
  return Icono(*imlBaseActions32px_, *imlBaseActions32px_disabled_, index);
}

QPixmap TFResources::Imagen16(int index) const {
  // Out of range gives a null pixmap, as Icono gives a null icon.
  if (index < 0 || index >= iml16px_->Count()) return {};
  return APixmap(iml16px_->Image(index));
}

}  // namespace qv::gui

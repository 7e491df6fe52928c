/*
 * Paints and fills a fixed-size window without a frame, and turns one of its labels into a link.
 * The constructor lays the picture down first and the labels over it by absolute coordinates, then
 * sets their texts from the version information it is given. The window watches the link label
 * through an event filter, which calls openUrl with the address kept in url_. That function is a
 * public member set at the end of the constructor, so a replacement has to be assigned after
 * construction.
 */
#include "gui/shell/AboutBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>
#include <QVBoxLayout>

#include "core/AppVersionInfo.h"

namespace qv::gui {

namespace {
// Sizes are in pixels, not points, so that the text fits the 500 x 350 picture whatever the
// screen's resolution.
QPixmap Picture() {
  QPixmap p(500, 350);
  QPainter g(&p);
  QLinearGradient grad(0, 0, 500, 350);
  grad.setColorAt(0, QColor(8, 158, 95));
  grad.setColorAt(1, QColor(10, 60, 90));
  g.fillRect(p.rect(), grad);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPixelSize(34);
  f.setBold(true);
  g.setFont(f);
  g.setPen(Qt::white);
  g.drawText(QRect(0, 40, 500, 60), Qt::AlignCenter, QStringLiteral("Quiventa Server"));
  f.setPixelSize(16);
  f.setBold(false);
  // The painter holds its own copy of the font, so the new size and weight count only once it is
  // set again.
  g.setFont(f);
  g.drawText(QRect(0, 95, 500, 30), Qt::AlignCenter, QString::fromUtf8("Módulo PrestaShop"));
  return p;
}
}  // namespace

TFSplash::TFSplash(const qv::core::TAppVersionInfo& info, const QString& serviceVersion, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Dialog) {
  setObjectName(QStringLiteral("FSplash"));
  // The picture takes 500 x 350 from (1, 1), which leaves one pixel for the style sheet's border
  // and a strip below y = 351 for the legal lines and the button.
  setFixedSize(502, 417);
  auto* img = new QLabel(this);
  img->setObjectName(QStringLiteral("img"));
  img->setGeometry(1, 1, 500, 350);
  img->setPixmap(Picture());
  // Labels made after the picture lie above it. Those at y 200 and 222 fall on the picture and are
  // white; those from 362 on stand on the white strip and are black.
  auto label = [this](const char* name, int y, int px, bool white) {
    auto* l = new QLabel(this);
    l->setObjectName(QString::fromUtf8(name));
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(px);
    l->setFont(f);
    l->setStyleSheet(white ? QStringLiteral("color: white; background: transparent;")
                           : QStringLiteral("color: black; background: transparent;"));
    l->setGeometry(20, y, 460, px + 8);
    return l;
  };
  gui_ = label("lbGUIVersion", 200, 12, true);
  svc_ = label("lbSVCVersion", 222, 12, true);
  legal_ = label("LabelLegalCopyright", 362, 11, false);
  phone_ = label("LabelTelefono", 382, 11, false);
  www_ = label("LabelWWW", 382, 11, false);
  // Moved up into the legal line's row. It was created later than legal_, so it lies on top where
  // the two overlap and gets the mouse.
  www_->setGeometry(300, 362, 180, 19);
  www_->setAlignment(Qt::AlignRight);
  www_->setText(QString::fromUtf8("Página Soporte"));
  www_->setToolTip(QString::fromUtf8("Visitar la página web..."));
  www_->setCursor(Qt::PointingHandCursor);
  www_->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
  www_->installEventFilter(this);
  close_ = new QPushButton(QStringLiteral("Cerrar"), this);
  close_->setObjectName(QStringLiteral("bCerrar"));
  close_->setToolTip(QString::fromUtf8("Cerrar esta ventana..."));
  close_->setGeometry(380, 385, 100, 26);
  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  setStyleSheet(QStringLiteral("#FSplash { background: white; border: 1px solid #808080; }"));

  gui_->setText(QStringLiteral("Interface ver.: Debug"));
  svc_->setText(QStringLiteral("Servicio ver.: Debug"));
  const auto& vi = info;
  setWindowTitle(QString::fromStdString(vi.CompanyName() + " - " + vi.ProductName() + " -> Acerca"));
  gui_->setText(QStringLiteral("Interface ver.: ") + QString::fromStdString(vi.ProductVersion()));
  legal_->setText(QString::fromStdString(vi.LegalCopyright()));
  phone_->setText(QString::fromStdString(vi.QueryStringValue("Telefono")));
  url_ = QString::fromStdString(vi.QueryStringValue("WWW"));
  svc_->setText(QStringLiteral("Servicio ver.: ") + serviceVersion);
  openUrl = [](const QString& u) { QDesktopServices::openUrl(QUrl(u)); };
}

void TFSplash::showEvent(QShowEvent* e) {
  close_->setVisible(true);
  QDialog::showEvent(e);
  // The switch "gi" ("-gi" or "/gi", any case) saves a picture of the box.
  for (const QString& a : QCoreApplication::arguments().mid(1))
    if (a.compare(QStringLiteral("-gi"), Qt::CaseInsensitive) == 0 ||
        a.compare(QStringLiteral("/gi"), Qt::CaseInsensitive) == 0)
      grab().save(QStringLiteral("Splash.bmp"), "BMP");
  QCoreApplication::processEvents();
}

bool TFSplash::eventFilter(QObject* o, QEvent* e) {
  if (o == www_) {
    if (e->type() == QEvent::MouseButtonPress) {
      www_->setStyleSheet(QStringLiteral("color: red; background: transparent;"));
    } else if (e->type() == QEvent::MouseButtonRelease) {
      www_->setStyleSheet(QStringLiteral("color: blue; background: transparent;"));
      auto* me = static_cast<QMouseEvent*>(e);
      // The label keeps the mouse while the button is held, so a release can come from outside it;
      // dragging off the link before letting go cancels the click.
      if (www_->rect().contains(me->position().toPoint()) && openUrl && !url_.isEmpty()) openUrl(url_);
    }
  }
  return QDialog::eventFilter(o, e);
}

}  // namespace qv::gui

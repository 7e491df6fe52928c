#include "gui/shell/PanelDialogs.h"

#include <QMessageBox>

namespace qv::gui {

namespace {
std::shared_ptr<PanelDialogs>& Installed() {
  static std::shared_ptr<PanelDialogs> d = std::make_shared<PanelDialogs>();
  return d;
}
}  // namespace

void PanelDialogs::Error(QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, QString::fromUtf8(kTituloAplicacion), text);
}

void PanelDialogs::Warning(QWidget* parent, const QString& caption, const QString& text) {
  QMessageBox::warning(parent, caption, text);
}

void PanelDialogs::Information(QWidget* parent, const QString& text) {
  QMessageBox::information(parent, QString::fromUtf8(kTituloAplicacion), text);
}

PanelDialogs& Dialogs() { return *Installed(); }

std::shared_ptr<PanelDialogs> SetDialogs(std::shared_ptr<PanelDialogs> dialogs) {
  auto previous = Installed();
  Installed() = dialogs ? std::move(dialogs) : std::make_shared<PanelDialogs>();
  return previous;
}

}  // namespace qv::gui

/*
 * Shows the panel's messages as Qt message boxes through one shared object that can be swapped.
 * Dialogs() reads the same holder that SetDialogs() writes, so a replacement serves from the next
 * call on. InstalarTraduccionesQt is separate and needs the application object to exist first.
 */
#include "gui/shell/PanelDialogs.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTranslator>

namespace qv::gui {

namespace {
// Built on first use and never left null, which is why Dialogs() can dereference it unchecked.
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

int PanelDialogs::Question(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Information, QString::fromUtf8(kTituloAplicacion), text,
                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, parent);
  box.button(QMessageBox::Yes)->setText(QString::fromUtf8("Sí"));
  box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancelar"));
  const int r = box.exec();
  // Escape or the window's close button counts as Cancel and so gives 2.
  return r == QMessageBox::Yes ? 6 : r == QMessageBox::No ? 7 : 2;
}

bool InstalarTraduccionesQt(const QLocale& escritorio) {
  if (escritorio.language() != QLocale::Spanish || !QCoreApplication::instance()) return false;
  auto* traductor = new QTranslator(QCoreApplication::instance());
  if (!traductor->load(escritorio, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
      !QCoreApplication::installTranslator(traductor)) {
    // The application is already its parent, so without this a translator that failed would stay
    // until the program ends.
    delete traductor;
    return false;
  }
  return true;
}

PanelDialogs& Dialogs() { return *Installed(); }

std::shared_ptr<PanelDialogs> SetDialogs(std::shared_ptr<PanelDialogs> dialogs) {
  // Copied before the assignment, so the replaced object lives on while the caller holds it.
  auto previous = Installed();
  Installed() = dialogs ? std::move(dialogs) : std::make_shared<PanelDialogs>();
  return previous;
}

}  // namespace qv::gui

// The panel's message boxes behind one interface, so that tests can answer
// them: the boxes carry the application's title and an error, warning or
// information icon.
#pragma once

#include <QLocale>
#include <QString>
#include <QWidget>
#include <memory>

namespace qv::gui {

inline constexpr const char* kTituloAplicacion = "Quiventa Server";

class PanelDialogs {
 public:
  virtual ~PanelDialogs() = default;
  virtual void Error(QWidget* parent, const QString& text);
  virtual void Warning(QWidget* parent, const QString& caption, const QString& text);
  virtual void Information(QWidget* parent, const QString& text);
  // A question with "Sí", "No" and "Cancelar" and an information icon; the
  // answer as the message box codes it: 6 yes, 7 no, 2 cancel.
  virtual int Question(QWidget* parent, const QString& text);
};

// On a Spanish desktop, Qt's own texts in Spanish (the standard buttons of
// the boxes, the file dialogs, the edits' menus): Qt's translation
// "qtbase_es" from Qt's translations folder, installed in the application.
// Elsewhere nothing is installed. True when it was installed.
bool InstalarTraduccionesQt(const QLocale& escritorio = QLocale::system());

// The boxes in use (the real ones unless a test installed others).
PanelDialogs& Dialogs();
// Installs `dialogs` (null: the real ones again); returns the previous.
std::shared_ptr<PanelDialogs> SetDialogs(std::shared_ptr<PanelDialogs> dialogs);

}  // namespace qv::gui

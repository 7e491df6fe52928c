// The commands of the panel's windows run through EjecutarProtegido: an
// exception that a command lets through is shown in the panel's error box
// and goes no further, so that none ever leaves a slot (Qt would end the
// program). `despues` runs first when the command failed, to put the
// window back in order (a busy state cleared, a wait cursor taken away).
#pragma once

#include <QString>
#include <QWidget>
#include <exception>
#include <string>

#include "gui/shell/PanelDialogs.h"

namespace qv::gui {

template <typename Orden, typename Despues>
void EjecutarProtegido(QWidget* parent, Orden&& orden, Despues&& despues) noexcept {
  std::string texto;
  try {
    orden();
    return;
  } catch (const std::exception& e) {
    texto = e.what();
  } catch (...) {
    texto = "Error inesperado";
  }
  try {
    despues();
    Dialogs().Error(parent, QString::fromStdString(texto));
  } catch (...) {  // nothing more can be told
  }
}

template <typename Orden>
void EjecutarProtegido(QWidget* parent, Orden&& orden) noexcept {
  EjecutarProtegido(parent, static_cast<Orden&&>(orden), [] {});
}

}  // namespace qv::gui

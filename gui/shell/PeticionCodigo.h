// The panel's input box for a free supplier code: serving a purchase order
// whose prospect supplier's code is taken asks through it (installed for
// the process as the variant chooser is). Asked from another thread, it
// shows on the panel's main thread and waits for the answer.
#pragma once

#include <QInputDialog>
#include <QWidget>
#include <functional>
#include <string>

#include "business/purchases/PeticionCodigoProveedor.h"

namespace qv::gui {

class PeticionCodigoPanel : public qv::business::PeticionCodigoProveedor {
 public:
  explicit PeticionCodigoPanel(QWidget* parent = nullptr) : parent_(parent) {}
  // The box captioned `titulo` with the prompt `texto`, prefilled with
  // `codigo`; on OK the typed code (trimmed) goes back in `codigo`.
  bool PedirCodigo(const std::string& titulo, const std::string& texto, std::string& codigo) override;
  // Called with each box before it runs (tests answer it from here).
  std::function<void(QInputDialog&)> antesDeMostrar;

 private:
  QWidget* parent_;
};

}  // namespace qv::gui

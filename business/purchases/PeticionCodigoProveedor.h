// How serving a purchase order asks a user for a free supplier code when the
// order's prospect supplier becomes a supplier and its code is taken: through
// a prompt that the admin panel installs process-wide (its input box).
// Without a prompt (the service, the tests) every question is answered
// "cancelled".
#pragma once

#include <memory>
#include <string>

namespace qv::business {

class PeticionCodigoProveedor {
 public:
  virtual ~PeticionCodigoProveedor() = default;
  // Shows the prompt with the caption, prefilled with `codigo`; on OK puts
  // the typed code in `codigo` and answers true, false when cancelled.
  virtual bool PedirCodigo(const std::string& titulo, const std::string& texto, std::string& codigo) = 0;
};

// Installs the prompt for the whole process (null removes it) and returns
// the previous one. Safe to call while other threads ask.
std::shared_ptr<PeticionCodigoProveedor> SetPeticionCodigoProveedor(std::shared_ptr<PeticionCodigoProveedor> p);

// Asks the installed prompt; false (cancelled) when there is none.
bool PedirCodigoProveedor(const std::string& titulo, const std::string& texto, std::string& codigo);

}  // namespace qv::business

/*
 * Keeps one process-wide prompt behind a mutex, created on first use.
 */
#include "business/purchases/PeticionCodigoProveedor.h"

#include <mutex>
#include <utility>

namespace qv::business {

namespace {

std::mutex& Cerrojo() {
  static std::mutex m;
  return m;
}

std::shared_ptr<PeticionCodigoProveedor>& Instalada() {
  static std::shared_ptr<PeticionCodigoProveedor> p;
  return p;
}

}  // namespace

std::shared_ptr<PeticionCodigoProveedor> SetPeticionCodigoProveedor(std::shared_ptr<PeticionCodigoProveedor> p) {
  std::lock_guard<std::mutex> lock(Cerrojo());
  // After the swap, p holds the previous prompt.
  std::swap(Instalada(), p);
  return p;
}

bool PedirCodigoProveedor(const std::string& titulo, const std::string& texto, std::string& codigo) {
  std::shared_ptr<PeticionCodigoProveedor> p;
  {
    std::lock_guard<std::mutex> lock(Cerrojo());
    // The copy keeps the prompt alive if another thread replaces it, and the lock is free while
    // the user answers.
    p = Instalada();
  }
  return p != nullptr && p->PedirCodigo(titulo, texto, codigo);
}

}  // namespace qv::business

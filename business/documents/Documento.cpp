#include "business/documents/Documento.h"

#include <cstdio>

#include "business/lines/Serie.h"

namespace qv::business {

TDocumento::TDocumento() : Serie(std::make_unique<TSerie>()) {}

TDocumento::~TDocumento() = default;

std::string TDocumento::Titulo(const char* nombre) const {
  char numero[32];
  std::snprintf(numero, sizeof numero, "%.4d/%.7d", Serie ? Serie->SERIE_ : 0, Numero);
  return std::string(nombre) + " : " + numero;
}

}  // namespace qv::business

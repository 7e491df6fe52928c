#include "platform/runtime/testing/EnvironmentLocale.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>

namespace qv::testing {
namespace {

// The variable that names the locale of the environment, as the C library
// reads it for the character class: LC_ALL, then LC_CTYPE, then LANG.
const char* LocaleAsked() {
  for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* s = std::getenv(v); s != nullptr && *s != '\0') return s;
  return "C";
}

}  // namespace

bool TakeEnvironmentLocale(bool cppGlobal) {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    std::fprintf(stderr,
                 "the locale %s that the environment asks for is not installed (scripts/setup.sh generates "
                 "es_ES.UTF-8); the tests do not run\n",
                 LocaleAsked());
    return false;
  }
  if (!cppGlobal) return true;
  try {
    std::locale::global(std::locale(""));
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "the locale %s cannot be made the C++ global locale: %s; the tests do not run\n",
                 LocaleAsked(), e.what());
    return false;
  }
  return true;
}

}  // namespace qv::testing

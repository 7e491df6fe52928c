// The main of the test programs. They take the locale of their environment
// for the C library, as the admin panel does when it starts, and for the C++
// global locale as well (stricter than the programs need), so that a run
// under LANG=es_ES.UTF-8 sees the system as a Spanish desktop does; a run
// without one stays in the C locale. A locale that the environment names but
// the machine lacks ends the run with an error: running in the C locale
// instead would pass a Spanish run that checked nothing Spanish.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale>
#include <stdexcept>

namespace {

// The variable that names the locale of the environment, as the C library
// reads it for the character class: LC_ALL, then LC_CTYPE, then LANG.
const char* LocaleAsked() {
  for (const char* v : {"LC_ALL", "LC_CTYPE", "LANG"})
    if (const char* s = std::getenv(v); s != nullptr && *s != '\0') return s;
  return "C";
}

}  // namespace

int main(int argc, char** argv) {
  if (std::setlocale(LC_ALL, "") == nullptr) {
    std::fprintf(stderr,
                 "the locale %s that the environment asks for is not installed (scripts/setup.sh generates "
                 "es_ES.UTF-8); the tests do not run\n",
                 LocaleAsked());
    return 2;
  }
  try {
    std::locale::global(std::locale(""));
  } catch (const std::runtime_error& e) {
    std::fprintf(stderr, "the locale %s cannot be made the C++ global locale: %s; the tests do not run\n",
                 LocaleAsked(), e.what());
    return 2;
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

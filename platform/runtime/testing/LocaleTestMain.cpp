// The main of the test programs. They take the locale of their environment
// for the C library, as the admin panel does when it starts, and for the C++
// global locale as well (stricter than the programs need), so that a run
// under LANG=es_ES.UTF-8 sees the system as a Spanish desktop does; a run
// without one stays in the C locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <locale>
#include <stdexcept>

int main(int argc, char** argv) {
  if (const char* name = std::setlocale(LC_ALL, ""); name != nullptr) {
    try {
      std::locale::global(std::locale(""));
    } catch (const std::runtime_error&) {
    }
  } else {
    std::fprintf(stderr, "the locale of the environment is not installed; running in the C locale\n");
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

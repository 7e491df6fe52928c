// The main of the test programs. They take the locale of their environment
// for the C library, as the admin panel does when it starts, and for the C++
// global locale as well (stricter than the programs need), so that a run
// under LANG=es_ES.UTF-8 sees the system as a Spanish desktop does; a run
// without one stays in the C locale.
#include <gtest/gtest.h>

#include "platform/runtime/testing/EnvironmentLocale.h"

int main(int argc, char** argv) {
  if (!qv::testing::TakeEnvironmentLocale(true)) return 2;
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

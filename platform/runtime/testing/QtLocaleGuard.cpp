// Linked into the QtTest programs, whose main is QtTest's own: before it
// runs, the environment's locale is taken, and a locale the machine lacks
// ends the program (Qt itself would stay in the C locale without a word).
#include <unistd.h>

#include "platform/runtime/testing/EnvironmentLocale.h"

namespace {

const bool kLocaleTaken = [] {
  if (!qv::testing::TakeEnvironmentLocale(false)) ::_exit(2);
  return true;
}();

}  // namespace

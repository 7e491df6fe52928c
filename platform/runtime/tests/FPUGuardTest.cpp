/*
 * Checks that FPUGuard puts back the floating-point state it found, whether it changed the
 * rounding itself or the code in its scope did, and that SetRoundMode alone has a lasting effect.
 */
#include <gtest/gtest.h>

#include <cfenv>

#include "platform/runtime/FPUGuard.h"

namespace qv {
namespace {

// volatile makes the division happen at run time under the current rounding mode instead of being
// folded to a constant. One third is inexact, so Up and Down give different results.
double Third() {
  volatile double one = 1.0, three = 3.0;
  volatile double r = one / three;
  return r;
}

TEST(FPUGuardTest, ScopedRoundingDirectionIsUndone) {
  ASSERT_EQ(GetRoundMode(), RoundMode::Nearest);
  const double nearest = Third();
  double up = 0, down = 0;
  {
    FPUGuard guard(RoundMode::Up);
    EXPECT_EQ(GetRoundMode(), RoundMode::Up);
    up = Third();
    {
      FPUGuard inner(RoundMode::Down);
      down = Third();
    }
    EXPECT_EQ(GetRoundMode(), RoundMode::Up);
  }
  EXPECT_EQ(GetRoundMode(), RoundMode::Nearest);
  EXPECT_GT(up, down);
  EXPECT_TRUE(nearest == up || nearest == down);
  EXPECT_EQ(Third(), nearest);
}

TEST(FPUGuardTest, RestoresWhatTheScopeChangedItself) {
  {
    FPUGuard guard;
    EXPECT_EQ(SetRoundMode(RoundMode::Truncate), RoundMode::Nearest);
    EXPECT_EQ(GetRoundMode(), RoundMode::Truncate);
    std::feraiseexcept(FE_DIVBYZERO);
    EXPECT_TRUE(std::fetestexcept(FE_DIVBYZERO));
  }
  EXPECT_EQ(GetRoundMode(), RoundMode::Nearest);
  // The guard restores the exception flags too, not just the rounding direction.
  EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO));
}

TEST(FPUGuardTest, SetRoundModeStaysForTheThread) {
  const RoundMode before = SetRoundMode(RoundMode::Up);
  EXPECT_EQ(before, RoundMode::Nearest);
  EXPECT_EQ(GetRoundMode(), RoundMode::Up);
  // No guard is in use, so the mode is put back by hand for the tests that follow on this thread.
  SetRoundMode(before);
  EXPECT_EQ(GetRoundMode(), RoundMode::Nearest);
}

}  // namespace
}  // namespace qv

// The floating-point environment of the calling thread: rounding direction
// and exception masks. Amount calculations set the direction (upward for
// document totals); a guard puts back what was in force before.
#pragma once

#include <cfenv>

namespace qv {

// The class library's rounding modes.
enum class RoundMode { Nearest, Down, Up, Truncate };

RoundMode GetRoundMode();
// Sets the calling thread's rounding direction and returns the previous one.
RoundMode SetRoundMode(RoundMode mode);

// Saves the whole environment (rounding direction, exception masks and
// flags) and restores it when it goes out of scope; optionally sets a
// rounding direction for the scope.
class FPUGuard {
 public:
  FPUGuard();
  explicit FPUGuard(RoundMode mode);
  ~FPUGuard();
  FPUGuard(const FPUGuard&) = delete;
  FPUGuard& operator=(const FPUGuard&) = delete;

 private:
  std::fenv_t saved_;
};

}  // namespace qv

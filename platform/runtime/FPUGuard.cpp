/*
 * Maps RoundMode to the C floating-point environment and back, for the calling thread only.
 * FPUGuard captures the environment on construction and reinstates it on destruction.
 */
#include "platform/runtime/FPUGuard.h"

namespace qv {
namespace {

int ToC(RoundMode mode) {
  switch (mode) {
    case RoundMode::Nearest: return FE_TONEAREST;
    case RoundMode::Down: return FE_DOWNWARD;
    case RoundMode::Up: return FE_UPWARD;
    case RoundMode::Truncate: return FE_TOWARDZERO;
  }
  return FE_TONEAREST;
}

}  // namespace

RoundMode GetRoundMode() {
  switch (std::fegetround()) {
    case FE_DOWNWARD: return RoundMode::Down;
    case FE_UPWARD: return RoundMode::Up;
    case FE_TOWARDZERO: return RoundMode::Truncate;
    default: return RoundMode::Nearest;
  }
}

RoundMode SetRoundMode(RoundMode mode) {
  const RoundMode previous = GetRoundMode();
  std::fesetround(ToC(mode));
  return previous;
}

FPUGuard::FPUGuard() { std::fegetenv(&saved_); }

// Delegating first saves the old environment before the direction changes, so the destructor
// restores the caller's direction.
FPUGuard::FPUGuard(RoundMode mode) : FPUGuard() { std::fesetround(ToC(mode)); }

FPUGuard::~FPUGuard() { std::fesetenv(&saved_); }

}  // namespace qv

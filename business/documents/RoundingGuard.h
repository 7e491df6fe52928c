// The rounding direction of document and line calculations. The totals of a
// document run with the thread's floating-point rounding set upward, and a
// line's recalculation sets it downward for a negative quantity and upward
// otherwise. Whatever a calculation sets must not outlive it: every later
// price, number format and rounding on the thread expects the direction the
// thread had before. Open a RoundingGuard at the top of such a calculation;
// it restores the whole floating-point environment on every way out,
// exceptions included.
#pragma once

#include <cmath>

#include "platform/runtime/FPUGuard.h"

namespace qv::business {

// Saves the thread's floating-point environment, optionally sets a rounding
// direction for the scope, and puts the saved environment back when the scope
// ends.
using RoundingGuard = qv::FPUGuard;

// The direction a line's amounts are computed in: downward while the line's
// units are negative, upward otherwise.
inline qv::RoundMode DireccionRedondeoLinea(double unidades) {
  return unidades < 0 ? qv::RoundMode::Down : qv::RoundMode::Up;
}

// An amount taken to 2 decimals with halves away from zero, as the
// documents take their totals: value / 0.01, plus 0.5 (minus 0.5 when
// negative), truncated, times 0.01.
inline double RedondearCentimos(double v) { return std::trunc(v / 0.01 + (v < 0 ? -0.5 : 0.5)) * 0.01; }

}  // namespace qv::business

#pragma once
// Tone lengths as the PC timer produces them: the duration is counted in
// units of 1/22 s, turned into timer ticks of 2048 cycles at 1193180 Hz.

#include <chrono>
#include <cstdint>

#include "console/rounding.h"

namespace quad3 {

// Exact length of a tone of `units`, rounded to the nanosecond.
inline std::chrono::nanoseconds ToneLength(double units) {
  // Whole units are what the program passes; the value is rounded to nearest
  // with ties to even like every other whole number taken from a single.
  const std::int64_t r = RoundHalfEven(22.0 * units);
  if (r <= 0) return std::chrono::nanoseconds{0};
  const std::int64_t ticks = r + r / 2;
  constexpr std::int64_t kNumerator = 2048LL * 1'000'000'000LL;
  constexpr std::int64_t kTimerHz = 1193180;
  return std::chrono::nanoseconds{(ticks * kNumerator + kTimerHz / 2) / kTimerHz};
}

}  // namespace quad3

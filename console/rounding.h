#pragma once
// Whole numbers from floating-point values by integer steps on the exact
// value: the same in every rounding mode, and no maths library to load.

#include <cstdint>

namespace quad3 {

// `value` rounded to the nearest integer, ties to even; |value| below 2^62.
constexpr std::int64_t RoundHalfEven(double value) {
  const auto truncated = static_cast<std::int64_t>(value);
  // Exact: a double and its integer part share their leading bits.
  const double rest = value - static_cast<double>(truncated);
  const bool odd = (truncated & 1) != 0;
  if (rest > 0.5 || (rest == 0.5 && odd)) return truncated + 1;
  if (rest < -0.5 || (rest == -0.5 && odd)) return truncated - 1;
  return truncated;
}

}  // namespace quad3

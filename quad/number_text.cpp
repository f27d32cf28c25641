#include "quad/number_text.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <iterator>

namespace quad3 {
namespace {

// Digits beyond this many significant ones are dropped without rounding.
constexpr int kSignificantDigits = 18;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// floor() for values that fit 64 bits, by the integer part of the exact value.
std::int64_t Floor(double value) {
  const auto truncated = static_cast<std::int64_t>(value);
  return static_cast<double>(truncated) > value ? truncated - 1 : truncated;
}

}  // namespace

double ParseNumber(std::string_view text) {
  std::string integer;
  std::string fraction;
  bool seenPoint = false;
  int significant = 0;
  for (char c : text) {
    if (IsBlank(c)) continue;
    if (c == '.' && !seenPoint) {
      seenPoint = true;
      continue;
    }
    if (!IsDigit(c)) break;
    const bool leadingZero = significant == 0 && c == '0';
    if (!leadingZero) ++significant;
    const bool kept = significant <= kSignificantDigits;
    if (seenPoint) {
      if (kept) fraction += c;
    } else if (!leadingZero) {
      // A dropped integer digit still counts for the magnitude.
      integer += kept ? c : '0';
    }
  }
  if (integer.empty() && fraction.empty()) return 0.0;
  std::string spelled = integer.empty() ? "0" : integer;
  if (!fraction.empty()) {
    spelled += '.';
    spelled += fraction;
  }
  // fast_float: the same correctly rounded conversion on every target (some
  // runtimes' from_chars has no floating point, some strtod rounds loosely),
  // header-only, blind to the locale. Out of range it gives infinity or zero,
  // as wanted here.
  double value = 0.0;
  fast_float::from_chars(spelled.data(), spelled.data() + spelled.size(), value,
                         fast_float::chars_format::fixed);
  return value;
}

std::string RenderFeet(float value) {
  // Exact: a single times ten needs at most 28 significant bits.
  const std::int64_t tenths = Floor(static_cast<double>(value) * 10.0 + 0.5);
  const std::int64_t whole = tenths / 10;
  const auto tenth = static_cast<char>('0' + tenths % 10);
  char digits[24];
  const char* end = std::to_chars(std::begin(digits), std::end(digits), whole).ptr;
  const auto length = static_cast<std::size_t>(end - digits);
  std::string text;
  if (whole <= 999) {
    text.append(3 - std::min<std::size_t>(3, length), ' ');
  } else {
    // Four digits or more no longer fit: flag it and widen to the right.
    text.push_back('%');
  }
  text.append(digits, length);
  text.push_back('.');
  text.push_back(tenth);
  text.append(" feet");
  return text;
}

}  // namespace quad3

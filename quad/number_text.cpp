#include "quad/number_text.h"

#include <fast_float/fast_float.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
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

// A positive finite single as significand * 2^exponent, exactly.
struct Binary {
  std::uint64_t significand;
  int exponent;
};

Binary Decompose(float value) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &value, sizeof bits);
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  const std::uint64_t fraction = bits & 0x7FFFFF;
  if (biased == 0) return {fraction, -149};  // subnormal
  return {fraction | 0x800000, biased - 150};
}

std::optional<float> ReadSingle(std::string_view digits) {
  float value = 0;
  const auto result = fast_float::from_chars(digits.data(), digits.data() + digits.size(), value,
                                             fast_float::chars_format::fixed);
  if (result.ptr != digits.data() + digits.size()) return std::nullopt;
  return value;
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

std::int64_t TenthsOfFeet(float value) {
  // Exact: a single times ten needs at most 28 significant bits.
  return Floor(static_cast<double>(value) * 10.0 + 0.5);
}

std::string RenderFeet(float value) {
  const std::int64_t tenths = TenthsOfFeet(value);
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

std::int64_t Millimetres(float feet) {
  // 0.3048 m is exactly 3048/10 mm, and a single is an integer times a power
  // of two, so the product is a ratio of integers and only the last step
  // rounds. The significand times 3048 needs at most 36 bits.
  const Binary length = Decompose(feet);
  const std::uint64_t numerator = length.significand * 3048;
  if (length.exponent >= 0)
    return static_cast<std::int64_t>(((numerator << length.exponent) + 5) / 10);
  const int shift = -length.exponent;
  if (shift > 40) return 0;  // less than a thousandth of a millimetre
  const std::uint64_t unit = std::uint64_t{1} << shift;
  return static_cast<std::int64_t>((numerator + 5 * unit) / (10 * unit));
}

std::string FixedPoint(std::int64_t scaled, int decimals) {
  char digits[24];
  const char* end = std::to_chars(std::begin(digits), std::end(digits), scaled).ptr;
  std::string text(digits, static_cast<std::size_t>(end - digits));
  const auto places = static_cast<std::size_t>(decimals);
  if (text.size() <= places) text.insert(0, places + 1 - text.size(), '0');
  if (places > 0) text.insert(text.size() - places, 1, '.');
  return text;
}

std::optional<float> ParsePlainDecimal(std::string_view text) {
  const auto points = std::count(text.begin(), text.end(), '.');
  const bool plain =
      std::all_of(text.begin(), text.end(), [](char c) { return IsDigit(c) || c == '.'; });
  if (!plain || points > 1 || static_cast<std::size_t>(points) == text.size()) return std::nullopt;
  // The conversion wants a digit on each side of the point.
  std::string spelled(text);
  if (spelled.front() == '.') spelled.insert(0, 1, '0');
  if (spelled.back() == '.') spelled.pop_back();
  return ReadSingle(spelled);
}

std::string ShortestDecimal(float value) {
  // Enough for every single from 1; below 1 they bound the search.
  constexpr int kMostDecimals = 9;
  const Binary binary = Decompose(value);
  const int shift = -binary.exponent;  // at most 23 from 1, up to 149 below
  if (shift <= 0) return FixedPoint(static_cast<std::int64_t>(binary.significand << -shift), 0);
  // Below 2^-32, less than half the last of nine decimals.
  if (shift > 55) return FixedPoint(0, kMostDecimals);
  std::uint64_t scale = 1;
  for (int decimals = 0;; ++decimals, scale *= 10) {
    // value * 10^decimals lies between `below` and below + 1; with at most
    // nine decimals the product stays below 2^54.
    const std::uint64_t scaled = binary.significand * scale;
    const std::uint64_t below = scaled >> shift;
    const std::uint64_t remainder = scaled - (below << shift);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    const std::string low = FixedPoint(static_cast<std::int64_t>(below), decimals);
    const std::string high = FixedPoint(static_cast<std::int64_t>(below + 1), decimals);
    const bool lowReads = ReadSingle(low) == value;
    const bool highReads = ReadSingle(high) == value;
    if (lowReads != highReads) return lowReads ? low : high;
    if (lowReads || decimals == kMostDecimals) {
      const bool lowNearer = remainder < half || (remainder == half && below % 2 == 0);
      return lowNearer ? low : high;
    }
  }
}

}  // namespace quad3

/*
 * Carries lengths and texts through in whole numbers, so that results can be compared bit for bit.
 * A text goes through Scan into digits over a scale, and the four-argument RoundQuotient turns
 * such a ratio into a rounded significand and exponent. Decompose and Compose convert between
 * single bits and that form. Quad chains these steps and rounds to a single after each one, since
 * the next step has to start from the rounded value. Feet and Metres go from bits to text, each
 * with one rounding of its own. The functions share no mutable state.
 */
#include "tests/quad/exact_reference.h"

#include <algorithm>
#include <bit>
#include <compare>
#include <cstdio>
#include <stdexcept>

namespace quad3::exact {
namespace {

// The leading 1 that a normal single implies but does not store. kCarry is the value a 24-bit
// significand reaches when rounding up overflows it.
constexpr std::uint64_t kHidden = std::uint64_t{1} << 23;
constexpr std::uint64_t kCarry = std::uint64_t{1} << 24;

// 0.95 as the program holds it: the single with bits 0x3F733333.
constexpr std::uint32_t kDirectorFactorBits = 0x3F733333;

// An unsigned 128-bit integer as two 64-bit words, wide enough for a
// decimal's digits scaled to a double's 53 bits. Written out, since 32-bit
// targets have no __int128; arithmetic is modulo 2^128.
struct Wide {
  // The defaulted comparison goes through the members in declaration order, so high must stay
  // before low for the ordering to be numeric.
  std::uint64_t high = 0;
  std::uint64_t low = 0;

  constexpr Wide(std::uint64_t value = 0) : low(value) {}  // implicit, as a built-in widens
  constexpr Wide(std::uint64_t h, std::uint64_t l) : high(h), low(l) {}
  friend constexpr auto operator<=>(const Wide&, const Wide&) = default;

  friend constexpr Wide operator+(Wide a, Wide b) {
    // An unsigned sum that wrapped is smaller than either operand, which is how the carry into the
    // high word is found.
    const std::uint64_t low = a.low + b.low;
    return {a.high + b.high + (low < a.low ? 1 : 0), low};
  }
  friend constexpr Wide operator-(Wide a, Wide b) {
    return {a.high - b.high - (a.low < b.low ? 1 : 0), a.low - b.low};
  }
  friend constexpr Wide operator<<(Wide a, int n) {
    // A shift by 0 has to leave early: the general case would shift a 64-bit word by 64, which is
    // undefined. The same holds for the right shift; n must stay below 128 in both.
    if (n == 0) return a;
    if (n >= 64) return {a.low << (n - 64), 0};
    return {a.high << n | a.low >> (64 - n), a.low << n};
  }
  friend constexpr Wide operator>>(Wide a, int n) {
    if (n == 0) return a;
    if (n >= 64) return {0, a.high >> (n - 64)};
    return {a.high >> n, a.low >> n | a.high << (64 - n)};
  }
  friend constexpr Wide operator*(Wide a, Wide b) {
    Wide product = Product(a.low, b.low);
    // The cross products only reach the high word, and the product of the two high words would
    // start at 2^128, so it drops out.
    product.high += a.high * b.low + a.low * b.high;
    return product;
  }

  // a * b in full, from four products of 32-bit halves.
  static constexpr Wide Product(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t mask = 0xFFFFFFFF;
    const std::uint64_t lowLow = (a & mask) * (b & mask);
    const std::uint64_t lowHigh = (a & mask) * (b >> 32);
    const std::uint64_t highLow = (a >> 32) * (b & mask);
    const std::uint64_t highHigh = (a >> 32) * (b >> 32);
    // Three terms below 2^32 cannot overflow the word; what exceeds 32 bits is carried into the
    // high word below.
    const std::uint64_t middle = (lowLow >> 32) + (lowHigh & mask) + (highLow & mask);
    return {highHigh + (lowHigh >> 32) + (highLow >> 32) + (middle >> 32),
            middle << 32 | (lowLow & mask)};
  }
};

constexpr int BitWidth(Wide a) {
  return a.high != 0 ? 64 + std::bit_width(a.high) : std::bit_width(a.low);
}

struct QuotientAndRemainder {
  std::uint64_t quotient;
  Wide remainder;
};

// num / den, by shifting and subtracting where it takes more than a word,
// for a quotient below 2^64.
QuotientAndRemainder Divide(Wide num, Wide den) {
  if (num.high == 0 && den.high == 0) return {num.low / den.low, num.low % den.low};
  // Lines up the top bits of den and num, so the first step is the largest that can fit. The cap
  // at 63 keeps the quotient bit inside its word; a larger quotient leaves num >= den after the
  // loop and throws.
  int shift = std::clamp(BitWidth(num) - BitWidth(den), 0, 63);
  std::uint64_t quotient = 0;
  for (Wide step = den << shift; shift >= 0; --shift, step = step >> 1) {
    if (step <= num) {
      num = num - step;
      quotient |= std::uint64_t{1} << shift;
    }
  }
  if (num >= den) throw std::overflow_error("quotient beyond 64 bits");
  return {quotient, num};
}

// num / den * 2^exponent rounded to `precision` significant bits, ties to
// even: the significand comes back in [2^(precision-1), 2^precision].
Binary RoundQuotient(Wide num, Wide den, int exponent, int precision) {
  // Doubles num and lowers the exponent to match, so the value stays the same. num must not be
  // zero, or this loop would never end; both callers handle zero first. For 1/4 at 24 bits, num
  // grows from 1 to 2^25, the exponent falls to -25 and the quotient is 2^23.
  while (num < den << (precision - 1)) {
    num = num << 1;
    --exponent;
  }
  while (num >= den << precision) {
    den = den << 1;
    ++exponent;
  }
  auto [q, remainder] = Divide(num, den);
  const Wide twiceRemainder = remainder << 1;
  // Comparing twice the remainder with den decides the half exactly. The increment can give
  // 2^precision, which Compose and ParseToDouble each fold back.
  if (twiceRemainder > den || (twiceRemainder == den && (q & 1) != 0)) ++q;
  return {q, exponent};
}

// Rounds to a single's bits. Zero is returned directly, as it has no leading bit to normalise.
std::uint32_t RoundQuotient(std::uint64_t num, std::uint64_t den, int exponent) {
  if (num == 0) return 0;
  return Compose(RoundQuotient(num, den, exponent, 24));
}

// Floor of the root, one binary digit per power of four, with n reduced to the remainder on the
// way. For 10, bit 4 leaves 6 with root 4, then bit 1 leaves 1 with root 3.
std::uint64_t IntegerSqrt(std::uint64_t n) {
  std::uint64_t root = 0;
  for (std::uint64_t bit = std::uint64_t{1} << 62; bit != 0; bit >>= 2) {
    if (n >= root + bit) {
      n -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
  }
  return root;
}

// sqrt(value) rounded to the nearest single. The root of a 24-bit significand
// is never exactly halfway, so no tie rule is needed.
std::uint32_t RoundSqrt(Binary value) {
  std::uint64_t radicand = value.significand;
  int exponent = value.exponent;
  // The exponent must be even for its halving at the end to be exact.
  if (exponent % 2 != 0) {
    radicand <<= 1;
    --exponent;
  }
  // Steps of four keep the exponent even. The radicand ends in [2^46, 2^48), so its integer root
  // has exactly 24 bits.
  while (radicand < (std::uint64_t{1} << 46)) {
    radicand <<= 2;
    exponent -= 2;
  }
  std::uint64_t root = IntegerSqrt(radicand);
  // The true root exceeds root + 1/2 exactly when radicand - root^2 > root.
  if (radicand - root * root > root) ++root;
  return Compose({root, exponent / 2});
}

// Exact for a normal result: the significand stays and the exponent drops by 2, as from 0x428D8C9F
// to 0x418D8C9F.
std::uint32_t Quarter(std::uint32_t bits) {
  const Binary b = Decompose(bits);
  return RoundQuotient(b.significand, 4, b.exponent);
}

// Rounds twice, once for half the square and once for its root, because the half square is held as
// a single in between. The squared significand is below 2^48 and fits a word.
std::uint32_t CornerDistance(std::uint32_t sideBits) {
  const Binary side = Decompose(sideBits);
  const std::uint32_t halfSquare =
      RoundQuotient(side.significand * side.significand, 2, 2 * side.exponent);
  return RoundSqrt(Decompose(halfSquare));
}

// The digits a text spells, as digits / scale.
struct Decimal {
  std::uint64_t digits = 0;
  std::uint64_t scale = 1;
};

// Skips blanks even between digits and stops at a second point or any other character: "1 2" gives
// 12/1, "1.2.3" gives 12/10, and an empty text 0/1.
Decimal Scan(std::string_view text) {
  Decimal d;
  bool afterPoint = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') continue;
    if (c == '.') {
      if (afterPoint) break;
      afterPoint = true;
    } else if (c >= '0' && c <= '9') {
      d.digits = d.digits * 10 + static_cast<std::uint64_t>(c - '0');
      if (afterPoint) d.scale *= 10;
    } else {
      break;
    }
  }
  return d;
}

}  // namespace

Binary Decompose(std::uint32_t bits) {
  const int biased = static_cast<int>((bits >> 23) & 0xFF);
  if (biased == 0 || biased == 0xFF || (bits >> 31) != 0) {
    throw std::domain_error("only positive normal singles occur here");
  }
  // Counting the significand as an integer takes another 23 off the exponent: 1.0 becomes 2^23 *
  // 2^-23.
  return {kHidden | (bits & 0x7FFFFF), biased - 127 - 23};
}

std::uint32_t Compose(Binary value) {
  // A significand rounded up to 2^24 halves without loss. Otherwise it must already be in [2^23,
  // 2^24).
  if (value.significand == kCarry) {
    value.significand >>= 1;
    ++value.exponent;
  }
  const int biased = value.exponent + 23 + 127;
  return static_cast<std::uint32_t>(biased) << 23 |
         static_cast<std::uint32_t>(value.significand - kHidden);
}

std::uint32_t ParseToSingle(std::string_view text) {
  const Decimal d = Scan(text);
  return RoundQuotient(d.digits, d.scale, 0);
}

std::uint64_t ParseToDouble(std::string_view text) {
  const Decimal d = Scan(text);
  // Zero must not reach RoundQuotient, whose scaling loop would not end.
  if (d.digits == 0) return 0;
  Binary b = RoundQuotient(d.digits, d.scale, 0, 53);
  if (b.significand == std::uint64_t{1} << 53) {
    b.significand >>= 1;
    ++b.exponent;
  }
  const auto biased = static_cast<std::uint64_t>(b.exponent + 52 + 1023);
  return biased << 52 | (b.significand & ((std::uint64_t{1} << 52) - 1));
}

Lengths Quad(std::uint32_t frequencyBits) {
  const Binary f = Decompose(frequencyBits);
  Lengths l{};
  // The names alias l.bits in order, so their sequence here fixes the index of each length.
  auto& [driven, drivenSide, drivenHole, reflector, reflectorSide, reflectorHole, director,
         directorSide, directorHole] = l.bits;
  // 1005 / (s * 2^e) = (1005 / s) * 2^-e
  driven = RoundQuotient(1005, f.significand, -f.exponent);
  drivenSide = Quarter(driven);
  drivenHole = CornerDistance(drivenSide);
  const Binary d = Decompose(driven);
  // Multiplies and divides in integers with a single rounding at the end: 251.25 gives 263.8125.
  reflector = RoundQuotient(d.significand * 105, 100, d.exponent);
  reflectorSide = Quarter(reflector);
  reflectorHole = CornerDistance(reflectorSide);
  const Binary factor = Decompose(kDirectorFactorBits);
  // Uses the single nearest 0.95, not 95/100, as the two can round differently.
  director = RoundQuotient(d.significand * factor.significand, 1, d.exponent + factor.exponent);
  directorSide = Quarter(director);
  directorHole = CornerDistance(directorSide);
  return l;
}

std::string Feet(std::uint32_t bits) {
  const Binary b = Decompose(bits);
  // floor(s * 2^e * 10 + 1/2), all in integers.
  std::uint64_t tenths = 0;
  if (b.exponent >= 0) {
    tenths = (b.significand * 10) << b.exponent;
  } else {
    const int shift = -b.exponent;
    // Adding half a unit before the shift sends ties up: 251.25 becomes 2513 tenths.
    tenths = (b.significand * 10 + (std::uint64_t{1} << (shift - 1))) >> shift;
  }
  const auto whole = static_cast<unsigned long long>(tenths / 10);
  const auto tenth = static_cast<unsigned long long>(tenths % 10);
  char text[32];
  // The width is chosen after rounding, so 999.95 already counts as four digits and prints as
  // "%1000.0 feet", with a literal percent sign.
  std::snprintf(text, sizeof text, whole <= 999 ? "%3llu.%llu feet" : "%%%llu.%llu feet", whole,
                tenth);
  return text;
}

std::string Metres(std::uint32_t bits) {
  const Binary b = Decompose(bits);
  // Keeps k from 0 to 30, which the loop and the 128-bit products below rely on.
  if (b.exponent > 0 || b.exponent < -30) throw std::domain_error("no such length here");
  // The single's exact decimal: s * 2^-k = s * 5^k / 10^k. Times 0.3048 and
  // in thousandths: s * 5^k * 3048 / 10^(k + 1), below 2^100 for these k.
  const int k = -b.exponent;
  Wide fives = 1;
  Wide tens = 10;
  for (int i = 0; i < k; ++i) {
    fives = fives * 5;
    tens = tens * 10;
  }
  // Adding half the divisor rounds halves up: 0.625 feet is 190.5 thousandths and gives "0.191".
  const std::uint64_t thousandths =
      Divide(Wide{b.significand} * fives * 3048 + (tens >> 1), tens).quotient;
  const auto whole = static_cast<unsigned long long>(thousandths / 1000);
  const auto fraction = static_cast<unsigned long long>(thousandths % 1000);
  char text[32];
  std::snprintf(text, sizeof text, "%llu.%03llu", whole, fraction);
  return text;
}

}  // namespace quad3::exact

#pragma once
// A second evaluation of the quad arithmetic and its texts that shares no code
// and no floating-point operation with quad/: every value is an integer
// significand and a power of two, every rounding is decided by an integer
// remainder. A fault in the production code cannot hide in here as well.

#include <cstdint>
#include <string>
#include <string_view>

namespace quad3::exact {

// A positive single as significand * 2^exponent, 2^23 <= significand < 2^24.
struct Binary {
  std::uint64_t significand;
  int exponent;
};

Binary Decompose(std::uint32_t bits);
std::uint32_t Compose(Binary value);

// The text's decimal value rounded once to the nearest single, and to the
// nearest double, as bits. Texts of up to six characters only.
std::uint32_t ParseToSingle(std::string_view text);
std::uint64_t ParseToDouble(std::string_view text);

// The nine lengths, as bits, in the order of QuadDimensions.
struct Lengths {
  std::uint32_t bits[9];
};
Lengths Quad(std::uint32_t frequencyBits);

// The "###.# feet" text of a single given by its bits.
std::string Feet(std::uint32_t bits);

// The same length in metres with three decimals, halves up: "22.651".
std::string Metres(std::uint32_t bits);

}  // namespace quad3::exact

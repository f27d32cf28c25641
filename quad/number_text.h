#pragma once
// Between the screen and the arithmetic: the typed frequency to a number, and
// a length to its "###.# feet" text.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quad3 {

// Reads a decimal number: blanks skipped anywhere, the first '.' is the point,
// a second '.' or any other character ends it; no digit at all gives 0.
// The result is the spelled decimal correctly rounded to double.
double ParseNumber(std::string_view text);

// The length in tenths, halves rounded up on the exact binary value, as
// "###.# feet", or "%" and all digits when the integer part needs four to
// seven. For positive lengths below ten million feet.
std::string RenderFeet(float value);

// The tenths RenderFeet shows: floor(value * 10 + 1/2) of the exact value.
std::int64_t TenthsOfFeet(float value);

// The length in metres to the millimetre: the exact value * 0.3048, in
// millimetres, halves rounded up. For positive lengths below 2^24 feet.
std::int64_t Millimetres(float feet);

// `scaled` / 10^decimals written with exactly `decimals` decimals: (743, 1)
// is "74.3", (4004, 3) is "4.004". For scaled >= 0 and decimals up to 9.
std::string FixedPoint(std::int64_t scaled, int decimals);

// A plain decimal, digits with at most one '.' and at least one digit, of
// any length, correctly rounded to single; nothing for any other text.
std::optional<float> ParsePlainDecimal(std::string_view text);

// The decimal with the fewest digits after the point that reads back as
// `value`, the nearest of them when two do: 14.19999980926513671875 is
// "14.2". For values from 1 to below 2^24, where nine decimals always do;
// a smaller positive value that needs more gets its nearest with nine.
std::string ShortestDecimal(float value);

}  // namespace quad3

#pragma once
// Between the screen and the arithmetic: the typed frequency to a number, and
// a length to its "###.# feet" text.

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

}  // namespace quad3

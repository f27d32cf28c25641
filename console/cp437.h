#pragma once
// Code page 437, the character set of the PC text screen, mapped to Unicode so
// that every one of its 256 codes can be shown on a UTF-8 terminal as its glyph.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quad3 {

// The Unicode code point of a code's glyph. Code 0 and 255 are blanks.
char32_t Cp437ToUnicode(std::uint8_t code);

// Appends the glyph of `code` to `out` as UTF-8.
void AppendCp437AsUtf8(std::uint8_t code, std::string& out);
// The glyph of `code` as UTF-8, one to three bytes.
std::string_view Cp437AsUtf8(std::uint8_t code);

// The code whose glyph is `codePoint`, if code page 437 has one.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

}  // namespace quad3

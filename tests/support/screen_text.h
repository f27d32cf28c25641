#pragma once
// Screens as text and back, and the drawn-area check: what the tests and the
// fuzz targets need of a screen that the program itself never asks.

#include <string>
#include <string_view>

#include "console/screen_buffer.h"

namespace quad3::testing {

// Text() plus a line describing the cursor: a fixture's whole content.
std::string Dump(const Screen& screen);

// The inverse of Screen::Text(): glyphs back to codes (unknown glyphs become '?').
Screen ScreenFromText(std::string_view utf8);

// Whether every glyph lies inside kDrawnArea, and the cursor too when it shows.
bool WithinDrawnArea(const Screen& screen);

// Appends `codePoint` to `out` as UTF-8.
void AppendUtf8(char32_t codePoint, std::string& out);

}  // namespace quad3::testing

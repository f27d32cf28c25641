#pragma once
// The screen's colours as the PC's text mode has them: every cell light grey
// on black. Each host draws them in its own terms (a console attribute, SGR
// codes, CSS), all from here.

#include <cstdint>

namespace quad3 {

// A colour of the PC's text palette: bit 0 blue, 1 green, 2 red, 3 bright.
enum class PcColour : std::uint8_t { kBlack = 0, kLightGrey = 7 };

struct CellColours {
  PcColour foreground;
  PcColour background;
};

inline constexpr CellColours kScreenColours{PcColour::kLightGrey, PcColour::kBlack};

// The cell's attribute byte: the foreground in the low four bits, the
// background in the high four.
constexpr int TextAttribute(CellColours colours) {
  return static_cast<int>(colours.foreground) | static_cast<int>(colours.background) << 4;
}

// The colour's number in SGR's 30-37 and 40-47, whose bit 0 is red and bit 2
// blue; the bright half has no number there.
constexpr int SgrColourNumber(PcColour colour) {
  const int bits = static_cast<int>(colour);
  return (bits & 2) | (bits & 1) << 2 | (bits & 4) >> 2;
}

// 0xRRGGBB as the VGA's palette shows the colour: 0xAA of each primary it
// has, 0x55 of all three more when bright, and brown rather than dark yellow.
constexpr std::uint32_t PaletteRgb(PcColour colour) {
  const int bits = static_cast<int>(colour);
  std::uint32_t rgb =
      (bits & 4 ? 0xAA0000u : 0) | (bits & 2 ? 0x00AA00u : 0) | (bits & 1 ? 0xAAu : 0);
  if (bits & 8) rgb += 0x555555u;
  if (bits == 6) rgb = 0xAA5500u;
  return rgb;
}

}  // namespace quad3

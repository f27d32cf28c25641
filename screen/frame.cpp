#include "screen/frame.h"

#include <algorithm>
#include <string>

namespace quad3 {
namespace {

constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kVertical = '\xBA';
constexpr char kHorizontal = '\xCD';

void PutGlyphLine(Console& console, int row, int column, char glyph) {
  console.Locate(row, column);
  console.PutLine(std::string_view(&glyph, 1));
}

}  // namespace

// Corners first, then the sides, then the edges between the corners; the
// order matters because each write leaves the cursor where the next expects it.
void DrawFrame(Console& console, int left, int right, int top, int bottom) {
  PutGlyphLine(console, top, left, kTopLeft);
  PutGlyphLine(console, top, right, kTopRight);
  PutGlyphLine(console, bottom, left, kBottomLeft);
  PutGlyphLine(console, bottom, right, kBottomRight);
  const int lastSideRow = bottom - 1;
  for (int row = top + 1; row <= lastSideRow; ++row) {
    PutGlyphLine(console, row, left, kVertical);
    PutGlyphLine(console, row, right, kVertical);
  }
  const std::string edge(static_cast<std::size_t>(std::max(0, right - left - 1)), kHorizontal);
  console.Locate(top, left + 1);
  console.PutLine(edge);
  console.Locate(bottom, left + 1);
  console.PutText(edge);
}

}  // namespace quad3

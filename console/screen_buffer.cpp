/*
 * Holds the text screen as a grid of codes plus a cursor whose positions count from 1. Write is
 * the way in for output: control codes move the cursor or blank cells, and other codes are stored
 * and passed through Advance to EndLine, which scrolls when needed. Text reads the grid back.
 */
#include "console/screen_buffer.h"

#include <algorithm>

#include "console/cp437.h"

namespace quad3 {
namespace {

constexpr std::uint8_t kBlank = ' ';

}  // namespace

Screen::Screen() {
  Clear();
}

void Screen::Clear() {
  // The cursor's visibility and shape survive a clear.
  for (auto& row : cells_) row.fill(kBlank);
  cursor_.row = 1;
  cursor_.column = 1;
}

void Screen::MoveTo(int row, int column) {
  cursor_.row = std::clamp(row, 1, kRows);
  cursor_.column = std::clamp(column, 1, kColumns);
}

void Screen::SetCursorShape(int start, int stop) {
  cursor_.start = std::clamp(start, 0, 31);
  cursor_.stop = std::clamp(stop, 0, 31);
}

void Screen::ScrollWindow() {
  // The ranges overlap, which std::copy allows here because the target starts before the source.
  // Row 25 takes no part.
  std::copy(cells_.begin() + 1, cells_.begin() + kWindowRows, cells_.begin());
  cells_[kWindowRows - 1].fill(kBlank);
}

void Screen::EndLine() {
  cursor_.column = 1;
  if (cursor_.row >= kWindowRows) {
    ScrollWindow();
    cursor_.row = kWindowRows;
  } else {
    ++cursor_.row;
  }
}

void Screen::Advance() {
  if (cursor_.column < kColumns) {
    ++cursor_.column;
  } else {
    EndLine();
  }
}

void Screen::Write(std::uint8_t code) {
  Cursor& c = cursor_;
  switch (code) {
    case 7:  // bell: sounds nothing on the screen itself
      return;
    case 9:  // tab to the next multiple-of-eight stop
      // Columns 1 to 8 go to 9; from 73 on the stop would be 81, so it is held at 80.
      c.column = std::min(kColumns, ((c.column - 1) / 8 + 1) * 8 + 1);
      return;
    case 10:
    case 13:
      EndLine();
      return;
    case 11:  // home
      c.row = 1;
      c.column = 1;
      return;
    case 12:  // clear the text window and home
      for (int r = 0; r < kWindowRows; ++r) cells_[r].fill(kBlank);
      c.row = 1;
      c.column = 1;
      return;
    case 28:  // one column right
      if (c.column < kColumns) ++c.column;
      return;
    case 29:  // one column left, into the row above except on rows 1 and 25
      if (c.column > 1) {
        --c.column;
      } else if (c.row != 1 && c.row != kRows) {
        --c.row;
        c.column = kColumns;
      }
      return;
    case 30:  // one row up
      if (c.row > 1) --c.row;
      return;
    case 31:  // one row down
      if (c.row < kWindowRows) ++c.row;
      return;
    default:
      // A glyph in column 80 wraps at once, so one written at row 24, column 80 scrolls the window
      // immediately.
      cells_[c.row - 1][c.column - 1] = code;
      Advance();
  }
}

std::string Screen::Text() const {
  return Text(AppendCp437AsUtf8);
}

std::string Screen::Text(GlyphWriter writeGlyph) const {
  std::string text;
  for (const auto& row : cells_) {
    std::string line;
    for (std::uint8_t code : row) writeGlyph(code, line);
    // For an all-blank line the search gives npos, and npos + 1 wraps to 0, so everything is
    // erased.
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
  }
  return text;
}

}  // namespace quad3

#pragma once
// The 80 x 25 text screen as a plain value: code page 437 codes, the cursor
// and the writing rules of the PC console. Tests draw into it and compare
// whole screens; each platform's host shows it.

#include <array>
#include <cstdint>
#include <string>

namespace quad3 {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;
// Rows 1-24 form the text window that scrolls; row 25 never does.
inline constexpr int kWindowRows = 24;

// The size of a host's window onto the screen, in cells.
struct WindowSize {
  int columns = kColumns;
  int rows = kRows;
  bool operator==(const WindowSize&) const = default;
};

// What the program draws on: columns 1-78 of rows 1-23. Every cell outside
// it stays blank and the cursor shows only inside it, so a window of this
// size shows all of every screen, and an 80 x 24 terminal needs no scroll.
inline constexpr WindowSize kDrawnArea{78, 23};

inline bool HoldsDrawnArea(WindowSize window) {
  return window.columns >= kDrawnArea.columns && window.rows >= kDrawnArea.rows;
}

struct Cursor {
  int row = 1;
  int column = 1;
  bool visible = false;
  // Scan lines of the cell the cursor covers, 0-31; 6-7 is the PC's underline.
  int start = 6;
  int stop = 7;

  bool operator==(const Cursor&) const = default;
};

class Screen {
 public:
  Screen();

  std::uint8_t At(int row, int column) const { return cells_[row - 1][column - 1]; }
  void Set(int row, int column, std::uint8_t code) { cells_[row - 1][column - 1] = code; }
  // A whole row's codes, so that rows can be compared at once.
  const std::array<std::uint8_t, kColumns>& Row(int row) const { return cells_[row - 1]; }
  const Cursor& cursor() const { return cursor_; }

  // All 25 rows blank, cursor home.
  void Clear();
  // Positions are clamped to the screen.
  void MoveTo(int row, int column);
  void SetCursorVisible(bool visible) { cursor_.visible = visible; }
  void SetCursorShape(int start, int stop);

  // One code at the cursor, as the console writes text: control codes act,
  // everything else is a glyph and the cursor moves one column right.
  void Write(std::uint8_t code);
  // End of line: column 1 of the next row, scrolling the text window from row 24 or 25.
  void EndLine();

  // Appends how one cell's code is written out.
  using GlyphWriter = void (*)(std::uint8_t code, std::string& out);

  // The whole screen as 25 UTF-8 lines with trailing blanks removed.
  std::string Text() const;
  // The same lines with each cell written by `writeGlyph`.
  std::string Text(GlyphWriter writeGlyph) const;

  bool operator==(const Screen&) const = default;
  // The same codes in every cell, wherever the cursor.
  bool SameCells(const Screen& other) const { return cells_ == other.cells_; }

 private:
  void ScrollWindow();
  void Advance();

  std::array<std::array<std::uint8_t, kColumns>, kRows> cells_;
  Cursor cursor_;
};

}  // namespace quad3

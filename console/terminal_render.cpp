#include "console/terminal_render.h"

#include <iterator>

#include "console/cp437.h"

namespace quad3 {
namespace {

constexpr std::string_view kClearDisplay = "\x1b[H\x1b[2J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// A gap longer than this costs more to rewrite than any cursor move over it.
constexpr int kLongestGapWorthRewriting = 5;

std::string Csi(int count, char final) {
  std::string sequence = "\x1b[";
  if (count != 1) sequence += std::to_string(count);
  sequence += final;
  return sequence;
}

std::string CursorPosition(int row, int column) {
  std::string sequence = "\x1b[";
  if (row != 1 || column != 1) sequence += std::to_string(row);
  if (column != 1) sequence += ";" + std::to_string(column);
  sequence += 'H';
  return sequence;
}

void KeepShorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

bool SameGlyph(std::uint8_t a, std::uint8_t b) {
  return Cp437ToUnicode(a) == Cp437ToUnicode(b);
}

// The model keeps the PC's start-up shape until the program asks for another;
// that shape stands for the terminal's own, every other one for a block.
int CursorStyle(const Cursor& cursor) {
  const Cursor initial;
  return cursor.start == initial.start && cursor.stop == initial.stop ? 0 : 2;
}

}  // namespace

std::string TerminalModesOn() {
  std::string sequence;
  for (const TerminalMode& mode : kTerminalModes) sequence += mode.on;
  return sequence;
}

std::string TerminalModesOff() {
  std::string sequence;
  for (auto mode = std::rbegin(kTerminalModes); mode != std::rend(kTerminalModes); ++mode) {
    sequence += mode->off;
  }
  return sequence;
}

void TerminalRenderer::Start(std::string& out) {
  out += TerminalModesOn();
  started_ = true;
  cursorVisible_ = false;
  cursorStyle_.reset();
  at_.reset();
}

void TerminalRenderer::Clear(std::string& out) {
  if (!started_) Start(out);
  clearPending_ = true;
}

void TerminalRenderer::Redraw(std::string& out) {
  if (!started_) return;
  Start(out);
  clearPending_ = true;
}

void TerminalRenderer::RenderNotice(std::string_view text, std::string& out) {
  if (!started_) Start(out);
  if (cursorVisible_ != false) out += kHideCursor;
  cursorVisible_ = false;
  out += kClearDisplay;
  out += text;
  at_.reset();
  clearPending_ = true;
}

void TerminalRenderer::Leave(std::string& out) {
  if (!started_) return;
  out += TerminalModesOff();
  started_ = false;
}

void TerminalRenderer::Render(const Screen& screen, std::string& out) {
  if (!started_) Start(out);
  if (clearPending_) {
    out += kClearDisplay;
    shown_ = Screen();
    at_ = Position{1, 1};
    clearPending_ = false;
    displayKnown_ = true;
  }
  DrawCells(screen, out);
  PlaceCursor(screen.cursor(), out);
}

void TerminalRenderer::DrawCells(const Screen& screen, std::string& out) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const std::uint8_t code = screen.At(row, column);
      if (SameGlyph(code, shown_.At(row, column))) continue;
      MoveTo({row, column}, out);
      AppendCp437AsUtf8(code, out);
      shown_.Set(row, column, code);
      // Without autowrap the cursor stays in the last column; terminals differ
      // in how they count it there, so it is placed afresh afterwards.
      if (column < kColumns) {
        at_ = Position{row, column + 1};
      } else {
        at_.reset();
      }
    }
  }
}

void TerminalRenderer::PlaceCursor(const Cursor& cursor, std::string& out) {
  if (!cursor.visible) {
    if (cursorVisible_ != false) out += kHideCursor;
    cursorVisible_ = false;
    return;
  }
  MoveTo({cursor.row, cursor.column}, out);
  const int style = CursorStyle(cursor);
  if (cursorStyle_ != style) out += "\x1b[" + std::to_string(style) + " q";
  cursorStyle_ = style;
  if (cursorVisible_ != true) out += kShowCursor;
  cursorVisible_ = true;
}

void TerminalRenderer::MoveTo(Position to, std::string& out) {
  if (at_ == to) return;
  std::string best = CursorPosition(to.row, to.column);
  if (at_) {
    std::string vertical;
    if (to.row != at_->row) {
      vertical = to.row > at_->row ? Csi(to.row - at_->row, 'B') : Csi(at_->row - to.row, 'A');
      KeepShorter(vertical, "\x1b[" + std::to_string(to.row) + "d");
    }
    KeepShorter(best, vertical + HorizontalMove(to.row, at_->column, to.column));
    // Next line, first column; only above the last row, where it would scroll.
    if (to.row == at_->row + 1 && at_->row < kRows) {
      KeepShorter(best,
                  "\x1b"
                  "E" +
                      ForwardMove(to.row, 1, to.column));
    }
  }
  out += best;
  at_ = to;
}

std::string TerminalRenderer::HorizontalMove(int row, int from, int to) const {
  if (from == to) return {};
  std::string best = Csi(to, 'G');
  if (to > from) {
    KeepShorter(best, ForwardMove(row, from, to));
  } else {
    KeepShorter(best, Csi(from - to, 'D'));
    if (from - to <= 3) KeepShorter(best, std::string(from - to, '\b'));
  }
  KeepShorter(best, "\r" + ForwardMove(row, 1, to));
  return best;
}

// From `from` to `to` on the same row, to the right: a cursor move, or
// simply writing the cells in between again when that is shorter.
std::string TerminalRenderer::ForwardMove(int row, int from, int to) const {
  if (from == to) return {};
  std::string best = Csi(to - from, 'C');
  if (displayKnown_ && to - from <= kLongestGapWorthRewriting) {
    std::string gap;
    for (int column = from; column < to; ++column) AppendCp437AsUtf8(shown_.At(row, column), gap);
    KeepShorter(best, std::move(gap));
  }
  return best;
}

}  // namespace quad3

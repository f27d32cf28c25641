#pragma once
// A terminal emulator in memory (libvterm) for tests: bytes go in, and the
// cells, cursor, bells and scrolled lines come out, so tests check what a
// person would see rather than which escape sequences were chosen.

#include <vterm.h>

#include <memory>
#include <ostream>
#include <string>
#include <string_view>

#include "console/screen_buffer.h"
#include "tests/support/screen_text.h"

namespace quad3::testing {

// What a program may change in a terminal and must give back: the cursor's
// visibility and shape (a steady block is a shape of its own), the pen and
// whether a line wraps at the last column.
struct TerminalModes {
  bool cursorVisible;
  int cursorShape;
  bool cursorBlink;
  VTermColor foreground;
  VTermColor background;
  bool bold, underline, italic, blink, reverse;
  bool autowrap;

  bool operator==(const TerminalModes& other) const {
    return cursorVisible == other.cursorVisible && cursorShape == other.cursorShape &&
           cursorBlink == other.cursorBlink &&
           vterm_color_is_equal(&foreground, &other.foreground) &&
           vterm_color_is_equal(&background, &other.background) && bold == other.bold &&
           underline == other.underline && italic == other.italic && blink == other.blink &&
           reverse == other.reverse && autowrap == other.autowrap;
  }
};

inline std::ostream& operator<<(std::ostream& out, const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour)) {
    return out << "default";
  }
  if (VTERM_COLOR_IS_INDEXED(&colour)) return out << "colour " << int(colour.indexed.idx);
  return out << "rgb " << int(colour.rgb.red) << "," << int(colour.rgb.green) << ","
             << int(colour.rgb.blue);
}

inline std::ostream& operator<<(std::ostream& out, const TerminalModes& modes) {
  return out << "cursor " << (modes.cursorVisible ? "shown" : "hidden") << ", shape "
             << modes.cursorShape << (modes.cursorBlink ? " blinking" : " steady") << "; pen "
             << modes.foreground << " on " << modes.background << (modes.bold ? ", bold" : "")
             << (modes.underline ? ", underlined" : "") << (modes.italic ? ", italic" : "")
             << (modes.blink ? ", blinking" : "") << (modes.reverse ? ", reversed" : "")
             << (modes.autowrap ? "; autowrap" : "; no autowrap");
}

class VirtualTerminal {
 public:
  explicit VirtualTerminal(int rows = kRows, int columns = kColumns)
      : vt_(vterm_new(rows, columns), vterm_free), rows_(rows), columns_(columns) {
    vterm_set_utf8(vt_.get(), 1);
    screen_ = vterm_obtain_screen(vt_.get());
    vterm_screen_set_callbacks(screen_, &kCallbacks, this);
    vterm_screen_reset(screen_, 1);
  }

  void Feed(std::string_view bytes) { vterm_input_write(vt_.get(), bytes.data(), bytes.size()); }

  void Resize(int rows, int columns) {
    rows_ = rows;
    columns_ = columns;
    vterm_set_size(vt_.get(), rows, columns);
  }

  // The code point shown at row, column (1-based); blanks as spaces.
  char32_t At(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  }
  VTermScreenCell Cell(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    return cell;
  }

  // Rows 1-25 of the display as Screen::Text() writes a model.
  std::string Text() const {
    std::string text;
    for (int row = 1; row <= kRows; ++row) {
      std::string line;
      for (int column = 1; column <= kColumns; ++column) AppendUtf8(At(row, column), line);
      line.erase(line.find_last_not_of(' ') + 1);
      text += line + "\n";
    }
    return text;
  }

  int cursorRow() const { return CursorPos().row + 1; }
  int cursorColumn() const { return CursorPos().col + 1; }
  bool cursorVisible() const { return cursorVisible_; }
  int cursorShape() const { return cursorShape_; }
  bool cursorBlink() const { return cursorBlink_; }
  int bells() const { return bells_; }
  int scrolledLines() const { return scrolledLines_; }

  // The modes as they stand, found out by writing two cells from the top
  // row's last column on: the pen's cell, and one that wraps or not. So this
  // changes the display and the cursor, and comes last.
  TerminalModes Modes() {
    Feed("\x1b[1;" + std::to_string(columns_) + "HXY");
    const VTermScreenCell pen = Cell(1, columns_);
    return {cursorVisible_,
            cursorShape_,
            cursorBlink_,
            pen.fg,
            pen.bg,
            pen.attrs.bold != 0,
            pen.attrs.underline != 0,
            pen.attrs.italic != 0,
            pen.attrs.blink != 0,
            pen.attrs.reverse != 0,
            At(2, 1) == U'Y'};
  }

 private:
  VTermPos CursorPos() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_.get()), &pos);
    return pos;
  }

  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* self = static_cast<VirtualTerminal*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) self->cursorVisible_ = value->boolean != 0;
    if (prop == VTERM_PROP_CURSORSHAPE) self->cursorShape_ = value->number;
    if (prop == VTERM_PROP_CURSORBLINK) self->cursorBlink_ = value->boolean != 0;
    return 1;
  }
  static int OnBell(void* user) {
    ++static_cast<VirtualTerminal*>(user)->bells_;
    return 1;
  }
  static int OnPushLine(int, const VTermScreenCell*, void* user) {
    ++static_cast<VirtualTerminal*>(user)->scrolledLines_;
    return 1;
  }

  static constexpr VTermScreenCallbacks kCallbacks = {nullptr, nullptr, nullptr,    OnTermProp,
                                                      OnBell,  nullptr, OnPushLine, nullptr};

  std::unique_ptr<VTerm, void (*)(VTerm*)> vt_;
  VTermScreen* screen_ = nullptr;
  int rows_;
  int columns_;
  bool cursorVisible_ = true;
  int cursorShape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  bool cursorBlink_ = true;
  int bells_ = 0;
  int scrolledLines_ = 0;
};

}  // namespace quad3::testing

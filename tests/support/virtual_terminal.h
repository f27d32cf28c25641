#pragma once
// A terminal emulator in memory (libvterm) for tests: bytes go in, and the
// cells, cursor, bells and scrolled lines come out, so tests check what a
// person would see rather than which escape sequences were chosen.

#include <vterm.h>

#include <memory>
#include <string>
#include <string_view>

#include "console/screen_buffer.h"
#include "tests/support/screen_text.h"

namespace quad3::testing {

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
  int bells() const { return bells_; }
  int scrolledLines() const { return scrolledLines_; }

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
  int bells_ = 0;
  int scrolledLines_ = 0;
};

}  // namespace quad3::testing

#pragma once
// Turns the 80 x 25 model into the bytes a UTF-8 terminal needs to show it:
// only cells that differ from what the display already shows, with the
// cheapest cursor moves between them. Pure, so every byte can be checked
// without a terminal.

#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"

namespace quad3 {

// Every mode the program switches on, beside the sequence that switches it
// off again. They go on in this order and come off in the reverse one.
struct TerminalMode {
  std::string_view on;
  std::string_view off;
};
inline constexpr TerminalMode kTerminalModes[] = {
    // No autowrap: a glyph written in the last column can never scroll the display.
    {"\x1b[?7l", "\x1b[?7h"},
    // Light grey on black; the reset gives the shell its own colours back.
    {"\x1b[0;37;40m", "\x1b[0m"},
    // Cursor hidden; afterwards visible again in the terminal's own shape.
    {"\x1b[?25l", "\x1b[0 q\x1b[?25h"},
};

std::string TerminalModesOn();
std::string TerminalModesOff();

// Where the cursor goes when the program ends other than through its own
// exit (a signal, an exception): below the drawing, so a shell prompt or an
// error message does not land in the middle of it.
inline constexpr std::string_view kParkBelowScreen = "\x1b[25;1H\r\n";

class TerminalRenderer {
 public:
  // The model was cleared: the next Render erases the display first.
  void Clear(std::string& out);
  // Appends the bytes that bring the display from what it shows to `screen`.
  void Render(const Screen& screen, std::string& out);
  // The display can no longer be trusted (resized, or given back to the shell
  // and returned): switch the modes on again and draw everything afresh at
  // the next Render. Nothing happens before the program first drew.
  void Redraw(std::string& out);
  // Replaces the picture by a one-line message at the top left; the next
  // Render draws the whole screen again.
  void RenderNotice(std::string_view text, std::string& out);
  // Switches the modes off again; the display keeps what it shows.
  void Leave(std::string& out);

  // True once anything was written, until Leave.
  bool started() const { return started_; }

 private:
  struct Position {
    int row;
    int column;
    bool operator==(const Position&) const = default;
  };

  void Start(std::string& out);
  void DrawCells(const Screen& screen, std::string& out);
  void PlaceCursor(const Cursor& cursor, std::string& out);
  void MoveTo(Position to, std::string& out);
  std::string ForwardMove(int row, int from, int to) const;
  std::string HorizontalMove(int row, int from, int to) const;

  bool started_ = false;
  bool clearPending_ = false;
  // False until the first clear: before it the display holds what was there
  // at start, so no cell may be written again merely to move past it.
  bool displayKnown_ = false;
  // The codes on the display; a blank stands for whatever was there before the first Clear.
  Screen shown_;
  // Where the terminal's cursor is, when that is known.
  std::optional<Position> at_;
  std::optional<bool> cursorVisible_;
  std::optional<int> cursorStyle_;
};

}  // namespace quad3

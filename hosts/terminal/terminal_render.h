#pragma once
// Turns the 80 x 25 model into the bytes a terminal needs to show it:
// only cells that differ from what the display already shows, with the
// cheapest cursor moves between them. Pure, so every byte can be checked
// without a terminal.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "console/screen_buffer.h"
#include "hosts/terminal/terminal_profile.h"

namespace quad3 {

// The screen as Screen::Text() writes it, in the characters of the profile:
// where UTF-8 cannot be shown, each code as the printable ASCII character it
// is drawn as (double frames become + = |, the field's glyphs < and #).
std::string PlainText(const Screen& screen, const TerminalProfile& profile);

// Every mode the program switches on (no autowrap, grey on black unless the
// profile has no colours, cursor hidden), and the sequence that switches
// them off again in reverse order, the cursor's shape the terminal's own: all
// of them, as a signal must, not knowing which the program changed.
std::string TerminalModesOn(const TerminalProfile& profile = {});
std::string TerminalModesOff(const TerminalProfile& profile = {});

// Where the cursor goes when the program ends other than through its own
// exit (a signal, an exception): the line below the last row drawn on, so a
// shell prompt or an error message does not land in the middle of the
// drawing; an 80 x 24 window has that line without scrolling.
inline constexpr std::string_view kParkBelowScreen = "\x1b[23;1H\r\n";
static_assert(kDrawnArea.rows == 23);

class TerminalRenderer {
 public:
  explicit TerminalRenderer(const TerminalProfile& profile = {});

  // The model was cleared: the next Render erases the display first.
  void Clear();
  // The terminal's window, which may be smaller than the screen: cells
  // beyond it are never written, nor a hidden cursor moved there. A change
  // takes effect with the next Redraw.
  void SetWindow(WindowSize window) { window_ = window; }
  // Appends the bytes that bring the display from what it shows to `screen`.
  void Render(const Screen& screen, std::string& out);
  // The display can no longer be trusted (resized, or given back to the shell
  // and returned): switch the modes on again and draw everything afresh at
  // the next Render. Nothing happens before the program first drew.
  void Redraw(std::string& out);
  // Replaces the picture by a message at the top left, each line of it
  // within the window; the next Render draws the whole screen again.
  void RenderNotice(std::span<const std::string> lines, std::string& out);
  // Switches off the modes the terminal does not already have as it had
  // them (a shown cursor, its own shape); the display keeps what it shows. A
  // cursor the program shows beyond the window goes to a fresh line below the
  // drawing instead, where the shell's prompt belongs.
  void Leave(std::string& out);

  // True once anything was written, until Leave.
  bool started() const { return started_; }

  struct Position {
    int row;
    int column;
    bool operator==(const Position&) const = default;
  };
  // What the display shows, as far as it is known.
  struct Display {
    // The codes on the display; a blank stands for whatever was there before the first Clear.
    Screen shown;
    // Where the terminal's cursor is, when that is known.
    std::optional<Position> at;
    std::optional<bool> cursorVisible;
    std::optional<CursorStyle> cursorStyle;
    // The program shows the cursor where the window does not reach.
    bool cursorBeyondWindow = false;
    bool operator==(const Display&) const = default;
  };
  const Display& display() const { return display_; }
  // The first picture went out already, as `display` says it left the
  // terminal, in bytes this renderer made at build time: it goes on from
  // there as from its own first Clear and Render.
  void StartFrom(const Display& display);

  // Equal renderers write the same bytes for every picture that follows.
  bool operator==(const TerminalRenderer&) const = default;

 private:
  // A code's bytes on this terminal; two codes look alike when these are equal.
  struct GlyphBytes {
    std::array<char, 3> bytes;
    std::uint8_t length;
    bool operator==(const GlyphBytes&) const = default;
  };

  void Start(std::string& out);
  // The bytes that draw a code on this terminal.
  std::string_view Glyph(std::uint8_t code) const;
  bool SameGlyph(std::uint8_t a, std::uint8_t b) const;
  void DrawCells(const Screen& screen, std::string& out);
  void PlaceCursor(const Cursor& cursor, std::string& out);
  void MoveTo(Position to, std::string& out);
  // Each way of moving the cursor is priced before one is chosen: these
  // return a move's length in bytes, and write it to `out` only when given.
  std::size_t ForwardMove(int row, int from, int to, std::string* out) const;
  std::size_t HorizontalMove(int row, int from, int to, std::string* out) const;
  std::size_t VerticalMove(int from, int to, std::string* out) const;

  // The window's last row and column that the screen reaches.
  int LastRow() const;
  int LastColumn() const;

  TerminalProfile profile_;
  WindowSize window_;
  // Looked up once for all 256 codes: every cell of a first picture needs one.
  std::array<GlyphBytes, 256> glyphs_;
  // Erases the display, then draws every cell of `screen`.
  void EraseAndDraw(const Screen& screen, std::string& out);
  void DrawChanges(const Screen& screen, std::string& out);

  bool started_ = false;
  bool clearPending_ = false;
  // Whether the display shows what was last drawn. Not before the first
  // picture (it holds what was there at start, so no cell may be written
  // again merely to move past it), nor after a resize, a return from a stop
  // or a notice: the next picture then erases it first.
  bool displayKnown_ = false;
  Display display_;
};

// The program's first picture as ready bytes, made at build time by this
// renderer from a cold start (tools/ready_screens.cpp), with the display
// they leave, in constants that cost nothing to load.
struct ReadyScreen {
  TerminalProfile profile;
  // Every window at least this large gives the same bytes and display.
  WindowSize leastWindow;
  std::string_view bytes;
  // The display they leave: the codes, kRows x kColumns row by row, and the cursor.
  std::string_view cells;
  std::optional<TerminalRenderer::Position> at;
  std::optional<bool> cursorVisible;
  std::optional<CursorStyle> cursorStyle;
  bool cursorBeyondWindow = false;
};

TerminalRenderer::Display DisplayOf(const ReadyScreen& ready);

}  // namespace quad3

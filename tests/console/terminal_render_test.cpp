/*
 * Checks the renderer by feeding its bytes to a virtual terminal and comparing the result with the
 * screen model, and by looking at the bytes themselves where their number or order matters. The
 * renderer remembers what it has already sent and appends only the differences, so a terminal must
 * receive each piece of output once and in order. Clear begins a session on an emptied display,
 * Render brings it up to date, Redraw makes the next Render send everything again, and Leave puts
 * the terminal's modes back.
 */
#include "console/terminal_render.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "tests/console/virtual_terminal.h"

namespace quad3 {
namespace {

using testing::VirtualTerminal;

// Strips escape sequences and returns the code points left, that is, what the
// terminal is asked to print plus any stray control characters.
std::u32string PrintedCodePoints(std::string_view bytes) {
  // Expects whole UTF-8 characters, since the bytes after a lead byte are read without looking for
  // the end. An escape that is the very last byte is kept as a code point, so a test for control
  // characters will see it.
  std::u32string printed;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.substr(pos, 2) == "\x1b[") {
      pos += 2;
      while (pos < bytes.size() && !(bytes[pos] >= 0x40 && bytes[pos] <= 0x7E)) ++pos;
      // Steps over the final byte, the first one from 0x40 to 0x7E. In "\x1b[2 q" the 2 and the
      // space lie below that range and the q ends the sequence.
      ++pos;
      continue;
    }
    if (bytes[pos] == '\x1b' && pos + 1 < bytes.size()) {  // a two-byte escape such as NEL
      pos += 2;
      continue;
    }
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    // The count of following bytes also gives the mask for the lead byte. For E2 96 A0 extra is 2
    // and the mask 0x0F, so cp goes from 0x2 to 0x96 and then to 0x25A0.
    const int extra = lead < 0x80 ? 0 : lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
    char32_t cp = extra == 0 ? lead : lead & (0x3F >> extra);
    for (int i = 1; i <= extra; ++i) cp = (cp << 6) | (bytes[pos + i] & 0x3F);
    printed += cp;
    pos += 1 + extra;
  }
  return printed;
}

// Drops only carriage return and backspace, which are legitimate short cursor moves. Other control
// characters, a line feed for one, stay in and can still fail a test.
std::u32string WithoutMoves(std::u32string printed) {
  std::erase_if(printed, [](char32_t cp) { return cp == U'\r' || cp == U'\b'; });
  return printed;
}

Screen WithText(int row, int column, std::string_view text) {
  Screen screen;
  screen.MoveTo(row, column);
  // The text is taken as raw screen codes, so "\xFE" is code 254. The cast keeps codes above 127
  // from turning negative where char is signed.
  for (char c : text) screen.Write(static_cast<std::uint8_t>(c));
  return screen;
}

// Returns the bytes of this update alone, but the renderer counts them as sent. A caller that
// drops them leaves its terminal behind the model.
std::string Rendered(TerminalRenderer& renderer, const Screen& screen) {
  std::string out;
  renderer.Render(screen, out);
  return out;
}

TEST(TerminalRenderer, WritesNothingUntilAskedAndNeverErasesBeforeTheFirstClear) {
  TerminalRenderer renderer;
  std::string out;
  renderer.Leave(out);
  renderer.Redraw(out);
  EXPECT_EQ(out, "");

  VirtualTerminal terminal;
  terminal.Feed("left by the shell");
  // Rendering without a Clear first writes HI over the shell's text and leaves the rest of the
  // display alone.
  terminal.Feed(Rendered(renderer, WithText(5, 3, "HI")));
  EXPECT_EQ(terminal.At(1, 1), U'l');
  EXPECT_EQ(terminal.At(5, 3), U'H');
  EXPECT_FALSE(terminal.cursorVisible());

  out.clear();
  renderer.Clear(out);
  // The model has not changed, so HI comes back only if Clear also made the renderer forget what
  // it had drawn.
  terminal.Feed(out + Rendered(renderer, WithText(5, 3, "HI")));
  EXPECT_EQ(terminal.Text(), WithText(5, 3, "HI").Text());
}

// Guards a cell's code reaching the terminal as a control byte (a bell, a
// line feed, an escape, a C1 code) instead of its glyph.
TEST(TerminalRenderer, DrawsEveryCodeAsItsGlyph) {
  Screen screen;
  // Puts 64 codes on a row, so all 256 fill rows 1 to 4; code 200 lands at row 4, column 9.
  for (int code = 0; code < 256; ++code) screen.Set(1 + code / 64, 1 + code % 64, code);
  screen.Set(25, 80, 13);  // the last cell, where a control byte would do the most harm
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear(out);
  renderer.Render(screen, out);

  for (char32_t cp : WithoutMoves(PrintedCodePoints(out))) {
    // The ranges are the C0 controls, delete and the C1 controls. The unary plus makes a number of
    // cp, because C++20 streams refuse a char32_t.
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) << "control U+" << std::hex << +cp;
  }
  VirtualTerminal terminal;
  terminal.Feed(out);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(terminal.At(1 + code / 64, 1 + code % 64), Cp437ToUnicode(code)) << "code " << code;
  }
  EXPECT_EQ(terminal.At(25, 80), Cp437ToUnicode(13));
  // Filling the bottom right cell must not wrap the cursor and push the display up.
  EXPECT_EQ(terminal.scrolledLines(), 0);
}

TEST(TerminalRenderer, WritesOnlyTheCellsThatChanged) {
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear(out);
  Screen screen = WithText(4, 11, "ENTER FREQUENCY");
  renderer.Render(screen, out);
  EXPECT_EQ(Rendered(renderer, screen), "");

  screen.Set(4, 17, 'X');
  screen.Set(20, 70, 254);
  const std::string update = Rendered(renderer, screen);
  // The X replaces the F at column 17, and 254 is the square U+25A0. Any unchanged cell sent along
  // with them would show up between the two.
  EXPECT_EQ(WithoutMoves(PrintedCodePoints(update)), U"X\u25A0");
  VirtualTerminal terminal;
  terminal.Feed(out + update);
  EXPECT_EQ(terminal.Text(), screen.Text());
}

TEST(TerminalRenderer, ShowsABlockCursorOnlyWhileTheModelsIsVisible) {
  TerminalRenderer renderer;
  VirtualTerminal terminal;
  std::string out;
  renderer.Clear(out);
  Screen screen = WithText(4, 63, "\xFE\xFE\xFE");
  renderer.Render(screen, out);
  terminal.Feed(out);
  EXPECT_FALSE(terminal.cursorVisible());

  screen.MoveTo(4, 63);
  screen.SetCursorShape(0, 7);
  screen.SetCursorVisible(true);
  std::string shown = Rendered(renderer, screen);
  EXPECT_NE(shown.find("\x1b[2 q"), std::string::npos);
  terminal.Feed(shown);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 4);
  EXPECT_EQ(terminal.cursorColumn(), 63);
  EXPECT_EQ(Rendered(renderer, screen), "") << "an unchanged cursor is not sent again";

  screen.SetCursorVisible(false);
  terminal.Feed(Rendered(renderer, screen));
  EXPECT_FALSE(terminal.cursorVisible());

  // The start-up shape, as the console restores it at exit, is the terminal's own.
  screen.SetCursorShape(6, 7);
  screen.SetCursorVisible(true);
  screen.MoveTo(13, 1);
  shown = Rendered(renderer, screen);
  EXPECT_NE(shown.find("\x1b[0 q"), std::string::npos);
  terminal.Feed(shown);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 13);
  EXPECT_EQ(terminal.cursorColumn(), 1);
}

TEST(TerminalRenderer, SetsGreyOnBlackAndUndoesEveryModeInReverse) {
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear(out);
  renderer.Render(WithText(1, 1, "A"), out);
  VirtualTerminal terminal;
  terminal.Feed(out);
  const VTermScreenCell cell = terminal.Cell(1, 1);
  // The index may be read only from an indexed colour, so the test stops here if either colour is
  // of another kind.
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg));
  EXPECT_EQ(cell.fg.indexed.idx, 7);
  EXPECT_EQ(cell.bg.indexed.idx, 0);

  std::string leave;
  renderer.Leave(leave);
  // The exact string fixes the order: cursor shape, cursor shown, colours reset, automatic wrap on
  // again.
  EXPECT_EQ(leave, "\x1b[0 q\x1b[?25h\x1b[0m\x1b[?7h");
  EXPECT_FALSE(renderer.started());
}

TEST(TerminalRenderer, RedrawsEverythingOnAFreshDisplay) {
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear(out);
  Screen screen = WithText(12, 22, "73 AND GOOD DX");
  renderer.Render(screen, out);

  // This terminal never got the first output, so only a complete repaint can make it match the
  // model.
  VirtualTerminal resized;
  resized.Feed("garbage after a resize");
  out.clear();
  renderer.Redraw(out);
  renderer.Render(screen, out);
  resized.Feed(out);
  EXPECT_EQ(resized.Text(), screen.Text());

  out.clear();
  renderer.RenderNotice("quad3 needs an 80 x 25 terminal", out);
  resized.Feed(out);
  EXPECT_EQ(resized.Text(), WithText(1, 1, "quad3 needs an 80 x 25 terminal").Text());
  // The notice replaced the picture, so the same unchanged screen has to be sent in full again.
  resized.Feed(Rendered(renderer, screen));
  EXPECT_EQ(resized.Text(), screen.Text());
}

// Guards cursor-move arithmetic: any wrong move shows up as a cell in the wrong place.
TEST(TerminalRenderer, KeepsTheDisplayEqualToTheModelOverManyUpdates) {
  // The fixed seed keeps the generator's sequence the same from run to run, so that a failing
  // round can be repeated.
  std::mt19937 random(437);
  std::uniform_int_distribution<int> row(1, kRows), column(1, kColumns), code(0, 255), count(1, 40);
  TerminalRenderer renderer;
  VirtualTerminal terminal;
  Screen screen;
  std::string out;
  renderer.Clear(out);
  for (int round = 0; round < 200; ++round) {
    // Clears model and renderer together in rounds 49, 99, 149 and 199, so that updates after a
    // fresh start are covered too.
    if (round % 50 == 49) {
      screen.Clear();
      renderer.Clear(out);
    }
    for (int n = count(random); n > 0; --n) screen.Set(row(random), column(random), code(random));
    // Runs along a row, with short unchanged gaps, as text and frames give them.
    const int r = row(random);
    // The step is 1 to 4 columns, which leaves gaps of 0 to 3 untouched cells between the letters.
    for (int c = column(random); c <= kColumns; c += 1 + count(random) % 4) screen.Set(r, c, 'A');
    screen.MoveTo(row(random), column(random));
    screen.SetCursorVisible(round % 3 == 0);
    renderer.Render(screen, out);
    terminal.Feed(out);
    out.clear();
    ASSERT_EQ(terminal.Text(), screen.Text()) << "round " << round;
    // A hidden cursor may be left wherever the last write ended, so its place is compared only
    // while it shows.
    if (screen.cursor().visible) {
      ASSERT_EQ(terminal.cursorRow(), screen.cursor().row);
      ASSERT_EQ(terminal.cursorColumn(), screen.cursor().column);
    }
  }
  EXPECT_EQ(terminal.scrolledLines(), 0);
}

// Guards drawing blanks or placing the cursor afresh for every cell: each run
// of glyphs may cost one short move, no more.
TEST(TerminalRenderer, SpendsFewBytesOnMovesForAFramedScreen) {
  Screen screen;
  screen.Set(2, 2, 201);
  for (int c = 3; c <= 77; ++c) screen.Set(2, c, 205), screen.Set(22, c, 205);
  screen.Set(2, 78, 187);
  for (int r = 3; r <= 21; ++r) screen.Set(r, 2, 186), screen.Set(r, 78, 186);
  screen.Set(22, 2, 200);
  screen.Set(22, 78, 188);
  const std::vector<std::pair<int, std::string>> lines = {
      {7, " THIS PROGRAM WILL FIGURE THE WIRE SIZES FOR A 3 ELEMENT QUAD AND"},
      {13, " FORMULAS USED ARE:"},
      {15, " WAVELENGTH = 1005/FREQ IN MHZ."}};
  for (const auto& [r, text] : lines) {
    for (std::size_t i = 0; i < text.size(); ++i) screen.Set(r, 6 + i, text[i]);
  }
  std::size_t glyphBytes = 0;
  int runs = 0;
  for (int r = 1; r <= kRows; ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      if (screen.At(r, c) == ' ') continue;
      std::string glyph;
      AppendCp437AsUtf8(screen.At(r, c), glyph);
      glyphBytes += glyph.size();
      // A run starts at column 1 or after a blank. Row 13 has five: the left frame, three words
      // and the right frame, which allows 20 bytes for moves.
      if (c == 1 || screen.At(r, c - 1) == ' ') ++runs;
    }
  }
  TerminalRenderer renderer;
  std::string setup;
  // What Clear writes goes into a string of its own so that it does not count against the limit.
  renderer.Clear(setup);
  const std::string drawn = Rendered(renderer, screen);
  // The limit is on the total, so a longer move across a wide gap has to be made up for by cheaper
  // ones elsewhere.
  EXPECT_LE(drawn.size(), glyphBytes + 4 * runs)
      << glyphBytes << " glyph bytes, " << runs << " runs";
}

}  // namespace
}  // namespace quad3

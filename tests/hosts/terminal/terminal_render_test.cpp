#include "hosts/terminal/terminal_render.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "console/cp437.h"
#include "hosts/common/utf8.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_text.h"
#include "tests/support/virtual_terminal.h"

namespace quad3 {
namespace {

using testing::VirtualTerminal;

// Strips escape sequences and returns the code points left, that is, what the
// terminal is asked to print plus any stray control characters.
std::u32string PrintedCodePoints(std::string_view bytes) {
  std::u32string printed;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (bytes.substr(pos, 2) == "\x1b[") {
      pos += 2;
      while (pos < bytes.size() && !(bytes[pos] >= 0x40 && bytes[pos] <= 0x7E)) ++pos;
      ++pos;
      continue;
    }
    if (bytes[pos] == '\x1b' && pos + 1 < bytes.size()) {  // a two-byte escape such as NEL
      pos += 2;
      continue;
    }
    const Utf8Character character = DecodeUtf8(bytes.substr(pos));
    const bool valid = character.status == Utf8Character::Status::kValid;
    printed += valid ? character.codePoint : U'\uFFFD';
    pos += character.length;
  }
  return printed;
}

std::u32string WithoutMoves(std::u32string printed) {
  std::erase_if(printed, [](char32_t cp) { return cp == U'\r' || cp == U'\b'; });
  return printed;
}

Screen WithText(int row, int column, std::string_view text) {
  Screen screen;
  screen.MoveTo(row, column);
  for (char c : text) screen.Write(static_cast<std::uint8_t>(c));
  return screen;
}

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
  terminal.Feed(Rendered(renderer, WithText(5, 3, "HI")));
  EXPECT_EQ(terminal.At(1, 1), U'l');
  EXPECT_EQ(terminal.At(5, 3), U'H');
  EXPECT_FALSE(terminal.cursorVisible());

  out.clear();
  renderer.Clear();
  terminal.Feed(out + Rendered(renderer, WithText(5, 3, "HI")));
  EXPECT_EQ(terminal.Text(), WithText(5, 3, "HI").Text());
}

// Guards a cell's code reaching the terminal as a control byte (a bell, a
// line feed, an escape, a C1 code) instead of its glyph.
TEST(TerminalRenderer, DrawsEveryCodeAsItsGlyph) {
  Screen screen;
  for (int code = 0; code < 256; ++code) screen.Set(1 + code / 64, 1 + code % 64, code);
  screen.Set(25, 80, 13);  // the last cell, where a control byte would do the most harm
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear();
  renderer.Render(screen, out);

  for (char32_t cp : WithoutMoves(PrintedCodePoints(out))) {
    EXPECT_FALSE(cp < 0x20 || (cp >= 0x7F && cp <= 0x9F)) << "control U+" << std::hex << +cp;
  }
  VirtualTerminal terminal;
  terminal.Feed(out);
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(terminal.At(1 + code / 64, 1 + code % 64), Cp437ToUnicode(code)) << "code " << code;
  }
  EXPECT_EQ(terminal.At(25, 80), Cp437ToUnicode(13));
  EXPECT_EQ(terminal.scrolledLines(), 0);
}

// Rows are compared whole before any cell is: a change in a corner still
// reaches the display, and a code drawn with the glyph already shown (0 and
// 32 are both blank) sends nothing, then or at the next change in its row.
TEST(TerminalRenderer, WritesOnlyTheCellsThatChanged) {
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear();
  Screen screen = WithText(4, 11, "ENTER FREQUENCY");
  renderer.Render(screen, out);
  EXPECT_EQ(Rendered(renderer, screen), "");
  VirtualTerminal terminal;
  terminal.Feed(out);

  screen.Set(4, 17, 'X');
  screen.Set(20, 70, 254);
  std::string update = Rendered(renderer, screen);
  EXPECT_EQ(WithoutMoves(PrintedCodePoints(update)), U"X\u25A0");
  terminal.Feed(update);
  for (const auto& [row, column] : {std::pair{1, 1}, {1, 80}, {25, 1}, {25, 80}}) {
    screen.Set(row, column, '#');
    update = Rendered(renderer, screen);
    EXPECT_EQ(WithoutMoves(PrintedCodePoints(update)), U"#")
        << "row " << row << ", column " << column;
    terminal.Feed(update);
  }
  screen.Set(4, 16, 0);
  EXPECT_EQ(Rendered(renderer, screen), "");
  screen.Set(4, 18, 'Y');
  update = Rendered(renderer, screen);
  EXPECT_EQ(WithoutMoves(PrintedCodePoints(update)), U"Y");
  terminal.Feed(update);
  EXPECT_EQ(terminal.Text(), screen.Text());
}

TEST(TerminalRenderer, ShowsABlockCursorOnlyWhileTheModelsIs) {
  TerminalRenderer renderer;
  VirtualTerminal terminal;
  std::string out;
  renderer.Clear();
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
  EXPECT_NE(shown.find("\x1b[ q"), std::string::npos);
  terminal.Feed(shown);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 13);
  EXPECT_EQ(terminal.cursorColumn(), 1);
}

TEST(TerminalRenderer, SetsGreyOnBlackAndUndoesEveryModeInReverse) {
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear();
  renderer.Render(WithText(1, 1, "A"), out);
  VirtualTerminal terminal;
  terminal.Feed(out);
  const VTermScreenCell cell = terminal.Cell(1, 1);
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg) && VTERM_COLOR_IS_INDEXED(&cell.bg));
  EXPECT_EQ(cell.fg.indexed.idx, 7);
  EXPECT_EQ(cell.bg.indexed.idx, 0);

  std::string leave;
  renderer.Leave(leave);
  EXPECT_EQ(leave, "\x1b[?25h\x1b[m\x1b[?7h") << "no shape to give back: none was asked for";
  EXPECT_FALSE(renderer.started());
}

// NO_COLOR set and not empty: the terminal's own colours, so not even a reset.
TEST(TerminalRenderer, WritesNoColourParameterUnderNoColor) {
  struct Case {
    const char* noColour;
    bool colour;
  };
  for (const Case& c : {Case{nullptr, true}, Case{"", true}, Case{"1", false}}) {
    const TerminalProfile profile = ProfileFor("xterm-256color", true, c.noColour);
    EXPECT_EQ(profile.colour, c.colour);
    TerminalRenderer renderer(profile);
    std::string out;
    renderer.Clear();
    Screen screen = WithText(4, 63, "14.2");
    screen.SetCursorShape(0, 7);
    screen.SetCursorVisible(true);
    renderer.Render(screen, out);
    renderer.Leave(out);
    EXPECT_EQ(out.find('m') != std::string::npos, c.colour) << (c.noColour ? c.noColour : "unset");
    EXPECT_NE(out.find("\x1b[2 q"), std::string::npos) << "the cursor is as it always is";
  }
}

// Guards the cursor being restored twice at every exit: the farewell screen
// already shows it again in the terminal's own shape.
TEST(TerminalRenderer, LeavesOutTheCursorWhenTheLastScreenGaveItBack) {
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear();
  Screen screen = WithText(4, 63, "\xFE");
  screen.SetCursorShape(0, 7);
  screen.SetCursorVisible(true);
  renderer.Render(screen, out);
  screen.SetCursorShape(6, 7);
  screen.MoveTo(13, 1);
  renderer.Render(screen, out);
  std::string leave;
  renderer.Leave(leave);
  EXPECT_EQ(leave, "\x1b[m\x1b[?7h");
  VirtualTerminal terminal;
  terminal.Feed(out + leave);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 13);
}

TEST(TerminalRenderer, RedrawsEverythingOnAFreshDisplay) {
  TerminalRenderer renderer;
  std::string out;
  renderer.Clear();
  Screen screen = WithText(12, 22, "73 AND GOOD DX");
  renderer.Render(screen, out);

  VirtualTerminal resized;
  resized.Feed("garbage after a resize");
  out.clear();
  renderer.Redraw(out);
  renderer.Render(screen, out);
  resized.Feed(out);
  EXPECT_EQ(resized.Text(), screen.Text());

  out.clear();
  const std::vector<std::string> notice = {"quad3 needs 78 x 23;", "this window is 20 x 10."};
  renderer.RenderNotice(notice, out);
  resized.Feed(out);
  Screen shown = WithText(1, 1, notice[0]);
  shown.MoveTo(2, 1);
  for (char c : notice[1]) shown.Write(static_cast<std::uint8_t>(c));
  EXPECT_EQ(resized.Text(), shown.Text());
  resized.Feed(Rendered(renderer, screen));
  EXPECT_EQ(resized.Text(), screen.Text());
}

// A clear in the program need not erase the display: the next picture takes
// whichever is shorter, its changed cells alone or erasing and drawing all.
TEST(TerminalRenderer, AfterAClearTakesTheShorterOfChangedCellsAndErasing) {
  Screen busy;
  for (int row = 1; row <= kRows; ++row) {
    busy.MoveTo(row, 1);
    for (int column = 1; column <= kColumns; ++column) busy.Write('#');
  }
  Screen nearlyBusy = busy;
  nearlyBusy.MoveTo(5, 10);
  nearlyBusy.Write('Q');
  const Screen sparse = WithText(12, 30, "WOULD YOU");
  struct Case {
    const char* name;
    const Screen& before;
    const Screen& after;
    bool erases;
  };
  const Case cases[] = {
      {"one cell changes", busy, nearlyBusy, false},
      {"the whole screen empties", busy, sparse, true},
      {"a few cells change on a sparse screen", sparse, WithText(12, 30, "WOULD YOU LIKE"), false},
  };
  for (const Case& c : cases) {
    TerminalRenderer renderer;
    VirtualTerminal terminal;
    renderer.Clear();
    terminal.Feed(Rendered(renderer, c.before));
    renderer.Clear();
    const std::string out = Rendered(renderer, c.after);
    terminal.Feed(out);
    EXPECT_EQ(terminal.Text(), c.after.Text()) << c.name;
    EXPECT_EQ(out.find("\x1b[2J") != std::string::npos, c.erases) << c.name;
    // Drawn again, nothing changes.
    EXPECT_EQ(Rendered(renderer, c.after), "") << c.name;
  }
  // A display that cannot be trusted is always erased, however little changed.
  TerminalRenderer renderer;
  renderer.Clear();
  Rendered(renderer, busy);
  std::string out;
  renderer.Redraw(out);
  renderer.Render(nearlyBusy, out);
  EXPECT_NE(out.find("\x1b[2J"), std::string::npos);
}

// CHA (ESC [ n G) or VPA (ESC [ n d) anywhere in the bytes.
bool HasColumnOrRowMove(std::string_view bytes) {
  for (std::size_t at = bytes.find("\x1b["); at != std::string_view::npos;
       at = bytes.find("\x1b[", at + 1)) {
    std::size_t end = at + 2;
    while (end < bytes.size() && bytes[end] >= '0' && bytes[end] <= '9') ++end;
    if (end < bytes.size() && (bytes[end] == 'G' || bytes[end] == 'd')) return true;
  }
  return false;
}

struct NamedProfile {
  const char* name;
  TerminalProfile profile;
};
const NamedProfile kProfiles[] = {
    {"Utf8", TerminalProfile{}},
    {"Ascii", ProfileFor("xterm-256color", false)},
    {"LinuxConsole", ProfileFor("linux", true)},
    {"Vt220", ProfileFor("vt220", false)},
};

void PrintTo(const NamedProfile& named, std::ostream* os) {
  *os << named.name;
}

class RendererProfiles : public ::testing::TestWithParam<NamedProfile> {};
INSTANTIATE_TEST_SUITE_P(TerminalRenderer, RendererProfiles, ::testing::ValuesIn(kProfiles),
                         [](const auto& info) { return std::string(info.param.name); });

// Guards cursor-move arithmetic (any wrong move shows up as a cell in the
// wrong place) and sequences the terminal lacks: CHA and VPA on a VT220.
TEST_P(RendererProfiles, KeepsTheDisplayEqualToTheModelOverManyUpdates) {
  const TerminalProfile& profile = GetParam().profile;
  std::mt19937 random(437);
  std::uniform_int_distribution<int> row(1, kRows), column(1, kColumns), code(0, 255), count(1, 40);
  TerminalRenderer renderer(profile);
  VirtualTerminal terminal;
  Screen screen;
  std::string out;
  renderer.Clear();
  for (int round = 0; round < 200; ++round) {
    if (round % 50 == 49) {
      screen.Clear();
      renderer.Clear();
    }
    for (int n = count(random); n > 0; --n) screen.Set(row(random), column(random), code(random));
    // Runs along a row, with short unchanged gaps, as text and frames give them.
    const int r = row(random);
    for (int c = column(random); c <= kColumns; c += 1 + count(random) % 4) screen.Set(r, c, 'A');
    screen.MoveTo(row(random), column(random));
    screen.SetCursorVisible(round % 3 == 0);
    renderer.Render(screen, out);
    terminal.Feed(out);
    ASSERT_TRUE(profile.columnAndRowMoves || !HasColumnOrRowMove(out));
    out.clear();
    ASSERT_EQ(terminal.Text(), PlainText(screen, profile)) << "round " << round;
    if (screen.cursor().visible) {
      ASSERT_EQ(terminal.cursorRow(), screen.cursor().row);
      ASSERT_EQ(terminal.cursorColumn(), screen.cursor().column);
    }
  }
  EXPECT_EQ(terminal.scrolledLines(), 0);
}

// Guards a window smaller than the model: a cell beyond it written (the
// terminal would put it in the last column, or scroll for it), a cursor
// moved there, and cells left undrawn once the window grows.
TEST_P(RendererProfiles, DrawsOnlyWhatTheWindowHoldsAndTheRestWhenItGrows) {
  const TerminalProfile& profile = GetParam().profile;
  for (const WindowSize window : {WindowSize{78, 23}, WindowSize{79, 24}, WindowSize{80, 24}}) {
    const std::string name = std::to_string(window.columns) + " x " + std::to_string(window.rows);
    std::mt19937 random(78);
    std::uniform_int_distribution<int> row(1, kRows), column(1, kColumns), code(33, 126);
    TerminalRenderer renderer(profile);
    renderer.SetWindow(window);
    VirtualTerminal terminal(window.rows, window.columns);
    Screen screen;
    // Every cell a glyph, the bottom-right corners included.
    for (int r = 1; r <= kRows; ++r) {
      for (int c = 1; c <= kColumns; ++c) screen.Set(r, c, static_cast<std::uint8_t>(code(random)));
    }
    std::string out;
    renderer.Clear();
    for (int round = 0; round < 50; ++round) {
      for (int n = 0; n < 20; ++n) screen.Set(row(random), column(random), code(random));
      screen.MoveTo(row(random), column(random));
      screen.SetCursorVisible(true);
      renderer.Render(screen, out);
      terminal.Feed(out);
      out.clear();
      for (int r = 1; r <= window.rows; ++r) {
        for (int c = 1; c <= window.columns; ++c) {
          ASSERT_EQ(terminal.At(r, c), screen.At(r, c)) << name << " round " << round;
        }
      }
      const Cursor& cursor = screen.cursor();
      const bool inside = cursor.row <= window.rows && cursor.column <= window.columns;
      ASSERT_EQ(terminal.cursorVisible(), inside) << name << " round " << round;
      if (inside) {
        ASSERT_EQ(terminal.cursorRow(), cursor.row) << name;
      }
    }
    EXPECT_EQ(terminal.scrolledLines(), 0) << name;

    terminal.Resize(kRows, kColumns);
    renderer.SetWindow({});
    renderer.Redraw(out);
    renderer.Render(screen, out);
    terminal.Feed(out);
    EXPECT_EQ(terminal.Text(), PlainText(screen, profile)) << name << " grown";
  }
}

// Guards a shell prompt written into the drawing when the program ends with
// its cursor below a 78 x 23 window, as a run ends at a question.
TEST(TerminalRenderer, LeavesACursorBeyondTheWindowOnAFreshLineBelowTheDrawing) {
  TerminalRenderer renderer;
  renderer.SetWindow(kDrawnArea);
  VirtualTerminal terminal(kDrawnArea.rows, kDrawnArea.columns);
  Screen screen = WithText(23, 20, "DESIGN ANOTHER 3 ELEMENT QUAD   Y or N");
  screen.EndLine();
  screen.SetCursorVisible(true);
  std::string out;
  renderer.Clear();
  renderer.Render(screen, out);
  renderer.Leave(out);
  terminal.Feed(out);
  EXPECT_TRUE(terminal.cursorVisible());
  EXPECT_EQ(terminal.cursorRow(), 23);
  EXPECT_EQ(terminal.cursorColumn(), 1);
  EXPECT_EQ(terminal.At(23, 1), U' ');
  EXPECT_EQ(terminal.At(22, 20), U'D') << "the drawing goes up one line, whole";
  EXPECT_EQ(terminal.scrolledLines(), 1);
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
      if (c == 1 || screen.At(r, c - 1) == ' ') ++runs;
    }
  }
  TerminalRenderer renderer;
  std::string setup;
  renderer.Clear();
  const std::string drawn = Rendered(renderer, screen);
  EXPECT_LE(drawn.size(), glyphBytes + 4 * runs)
      << glyphBytes << " glyph bytes, " << runs << " runs";
}

// Guards a frame drawn as mojibake where the locale cannot show UTF-8.
TEST(TerminalRenderer, DrawsAsciiLookAlikesWhereTheLocaleIsNotUtf8) {
  Screen screen;
  for (int code = 0; code < 256; ++code) screen.Set(1 + code / 64, 1 + code % 64, code);
  screen.Set(25, 80, 13);
  TerminalRenderer renderer(ProfileFor("xterm-256color", false));
  std::string out;
  renderer.Clear();
  renderer.Render(screen, out);

  for (char32_t cp : WithoutMoves(PrintedCodePoints(out))) {
    EXPECT_TRUE(cp >= 0x20 && cp < 0x7F) << "not printable ASCII: U+" << std::hex << +cp;
  }
  VirtualTerminal terminal;
  terminal.Feed(out);
  for (int code = 32; code < 127; ++code) {
    EXPECT_EQ(terminal.At(1 + code / 64, 1 + code % 64), char32_t(code)) << "code " << code;
  }
  const std::pair<int, char> frameAndField[] = {{201, '+'}, {187, '+'}, {200, '+'}, {188, '+'},
                                                {205, '='}, {186, '|'}, {17, '<'},  {254, '#'}};
  for (const auto& [code, expected] : frameAndField) {
    EXPECT_EQ(terminal.At(1 + code / 64, 1 + code % 64), char32_t(expected)) << "code " << code;
  }
}

TEST(TerminalRenderer, PlainTextKeepsNumbersAndTextsAndSwapsOnlyTheGlyphs) {
  const std::string utf8 = testing::ScreenText("results_after_bad_key");
  const Screen screen = testing::ScreenFromText(utf8);
  EXPECT_EQ(PlainText(screen, TerminalProfile{}), utf8);
  EXPECT_EQ(PlainText(screen, ProfileFor(nullptr, false)), testing::AsciiLookAlikes(utf8));
}

// The cursor's shape goes by TERM: DECSCUSR where it exists, the Linux
// console's own sequence there, and nothing on a VT220, which would show it raw.
// Leaving with the block shown gives back its shape alone of the cursor; a
// signal, which cannot know, sends every mode off. Each in its shortest form.
TEST(TerminalRenderer, ShapesTheCursorTheWayTheTerminalKnows) {
  struct Case {
    const char* term;
    std::string_view block;
    std::string_view leave;
    std::string_view allOff;
  };
  const Case cases[] = {
      {"xterm-256color", "\x1b[2 q", "\x1b[ q\x1b[m\x1b[?7h", "\x1b[ q\x1b[?25h\x1b[m\x1b[?7h"},
      {"screen", "\x1b[2 q", "\x1b[ q\x1b[m\x1b[?7h", "\x1b[ q\x1b[?25h\x1b[m\x1b[?7h"},
      {"tmux-256color", "\x1b[2 q", "\x1b[ q\x1b[m\x1b[?7h", "\x1b[ q\x1b[?25h\x1b[m\x1b[?7h"},
      {"linux", "\x1b[?6c", "\x1b[?0c\x1b[m\x1b[?7h", "\x1b[?0c\x1b[?25h\x1b[m\x1b[?7h"},
      {"vt220", "", "\x1b[m\x1b[?7h", "\x1b[?25h\x1b[m\x1b[?7h"},
  };
  for (const Case& c : cases) {
    TerminalRenderer renderer(ProfileFor(c.term, true));
    std::string out;
    renderer.Clear();
    Screen screen = WithText(4, 63, "\xFE");
    screen.MoveTo(4, 63);
    screen.SetCursorShape(0, 7);
    screen.SetCursorVisible(true);
    renderer.Render(screen, out);
    EXPECT_TRUE(c.block.empty() || out.find(c.block) != std::string::npos) << c.term;
    std::string leave;
    renderer.Leave(leave);
    EXPECT_EQ(leave, c.leave) << c.term;
    EXPECT_EQ(TerminalModesOff(ProfileFor(c.term, true)), c.allOff) << c.term;
    EXPECT_TRUE(c.block == "\x1b[2 q" || (out + leave).find(" q") == std::string::npos)
        << "DECSCUSR sent to " << c.term;
  }
}

TEST(TerminalProfile, FollowsTermForCursorShapesAndMoves) {
  using Shape = TerminalProfile::CursorShape;
  struct Case {
    const char* term;
    Shape shape;
    bool moves;
  };
  const Case cases[] = {{"xterm-256color", Shape::kDecscusr, true},
                        {"screen", Shape::kDecscusr, true},
                        {"tmux-256color", Shape::kDecscusr, true},
                        {"linux", Shape::kLinuxConsole, true},
                        {"vt220", Shape::kFixed, false},
                        {"vt100", Shape::kFixed, false},
                        {"vte-256color", Shape::kDecscusr, true},
                        {nullptr, Shape::kDecscusr, true}};
  for (const Case& c : cases) {
    const TerminalProfile profile = ProfileFor(c.term, false);
    EXPECT_EQ(profile.cursorShape, c.shape) << (c.term ? c.term : "unset");
    EXPECT_EQ(profile.columnAndRowMoves, c.moves) << (c.term ? c.term : "unset");
    EXPECT_FALSE(profile.utf8);
  }
}

// Sets the locale variables for one case and puts the old values back.
class LocaleEnvironment {
 public:
  LocaleEnvironment(const char* all, const char* ctype, const char* lang) {
    for (int i = 0; i < 3; ++i) {
      if (const char* old = std::getenv(kNames[i])) saved_[i] = old;
    }
    Set(all, ctype, lang);
  }
  ~LocaleEnvironment() {
    for (int i = 0; i < 3; ++i) Put(kNames[i], saved_[i] ? saved_[i]->c_str() : nullptr);
  }

 private:
  static constexpr const char* kNames[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  static void Put(const char* name, const char* value) {
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  static void Set(const char* all, const char* ctype, const char* lang) {
    Put("LC_ALL", all);
    Put("LC_CTYPE", ctype);
    Put("LANG", lang);
  }
  std::optional<std::string> saved_[3];
};

TEST(TerminalProfile, TakesUtf8FromTheLocaleByPrecedence) {
  struct Case {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "C", false},
      {"POSIX", nullptr, "C.UTF-8", false},
      {"C.UTF-8", "C", "C", true},
      {nullptr, "C", "C.UTF-8", false},
      {"", "C.UTF-8", "C", true},  // an empty variable counts as unset
      // Judged by the codeset the name states, installed or not.
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "de_DE.utf8@euro", true},
      {nullptr, nullptr, "xx_YY.ISO-8859-1", false},
      // No codeset in the name: the definition decides, and a missing one is no UTF-8.
      {nullptr, nullptr, "xx_YY", false},
  };
  for (const Case& c : cases) {
    LocaleEnvironment environment(c.all, c.ctype, c.lang);
    EXPECT_EQ(LocaleIsUtf8(), c.utf8) << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-")
                                      << " " << (c.lang ? c.lang : "-");
  }
}

}  // namespace
}  // namespace quad3

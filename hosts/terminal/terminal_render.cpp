#include "hosts/terminal/terminal_render.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <utility>

#include "console/colours.h"
#include "console/cp437.h"

namespace quad3 {
namespace {

constexpr std::string_view kClearDisplay = "\x1b[H\x1b[2J";
// Erases without moving the cursor; the first cell drawn afterwards goes by an
// absolute move, which costs no more than homing first and is right even on a
// terminal that homes the cursor on ED.
constexpr std::string_view kEraseDisplay = "\x1b[2J";
constexpr std::string_view kHideCursor = "\x1b[?25l";
constexpr std::string_view kShowCursor = "\x1b[?25h";
// A gap longer than this costs more to rewrite than any cursor move over it.
constexpr int kLongestGapWorthRewriting = 5;

// Code page 437 outside printable ASCII, as the nearest ASCII character;
// whatever has none is a question mark. Codes 0-31, 127, then 128-255.
constexpr std::string_view kLowLookAlikes = " oo????*#o#????*><|!?\?-|^v><L-^v";
constexpr char kDeleteLookAlike = '^';
constexpr std::string_view kHighLookAlikes =
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"
    "aiounNao?--?\?!<>###|++++++|+++++"
    "++++-++++++++=+++++++++++++#####"
    "aBGpSsutFOOd?fen=+><()/~o..vn2# ";
static_assert(kLowLookAlikes.size() == 32 && kHighLookAlikes.size() == 128);

constexpr char LookAlike(std::uint8_t code) {
  if (code < 32) return kLowLookAlikes[code];
  if (code < 127) return static_cast<char>(code);
  if (code == 127) return kDeleteLookAlike;
  return kHighLookAlikes[code - 128];
}

constexpr std::array<char, 256> kAsciiLookAlikes = [] {
  std::array<char, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = LookAlike(static_cast<std::uint8_t>(code));
  return table;
}();

// SGR's reset, then the screen's colours, which have no bright half there.
static_assert(static_cast<int>(kScreenColours.foreground) < 8 &&
              static_cast<int>(kScreenColours.background) < 8);
constexpr auto kColoursOn = [] {
  const auto digit = [](PcColour colour) {
    return static_cast<char>('0' + SgrColourNumber(colour));
  };
  const char foreground = digit(kScreenColours.foreground);
  const char background = digit(kScreenColours.background);
  return std::array{'\x1b', '[', '0', ';', '3', foreground, ';', '4', background, 'm'};
}();

struct TerminalMode {
  std::string_view on;
  std::string_view off;
};

// The modes in the order they go on; each one's `off` gives the terminal
// back as it was, in the shortest form that says so.
enum ModeIndex : std::size_t { kAutowrap, kColours, kCursorHidden, kCursorShape, kModeCount };

std::array<TerminalMode, kModeCount> TerminalModes(const TerminalProfile& profile) {
  return {{
      // No autowrap: a glyph written in the last column can never scroll the display.
      {"\x1b[?7l", "\x1b[?7h"},
      // The screen's colours; SGR's reset gives the shell its own back.
      profile.colour ? TerminalMode{{kColoursOn.data(), kColoursOn.size()}, "\x1b[m"}
                     : TerminalMode{},
      {kHideCursor, kShowCursor},
      // A shape other than the terminal's own is set by the screens that show
      // one; afterwards the terminal's own again.
      {{}, CursorShapeSequence(profile, CursorStyle::kTerminalsOwn)},
  }};
}

using ModesAsFound = std::array<bool, kModeCount>;

// Switches the modes off, last first, but for those the terminal has as it
// had them.
std::string ModesOff(const TerminalProfile& profile, const ModesAsFound& asFound) {
  const auto modes = TerminalModes(profile);
  std::string sequence;
  for (std::size_t i = kModeCount; i > 0; --i) {
    if (!asFound[i - 1]) sequence += modes[i - 1].off;
  }
  return sequence;
}

// The model keeps the PC's start-up shape until the program asks for another;
// that shape stands for the terminal's own, every other one for a block.
CursorStyle StyleOf(const Cursor& cursor) {
  const Cursor initial;
  return cursor.start == initial.start && cursor.stop == initial.stop ? CursorStyle::kTerminalsOwn
                                                                      : CursorStyle::kBlock;
}

}  // namespace

std::string PlainText(const Screen& screen, const TerminalProfile& profile) {
  if (profile.utf8) return screen.Text();
  return screen.Text([](std::uint8_t code, std::string& out) { out += kAsciiLookAlikes[code]; });
}

std::string TerminalModesOn(const TerminalProfile& profile) {
  std::string sequence;
  for (const TerminalMode& mode : TerminalModes(profile)) sequence += mode.on;
  return sequence;
}

std::string TerminalModesOff(const TerminalProfile& profile) {
  return ModesOff(profile, {});
}

namespace {

std::size_t Digits(int number) {
  std::size_t digits = 1;
  for (; number >= 10; number /= 10) ++digits;
  return digits;
}

void AppendNumber(int number, std::string& out) {
  char digits[12];
  out.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

// ESC [ count final, with a count of 1 left out.
std::size_t CsiLength(int count) {
  return 3 + (count != 1 ? Digits(count) : 0);
}

void AppendCsi(int count, char final, std::string& out) {
  out += "\x1b[";
  if (count != 1) AppendNumber(count, out);
  out += final;
}

// ESC [ row ; column H, with the defaults left out where they may be.
std::size_t CursorPositionLength(int row, int column) {
  if (row == 1 && column == 1) return 3;
  if (column == 1) return 3 + Digits(row);
  return 4 + Digits(row) + Digits(column);
}

void AppendCursorPosition(int row, int column, std::string& out) {
  out += "\x1b[";
  if (row != 1 || column != 1) AppendNumber(row, out);
  if (column != 1) {
    out += ';';
    AppendNumber(column, out);
  }
  out += 'H';
}

// The cheapest of several ways to do something, the first of equals winning.
template <class Way>
struct Cheapest {
  Way way;
  std::size_t length;
  void Consider(Way candidate, std::size_t candidateLength) {
    if (candidateLength < length) *this = {candidate, candidateLength};
  }
};

}  // namespace

// Until the program asks for another shape, the terminal shows its own.
TerminalRenderer::TerminalRenderer(const TerminalProfile& profile) : profile_(profile) {
  display_.cursorStyle = CursorStyle::kTerminalsOwn;
  for (int code = 0; code < 256; ++code) {
    const auto c = static_cast<std::uint8_t>(code);
    const std::string_view bytes =
        profile_.utf8 ? Cp437AsUtf8(c) : std::string_view(&kAsciiLookAlikes[c], 1);
    GlyphBytes& glyph = glyphs_[c];
    glyph = {{}, static_cast<std::uint8_t>(bytes.size())};
    bytes.copy(glyph.bytes.data(), glyph.bytes.size());
  }
}

std::string_view TerminalRenderer::Glyph(std::uint8_t code) const {
  const GlyphBytes& glyph = glyphs_[code];
  return {glyph.bytes.data(), glyph.length};
}

bool TerminalRenderer::SameGlyph(std::uint8_t a, std::uint8_t b) const {
  return glyphs_[a] == glyphs_[b];
}

void TerminalRenderer::Start(std::string& out) {
  out += TerminalModesOn(profile_);
  started_ = true;
  display_.cursorVisible = false;
  display_.at.reset();
}

void TerminalRenderer::StartFrom(const Display& display) {
  started_ = true;
  clearPending_ = false;
  displayKnown_ = true;
  display_ = display;
}

TerminalRenderer::Display DisplayOf(const ReadyScreen& ready) {
  TerminalRenderer::Display display;
  display.at = ready.at;
  display.cursorVisible = ready.cursorVisible;
  display.cursorStyle = ready.cursorStyle;
  display.cursorBeyondWindow = ready.cursorBeyondWindow;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      const auto cell = static_cast<std::size_t>((row - 1) * kColumns + column - 1);
      display.shown.Set(row, column, static_cast<std::uint8_t>(ready.cells[cell]));
    }
  }
  return display;
}

// The modes go on with the first picture, so that it reaches the terminal
// in one write with them.
void TerminalRenderer::Clear() {
  clearPending_ = true;
}

void TerminalRenderer::Redraw(std::string& out) {
  if (!started_) return;
  // Whatever ran meanwhile may have shaped the cursor.
  display_.cursorStyle.reset();
  Start(out);
  clearPending_ = true;
  displayKnown_ = false;
}

int TerminalRenderer::LastRow() const {
  return std::min(kRows, window_.rows);
}

int TerminalRenderer::LastColumn() const {
  return std::min(kColumns, window_.columns);
}

void TerminalRenderer::RenderNotice(std::span<const std::string> lines, std::string& out) {
  if (!started_) Start(out);
  if (display_.cursorVisible != false) out += kHideCursor;
  display_.cursorVisible = false;
  display_.cursorBeyondWindow = false;
  out += kClearDisplay;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += "\r\n";
    out += lines[i];
  }
  display_.at.reset();
  clearPending_ = true;
  displayKnown_ = false;
}

void TerminalRenderer::Leave(std::string& out) {
  if (!started_) return;
  // Only what is not as the terminal had it: the program's last screen
  // usually shows the cursor again, in the terminal's own shape.
  ModesAsFound asFound{};
  asFound[kCursorHidden] = display_.cursorVisible == true;
  asFound[kCursorShape] = display_.cursorStyle == CursorStyle::kTerminalsOwn;
  out += ModesOff(profile_, asFound);
  if (display_.cursorBeyondWindow) {
    AppendCursorPosition(LastRow(), 1, out);
    out += "\r\n";
  }
  started_ = false;
}

// A picture after a clear takes the shorter way: erasing the display and
// drawing every cell, or where the display is known, rewriting only the
// cells that change.
void TerminalRenderer::Render(const Screen& screen, std::string& out) {
  if (!started_) Start(out);
  if (!clearPending_) return DrawChanges(screen, out);
  clearPending_ = false;
  if (!displayKnown_) return EraseAndDraw(screen, out);
  const Display before = display_;
  std::string changes;
  DrawChanges(screen, changes);
  const Display afterChanges = std::exchange(display_, before);
  const std::size_t erasing = out.size();
  EraseAndDraw(screen, out);
  if (changes.size() < out.size() - erasing) {
    out.resize(erasing);
    out += changes;
    display_ = afterChanges;
  }
}

void TerminalRenderer::EraseAndDraw(const Screen& screen, std::string& out) {
  out += kEraseDisplay;
  display_.shown = Screen();
  display_.at.reset();
  displayKnown_ = true;
  DrawChanges(screen, out);
}

void TerminalRenderer::DrawChanges(const Screen& screen, std::string& out) {
  DrawCells(screen, out);
  PlaceCursor(screen.cursor(), out);
}

// A keystroke changes a cell or two: whole rows are compared first, and only
// a row that differs is gone through cell by cell.
void TerminalRenderer::DrawCells(const Screen& screen, std::string& out) {
  const int lastColumn = LastColumn();
  for (int row = 1; row <= LastRow(); ++row) {
    if (screen.Row(row) == display_.shown.Row(row)) continue;
    for (int column = 1; column <= lastColumn; ++column) {
      const std::uint8_t code = screen.At(row, column);
      const std::uint8_t old = display_.shown.At(row, column);
      if (code == old) continue;
      // A code drawn with the glyph already there is only noted, so that the
      // row compares equal next time.
      display_.shown.Set(row, column, code);
      if (SameGlyph(code, old)) continue;
      MoveTo({row, column}, out);
      out += Glyph(code);
      // Without autowrap the cursor stays in the last column; terminals differ
      // in how they count it there, so it is placed afresh afterwards.
      if (column < lastColumn) {
        display_.at = Position{row, column + 1};
      } else {
        display_.at.reset();
      }
    }
  }
}

void TerminalRenderer::PlaceCursor(const Cursor& cursor, std::string& out) {
  display_.cursorBeyondWindow =
      cursor.visible && (cursor.row > LastRow() || cursor.column > LastColumn());
  if (!cursor.visible || display_.cursorBeyondWindow) {
    if (display_.cursorVisible != false) out += kHideCursor;
    display_.cursorVisible = false;
    return;
  }
  MoveTo({cursor.row, cursor.column}, out);
  const CursorStyle style = StyleOf(cursor);
  if (display_.cursorStyle != style) out += CursorShapeSequence(profile_, style);
  display_.cursorStyle = style;
  if (display_.cursorVisible != true) out += kShowCursor;
  display_.cursorVisible = true;
}

void TerminalRenderer::MoveTo(Position to, std::string& out) {
  if (display_.at == to) return;
  enum class Way { kAbsolute, kRelative, kNextLine };
  Cheapest<Way> best{Way::kAbsolute, CursorPositionLength(to.row, to.column)};
  if (display_.at) {
    best.Consider(Way::kRelative,
                  VerticalMove(display_.at->row, to.row, nullptr) +
                      HorizontalMove(to.row, display_.at->column, to.column, nullptr));
    // Next line, first column; only above the last row, where it would scroll.
    if (to.row == display_.at->row + 1 && display_.at->row < LastRow()) {
      best.Consider(Way::kNextLine, 2 + ForwardMove(to.row, 1, to.column, nullptr));
    }
  }
  switch (best.way) {
    case Way::kAbsolute:
      AppendCursorPosition(to.row, to.column, out);
      break;
    case Way::kRelative:
      VerticalMove(display_.at->row, to.row, &out);
      HorizontalMove(to.row, display_.at->column, to.column, &out);
      break;
    case Way::kNextLine:
      out +=
          "\x1b"
          "E";
      ForwardMove(to.row, 1, to.column, &out);
      break;
  }
  display_.at = to;
}

std::size_t TerminalRenderer::VerticalMove(int from, int to, std::string* out) const {
  if (from == to) return 0;
  enum class Way { kUpOrDown, kRow };
  Cheapest<Way> best{Way::kUpOrDown, CsiLength(std::abs(to - from))};
  if (profile_.columnAndRowMoves) best.Consider(Way::kRow, 3 + Digits(to));
  if (out == nullptr) return best.length;
  if (best.way == Way::kRow) {
    *out += "\x1b[";
    AppendNumber(to, *out);
    *out += 'd';
  } else {
    AppendCsi(std::abs(to - from), to > from ? 'B' : 'A', *out);
  }
  return best.length;
}

std::size_t TerminalRenderer::HorizontalMove(int row, int from, int to, std::string* out) const {
  if (from == to) return 0;
  enum class Way { kColumn, kReturn, kForward, kBack, kBackspaces };
  const std::size_t viaReturn = 1 + ForwardMove(row, 1, to, nullptr);
  Cheapest<Way> best = profile_.columnAndRowMoves ? Cheapest<Way>{Way::kColumn, CsiLength(to)}
                                                  : Cheapest<Way>{Way::kReturn, viaReturn};
  if (to > from) {
    best.Consider(Way::kForward, ForwardMove(row, from, to, nullptr));
  } else {
    best.Consider(Way::kBack, CsiLength(from - to));
    if (from - to <= 3) best.Consider(Way::kBackspaces, static_cast<std::size_t>(from - to));
  }
  best.Consider(Way::kReturn, viaReturn);
  if (out == nullptr) return best.length;
  switch (best.way) {
    case Way::kColumn:
      AppendCsi(to, 'G', *out);
      break;
    case Way::kReturn:
      *out += '\r';
      ForwardMove(row, 1, to, out);
      break;
    case Way::kForward:
      ForwardMove(row, from, to, out);
      break;
    case Way::kBack:
      AppendCsi(from - to, 'D', *out);
      break;
    case Way::kBackspaces:
      out->append(static_cast<std::size_t>(from - to), '\b');
      break;
  }
  return best.length;
}

// From `from` to `to` on the same row, to the right: a cursor move, or
// simply writing the cells in between again when that is shorter.
std::size_t TerminalRenderer::ForwardMove(int row, int from, int to, std::string* out) const {
  if (from == to) return 0;
  enum class Way { kForward, kRewrite };
  Cheapest<Way> best{Way::kForward, CsiLength(to - from)};
  if (displayKnown_ && to - from <= kLongestGapWorthRewriting) {
    std::size_t rewrite = 0;
    for (int column = from; column < to; ++column)
      rewrite += Glyph(display_.shown.At(row, column)).size();
    best.Consider(Way::kRewrite, rewrite);
  }
  if (out == nullptr) return best.length;
  if (best.way == Way::kRewrite) {
    for (int column = from; column < to; ++column) *out += Glyph(display_.shown.At(row, column));
  } else {
    AppendCsi(to - from, 'C', *out);
  }
  return best.length;
}

}  // namespace quad3

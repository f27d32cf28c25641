// Everything the program writes to its terminal for whole sessions, run
// through a terminal emulator: what it shows must equal the 80 x 25 model
// cell for cell, and the bytes must be ones the terminal named by TERM
// understands, with no cell's content reaching it as a control character.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/utf8.h"
#include "tests/e2e/pty_session.h"

namespace quad3 {
namespace {

using testing::SameSettings;
using testing::ScreenText;
using testing::Session;
using testing::SessionOptions;

// A fixture's text as a terminal without UTF-8 shows it, with nothing beyond ASCII left.
std::string AsciiScreenText(const std::string& fixture) {
  std::string ascii = testing::AsciiLookAlikes(ScreenText(fixture));
  for (char c : ascii) EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << "glyph left";
  return ascii;
}
bool ShowsFixture(Session& session, const std::string& text, const Cursor& cursor) {
  const testing::VirtualTerminal& terminal = session.terminal();
  if (terminal.Text() != text || terminal.cursorVisible() != cursor.visible) return false;
  return !cursor.visible ||
         (terminal.cursorRow() == cursor.row && terminal.cursorColumn() == cursor.column);
}

// Types `keys` and waits until the emulator shows the fixture, cursor included.
void TypeAndExpect(Session& session, std::string_view keys, const std::string& fixture,
                   bool ascii = false) {
  if (!keys.empty()) session.Type(keys);
  const std::string text = ascii ? AsciiScreenText(fixture) : ScreenText(fixture);
  const Cursor cursor = testing::FixtureCursor(fixture);
  EXPECT_TRUE(session.WaitFor([&] { return ShowsFixture(session, text, cursor); }))
      << "after '" << keys << "' want " << fixture << ", the emulator shows:\n"
      << session.terminal().Text() << "cursor " << session.terminal().cursorRow() << ","
      << session.terminal().cursorColumn()
      << (session.terminal().cursorVisible() ? " visible" : "");
}

// The stream cut into what the terminal is asked to do.
struct Stream {
  // Each control sequence by kind: private leader, intermediates and final
  // byte of a CSI ("?h", " q", "H"), or the byte after a lone ESC ("E").
  std::set<std::string> sequences;
  int bells = 0;
  // Everything else that is not a printable character, described.
  std::vector<std::string> faults;
};

Stream Parse(std::string_view bytes) {
  Stream stream;
  auto fault = [&](std::size_t at, const std::string& what) {
    stream.faults.push_back(what + " at byte " + std::to_string(at));
  };
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const auto byte = static_cast<unsigned char>(bytes[pos]);
    const std::size_t at = pos++;
    if (byte == 0x1B && pos < bytes.size() && bytes[pos] == '[') {
      std::string kind;
      ++pos;
      if (pos < bytes.size() && bytes[pos] >= 0x3C && bytes[pos] <= 0x3F) kind += bytes[pos++];
      while (pos < bytes.size() && bytes[pos] >= 0x30 && bytes[pos] <= 0x3B) ++pos;
      while (pos < bytes.size() && bytes[pos] >= 0x20 && bytes[pos] <= 0x2F) kind += bytes[pos++];
      if (pos >= bytes.size() || bytes[pos] < 0x40 || bytes[pos] > 0x7E) {
        fault(at, "malformed CSI");
        continue;
      }
      kind += bytes[pos++];
      stream.sequences.insert(kind);
    } else if (byte == 0x1B) {
      if (pos >= bytes.size() || bytes[pos] < 0x30 || bytes[pos] > 0x7E) {
        fault(at, "lone ESC");
        continue;
      }
      stream.sequences.insert(std::string(1, bytes[pos++]));
    } else if (byte == '\a') {
      ++stream.bells;
    } else if (byte == '\r' || byte == '\b') {
      // Cursor moves the renderer picks when they are the shortest.
    } else if (byte < 0x20 || byte == 0x7F) {
      fault(at, "control byte " + std::to_string(byte));
    } else if (byte >= 0x80) {
      const Utf8Character character = DecodeUtf8(bytes.substr(at));
      pos = at + character.length;
      const char32_t cp = character.codePoint;
      if (character.status != Utf8Character::Status::kValid) {
        fault(at, "broken UTF-8");
      } else if (cp >= 0x80 && cp <= 0x9F) {
        fault(at, "C1 control U+00" + std::to_string(cp));
      }
    }
  }
  return stream;
}

struct TermCase {
  const char* term;
  // Every kind of sequence the renderer may send to this terminal.
  std::set<std::string> understood;
};

const std::set<std::string> kEveryTerminal = {"H", "A", "B", "C", "D", "J", "m", "?h", "?l", "E"};

std::set<std::string> With(std::set<std::string> kinds, std::initializer_list<const char*> more) {
  kinds.insert(more.begin(), more.end());
  return kinds;
}

void PrintTo(const TermCase& c, std::ostream* os) {
  *os << c.term;
}

class EveryTerm : public ::testing::TestWithParam<TermCase> {};

INSTANTIATE_TEST_SUITE_P(
    Stream, EveryTerm,
    ::testing::Values(TermCase{"xterm-256color", With(kEveryTerminal, {"G", "d", " q"})},
                      TermCase{"screen", With(kEveryTerminal, {"G", "d", " q"})},
                      TermCase{"tmux-256color", With(kEveryTerminal, {"G", "d", " q"})},
                      // No DECSCUSR on the Linux console: it has its own cursor shapes.
                      TermCase{"linux", With(kEveryTerminal, {"G", "d", "?c"})},
                      // A VT220 has neither DECSCUSR nor CHA and VPA.
                      TermCase{"vt220", kEveryTerminal}),
    [](const auto& info) {
      std::string name = info.param.term;
      std::erase(name, '-');
      return name;
    });

// Guards escape sequences a terminal does not know (shown as junk), and any
// cell's code reaching the terminal as a control byte.
TEST_P(EveryTerm, WholeSessionShowsTheModelAndSendsOnlyWhatTheTerminalUnderstands) {
  Session session(SessionOptions{.environment = {{"TERM", GetParam().term}}});
  TypeAndExpect(session, "", "introduction");
  TypeAndExpect(session, "y", "entry");
  TypeAndExpect(session, "14X", "entry_bad_key");
  TypeAndExpect(session, "14.2\r", "results_after_bad_key");

  // Light grey on black everywhere something is drawn.
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (session.terminal().At(row, column) == U' ') continue;
      const VTermScreenCell cell = session.terminal().Cell(row, column);
      ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&cell.fg) && cell.fg.indexed.idx == 7 &&
                  VTERM_COLOR_IS_INDEXED(&cell.bg) && cell.bg.indexed.idx == 0)
          << "row " << row << ", column " << column;
    }
  }

  TypeAndExpect(session, "n", "farewell");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
  EXPECT_EQ(session.terminal().scrolledLines(), 0);

  const Stream stream = Parse(session.output());
  EXPECT_TRUE(stream.faults.empty()) << stream.faults.front();
  for (const std::string& kind : stream.sequences) {
    EXPECT_TRUE(GetParam().understood.contains(kind)) << "sends '" << kind << "'";
  }
  // The bad key's warning, unless the tones went to a sound device instead.
  EXPECT_LE(stream.bells, 2);
}

// Guards frames drawn as mojibake where the locale is not UTF-8: the frames
// become + = |, the field < and #, and every number and text stays as it is.
TEST(Stream, LocaleWithoutUtf8GetsAsciiLookAlikes) {
  using Environment = std::map<std::string, std::optional<std::string>>;
  const Environment locales[] = {
      {{"LC_ALL", std::nullopt}, {"LC_CTYPE", std::nullopt}, {"LANG", "C"}},
      // LC_ALL outranks a UTF-8 LANG.
      {{"LC_ALL", "POSIX"}, {"LANG", "C.UTF-8"}},
  };
  for (const Environment& locale : locales) {
    SCOPED_TRACE(locale.contains("LANG") ? *locale.at("LANG") : "");
    Session session(SessionOptions{.environment = locale});
    TypeAndExpect(session, "", "introduction", true);
    TypeAndExpect(session, "y", "entry", true);
    TypeAndExpect(session, "14.2\r", "results_14_2", true);
    TypeAndExpect(session, "n", "farewell", true);
    const std::optional<int> status = session.WaitExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
    const Stream stream = Parse(session.output());
    EXPECT_TRUE(stream.faults.empty()) << stream.faults.front();
    for (char c : session.output()) {
      ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "a byte beyond ASCII";
    }
  }
}

// A script under LANG=C reading the final screen gets the same look-alikes.
TEST(Stream, PipeWithoutUtf8GetsAsciiLookAlikes) {
  const auto run = testing::RunShell(std::string("printf n | env -u LC_ALL -u LC_CTYPE LANG=C ") +
                                     testing::kProgramCommand + " 2>&1");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, AsciiScreenText("farewell"));
}

}  // namespace
}  // namespace quad3

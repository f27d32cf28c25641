/*
 * Drives the edit field with scripted keys and checks the text it returns, the screen it leaves
 * and the tones it sounds. RunFrequencyField draws the placeholders, opens the field and gathers
 * all of this in a FieldRun, whether the field returns or the script runs out first. Most cases
 * are rows of kScenarios, run by one parameterized test. The tests after it cover the cursor, keys
 * typed early, piped input and the length limit.
 */
#include "screen/edit_field.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/scripted_host.h"

namespace quad3 {
namespace {

using std::chrono::milliseconds;

struct FieldRun {
  bool returned = false;
  std::string result;
  Screen screen;
  std::vector<ToneStep> tones;
};

// The field as the frequency entry uses it, over its six placeholders.
FieldRun RunFrequencyField(ScriptedHost& host) {
  Console console(host);
  for (int column = 63; column <= 68; ++column) {
    console.Locate(4, column);
    console.PutLine("\x11");
  }
  FieldRun run;
  try {
    // The field starts on the first placeholder and takes up to six characters with codes 46 to
    // 57, which are the point, the slash and the digits. The scenarios show that a space is taken
    // as well.
    EditField(console, run.result, 4, 63, 23, 34, 6, 46, 57, "OUT OF RANGE");
    run.returned = true;
  } catch (const ScriptEnded&) {
    // Still waiting for a key: the screen shows the field mid-entry.
  }
  // Read after the catch, so that a field still waiting for a key can be examined too.
  run.screen = console.screen();
  run.tones = host.ToneSteps();
  return run;
}

struct Scenario {
  const char* name;
  std::vector<std::string> keys;  // each typed once the field waits
  std::string fixture;            // empty: screen not compared
  bool returns;
  std::string result;
  std::vector<ToneStep> tones;
};

// GoogleTest finds this overload by argument type and prints the name instead of the raw bytes of
// the struct.
void PrintTo(const Scenario& s, std::ostream* os) {
  *os << s.name;
}

class EditFieldScenario : public ::testing::TestWithParam<Scenario> {};

TEST_P(EditFieldScenario, ScreenResultAndTones) {
  const Scenario& s = GetParam();
  ScriptedHost host;
  for (const std::string& key : s.keys) host.Type(key, milliseconds(100));
  const FieldRun run = RunFrequencyField(host);
  EXPECT_EQ(run.returned, s.returns);
  // A field that is still open has not delivered its text, so the result is compared only after a
  // return.
  if (s.returns) {
    EXPECT_EQ(run.result, s.result);
  }
  if (!s.fixture.empty()) {
    EXPECT_TRUE(testing::ScreenMatches(run.screen, s.fixture));
  }
  // Compared in every scenario, so an empty list demands silence.
  EXPECT_EQ(run.tones, s.tones);
}

// A full field answers any further character with the same beep, even X, which would otherwise be
// a bad key; backspace still works and leaves "12345". A bad key in a field with room discards the
// whole entry, so "1", "2", "X", "7" returns "7".
const Scenario kScenarios[] = {
    {"BackspaceShowsSquareUnderCursor", {"1", "4", "4", "\x7F"}, "field_rubout", false, "", {}},
    {"TypingOverTheSquare", {"1", "4", "4", "\b", "5", "\r"}, "field_145", true, "145", {}},
    {"EnterOnEmptyField", {"\r"}, "", true, "", {}},
    {"FullFieldOnlyBeeps",
     {"123456", "7", "X", " ", "\b", "\r"},
     "field_full_then_backspace",
     true,
     "12345",
     Heard({kFieldFull, kFieldFull, kFieldFull})},
    {"BadKeyShowsMessageAndRubsOut",
     {"1", "2", "X"},
     "field_bad_key",
     false,
     "",
     Heard({kBadKeyChirp})},
    {"TypingResumesAtTheFirstCell",
     {"1", "2", "X", "7", "\r"},
     "field_7",
     true,
     "7",
     Heard({kBadKeyChirp})},
    {"BadKeyRubsOutCellsBackspaceLeft",
     {"1234", "\b", "\b", "X", "5", "\r"},
     "field_5_after_backspaces",
     true,
     "5",
     Heard({kBadKeyChirp})},
    {"BadKeyBeforeTypingLeavesPlaceholders",
     {"X"},
     "field_bad_key_first",
     false,
     "",
     Heard({kBadKeyChirp})},
    {"ArrowKeyIsABadKey", {"3", "\x1B[A"}, "field_arrow", false, "", Heard({kBadKeyChirp})},
    {"EscapeIsABadKey", {"\x1B", "\r"}, "", true, "", Heard({kBadKeyChirp})},
    {"TabIsABadKey", {"\t", "\r"}, "", true, "", Heard({kBadKeyChirp})},
    {"FunctionKeyIsABadKey", {"\x1BOP", "\r"}, "", true, "", Heard({kBadKeyChirp})},
    {"BackspaceOnEmptyAfterBadKey",
     {"X", "\b", "\r"},
     "",
     true,
     "",
     Heard({kBadKeyChirp, kNothingToRubOut})},
    {"BackspaceOnEmptyField", {"\b", "\r"}, "", true, "", Heard({kNothingToRubOut})},
    {"LeadingSpaceIsKept", {" ", "5", "\r"}, "", true, " 5", {}},
    {"SlashIsInsideTheRange", {"1/2", "\r"}, "", true, "1/2", {}},
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Field, EditFieldScenario, ::testing::ValuesIn(kScenarios),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(EditField, CursorShownWhileOpenAndHiddenAfterEnter) {
  ScriptedHost host;
  // No Enter follows, so the script ends while the field is open and the cursor can be seen in
  // that state.
  host.Type("1");
  FieldRun waiting = RunFrequencyField(host);
  EXPECT_TRUE(waiting.screen.cursor().visible);
  EXPECT_EQ(waiting.screen.cursor().start, 0);
  EXPECT_EQ(waiting.screen.cursor().stop, 7);

  ScriptedHost done;
  done.Type("1\r");
  EXPECT_FALSE(RunFrequencyField(done).screen.cursor().visible);
}

TEST(EditField, KeysTypedBeforeTheFieldOpensAreDiscarded) {
  ScriptedHost host;
  // If these keys were kept, the result would be "993".
  host.TypeAhead("99");
  host.Type("3\r");
  const FieldRun run = RunFrequencyField(host);
  EXPECT_EQ(run.result, "3");
}

// From a pipe nothing was typed early: draining it would eat the script.
TEST(EditField, PipedKeysAreAllKept) {
  ScriptedHost host(/*keyboard=*/false);
  host.Type("93\r");
  const FieldRun run = RunFrequencyField(host);
  EXPECT_TRUE(run.returned);
  EXPECT_EQ(run.result, "93");
}

TEST(EditField, ZeroMaximumMeans255) {
  ScriptedHost host;
  // The 255 ones fill the field, and the 2 must be refused with a single tone.
  host.Type(std::string(255, '1') + "2\r");
  Console console(host);
  std::string result;
  console.Locate(1, 1);
  EditField(console, result, 1, 1, 25, 1, 0, 46, 57, "BAD");
  EXPECT_EQ(result, std::string(255, '1'));
  // Stops the test when no tone was heard, since the next line reads the first entry.
  ASSERT_EQ(host.tones().size(), 1u);
  EXPECT_EQ(host.tones()[0].frequency, 600);
}

}  // namespace
}  // namespace quad3

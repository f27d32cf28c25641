/*
 * Plays whole sessions of the main program against a scripted host and compares what comes out,
 * namely the last screen, the tones and the spoken lines, with fixtures and fixed lists. RunKeys
 * loads the keys into a host and passes it to RunProgram, which returns when the program exits or
 * when it asks for a key the script does not hold. The second ending is a normal one: it freezes a
 * waiting program so that a test can look at its screen. Tests that need typed-ahead keys or the
 * spoken text build their own host.
 */
#include "app/program.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/scripted_host.h"

namespace quad3 {
namespace {

using std::chrono::milliseconds;

struct ProgramRun {
  // Stays false when the script ran out first, which means the program was still waiting for a
  // key.
  bool exited = false;
  Screen screen;
  std::vector<ToneStep> tones;
};

// Runs the whole program until it exits or waits for a key the script lacks.
ProgramRun RunProgram(ScriptedHost& host) {
  Console console(host);
  ProgramRun run;
  try {
    MainProgram(console);
  } catch (const ProgramExit& exit) {
    // Any exit reached in these tests has to report success. Running out of keys is no failure
    // here; a test that cares checks the exited field.
    EXPECT_EQ(exit.status, 0);
    run.exited = true;
  } catch (const ScriptEnded&) {
  }
  // Both endings come through here, and the screen has to be stored now because the console is
  // destroyed on return.
  run.screen = console.screen();
  run.tones = host.ToneSteps();
  return run;
}

// Each string is one Type call with a 50 ms delay. It may hold several keys, as "14.2\r" does, or
// the bytes of a single one, as "\x1B[A" does.
ProgramRun RunKeys(const std::vector<std::string>& keys) {
  ScriptedHost host;
  for (const std::string& key : keys) host.Type(key, milliseconds(50));
  return RunProgram(host);
}

TEST(MainProgram, IntroductionWaitsForTheFirstAnswer) {
  const ProgramRun run = RunKeys({});
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(testing::ScreenMatches(run.screen, "introduction"));
}

TEST(MainProgram, WrongKeysAtTheQuestionOnlyWarn) {
  // A letter, a digit, Enter, an arrow key and Ctrl+C.
  const ProgramRun run = RunKeys({"x", "7", "\r", "\x1B[A", "\x03"});
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(testing::ScreenMatches(run.screen, "introduction")) << "nothing is written";
  // Five keys give five warnings, so the three bytes of the arrow must count as one key; taken
  // singly they would make it seven.
  EXPECT_EQ(run.tones, Heard({kNotYesOrNo, kNotYesOrNo, kNotYesOrNo, kNotYesOrNo, kNotYesOrNo}));
}

TEST(MainProgram, NoLeadsToTheFarewellAndExit) {
  for (const char* answer : {"n", "N"}) {
    const ProgramRun run = RunKeys({answer});
    EXPECT_TRUE(run.exited) << answer;
    EXPECT_TRUE(testing::ScreenMatches(run.screen, "farewell")) << answer;
  }
}

TEST(MainProgram, YesStartsADesignPass) {
  for (const char* answer : {"y", "Y"}) {
    const ProgramRun run = RunKeys({answer});
    EXPECT_TRUE(testing::ScreenMatches(run.screen, "entry")) << answer;
  }
}

// The question takes a key that was already waiting: it does not drain.
TEST(MainProgram, TypedAheadAnswerIsTaken) {
  ScriptedHost host;
  host.TypeAhead("n");
  EXPECT_TRUE(RunProgram(host).exited);
}

struct Design {
  const char* typed;
  const char* fixture;
};

class ResultsScreen : public ::testing::TestWithParam<Design> {};

TEST_P(ResultsScreen, ShowsTheNineLengths) {
  const ProgramRun run = RunKeys({"y", std::string(GetParam().typed) + "\r"});
  EXPECT_TRUE(testing::ScreenMatches(run.screen, GetParam().fixture));
}

// 1 and 500 are the ends of the accepted range and belong to it. The fixture name doubles as the
// test name because googletest allows only letters, digits and underscores there, which rules out
// "14.2".
INSTANTIATE_TEST_SUITE_P(Designs, ResultsScreen,
                         ::testing::Values(Design{"14.2", "results_14_2"}, Design{"1", "results_1"},
                                           Design{"500", "results_500"}),
                         [](const auto& info) { return std::string(info.param.fixture); });

class RejectedFrequency : public ::testing::TestWithParam<const char*> {};

// Out of range: placeholders redrawn, field reopened at its first cell, no message.
TEST_P(RejectedFrequency, ReopensTheFieldSilently) {
  const ProgramRun run = RunKeys({"y", std::string(GetParam()) + "\r"});
  EXPECT_FALSE(run.exited);
  EXPECT_TRUE(testing::ScreenMatches(run.screen, "entry")) << GetParam();
  EXPECT_TRUE(run.tones.empty());
}

// 500.1 and .99999 lie just outside the limits that ResultsScreen shows to be accepted, and the
// empty string is Enter pressed alone.
INSTANTIATE_TEST_SUITE_P(Entry, RejectedFrequency,
                         ::testing::Values("", "0", "0.5", "600", "999999", "500.1", ".99999"));

TEST(DesignPass, BadKeyMessageStaysUntilTheNextQuestion) {
  // The X throws away the 14 typed before it. Had that stayed, the entry would read 1414.2, which
  // is above 500 and would bring no results.
  const ProgramRun run = RunKeys({"y", "1", "4", "X", "14.2\r"});
  EXPECT_TRUE(testing::ScreenMatches(run.screen, "results_after_bad_key"));
}

// An arrow pressed by mistake: the results name only the frequency they are for.
TEST(DesignPass, ResultsShowOnlyTheFrequencyTheyAreFor) {
  // The left arrow counts as a bad key and drops 21.2, so the 2 after it is the whole entry and
  // not the last digit of 21.22.
  const ProgramRun run = RunKeys({"y", "21.2", "\x1B[D", "2\r"});
  EXPECT_TRUE(testing::ScreenMatches(run.screen, "results_2_after_bad_key"));
}

TEST(DesignPass, BadKeyMessageShownDuringEntry) {
  const ProgramRun run = RunKeys({"y", "1", "4", "X"});
  EXPECT_TRUE(testing::ScreenMatches(run.screen, "entry_bad_key"));
}

TEST(DesignPass, SecondDesignStartsFromAClearedScreen) {
  const ProgramRun second = RunKeys({"y", "1", "4", "X", "14.2\r", "y"});
  EXPECT_TRUE(testing::ScreenMatches(second.screen, "entry")) << "no message, no results left";
  const ProgramRun done = RunKeys({"y", "14.2\r", "Y", "500\r", "n"});
  EXPECT_TRUE(done.exited);
  EXPECT_TRUE(testing::ScreenMatches(done.screen, "farewell"));
}

TEST(DesignPass, WrongKeyAtTheSecondQuestionOnlyWarns) {
  const ProgramRun run = RunKeys({"y", "14.2\r", "q"});
  EXPECT_TRUE(testing::ScreenMatches(run.screen, "results_14_2"));
  // The list covers the whole run, so typing a good frequency and showing its results must make no
  // tone.
  EXPECT_EQ(run.tones, Heard({kNotYesOrNo}));
}

// What a listener hears, in order: each question, the prompt as the field
// opens, the message of a bad key, the nine results in words
// (a wide value without its %) and the farewell.
TEST(MainProgram, SpeaksEachScreenInWords) {
  ScriptedHost host;
  for (const std::string key : {"y", "1X", "1\r", "n"}) host.Type(key, milliseconds(50));
  RunProgram(host);
  const std::string prompt = "ENTER THE CENTER FREQUENCY OF OPERATION IN MHZ.";
  // At 1 MHz the driven wire is 1005 / 1 = 1005.0 feet, and its quarter, 251.25, is spoken as
  // 251.3. The prompt is heard once only, although the X makes the entry start over.
  EXPECT_EQ(host.spoken(), (std::vector<std::string>{
                               "WOULD YOU LIKE TO USE THE PROGRAM  Y or N",
                               prompt,
                               "OUT OF RANGE",
                               "Reflector wire length 1055.3 feet",
                               "Reflector quarter length 263.8 feet",
                               "Reflector drill hole in spreader at 186.5 feet",
                               "Driven wire length 1005.0 feet",
                               "Driven quarter length 251.3 feet",
                               "Driven drill hole in spreader at 177.7 feet",
                               "Director wire length 954.8 feet",
                               "Director quarter length 238.7 feet",
                               "Director drill hole in spreader at 168.8 feet",
                               "DESIGN ANOTHER 3 ELEMENT QUAD   Y or N",
                               "73 AND GOOD DX FROM THE QUAD DESIGNER",
                           }));
}

}  // namespace
}  // namespace quad3

// The program driven through pipes, as a script would use it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <utility>

#include "tests/support/fixtures.h"

namespace quad3 {
namespace {

testing::CommandResult RunWithInput(const std::string& printfKeys) {
  // The fixtures hold UTF-8 frames; the text output follows the locale.
  return testing::RunShell("printf '" + printfKeys + "' | LC_ALL=C.UTF-8 " +
                           testing::kProgramCommand + " 2>&1");
}

using testing::ScreenText;

TEST(Pipe, ResultsScreenAsTextAndExitZero) {
  const auto run = RunWithInput("y14.2\\r");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, ScreenText("results_14_2"));
}

TEST(Pipe, WrongKeyRubsOutWhatWasTyped) {
  const auto run = RunWithInput("y21.2x2\\r");
  EXPECT_EQ(run.output, ScreenText("results_2_after_bad_key"));
}

TEST(Pipe, FarewellAfterNo) {
  const auto run = RunWithInput("n");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, ScreenText("farewell"));
}

// A screen that could not be written is a failure, said on standard error.
TEST(Pipe, AFullDiskIsStatusOneAndAMessage) {
  const auto run = testing::RunShell("printf 'y14.2\\r' | LC_ALL=C.UTF-8 " +
                                     std::string(testing::kProgramCommand) + " 2>&1 >/dev/full");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << run.status;
  EXPECT_EQ(run.output, "quad3: cannot write the screen: No space left on device\n");
}

// Whoever reads the output went away before the screen came: the program
// ends as a filter does, by SIGPIPE, with nothing to say about it; where
// SIGPIPE was ignored at the start, with status 1.
TEST(Pipe, AReaderThatWentAwayEndsItWithoutAMessage) {
  for (const auto& [ignore, status] : {std::pair{"", "141"}, std::pair{"trap \"\" PIPE;", "1"}}) {
    const auto run =
        testing::RunShell("bash -c '" + std::string(ignore) +
                          " (sleep 0.3; printf \"y14.2\\r\") | LC_ALL=C.UTF-8 timeout 10 " +
                          std::string(testing::kProgramCommand) +
                          " 2>&3 | { exec <&-; sleep 1; }; echo \"status ${PIPESTATUS[1]}\"' 3>&1");
    EXPECT_EQ(run.output, "status " + std::string(status) + "\n") << ignore;
  }
}

// Keys without end and a reader that takes what it wants and goes: the
// program ends as a filter does, by SIGPIPE, within a second of it.
TEST(Pipe, AReaderGoneEndsEndlessKeysBySigpipe) {
  const auto run = testing::RunShell(
      "bash -c 'yes \"$(printf \"y14.2\\r\")\" | timeout 10 " +
      std::string(testing::kProgramCommand) +
      " 2>&3 | { head -c 3000 >/dev/null; date +%s%N; }; status=${PIPESTATUS[1]}; date +%s%N;"
      " echo \"status $status\"' 3>&1");
  long long readerGone = 0;
  long long allEnded = 0;
  char status[32] = "";
  ASSERT_EQ(std::sscanf(run.output.c_str(), "%lld %lld %31[^\n]", &readerGone, &allEnded, status),
            3)
      << run.output;
  EXPECT_STREQ(status, "status 141") << run.output;
  EXPECT_LT(allEnded - readerGone, 1'000'000'000) << "nanoseconds after the reader went";
}

// Each design goes on the record when it is asked about, and the farewell after them.
TEST(Pipe, EveryDesignIsWrittenAndThenTheFarewell) {
  const auto run = RunWithInput("y14.2\\ry500\\rn");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output,
            ScreenText("results_14_2") + ScreenText("results_500") + ScreenText("farewell"));
}

// Guards results lost without a word: a closed output, and keys that cannot be read.
TEST(Pipe, ClosedOutputAndUnreadableKeysAreStatusOneAndAMessage) {
  struct Case {
    const char* command;
    const char* message;
  };
  for (const Case& c : {
           Case{"printf 'y14.2\\r' | Q 2>&1 >&-",
                "quad3: cannot write the screen: Bad file descriptor\n"},
           Case{"Q < / 2>&1 >/dev/null", "quad3: cannot read the keys: Is a directory\n"},
           Case{"Q 0>/dev/null 2>&1 >/dev/null",
                "quad3: cannot read the keys: Bad file descriptor\n"},
       }) {
    std::string command = c.command;
    command.replace(command.find('Q'), 1,
                    std::string("LC_ALL=C.UTF-8 ") + testing::kProgramCommand);
    const auto run = testing::RunShell(command);
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 1) << c.command << run.status;
    EXPECT_EQ(run.output, c.message) << c.command;
  }
}

TEST(Pipe, EmptyInputEndsAtTheFirstQuestion) {
  const auto run = RunWithInput("");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, ScreenText("introduction"));
}

}  // namespace
}  // namespace quad3

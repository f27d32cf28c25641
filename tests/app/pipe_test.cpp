// The program driven through pipes, as a script would use it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <string>

#include "tests/support/fixtures.h"

namespace quad3 {
namespace {

testing::CommandResult RunWithInput(const std::string& printfKeys) {
  // The fixtures hold UTF-8 frames; the text output follows the locale.
  return testing::RunShell("printf '" + printfKeys + "' | LC_ALL=C.UTF-8 " + QUAD3_BINARY +
                           " 2>&1");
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

TEST(Pipe, EmptyInputEndsAtTheFirstQuestion) {
  const auto run = RunWithInput("");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, ScreenText("introduction"));
}

}  // namespace
}  // namespace quad3

// The program driven through pipes, as a script would use it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "tests/support/fixtures.h"

namespace quad3 {
namespace {

struct Result {
  std::string output;
  int status = -1;
};

Result RunWithInput(const std::string& printfKeys) {
  // The fixtures hold UTF-8 glyphs, which the program writes only in a UTF-8 locale.
  const std::string command =
      "printf '" + printfKeys + "' | LC_ALL=C.UTF-8 " + QUAD3_BINARY + " 2>&1";
  Result result;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return result;
  char buffer[4096];
  std::size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  result.status = pclose(pipe);
  return result;
}

// The fixture is the screen dump; the pipe gets the screen text without the cursor line.
std::string ScreenText(const std::string& fixture) {
  std::string text = testing::ReadFixture(fixture);
  text.erase(text.rfind("cursor:"));
  return text;
}

TEST(Pipe, ResultsScreenAsTextAndExitZero) {
  const Result run = RunWithInput("y14.2\\r");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, ScreenText("results_14_2"));
}

TEST(Pipe, FarewellAfterNo) {
  const Result run = RunWithInput("n");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, ScreenText("farewell"));
}

TEST(Pipe, EmptyInputEndsAtTheFirstQuestion) {
  const Result run = RunWithInput("");
  EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
  EXPECT_EQ(run.output, ScreenText("introduction"));
}

}  // namespace
}  // namespace quad3

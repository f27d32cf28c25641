#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace quad3 {
namespace {

struct Case {
  std::vector<std::string_view> arguments;
  int status;
  std::string standardOutput;  // exact; "*" for the usage, checked below
  std::string standardError;
};

const Case kCases[] = {
    {{"--version"}, 0, "quad3 " QUAD3_VERSION "\n", ""},
    {{"--help"}, 0, "*", ""},
    {{"--frequency"}, 2, "", "quad3: unknown option '--frequency' (see quad3 --help)\n"},
    {{"-h"}, 2, "", "quad3: unknown option '-h' (see quad3 --help)\n"},
    {{"14.2"}, 2, "", "quad3: unexpected argument '14.2' (see quad3 --help)\n"},
    {{"-"}, 2, "", "quad3: unexpected argument '-' (see quad3 --help)\n"},
    {{""}, 2, "", "quad3: unexpected argument '' (see quad3 --help)\n"},
    {{"14.2", "7"}, 2, "", "quad3: unexpected argument '14.2' (see quad3 --help)\n"},
    {{"--help", "--version"}, 2, "", "quad3: unexpected argument '--version' (see quad3 --help)\n"},
    {{"--version", "14.2"}, 2, "", "quad3: unexpected argument '14.2' (see quad3 --help)\n"},
};

TEST(CommandLine, NoArgumentsRunTheProgram) {
  const CommandLineAnswer answer = AnswerCommandLine({});
  EXPECT_TRUE(answer.runProgram);
  EXPECT_EQ(answer.standardOutput + answer.standardError, "");
}

TEST(CommandLine, EveryArgumentIsAnsweredWithoutRunningTheProgram) {
  for (const Case& c : kCases) {
    const std::string shown = c.arguments.empty() ? "" : std::string(c.arguments.front());
    SCOPED_TRACE(shown + (c.arguments.size() > 1 ? " ..." : ""));
    const CommandLineAnswer answer = AnswerCommandLine(c.arguments);
    EXPECT_FALSE(answer.runProgram);
    EXPECT_EQ(answer.status, c.status);
    if (c.standardOutput != "*") {
      EXPECT_EQ(answer.standardOutput, c.standardOutput);
    }
    EXPECT_EQ(answer.standardError, c.standardError);
  }
}

// Read in any terminal: plain printable ASCII in 80 columns, no escape sequence.
TEST(CommandLine, UsageIsPlainTextThatListsEveryExitStatus) {
  const std::string help =
      AnswerCommandLine(std::vector<std::string_view>{"--help"}).standardOutput;
  EXPECT_TRUE(help.starts_with("Usage: quad3\n")) << help;
  EXPECT_TRUE(help.ends_with("\n"));
  std::istringstream lines(help);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), 79u) << line;
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; }))
        << line;
  }
  for (std::string_view section : {"\nKeys:\n", "\nScripting:\n", "\nExit status:\n"}) {
    EXPECT_NE(help.find(section), std::string::npos) << section;
  }
  for (std::string_view status : {"\n  0  ", "\n  1  ", "\n  2  "}) {
    EXPECT_NE(help.find(status), std::string::npos) << status;
  }
}

}  // namespace
}  // namespace quad3

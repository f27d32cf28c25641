/*
 * Hands argument lists to AnswerCommandLine and compares the whole answer: whether to run the
 * program, the exit status and the exact text for each output stream. One table covers usage
 * errors, texts that are no frequency and cut sheets in each format; its expected sheets come from
 * a fixture, from the csv text below or from other answers. The remaining tests check the form of
 * the help and of the sheets rather than their exact words.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace quad3 {
namespace {

using Arguments = std::vector<std::string_view>;

// Gives a braced list its type, so a test can write Answer({"-h"}). The views point at string
// literals, which outlive every call.
CommandLineAnswer Answer(const Arguments& arguments) {
  return AnswerCommandLine(arguments);
}

// The frame shared by the errors with status 2. Errors about a frequency text end with status 1
// and carry no hint about --help, so the table spells those out.
std::string Usage(const std::string& message) {
  return "quad3: " + message + " (see quad3 --help)\n";
}

// Each column is rounded from the unrounded length, so a quarter need not be a fourth of the
// printed wire: the reflector at 21.2 MHz is 49.776 feet, shown as 49.8, and its side is 12.444,
// shown as 12.4, although 49.8 / 4 is 12.45.
constexpr std::string_view kCsv14And21 =
    "frequency_mhz,element,wire_ft,quarter_ft,hole_ft,wire_m,quarter_m,hole_m\n"
    "14.2,reflector,74.3,18.6,13.1,22.651,5.663,4.004\n"
    "14.2,driven,70.8,17.7,12.5,21.572,5.393,3.813\n"
    "14.2,director,67.2,16.8,11.9,20.494,5.123,3.623\n"
    "21.2,reflector,49.8,12.4,8.8,15.172,3.793,2.682\n"
    "21.2,driven,47.4,11.9,8.4,14.449,3.612,2.554\n"
    "21.2,director,45.0,11.3,8.0,13.727,3.432,2.427\n";

struct Case {
  Arguments arguments;
  int status;
  std::string standardOutput;  // exact; "*" for the usage, checked below
  std::string standardError;
};

TEST(CommandLine, NoArgumentsRunTheProgram) {
  const CommandLineAnswer answer = AnswerCommandLine({});
  EXPECT_TRUE(answer.runProgram);
  // The joined text is empty only if both streams are.
  EXPECT_EQ(answer.standardOutput + answer.standardError, "");
}

TEST(CommandLine, EveryArgumentIsAnsweredWithoutRunningTheProgram) {
  const std::string sheet14 = testing::ReadFixture("cut_sheet_14_2");
  // Taken from the program itself; the check below ties its start to the fixture, with one empty
  // line between sheets. The lengths at 21.2 MHz are pinned by the csv cases.
  const std::string sheets14And21 = Answer({"14.2", "21.2"}).standardOutput;
  // Stops the test here on a mismatch, because several cases below use this text as their expected
  // output.
  ASSERT_TRUE(sheets14And21.starts_with(sheet14 + "\nThree-element cubical quad for 21.2 MHz\n"))
      << sheets14And21;
  // Status 2 goes with an empty standard output, even when a good frequency was given too. Status
  // 1 still prints the good ones, and with none left csv keeps its header line and json an empty
  // array. The last format given wins. After "--" a leading '-' no longer marks an option, so "-5"
  // moves from status 2 to status 1. Control characters in an argument come back as visible text
  // such as \x1B.
  const Case cases[] = {
      {{"--version"},
       0,
       "quad3 " QUAD3_VERSION "\nCopyright (c) 2026 the quad3 authors\n"
       "License MIT: <https://opensource.org/licenses/MIT>\n",
       ""},
      {{"--help"}, 0, "*", ""},
      {{"-h"}, 0, "*", ""},
      // Options: each stands alone or takes frequencies; anything with a
      // leading '-' is taken for an option.
      {{"--frequency"}, 2, "", Usage("unknown option '--frequency'")},
      {{"-5"}, 2, "", Usage("unknown option '-5'")},
      {{"14.2", "-"}, 2, "", Usage("unknown option '-'")},
      {{"--help", "--version"}, 2, "", Usage("unexpected argument '--version'")},
      {{"--version", "14.2"}, 2, "", Usage("unexpected argument '14.2'")},
      {{"14.2", "-h"}, 2, "", Usage("unexpected argument '-h'")},
      {{"--format"}, 2, "", Usage("'--format' needs a format: text, csv or json")},
      {{"14.2", "--format"}, 2, "", Usage("'--format' needs a format: text, csv or json")},
      {{"--format", "xml", "14.2"}, 2, "", Usage("unknown format 'xml'")},
      {{"--format=", "14.2"}, 2, "", Usage("unknown format ''")},
      {{"--format=CSV", "14.2"}, 2, "", Usage("unknown format 'CSV'")},
      {{"--format", "csv"}, 2, "", Usage("no FREQUENCY given")},
      {{"--"}, 2, "", Usage("no FREQUENCY given")},
      {{"--fo\x1b[2J"}, 2, "", Usage("unknown option '--fo\\x1B[2J'")},
      // Cut sheets, in each format and wherever the format is given.
      {{"14.2"}, 0, sheet14, ""},
      {{"--format", "text", "14.2"}, 0, sheet14, ""},
      {{"014.2000000001"}, 0, sheet14, ""},  // the same single, named as 14.2
      {{"14.2", "14.2"}, 0, sheet14 + "\n" + sheet14, ""},
      {{"--format", "csv", "14.2", "21.2"}, 0, std::string(kCsv14And21), ""},
      {{"14.2", "--format=csv", "21.2"}, 0, std::string(kCsv14And21), ""},
      {{"14.2", "21.2", "--format", "csv"}, 0, std::string(kCsv14And21), ""},
      {{"--format=json", "--format=csv", "14.2", "21.2"}, 0, std::string(kCsv14And21), ""},
      {{"--", "14.2", "21.2"}, 0, sheets14And21, ""},
      // Texts that are no frequency: named, the good ones still printed.
      {{"abc"}, 1, "", "quad3: abc: not a decimal number of MHz, such as 14.2\n"},
      {{"14,2"}, 1, "", "quad3: 14,2: not a decimal number of MHz, such as 14.2\n"},
      {{"1e3"}, 1, "", "quad3: 1e3: not a decimal number of MHz, such as 14.2\n"},
      {{"1.2.3"}, 1, "", "quad3: 1.2.3: not a decimal number of MHz, such as 14.2\n"},
      {{"14 2"}, 1, "", "quad3: 14 2: not a decimal number of MHz, such as 14.2\n"},
      {{""}, 1, "", "quad3: : not a decimal number of MHz, such as 14.2\n"},
      {{"--", "-5"}, 1, "", "quad3: -5: not a decimal number of MHz, such as 14.2\n"},
      {{"600"}, 1, "", "quad3: 600: not between 1 and 500 MHz\n"},
      {{"500.1"}, 1, "", "quad3: 500.1: not between 1 and 500 MHz\n"},
      {{"0.99"}, 1, "", "quad3: 0.99: not between 1 and 500 MHz\n"},
      {{"1", "500"}, 0, Answer({"1"}).standardOutput + "\n" + Answer({"500"}).standardOutput, ""},
      {{"14.2", "600", "x\x07", "21.2"},
       1,
       sheets14And21,
       "quad3: 600: not between 1 and 500 MHz\n"
       "quad3: x\\x07: not a decimal number of MHz, such as 14.2\n"},
      {{"--format=csv", "abc"},
       1,
       std::string(kCsv14And21.substr(0, kCsv14And21.find('\n') + 1)),
       "quad3: abc: not a decimal number of MHz, such as 14.2\n"},
      {{"--format=json", "abc"},
       1,
       "[]\n",
       "quad3: abc: not a decimal number of MHz, such as 14.2\n"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The quotes keep an empty argument visible in the trace, as ''.
    for (std::string_view argument : c.arguments) shown += " '" + std::string(argument) + "'";
    SCOPED_TRACE("quad3" + shown);
    const CommandLineAnswer answer = AnswerCommandLine(c.arguments);
    EXPECT_FALSE(answer.runProgram);
    EXPECT_EQ(answer.status, c.status);
    if (c.standardOutput != "*") {
      EXPECT_EQ(answer.standardOutput, c.standardOutput);
    }
    // Outside the condition above, so the help cases must also leave standard error empty.
    EXPECT_EQ(answer.standardError, c.standardError);
  }
  EXPECT_EQ(Answer({"-h"}).standardOutput, Answer({"--help"}).standardOutput);
}

// Read in any terminal: plain printable ASCII in 80 columns, no escape sequence.
void ExpectPlainLines(const std::string& text, std::size_t longest) {
  // Checked on the whole text because getline returns a last line the same way with or without its
  // newline. This also fails an empty text, for which the loop would check nothing.
  EXPECT_TRUE(text.ends_with("\n"));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), longest) << line;
    // Tabs, carriage returns and escapes lie below the space and fail here. With ASCII alone, the
    // byte count above equals the number of columns.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; }))
        << line;
  }
}

TEST(CommandLine, UsageIsPlainTextThatListsEveryKeyAndExitStatus) {
  const std::string help = Answer({"--help"}).standardOutput;
  EXPECT_TRUE(help.starts_with("Usage: quad3\n")) << help;
  ExpectPlainLines(help, 79);
  // The newlines on both sides require each heading to fill a line of its own.
  for (std::string_view section :
       {"\nKeys:\n", "\nCut sheets:\n", "\nScripting:\n", "\nExit status:\n"}) {
    EXPECT_NE(help.find(section), std::string::npos) << section;
  }
  // The field takes the digits, '.', '/' and the space.
  EXPECT_NE(help.find("\n  0-9 . / space  "), std::string::npos);
  // The newline and the spaces around the digit match only an entry at the start of a line, not a
  // digit elsewhere in the help.
  for (std::string_view status : {"\n  0  ", "\n  1  ", "\n  2  "}) {
    EXPECT_NE(help.find(status), std::string::npos) << status;
  }
}

// The widest lengths (1 MHz) still fit; every format is ASCII, so every
// platform writes the same bytes.
TEST(CommandLine, CutSheetsArePlainTextInEveryFormat) {
  for (std::string_view format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    // Both ends of the accepted range and a value between them. At 1 MHz the reflector wire is
    // 1055.3 feet, a digit more than the usual layout holds.
    const CommandLineAnswer answer = Answer({"--format", format, "1", "14.2", "500"});
    ASSERT_EQ(answer.status, 0);
    ExpectPlainLines(answer.standardOutput, format == "csv" ? 200 : 80);
  }
}

}  // namespace
}  // namespace quad3

/*
 * Runs AnswerCommandLine against in-memory streams and compares exit status, standard output and
 * standard error with exact texts. A test passes its arguments to Answer, which works on its own
 * copy of a StringStreams and returns what was written to it; the failed-write test calls
 * AnswerCommandLine directly because it also needs the read count. Two expectations are anchored
 * outside the code under test: the CSV table written out below and the fixture for 14.2 MHz. Other
 * expected sheets are built from earlier answers, so they hold only as far as those anchors do.
 */
#include "app/command_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace quad3 {
namespace {

using Arguments = std::vector<std::string_view>;

// Standard input read a piece at a time, and standard output that may fail
// after so many bytes.
class StringStreams final : public AnswerStreams {
 public:
  std::string input;
  std::size_t piece = 4096;              // the most one read gives
  std::optional<std::string> readFault;  // after the input
  std::size_t room = std::string::npos;  // bytes the output takes before it fails
  WriteFault fault;                      // how it then fails
  std::string output;
  std::string errors;
  // Counts every ReadInput call, including the one that finds the end, so a test can tell that
  // reading stopped early.
  std::size_t reads = 0;

  std::optional<WriteFault> Write(std::string_view bytes) override {
    // The inner min keeps the subtraction from wrapping once the output is full. With room 1024
    // and 1000 bytes already held, a write of 50 takes 24; at 1024 held it takes 0. The default
    // room is the largest size_t, so it sets no practical limit.
    const std::size_t taken = std::min(bytes.size(), room - std::min(room, output.size()));
    output += bytes.substr(0, taken);
    if (taken == bytes.size()) return std::nullopt;
    WriteFault stopped = fault;
    // Counts the bytes taken from this one call, not the whole output: 24 in a write that starts
    // at 1000 with room for 1024.
    stopped.written = taken;
    return stopped;
  }
  void Warn(std::string_view line) override { errors += line; }
  Read ReadInput(std::span<char> into) override {
    ++reads;
    // The count never goes past the end of the input, so read_ stays at most input.size() and
    // neither the subtraction nor the copy can go out of range.
    const std::size_t count = std::min({into.size(), piece, input.size() - read_});
    input.copy(into.data(), count, read_);
    read_ += count;
    // The fault shows up only once the input is used up, and then on every further read. Without a
    // fault, a count of 0 is the end of the input.
    if (count == 0 && readFault) return {0, readFault};
    return {count, std::nullopt};
  }

 private:
  std::size_t read_ = 0;
};

struct Answered {
  bool runProgram = false;
  int status = 0;
  std::string standardOutput;
  std::string standardError;
};

// The streams are taken by value: the caller's object keeps its read position and empty output,
// and can be used again, but shows nothing of what happened here.
Answered Answer(const Arguments& arguments, StringStreams streams = {}) {
  const CommandLineAnswer answer = AnswerCommandLine(arguments, streams);
  return {answer.runProgram, answer.status, streams.output, streams.errors};
}

// The form of the status 2 messages, which point to the help. Messages for a bad frequency, status
// 1, have no such ending and are spelled out in full in the cases.
std::string Usage(const std::string& message) {
  return "quad3: " + message + " (see quad3 --help)\n";
}

// Metres come from the unrounded length, not from the feet shown. For the reflector at 14.2 MHz,
// 1005 / 14.2 * 1.05 is about 74.313 feet, shown as 74.3, and 74.313 * 0.3048 gives 22.651;
// starting from 74.3 would give 22.647.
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
  const Answered answer = Answer({});
  EXPECT_TRUE(answer.runProgram);
  // Joined, so that one check shows both streams are empty.
  EXPECT_EQ(answer.standardOutput + answer.standardError, "");
}

TEST(CommandLine, EveryArgumentIsAnsweredWithoutRunningTheProgram) {
  const std::string sheet14 = testing::ReadFixture("cut_sheet_14_2");
  const std::string sheets14And21 = Answer({"14.2", "21.2"}).standardOutput;
  // Ties the two-sheet text to the fixture: the first sheet, a blank line, then the heading of the
  // second. Without this, the cases that expect sheets14And21 would only compare the answer with
  // itself. It is an ASSERT because those cases mean nothing if it fails.
  ASSERT_TRUE(sheets14And21.starts_with(sheet14 + "\nThree-element cubical quad for 21.2 MHz\n"))
      << sheets14And21;
  // Status 2 prints no sheet, even when a good frequency stands beside the mistake; status 1 skips
  // the bad frequencies and prints the rest. With no good one left, text prints nothing, CSV still
  // its header line and JSON an empty array. When the format is given twice, the last one counts.
  // 014.2000000001 reads as 14.2 because singles near there lie about 0.00000095 apart, far more
  // than the difference. Control bytes in an argument are expected back as visible \x text.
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
      {{"--", "-"}, 1, "", "quad3: -: not a decimal number of MHz, such as 14.2\n"},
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
    // The quotes make an empty argument, or one with a space in it, visible in a failure message.
    for (std::string_view argument : c.arguments) shown += " '" + std::string(argument) + "'";
    SCOPED_TRACE("quad3" + shown);
    const Answered answer = Answer(c.arguments);
    EXPECT_FALSE(answer.runProgram);
    EXPECT_EQ(answer.status, c.status);
    if (c.standardOutput != "*") {
      EXPECT_EQ(answer.standardOutput, c.standardOutput);
    }
    EXPECT_EQ(answer.standardError, c.standardError);
  }
  // Makes -h and --help the same text, so the usage test needs to look at --help only.
  EXPECT_EQ(Answer({"-h"}).standardOutput, Answer({"--help"}).standardOutput);
}

// Read in any terminal: plain printable ASCII in 80 columns, no escape sequence.
void ExpectPlainLines(const std::string& text, std::size_t longest) {
  // Checked separately because getline returns a last line the same way with or without its
  // newline. It also makes an empty text fail.
  EXPECT_TRUE(text.ends_with("\n"));
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    EXPECT_LE(line.size(), longest) << line;
    // Tabs and carriage returns fail too. Bytes above 127 fail whether char is signed or not: they
    // are either negative, so below the space, or greater than '~'.
    EXPECT_TRUE(std::all_of(line.begin(), line.end(), [](char c) { return c >= ' ' && c <= '~'; }))
        << line;
  }
}

TEST(CommandLine, UsageIsPlainTextThatListsEveryKeyAndExitStatus) {
  const std::string help = Answer({"--help"}).standardOutput;
  EXPECT_TRUE(help.starts_with("Usage: quad3\n")) << help;
  ExpectPlainLines(help, 79);
  // The newline on both sides means the heading must fill a line of its own, not just appear in a
  // sentence.
  for (std::string_view section :
       {"\nKeys:\n", "\nCut sheets:\n", "\nScripting:\n", "\nExit status:\n"}) {
    EXPECT_NE(help.find(section), std::string::npos) << section;
  }
  // The field takes the digits, '.', '/' and the space.
  EXPECT_NE(help.find("\n  0-9 . / space  "), std::string::npos);
  for (std::string_view status : {"\n  0  ", "\n  1  ", "\n  2  "}) {
    EXPECT_NE(help.find(status), std::string::npos) << status;
  }
}

// The widest lengths (1 MHz) still fit; every format is ASCII, so every
// platform writes the same bytes.
TEST(CommandLine, CutSheetsArePlainTextInEveryFormat) {
  for (std::string_view format : {"text", "csv", "json"}) {
    SCOPED_TRACE(format);
    // The two ends of the accepted range give the longest and shortest numbers: the reflector wire
    // is 1055.25 feet at 1 MHz, shown as 1055.3, and about 2.11 at 500 MHz, shown as 2.1.
    const Answered answer = Answer({"--format", format, "1", "14.2", "500"});
    ASSERT_EQ(answer.status, 0);
    ExpectPlainLines(answer.standardOutput, format == "csv" ? 200 : 80);
  }
}

StringStreams WithInput(std::string input, std::size_t piece = 4096) {
  StringStreams streams;
  streams.input = std::move(input);
  streams.piece = piece;
  return streams;
}

// "-" reads the frequencies from standard input, word by word across the
// reads' edges, and names a bad one by the line it is on.
TEST(CommandLine, StandardInputGivesASheetForEachWord) {
  const std::string sheets14And21 = Answer({"14.2", "21.2"}).standardOutput;
  // Longer than the 4096 bytes one read gives at most, so the word is cut even in the large reads.
  // As a number it would be 0 and out of range, so the expected message shows that the length is
  // what rejects it.
  const std::string tooLong(5000, '0');
  struct InputCase {
    Arguments arguments;
    std::string input;
    int status;
    std::string standardOutput;
    std::string standardError;
  };
  const InputCase cases[] = {
      {{"--format", "csv", "-"}, "14.2\n21.2\n", 0, std::string(kCsv14And21), ""},
      {{"-"}, " 14.2\t21.2", 0, sheets14And21, ""},
      {{"14.2", "-"}, "21.2\r\n", 0, sheets14And21, ""},
      {{"-", "21.2"}, "14.2", 0, sheets14And21, ""},
      {{"--format=json", "-"}, "", 0, "[]\n", ""},
      {{"-"},
       "14.2 abc\n\n  600\r\n" + tooLong + "\n21.2",
       1,
       sheets14And21,
       "quad3: line 1: abc: not a decimal number of MHz, such as 14.2\n"
       "quad3: line 3: 600: not between 1 and 500 MHz\n"
       "quad3: line 4: 00000000000000000000...: too long for a frequency\n"},
  };
  for (const InputCase& c : cases) {
    // Whole, and a byte a read, which cuts every word.
    for (std::size_t piece : {std::size_t{4096}, std::size_t{1}}) {
      // Cut to 40 characters to keep the 5000 zeros out of the trace.
      SCOPED_TRACE(c.input.substr(0, 40) + " in reads of " + std::to_string(piece));
      const Answered answer = Answer(c.arguments, WithInput(c.input, piece));
      EXPECT_EQ(answer.status, c.status);
      EXPECT_EQ(answer.standardOutput, c.standardOutput);
      EXPECT_EQ(answer.standardError, c.standardError);
    }
  }
}

// A read that fails is said, and what was read before it still printed.
TEST(CommandLine, StandardInputThatCannotBeReadIsStatusOneAndAMessage) {
  // No blank follows the number, so the word is still open when the read fails and must be
  // finished all the same.
  StringStreams streams = WithInput("14.2");
  streams.readFault = "Is a directory";
  const Answered answer = Answer({"--format=json", "-"}, streams);
  EXPECT_EQ(answer.status, 1);
  EXPECT_EQ(answer.standardOutput, Answer({"--format=json", "14.2"}).standardOutput);
  EXPECT_EQ(answer.standardError, "quad3: cannot read the frequencies: Is a directory\n");
}

// A write that fails ends the work: quietly when the reader has gone, else
// with one line naming the cause and where the output was cut off. Input
// without end is read no further.
TEST(CommandLine, AFailedWriteEndsTheAnswerAndSaysWhereUnlessTheReaderWent) {
  std::string endless;
  // 500000 bytes, which would take more than 120 reads of 4096, so the limit of one read below
  // tells stopping from reading on.
  for (int i = 0; i < 100000; ++i) endless += "14.2\n";
  struct FaultCase {
    Arguments arguments;
    std::size_t room;
    bool readerGone;
    std::string standardError;
  };
  // The status is 1 in each case; a reader that has gone only silences the message. Room for 0
  // bytes makes the very first write fail.
  const FaultCase cases[] = {
      {{"-"},
       1024,
       false,
       "quad3: cannot write the cut sheet: File too large; the output is cut off after 1024 "
       "bytes\n"},
      {{"--format=json", "-"},
       0,
       false,
       "quad3: cannot write the cut sheet: File too large; the output is cut off after 0 bytes\n"},
      {{"--format=csv", "-"}, 100, true, ""},
      {{"--help"},
       10,
       false,
       "quad3: cannot write the answer: File too large; the output is cut off after 10 bytes\n"},
  };
  for (const FaultCase& c : cases) {
    SCOPED_TRACE(std::string(c.arguments.front()) + " into " + std::to_string(c.room));
    StringStreams streams = WithInput(endless);
    streams.room = c.room;
    // The leading 0 is replaced by Write with the count it really took.
    streams.fault = {0, c.readerGone, c.readerGone ? "" : "File too large"};
    const CommandLineAnswer answer = AnswerCommandLine(c.arguments, streams);
    EXPECT_EQ(answer.status, 1);
    EXPECT_EQ(streams.errors, c.standardError);
    // Everything up to the limit must have been handed over, which makes the byte count in the
    // message true.
    EXPECT_EQ(streams.output.size(), c.room);
    // One read is allowed for "-"; --help has no need of the input.
    EXPECT_LE(streams.reads, 1U);
  }
}

}  // namespace
}  // namespace quad3

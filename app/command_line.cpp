#include "app/command_line.h"

#include <array>
#include <cstdio>
#include <optional>
#include <vector>

#include "app/cut_sheet_format.h"
#include "quad/cut_sheet.h"
#include "quad/dimensions.h"
#include "quad/number_text.h"

namespace quad3 {
namespace {

// Kept to plain ASCII within 80 columns: it is read in any terminal and
// locale, and on consoles that are not UTF-8.
constexpr std::string_view kHelp =
    R"(Usage: quad3
       quad3 [--format FORMAT] FREQUENCY...
       quad3 -h | --help | --version

The nine dimensions of a three-element cubical quad antenna for a centre
frequency in MHz: each element's wire length, quarter (one side) and
spreader hole from the centre of the boom. Without arguments it draws an
80 x 25 screen in the terminal, which needs a window of 78 x 23 or more.

Keys:
  Y or N         answer a question: Y designs a quad, N leaves
  0-9 . / space  type the frequency, 1 to 500 MHz, at most 6 characters
  Backspace      take back the last character
  Enter          accept the frequency
  Ctrl+C         a wrong key, except at the notice of a window too small

Cut sheets:
  Given frequencies, it prints the design of each in feet and metres and
  exits without touching the terminal, as in: quad3 --format csv 14.2 21.2
  --format FORMAT  text (the default), csv or json; also --format=FORMAT,
                   before or after the frequencies
  -                the frequencies on standard input, each printed as read
  --               ends the options

Scripting:
  Piped keys are read one byte per key; a carriage return (\r) is Enter, and
  the end of the input ends the program. When standard output is not a
  terminal it gets each results screen as 25 lines of text, then the final
  screen unless it is that one.
    printf 'y14.2\r' | quad3 | sed -n 7p

Exit status:
  0  N at a question, the end of piped input, or every cut sheet printed
  1  the terminal cannot show the screen, writing or reading failed, or a
     FREQUENCY is not a decimal number from 1 to 500
  2  an argument the program does not take

The manual, quad3(1), describes it all: man quad3
)";

constexpr std::string_view kVersion = "quad3 " QUAD3_VERSION
                                      "\n"
                                      "Copyright (c) 2026 the quad3 authors\n"
                                      "License MIT: <https://opensource.org/licenses/MIT>\n";

constexpr std::string_view kFormatOption = "--format";

// Anything that begins with '-' is meant as an option, so "-5" is not taken
// for a frequency; after "--" it is one.
bool IsOption(std::string_view argument) {
  return !argument.empty() && argument.front() == '-';
}

bool StandsAlone(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "--version";
}

// The argument as it may be shown on a terminal: a control byte or one
// beyond ASCII as \xHH, so that no argument can send an escape sequence.
std::string Shown(std::string_view argument) {
  std::string shown;
  for (char c : argument) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= ' ' && byte <= '~') {
      shown += c;
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    }
  }
  return shown;
}

// Standard output in pieces of up to 64 KiB, so that a million sheets take a
// few thousand writes. The first failure ends the writing, told once: what
// went out before it stays, and the message says how much that was.
class Output {
 public:
  Output(AnswerStreams& streams, std::string_view what) : streams_(streams), what_(what) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool Failed() const { return failed_; }

  void Add(std::string_view bytes) {
    if (failed_) return;
    pending_ += bytes;
    if (pending_.size() >= kPiece) Flush();
  }

  void Flush() {
    if (failed_ || pending_.empty()) return;
    const std::optional<AnswerStreams::WriteFault> fault = streams_.Write(pending_);
    if (!fault) {
      written_ += pending_.size();
      pending_.clear();
      return;
    }
    failed_ = true;
    pending_.clear();
    // A reader that went away wants no more, as a filter's reader may.
    if (fault->readerGone) return;
    streams_.Warn("quad3: cannot write " + std::string(what_) + ": " + fault->cause +
                  "; the output is cut off after " + std::to_string(written_ + fault->written) +
                  " bytes\n");
  }

 private:
  static constexpr std::size_t kPiece = 64 * 1024;

  AnswerStreams& streams_;
  std::string_view what_;
  std::string pending_;
  std::size_t written_ = 0;
  bool failed_ = false;
};

CommandLineAnswer Print(AnswerStreams& streams, std::string_view text) {
  Output output(streams, "the answer");
  output.Add(text);
  output.Flush();
  CommandLineAnswer answer;
  answer.status = output.Failed() ? 1 : 0;
  return answer;
}

CommandLineAnswer Usage(AnswerStreams& streams, std::string_view message) {
  streams.Warn("quad3: " + std::string(message) + " (see quad3 --help)\n");
  CommandLineAnswer answer;
  answer.status = kUsageStatus;
  return answer;
}

CommandLineAnswer Refuse(AnswerStreams& streams, std::string_view what, std::string_view argument) {
  return Usage(streams, std::string(what) + " '" + Shown(argument) + "'");
}

CommandLineAnswer AnswerStandingAlone(AnswerStreams& streams,
                                      std::span<const std::string_view> arguments) {
  // Whatever follows is a mistake worth pointing out.
  if (arguments.size() > 1) return Refuse(streams, "unexpected argument", arguments[1]);
  return Print(streams, arguments.front() == "--version" ? kVersion : kHelp);
}

// The argument that stands for the frequencies on standard input.
constexpr std::string_view kStandardInput = "-";

// A word of standard input longer than this is refused unread, so that a
// line of any length takes no more memory.
constexpr std::size_t kLongestWord = 4096;
// How much of such a word its message shows.
constexpr std::size_t kShownOfTooLong = 20;

// Cut sheets printed one by one as their frequencies come: each text that is
// a frequency gives a sheet, each other one a line on standard error.
class SheetPrinter {
 public:
  SheetPrinter(AnswerStreams& streams, SheetFormat format)
      : streams_(streams), run_(format), output_(streams, "the cut sheet") {
    output_.Add(run_.Opening());
  }

  bool Stopped() const { return output_.Failed(); }
  int Status() const { return faults_ || output_.Failed() ? 1 : 0; }

  // `where` names the text's place for the message: "line 3: ", or nothing.
  void PrintSheetFor(std::string_view text, std::string_view where = {}) {
    const char* fault = Fault(text);
    if (fault == nullptr) {
      output_.Add(run_.Next(MakeCutSheet(*ParsePlainDecimal(text))));
      return;
    }
    faults_ = true;
    const std::string shown =
        text.size() > kLongestWord ? Shown(text.substr(0, kShownOfTooLong)) + "..." : Shown(text);
    streams_.Warn("quad3: " + std::string(where) + shown + ": " + fault + '\n');
  }

  void Flush() { output_.Flush(); }

  void Finish() {
    output_.Add(run_.Closing());
    output_.Flush();
  }

  void FailToRead(const std::string& cause) {
    faults_ = true;
    streams_.Warn("quad3: cannot read the frequencies: " + cause + '\n');
  }

 private:
  static const char* Fault(std::string_view text) {
    if (text.size() > kLongestWord) return "too long for a frequency";
    const std::optional<float> frequency = ParsePlainDecimal(text);
    if (!frequency) return "not a decimal number of MHz, such as 14.2";
    if (!IsDesignFrequency(*frequency)) return "not between 1 and 500 MHz";
    return nullptr;
  }

  AnswerStreams& streams_;
  SheetRun run_;
  Output output_;
  bool faults_ = false;
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// The words of standard input, separated by white space, each a frequency
// named by the line it begins on. What each read brings is printed before
// the next read waits, so that a sheet shows as its line is typed.
void TakeStandardInput(AnswerStreams& streams, SheetPrinter& printer) {
  std::array<char, 64 * 1024> chunk;
  std::string word;
  std::size_t line = 1;
  std::size_t wordLine = 1;
  const auto takeWord = [&] {
    if (word.empty()) return;
    printer.PrintSheetFor(word, "line " + std::to_string(wordLine) + ": ");
    word.clear();
  };
  while (!printer.Stopped()) {
    const AnswerStreams::Read read = streams.ReadInput(chunk);
    if (read.fault) printer.FailToRead(*read.fault);
    if (read.count == 0) break;
    for (char c : std::string_view(chunk.data(), read.count)) {
      if (IsBlank(c)) {
        takeWord();
        if (c == '\n') ++line;
        continue;
      }
      if (word.empty()) wordLine = line;
      // One byte past the longest is kept, so that the word is known too long.
      if (word.size() <= kLongestWord) word.push_back(c);
    }
    printer.Flush();
  }
  if (!printer.Stopped()) takeWord();
}

// A frequency argument, or the one that stands for standard input's.
struct FrequencyText {
  std::string_view text;
  bool standardInput = false;
};

CommandLineAnswer PrintCutSheets(AnswerStreams& streams, std::span<const FrequencyText> texts,
                                 SheetFormat format) {
  SheetPrinter printer(streams, format);
  for (const FrequencyText& text : texts) {
    if (printer.Stopped()) break;
    if (text.standardInput) {
      TakeStandardInput(streams, printer);
    } else {
      printer.PrintSheetFor(text.text);
    }
  }
  printer.Finish();
  CommandLineAnswer answer;
  answer.status = printer.Status();
  return answer;
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const std::string_view> arguments,
                                    AnswerStreams& streams) {
  if (arguments.empty()) {
    CommandLineAnswer answer;
    answer.runProgram = true;
    return answer;
  }
  if (StandsAlone(arguments.front())) return AnswerStandingAlone(streams, arguments);

  SheetFormat format = SheetFormat::kText;
  std::vector<FrequencyText> frequencies;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || !IsOption(argument)) {
      frequencies.push_back({argument, false});
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    if (argument == kStandardInput) {
      frequencies.push_back({argument, true});
      continue;
    }
    std::string_view name;
    if (argument == kFormatOption) {
      if (i + 1 == arguments.size()) {
        return Usage(streams, "'--format' needs a format: text, csv or json");
      }
      name = arguments[++i];
    } else if (argument.starts_with("--format=")) {
      name = argument.substr(kFormatOption.size() + 1);
    } else {
      return Refuse(streams, StandsAlone(argument) ? "unexpected argument" : "unknown option",
                    argument);
    }
    const std::optional<SheetFormat> named = SheetFormatNamed(name);
    if (!named) return Refuse(streams, "unknown format", name);
    format = *named;
  }
  if (frequencies.empty()) return Usage(streams, "no FREQUENCY given");
  return PrintCutSheets(streams, frequencies, format);
}

}  // namespace quad3

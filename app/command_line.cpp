#include "app/command_line.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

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

// The arguments where they are, the system's C strings or a test's texts:
// a hundred thousand frequencies are not copied into a list of their own.
class Arguments {
 public:
  explicit Arguments(std::span<const std::string_view> texts) : texts_(texts) {}
  explicit Arguments(std::span<char* const> words) : words_(words) {}

  std::size_t size() const { return words_.empty() ? texts_.size() : words_.size(); }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t i) const {
    return words_.empty() ? texts_[i] : std::string_view(words_[i]);
  }

 private:
  std::span<const std::string_view> texts_;
  std::span<char* const> words_;
};

// Anything that begins with '-' is meant as an option, so "-5" is not taken
// for a frequency; after "--" it is one.
bool IsOption(std::string_view argument) {
  // The emptiness test must come first, since front() on an empty view is undefined. An empty
  // argument therefore counts as a frequency and is judged by PrintCutSheets.
  return !argument.empty() && argument.front() == '-';
}

// These are honoured only as the first argument. AnswerCommandLine asks again for later ones just
// to choose the wording, so "14.2 --help" is refused as an unexpected argument, not as an unknown
// option.
bool StandsAlone(std::string_view argument) {
  return argument == "--help" || argument == "-h" || argument == "--version";
}

// The argument as it may be shown on a terminal: a control byte or one
// beyond ASCII as \xHH, so that no argument can send an escape sequence.
std::string Shown(std::string_view argument) {
  std::string shown;
  for (char c : argument) {
    // Where char is signed, a byte such as 0xE9 is negative and %02X would print it as FFFFFFE9,
    // which the buffer would cut to \xFF.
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

// A buffer off the stack, where a frame's every page is touched on entry, and
// not zeroed: each page is only provided as it is first written, so one sheet
// costs a page or two of it. (`new char[]`: not every standard library the
// program is built with has make_unique_for_overwrite.)
std::unique_ptr<char[]> Unwritten(std::size_t size) {
  return std::unique_ptr<char[]>(new char[size]);
}

// Standard output in pieces of up to 64 KiB, so that a million sheets take a
// few thousand writes and a pipe takes each piece whole (in pieces of 16 KiB
// a pipe's reader made the sheets 16 % slower). The first failure ends the
// writing, told once: what went out before it stays, and the message says how
// much that was.
class Output {
 public:
  Output(AnswerStreams& streams, std::string_view what) : streams_(streams), what_(what) {}
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool Failed() const { return failed_; }

  void Add(std::string_view bytes) {
    while (!failed_ && !bytes.empty()) {
      const std::size_t taken = std::min(bytes.size(), kPiece - used_);
      bytes.copy(pending_.get() + used_, taken);
      used_ += taken;
      bytes.remove_prefix(taken);
      if (used_ == kPiece) Flush();
    }
  }

  void Flush() {
    if (failed_ || used_ == 0) return;
    const std::string_view bytes(pending_.get(), used_);
    used_ = 0;
    const std::optional<AnswerStreams::WriteFault> fault = streams_.Write(bytes);
    if (!fault) {
      written_ += bytes.size();
      return;
    }
    failed_ = true;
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
  // A fixed piece, so that what is pending never grows past it.
  const std::unique_ptr<char[]> pending_ = Unwritten(kPiece);
  std::size_t used_ = 0;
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

CommandLineAnswer AnswerStandingAlone(AnswerStreams& streams, const Arguments& arguments) {
  // Whatever follows is a mistake worth pointing out.
  if (arguments.size() > 1) return Refuse(streams, "unexpected argument", arguments[1]);
  return Print(streams, arguments[0] == "--version" ? kVersion : kHelp);
}

// The argument that stands for the frequencies on standard input.
constexpr std::string_view kStandardInput = "-";

// A word of standard input longer than this is refused unread, so that a
// line of any length takes no more memory.
constexpr std::size_t kLongestWord = 4096;
// What one read of standard input may bring: a page. Reads of 64 KiB, a
// pipe's capacity, made a million frequencies no faster.
constexpr std::size_t kInputChunk = 4 * 1024;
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
  const std::unique_ptr<char[]> chunk = Unwritten(kInputChunk);
  std::string word;
  std::size_t line = 1;
  std::size_t wordLine = 1;
  const auto takeWord = [&] {
    if (word.empty()) return;
    printer.PrintSheetFor(word, "line " + std::to_string(wordLine) + ": ");
    word.clear();
  };
  while (!printer.Stopped()) {
    const AnswerStreams::Read read = streams.ReadInput({chunk.get(), kInputChunk});
    if (read.fault) printer.FailToRead(*read.fault);
    if (read.count == 0) break;
    for (char c : std::string_view(chunk.get(), read.count)) {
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

// The arguments' options, checked before any sheet is printed: the format
// may come after the frequencies.
struct SheetOptions {
  SheetFormat format = SheetFormat::kText;
  bool anyFrequency = false;
};

// Each frequency's text in turn to `frequency`, with whether it stands for
// standard input's; the options into `options`. A usage error ends it, told.
template <typename Frequency>
std::optional<CommandLineAnswer> WalkArguments(const Arguments& arguments, AnswerStreams& streams,
                                               SheetOptions& options, Frequency frequency) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || !IsOption(argument) || argument == kStandardInput) {
      options.anyFrequency = true;
      if (!frequency(argument, !optionsEnded && argument == kStandardInput)) break;
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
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
    options.format = *named;
  }
  return std::nullopt;
}

CommandLineAnswer PrintCutSheets(AnswerStreams& streams, const Arguments& arguments) {
  SheetOptions options;
  const auto checkOnly = [](std::string_view, bool) { return true; };
  if (auto refused = WalkArguments(arguments, streams, options, checkOnly)) return *refused;
  if (!options.anyFrequency) return Usage(streams, "no FREQUENCY given");
  SheetPrinter printer(streams, options.format);
  const auto print = [&](std::string_view text, bool standardInput) {
    if (standardInput) {
      TakeStandardInput(streams, printer);
    } else {
      printer.PrintSheetFor(text);
    }
    return !printer.Stopped();
  };
  WalkArguments(arguments, streams, options, print);
  printer.Finish();
  CommandLineAnswer answer;
  answer.status = printer.Status();
  return answer;
}

CommandLineAnswer Answer(const Arguments& arguments, AnswerStreams& streams) {
  if (arguments.empty()) {
    CommandLineAnswer answer;
    answer.runProgram = true;
    return answer;
  }
  if (StandsAlone(arguments[0])) return AnswerStandingAlone(streams, arguments);
  return PrintCutSheets(streams, arguments);
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const std::string_view> arguments,
                                    AnswerStreams& streams) {
  return Answer(Arguments(arguments), streams);
}

CommandLineAnswer AnswerCommandLine(std::span<char* const> arguments, AnswerStreams& streams) {
  return Answer(Arguments(arguments), streams);
}

}  // namespace quad3

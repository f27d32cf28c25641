#include "app/command_line.h"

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

CommandLineAnswer Print(std::string_view text) {
  CommandLineAnswer answer;
  answer.standardOutput = text;
  return answer;
}

CommandLineAnswer Usage(std::string_view message) {
  CommandLineAnswer answer;
  answer.status = kUsageStatus;
  answer.standardError = "quad3: " + std::string(message) + " (see quad3 --help)\n";
  return answer;
}

CommandLineAnswer Refuse(std::string_view what, std::string_view argument) {
  return Usage(std::string(what) + " '" + Shown(argument) + "'");
}

CommandLineAnswer AnswerStandingAlone(std::span<const std::string_view> arguments) {
  // Whatever follows is a mistake worth pointing out.
  if (arguments.size() > 1) return Refuse("unexpected argument", arguments[1]);
  return Print(arguments.front() == "--version" ? kVersion : kHelp);
}

// Each text that is a frequency gives a sheet; each other one a line on
// standard error and status 1.
CommandLineAnswer PrintCutSheets(std::span<const std::string_view> texts, SheetFormat format) {
  CommandLineAnswer answer;
  std::vector<CutSheet> sheets;
  for (std::string_view text : texts) {
    const std::optional<float> frequency = ParsePlainDecimal(text);
    const char* fault = !frequency ? "not a decimal number of MHz, such as 14.2"
                        : !IsDesignFrequency(*frequency) ? "not between 1 and 500 MHz"
                                                         : nullptr;
    if (fault) {
      answer.status = 1;
      answer.standardError += "quad3: " + Shown(text) + ": " + fault + '\n';
      continue;
    }
    sheets.push_back(MakeCutSheet(*frequency));
  }
  answer.standardOutput = FormatCutSheets(sheets, format);
  return answer;
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) {
    CommandLineAnswer answer;
    answer.runProgram = true;
    return answer;
  }
  if (StandsAlone(arguments.front())) return AnswerStandingAlone(arguments);

  SheetFormat format = SheetFormat::kText;
  std::vector<std::string_view> frequencies;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    if (optionsEnded || !IsOption(argument)) {
      frequencies.push_back(argument);
      continue;
    }
    if (argument == "--") {
      optionsEnded = true;
      continue;
    }
    std::string_view name;
    if (argument == kFormatOption) {
      if (i + 1 == arguments.size()) return Usage("'--format' needs a format: text, csv or json");
      name = arguments[++i];
    } else if (argument.starts_with("--format=")) {
      name = argument.substr(kFormatOption.size() + 1);
    } else {
      return Refuse(StandsAlone(argument) ? "unexpected argument" : "unknown option", argument);
    }
    const std::optional<SheetFormat> named = SheetFormatNamed(name);
    if (!named) return Refuse("unknown format", name);
    format = *named;
  }
  if (frequencies.empty()) return Usage("no FREQUENCY given");
  return PrintCutSheets(frequencies, format);
}

}  // namespace quad3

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

Computes the nine dimensions of a three-element cubical quad antenna from its
centre frequency in MHz: for the reflector, the driven element and the
director, the full wire length of the loop, the length of one quarter (one
side), and the distance from the centre of the boom to the spreader holes.
Without arguments the program draws an 80 x 25 screen in the terminal, and
the lengths are in feet.

A window of 78 x 23 or more shows all of it; a smaller one shows a notice
until it is enlarged, and Ctrl+C at the notice leaves with status 1.

Keys:
  Y or N         answer a question: Y designs a quad, N leaves; any other
                 key sounds a warning
  0-9 . / space  type the frequency, 1 to 500 MHz, at most 6 characters;
                 spaces are skipped, and a / or a second . ends the number
  Backspace      take back the last character
  Enter          accept the frequency
  any other key  in the field: OUT OF RANGE, and the field starts again

Cut sheets:
  Given frequencies, the program prints the design of each, in the order
  given, and exits without touching the terminal. Each length is in feet,
  as the screen shows it, and in metres, to the millimetre.
    quad3 14.2 21.2
  --format FORMAT  text (the default): a table for each frequency
                   csv: a header row, then a row per element
                   json: an array with an object per frequency
                   also --format=FORMAT, before or after the frequencies
  --               ends the options
  A FREQUENCY is a decimal number of MHz from 1 to 500, such as 14.2. A bad
  one is named on standard error, the others are still printed.

Scripting:
  Keys piped into standard input are read one byte per key; a carriage return
  (\r) is Enter. The end of the input ends the program. When standard output
  is not a terminal, it gets a record as 25 lines of text per screen: each
  results screen when it first shows, then the final screen unless it is that
  one. The live screen goes to the terminal only if standard input is one.
  Line 25 x (k - 1) + n is line n of the k-th screen written.
    printf 'y14.2\r' | quad3 | sed -n 7p

Exit status:
  0  the program ended: N at a question, or the end of piped input; or
     every cut sheet was printed
  1  the terminal cannot show the screen (TERM=dumb, or no terminal to draw
     on), writing the screen or its record failed, the keys could not be
     read, or a FREQUENCY is not a decimal number from 1 to 500
  2  an argument the program does not take

See quad3(1) for more.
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

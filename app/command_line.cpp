#include "app/command_line.h"

namespace quad3 {
namespace {

// Kept to plain ASCII within 80 columns: it is read in any terminal and
// locale, and on consoles that are not UTF-8.
constexpr std::string_view kHelp =
    R"(Usage: quad3
       quad3 --help | --version

Computes the nine dimensions of a three-element cubical quad antenna from its
centre frequency in MHz: for the reflector, the driven element and the
director, the full wire length of the loop, the length of one quarter (one
side), and the distance from the centre of the boom to the spreader holes.
Lengths are in feet. The program draws an 80 x 25 screen in the terminal.

Keys:
  Y or N         answer a question: Y designs a quad, N leaves; any other
                 key sounds a warning
  0-9 . space    type the frequency, 1 to 500 MHz, at most 6 characters
  Backspace      take back the last character
  Enter          accept the frequency
  any other key  in the field: OUT OF RANGE, and the field starts again

Scripting:
  Keys piped into standard input are read one byte per key; a carriage return
  (\r) is Enter. The end of the input ends the program. When standard output
  is not a terminal, it gets a record as 25 lines of text per screen: each
  results screen when it first shows, then the final screen unless it is that
  one. The live screen goes to the terminal only if standard input is one.
  Line 25 x (k - 1) + n is line n of the k-th screen written.
    printf 'y14.2\r' | quad3 | sed -n 7p

Exit status:
  0  the program ended: N at a question, or the end of piped input
  1  the terminal cannot show the screen (TERM=dumb), or writing the final
     screen failed
  2  an argument the program does not take

See quad3(1) for more.
)";

bool IsOption(std::string_view argument) {
  return argument.size() > 1 && argument.front() == '-';
}

CommandLineAnswer Print(std::string_view text) {
  CommandLineAnswer answer;
  answer.standardOutput = text;
  return answer;
}

CommandLineAnswer Refuse(std::string_view what, std::string_view argument) {
  CommandLineAnswer answer;
  answer.status = kUsageStatus;
  answer.standardError =
      "quad3: " + std::string(what) + " '" + std::string(argument) + "' (see quad3 --help)\n";
  return answer;
}

}  // namespace

CommandLineAnswer AnswerCommandLine(std::span<const std::string_view> arguments) {
  if (arguments.empty()) {
    CommandLineAnswer answer;
    answer.runProgram = true;
    return answer;
  }
  const std::string_view first = arguments.front();
  const bool known = first == "--help" || first == "--version";
  if (!known) return Refuse(IsOption(first) ? "unknown option" : "unexpected argument", first);
  // Each of them stands alone: whatever follows is a mistake worth pointing out.
  if (arguments.size() > 1) return Refuse("unexpected argument", arguments[1]);
  return Print(first == "--version" ? "quad3 " QUAD3_VERSION "\n" : kHelp);
}

}  // namespace quad3

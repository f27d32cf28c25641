#include "hosts/platform_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "hosts/common/host_session.h"
#include "hosts/terminal/private_descriptor.h"
#include "hosts/terminal/ready_screens.h"
#include "hosts/terminal/terminal_guard.h"
#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/tone_chooser.h"

namespace quad3 {
namespace {

// TERM=dumb (an editor's shell buffer, say) moves no cursor; unset or empty
// is taken for an ANSI terminal.
bool TerminalIsDumb() {
  const char* term = std::getenv("TERM");
  return term != nullptr && std::string_view(term) == "dumb";
}

// Within 80 columns, so that no terminal wraps it.
constexpr std::string_view kDumbTerminal =
    "quad3: this terminal (TERM=dumb) cannot show a full screen;\n"
    "run it in a terminal emulator, or pipe keys in and redirect its output\n";

constexpr std::string_view kNoTerminal = "quad3: no terminal to draw the screen on\n";

struct ClosedAtStart {
  bool output = false;
};

// A closed standard descriptor would be taken by the first file the program
// opens, and a wake-up pipe as standard input waits for good. Each one
// closed is opened on /dev/null first: a closed standard input then reads as
// the end of the input. A closed output is remembered: what is written there
// is lost, which is a failure. One poll finds them all.
ClosedAtStart OpenClosedStandardDescriptors() {
  ClosedAtStart closed;
  pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(standard, 3, 0) < 0) return closed;
  for (const pollfd& fd : standard) {
    if ((fd.revents & POLLNVAL) == 0) continue;
    if (fd.fd == STDOUT_FILENO) closed.output = true;
    // The lowest free descriptor, which is this one: those below it are open by now.
    const int opened = open("/dev/null", fd.fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd.fd) {
      dup2(opened, fd.fd);
      close(opened);
    }
  }
  return closed;
}

// The terminal the user types on, for the screen when the output goes
// elsewhere: the controlling one, or else (a program started by setsid, say)
// the one standard input names, if that name still leads to it. -1 if neither.
int OpenKeyboardTerminal() {
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_CLOEXEC;
  if (const int tty = open("/dev/tty", kFlags); tty >= 0) return tty;
  const char* name = ttyname(STDIN_FILENO);
  if (name == nullptr) return -1;
  const int named = open(name, kFlags);
  if (named >= 0 && !OnTheSameTerminal(named, STDIN_FILENO)) {
    close(named);
    return -1;
  }
  return named;
}

}  // namespace

std::unique_ptr<Host> MakePlatformHost() {
  const ClosedAtStart closed = OpenClosedStandardDescriptors();
  const bool keysTyped = isatty(STDIN_FILENO) == 1;
  const bool outputShown = isatty(STDOUT_FILENO) == 1;
  if ((keysTyped || outputShown) && TerminalIsDumb()) {
    SayOnStandardError(kDumbTerminal);
    return nullptr;
  }
  // Started in the background (`quad3 &`): stopped before anything is read
  // or drawn, until the shell brings it to the foreground.
  if (keysTyped) WaitForTheForeground(STDIN_FILENO);
  const Destinations destinations = DestinationsFor(keysTyped, outputShown);
  TerminalStreams streams{.keys = STDIN_FILENO,
                          .screen = -1,
                          .text = destinations.recordOnOutput ? STDOUT_FILENO : -1,
                          .textClosed = closed.output};
  switch (destinations.screen) {
    case Destinations::Screen::kOutput:
      streams.screen = STDOUT_FILENO;
      break;
    case Destinations::Screen::kKeyboard:
      // With no terminal to draw on, nothing is touched.
      streams.screen = OpenKeyboardTerminal();
      if (streams.screen < 0) {
        SayOnStandardError(kNoTerminal);
        return nullptr;
      }
      streams.closeScreen = true;
      break;
    case Destinations::Screen::kNowhere:
      break;
  }
  return std::make_unique<TerminalHost>(streams, MakeToneOutputChosenOnFirstTone,
                                        ProfileFromEnvironment(), ReadyScreens());
}

}  // namespace quad3

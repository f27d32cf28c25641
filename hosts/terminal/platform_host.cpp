#include "hosts/platform_host.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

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

constexpr std::string_view kDumbTerminal =
    "quad3: this terminal (TERM=dumb) cannot show a full screen; run it in a terminal emulator, "
    "or pipe keys in and redirect its output\n";

// A closed standard descriptor would be taken by the first file the program
// opens, and a wake-up pipe as standard input waits for good. Each one
// closed is opened on /dev/null first: a closed standard input then reads as
// the end of the input. One poll finds them all.
void OpenClosedStandardDescriptors() {
  pollfd standard[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
  if (poll(standard, 3, 0) < 0) return;
  for (const pollfd& fd : standard) {
    if ((fd.revents & POLLNVAL) == 0) continue;
    // The lowest free descriptor, which is this one: those below it are open by now.
    const int opened = open("/dev/null", fd.fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd.fd) {
      dup2(opened, fd.fd);
      close(opened);
    }
  }
}

}  // namespace

std::unique_ptr<Host> MakePlatformHost() {
  OpenClosedStandardDescriptors();
  const bool keysTyped = isatty(STDIN_FILENO) == 1;
  const bool outputShown = isatty(STDOUT_FILENO) == 1;
  if ((keysTyped || outputShown) && TerminalIsDumb()) {
    if (write(STDERR_FILENO, kDumbTerminal.data(), kDumbTerminal.size()) < 0) {
      // Nowhere left to say it; the exit status still does.
    }
    return nullptr;
  }
  TerminalStreams streams{.keys = STDIN_FILENO, .screen = STDOUT_FILENO};
  if (keysTyped && !outputShown) {
    // Output redirected at a terminal: the user still types, so the screen
    // goes to the controlling terminal and only the final text to the output.
    streams.screen = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    streams.closeScreen = true;
    streams.text = STDOUT_FILENO;
  } else if (!outputShown) {
    streams.screen = -1;
    streams.text = STDOUT_FILENO;
  }
  return std::make_unique<TerminalHost>(streams, MakeToneOutputChosenOnFirstTone,
                                        ProfileFromEnvironment());
}

}  // namespace quad3

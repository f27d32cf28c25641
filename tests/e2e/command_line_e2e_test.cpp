// The built program given arguments at a terminal, as a user types them:
// standard input and output on a pseudo-terminal, standard error apart. An
// answer must reach the right stream and leave the terminal as it was; the
// full-screen program would draw and wait instead.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"
#include "tests/support/terminal_settings.h"

namespace quad3 {
namespace {

using testing::SameSettings;

using Clock = std::chrono::steady_clock;

struct Outcome {
  int status = -1;       // as waitpid reports it; -1 when it had to be killed
  std::string terminal;  // every byte the terminal received
  std::string standardError;
  bool settingsKept = false;
};

// Appends what `fd` has now; false when it had nothing.
bool Drain(int fd, std::string& into) {
  char bytes[4096];
  const ssize_t count = read(fd, bytes, sizeof bytes);
  if (count > 0) into.append(bytes, static_cast<std::size_t>(count));
  return count > 0;
}

Outcome RunAtTerminal(std::vector<std::string> arguments) {
  const auto& program = testing::kProgramArgv;
  arguments.insert(arguments.begin(), program.begin(),
                   std::find(program.begin(), program.end(), nullptr));
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int errors[2];
  EXPECT_EQ(pipe(errors), 0);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
  if (pid == 0) {
    dup2(errors[1], STDERR_FILENO);
    close(errors[0]);
    close(errors[1]);
    setenv("TERM", "xterm-256color", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(errors[1]);
  termios before{};
  tcgetattr(master, &before);
  fcntl(master, F_SETFL, O_NONBLOCK);
  fcntl(errors[0], F_SETFL, O_NONBLOCK);

  Outcome outcome;
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  bool exited = false;
  int status = 0;
  while (!exited && Clock::now() < deadline) {
    pollfd ready[] = {{master, POLLIN, 0}, {errors[0], POLLIN, 0}};
    poll(ready, 2, 10);
    Drain(master, outcome.terminal);
    Drain(errors[0], outcome.standardError);
    exited = waitpid(pid, &status, WNOHANG) == pid;
  }
  if (!exited) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  } else {
    outcome.status = status;
  }
  while (Drain(master, outcome.terminal) || Drain(errors[0], outcome.standardError)) {
  }
  termios after{};
  tcgetattr(master, &after);
  outcome.settingsKept = SameSettings(before, after);
  close(master);
  close(errors[0]);
  return outcome;
}

struct Case {
  std::vector<std::string> arguments;
  int status;
  std::string terminal;  // standard output, \n as the terminal shows it
  std::string standardError;
  bool whole = true;  // or only how the output begins
};

// Each \n as a terminal's output processing sends it.
std::string AsTerminalShows(const std::string& text) {
  std::string shown;
  for (char c : text) shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return shown;
}

TEST(CommandLineAtTerminal, AnswersOnTheirOwnStreamAndLeaveTheTerminalAlone) {
  const std::string sheet = AsTerminalShows(testing::ReadFixture("cut_sheet_14_2"));
  const Case cases[] = {
      {{"--version"},
       0,
       "quad3 " QUAD3_VERSION "\r\nCopyright (c) 2026 the quad3 authors\r\n"
       "License MIT: <https://opensource.org/licenses/MIT>\r\n",
       ""},
      {{"--help"}, 0, "Usage: quad3\r\n", "", false},
      {{"-h"}, 0, "Usage: quad3\r\n", "", false},
      {{"--frequency"}, 2, "", "quad3: unknown option '--frequency' (see quad3 --help)\n"},
      {{"--format", "xml", "14.2"}, 2, "", "quad3: unknown format 'xml' (see quad3 --help)\n"},
      // Cut sheets: printed and done, the terminal neither drawn on nor set.
      {{"14.2"}, 0, sheet, ""},
      {{"--format", "csv", "14.2", "abc"},
       1,
       "frequency_mhz,element,wire_ft,quarter_ft,hole_ft,wire_m,quarter_m,hole_m\r\n"
       "14.2,reflector,74.3,18.6,13.1,22.651,5.663,4.004\r\n"
       "14.2,driven,70.8,17.7,12.5,21.572,5.393,3.813\r\n"
       "14.2,director,67.2,16.8,11.9,20.494,5.123,3.623\r\n",
       "quad3: abc: not a decimal number of MHz, such as 14.2\n"},
      {{"600"}, 1, "", "quad3: 600: not between 1 and 500 MHz\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.front());
    const Outcome outcome = RunAtTerminal(c.arguments);
    ASSERT_NE(outcome.status, -1) << "still running: " << outcome.terminal;
    EXPECT_TRUE(WIFEXITED(outcome.status) && WEXITSTATUS(outcome.status) == c.status)
        << outcome.status;
    if (c.whole) {
      EXPECT_EQ(outcome.terminal, c.terminal);
    } else {
      EXPECT_TRUE(outcome.terminal.starts_with(c.terminal)) << outcome.terminal;
    }
    EXPECT_EQ(outcome.terminal.find('\x1b'), std::string::npos) << outcome.terminal;
    EXPECT_EQ(outcome.standardError, c.standardError);
    EXPECT_TRUE(outcome.settingsKept);
  }
}

}  // namespace
}  // namespace quad3

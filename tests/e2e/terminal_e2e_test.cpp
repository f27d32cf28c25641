// The built program in a real pseudo-terminal, as a person at a terminal
// meets it: what the emulator shows, the exit status, and the terminal
// settings the shell gets back. Every wait is bounded; a stuck program is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "tests/console/virtual_terminal.h"
#include "tests/support/fixtures.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::VirtualTerminal;

constexpr std::string_view kFirstQuestion = "WOULD YOU LIKE TO USE THE PROGRAM  Y or N";
constexpr std::string_view kModesOff = "\x1b[0 q\x1b[?25h\x1b[0m\x1b[?7h";

std::string ScreenText(const std::string& fixture) {
  std::string text = testing::ReadFixture(fixture);
  text.erase(text.rfind("cursor:"));
  return text;
}

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// quad3 on the slave side of a fresh pseudo-terminal in cooked mode.
class Session {
 public:
  explicit Session(unsigned short rows = kRows, unsigned short columns = kColumns)
      : terminal_(rows, columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    int go[2];
    EXPECT_EQ(pipe(go), 0);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      // Held until the parent has recorded the settings the program found.
      char byte;
      close(go[1]);
      if (read(go[0], &byte, 1) != 1) _exit(126);
      execl(QUAD3_BINARY, QUAD3_BINARY, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(go[0]);
    fcntl(master_, F_SETFL, O_NONBLOCK);
    tcgetattr(master_, &initial_);
    EXPECT_EQ(write(go[1], "g", 1), 1);
    close(go[1]);
  }

  ~Session() {
    if (!status_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  VirtualTerminal& terminal() { return terminal_; }
  const std::string& output() const { return output_; }
  pid_t pid() const { return pid_; }
  const termios& initial() const { return initial_; }
  termios Settings() const {
    termios now{};
    tcgetattr(master_, &now);
    return now;
  }

  void Type(std::string_view keys) {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), keys.size());
  }

  void Resize(unsigned short rows, unsigned short columns) {
    winsize size{};
    size.ws_row = rows;
    size.ws_col = columns;
    terminal_.Resize(rows, columns);
    ioctl(master_, TIOCSWINSZ, &size);
  }

  // Reads the program's output until `done` holds for what it shows.
  bool WaitFor(const std::function<bool()>& done, Clock::duration timeout = 10s) {
    const auto deadline = Clock::now() + timeout;
    while (!done()) {
      if (Clock::now() > deadline) return false;
      Pump();
      std::this_thread::sleep_for(5ms);
    }
    return true;
  }
  bool WaitForQuestion() {
    return WaitFor([&] { return terminal_.Text().find(kFirstQuestion) != std::string::npos; });
  }
  bool Running() {
    Pump();
    if (status_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return true;
    status_ = status;
    return false;
  }

  // The wait status once the program has ended, or nothing after `timeout`.
  std::optional<int> WaitExit(Clock::duration timeout = 10s) {
    WaitFor([&] { return !Running(); }, timeout);
    Pump();
    return status_;
  }

 private:
  void Pump() {
    char bytes[4096];
    for (ssize_t n; (n = read(master_, bytes, sizeof bytes)) > 0;) {
      output_.append(bytes, n);
      terminal_.Feed(std::string_view(bytes, n));
    }
  }

  VirtualTerminal terminal_;
  int master_ = -1;
  pid_t pid_ = -1;
  termios initial_{};
  std::string output_;
  std::optional<int> status_;
};

TEST(Terminal, AnswerNoLeavesTheFarewellAndTheSettingsAsTheyWere) {
  Session session;
  ASSERT_TRUE(session.WaitForQuestion()) << session.terminal().Text();
  EXPECT_EQ(session.Settings().c_lflag & (ECHO | ICANON | ISIG), 0u) << "raw while running";
  EXPECT_FALSE(session.terminal().cursorVisible());

  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_EQ(session.terminal().Text(), ScreenText("farewell"));
  EXPECT_TRUE(session.terminal().cursorVisible());
  EXPECT_EQ(session.terminal().cursorRow(), 13);
  EXPECT_EQ(session.terminal().cursorColumn(), 1);
  EXPECT_TRUE(session.output().ends_with(kModesOff));
  EXPECT_EQ(session.terminal().scrolledLines(), 0);
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

// Guards keys that would stop or suspend the program in a cooked terminal.
TEST(Terminal, SignalKeysAreWrongKeysThatOnlySoundTones) {
  Session session;
  ASSERT_TRUE(session.WaitForQuestion());
  for (std::string_view key : {"\x03", "\x1a", "\x1c"}) {
    const int bells = session.terminal().bells();
    session.Type(key);
    // A wrong key sounds two tones.
    EXPECT_TRUE(session.WaitFor([&] { return session.terminal().bells() == bells + 2; }))
        << "key " << +key[0];
    EXPECT_TRUE(session.Running()) << "key " << +key[0];
  }
  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

TEST(Terminal, TerminatedProgramRestoresTheTerminalAndDiesBySigterm) {
  Session session;
  ASSERT_TRUE(session.WaitForQuestion());
  kill(session.pid(), SIGTERM);
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGTERM) << *status;
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
  EXPECT_TRUE(session.terminal().cursorVisible());
  EXPECT_NE(session.output().find(kModesOff), std::string::npos);
}

TEST(Terminal, SmallWindowShowsANoticeUntilItIsLargeEnough) {
  Session session;
  ASSERT_TRUE(session.WaitForQuestion());
  const std::string drawn = session.terminal().Text();

  session.Resize(20, 60);
  EXPECT_TRUE(session.WaitFor([&] {
    return session.terminal().Text().starts_with("quad3 needs an 80 x 25 terminal\n");
  })) << session.terminal().Text();
  session.Resize(kRows, kColumns);
  EXPECT_TRUE(session.WaitFor([&] { return session.terminal().Text() == drawn; }))
      << session.terminal().Text();
  EXPECT_TRUE(session.Running());
}

// Output into a pipe: nothing live, the final screen as plain text at the end.
TEST(Pipe, AnswerNoPrintsTheFarewellScreen) {
  const std::string command =
      std::string("bash -o pipefail -c \"printf n | timeout 10 '") + QUAD3_BINARY + "' | cat\"";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  const int status = pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(output, ScreenText("farewell"));
}

}  // namespace
}  // namespace quad3

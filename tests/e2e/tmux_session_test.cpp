// A whole session in a real terminal emulator, as a person would have it:
// quad3 runs in a tmux pane of 80 x 25, keys go in with send-keys, and the
// pane's text and cursor are compared with the same fixtures the scripted
// tests use. The tmux server is the test's own, its socket in a private
// directory that goes with it. Built a second time for the Windows build,
// with wine as the launcher: Wine turns the Windows console into the pane.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "tests/support/fixtures.h"
#include "tests/support/screen_text.h"
#include "tests/support/temp_dir.h"

// What the pane runs: the program, after a launcher if it needs one.
#ifndef QUAD3_TMUX_PROGRAM
#define QUAD3_TMUX_PROGRAM QUAD3_BINARY
#endif
#ifndef QUAD3_TMUX_LAUNCHER
#define QUAD3_TMUX_LAUNCHER QUAD3_RUNNER
#endif

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::FixtureCursor;
using testing::RunShell;
using testing::ScreenText;

// `text` as one word for the shell.
std::string Quoted(std::string_view text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

class TmuxSession {
 public:
  // `redirect` follows the program's command in the pane: "> final" sends
  // its standard output to the file `final`.
  explicit TmuxSession(const std::string& redirect = "", WindowSize size = {}) {
    dir_.Write("tmux.conf", "set -g scroll-on-clear off\n");
    // The pane's shell records the terminal settings around the program and its status.
    const std::string pane = "stty -g >before; " QUAD3_TMUX_LAUNCHER " " +
                             Quoted(QUAD3_TMUX_PROGRAM) + " " + redirect +
                             "; echo $? >status; stty -g >after; sleep 600";
    // A UTF-8 xterm, and tones that ring the bell, never the machine's
    // speakers: not a remote session, and the sessions' own sound configuration.
    const std::string environment =
        "env -u SSH_CONNECTION -u SSH_TTY LC_ALL=C.UTF-8 "
        "TERM=xterm-256color ALSA_CONFIG_PATH=" +
        Quoted(QUAD3_E2E_DIR "/no_sound_device.conf");
    started_ = RunShell("cd " + Quoted(dir_.path().string()) + " && " + environment + " " + Tmux() +
                        " new-session -d -s e2e -x " + std::to_string(size.columns) + " -y " +
                        std::to_string(size.rows) + " " + Quoted(pane))
                   .status == 0;
  }
  ~TmuxSession() { RunShell(Tmux() + " kill-server 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // Keys as tmux names them: "y", "Enter", "BSpace".
  void Send(const std::string& keys) { RunShell(Tmux() + " send-keys -t e2e " + keys); }

  std::string Pane() const { return RunShell(Tmux() + " capture-pane -p -t e2e").output; }

  // Where the pane's cursor is, 1-based, and whether it shows.
  Cursor PaneCursor() const {
    const std::string answer =
        RunShell(Tmux() + " display-message -p -t e2e '#{cursor_y} #{cursor_x} #{cursor_flag}'")
            .output;
    Cursor cursor;
    int visible = 0;
    if (std::sscanf(answer.c_str(), "%d %d %d", &cursor.row, &cursor.column, &visible) == 3) {
      ++cursor.row;
      ++cursor.column;
      cursor.visible = visible == 1;
    }
    return cursor;
  }

  // Lines the pane has scrolled into its history.
  int Scrolled() const {
    return std::atoi(
        RunShell(Tmux() + " display-message -p -t e2e '#{history_size}'").output.c_str());
  }

  // Waits until the pane shows `fixture`, its cursor included; in a pane
  // smaller than the screen, the rows and columns of it that fit.
  ::testing::AssertionResult Shows(const std::string& fixture, std::chrono::seconds patience = 10s,
                                   WindowSize pane = {}) const {
    const std::string text = Clipped(ScreenText(fixture), pane);
    const Cursor want = FixtureCursor(fixture);
    if (WaitFor([&] { return Pane() == text && SameCursor(PaneCursor(), want); }, patience)) {
      return ::testing::AssertionSuccess();
    }
    const Cursor at = PaneCursor();
    return ::testing::AssertionFailure()
           << "the pane does not show fixture " << fixture << "; it shows\n"
           << Pane() << "with the cursor at row " << at.row << ", column " << at.column
           << (at.visible ? ", visible" : ", hidden");
  }

  // Waits until the cursor is at row, column.
  bool CursorReaches(int row, int column) const {
    return WaitFor([&] {
      const Cursor at = PaneCursor();
      return at.row == row && at.column == column;
    });
  }

  // Waits until the pane's shell has recorded the settings after the program.
  bool ProgramEnded() const {
    return WaitFor([&] { return !dir_.Read("after").empty(); });
  }
  std::string Recorded(const std::string& name) const { return dir_.Read(name); }

 private:
  // A cleared pane keeps no history, so that the history holds only what scrolled.
  std::string Tmux() const {
    return "tmux -S " + Quoted(dir_.Path("socket")) + " -f " + Quoted(dir_.Path("tmux.conf"));
  }

  static bool SameCursor(const Cursor& at, const Cursor& want) {
    if (at.visible != want.visible) return false;
    return !want.visible || (at.row == want.row && at.column == want.column);
  }

  template <typename Done>
  static bool WaitFor(Done done, std::chrono::seconds patience = 10s) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(50ms);
    }
    return true;
  }

  // The rows of `text` that fit `pane`, each cut to its width.
  static std::string Clipped(const std::string& text, WindowSize pane) {
    Screen screen = testing::ScreenFromText(text);
    for (int row = 1; row <= kRows; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        if (row > pane.rows || column > pane.columns) screen.Set(row, column, ' ');
      }
    }
    std::string clipped = screen.Text();
    // capture-pane gives the pane's rows only.
    for (int row = kRows; row > pane.rows; --row) clipped.pop_back();
    return clipped;
  }

  testing::TempDir dir_;
  bool started_ = false;
};

TEST(Tmux, WrongKeysTwoDesignsAndFarewellMatchTheFixtures) {
  TmuxSession tmux;
  ASSERT_TRUE(tmux.started()) << "tmux did not start";
  // A launcher may take its time the first time it starts.
  ASSERT_TRUE(tmux.Shows("introduction", 60s));

  // A wrong key and Ctrl+C at the question only sound: the program is
  // still there to take the answer. Under Wine, Ctrl+C comes through the
  // console's control handler, apart from the keys, so it gets a moment
  // before the next key as a person would give it.
  tmux.Send("x C-c");
  std::this_thread::sleep_for(500ms);
  tmux.Send("y");
  ASSERT_TRUE(tmux.Shows("entry"));
  // A wrong key: the message appears, the field restarts at its first cell.
  tmux.Send("1 4 X");
  EXPECT_TRUE(tmux.Shows("entry_bad_key"));
  tmux.Send("1 4 . 2");
  EXPECT_TRUE(tmux.CursorReaches(4, 67)) << tmux.Pane();
  tmux.Send("Enter");
  EXPECT_TRUE(tmux.Shows("results_after_bad_key"));

  // A second design starts from a cleared screen.
  tmux.Send("y");
  EXPECT_TRUE(tmux.Shows("entry"));
  tmux.Send("1 4 . 2 BSpace 2 Enter");
  EXPECT_TRUE(tmux.Shows("results_14_2"));

  tmux.Send("n");
  ASSERT_TRUE(tmux.ProgramEnded()) << "still running after N";
  EXPECT_TRUE(tmux.Shows("farewell"));
  EXPECT_EQ(tmux.Recorded("status"), "0\n");
  EXPECT_EQ(tmux.Recorded("after"), tmux.Recorded("before")) << "terminal settings not restored";
}

// The windows most terminals and tmux panes open with, and the smallest that
// holds the screen: all of it shows, and nothing scrolls, not even for the
// bottom-right cell of 78 x 23 that the entry screen's frame reaches.
TEST(Tmux, WindowsDownTo78By23ShowTheWholeProgramWithoutScrolling) {
  for (const WindowSize pane : {WindowSize{80, 24}, WindowSize{79, 24}, kDrawnArea}) {
    const std::string name = std::to_string(pane.columns) + " x " + std::to_string(pane.rows);
    TmuxSession tmux("", pane);
    ASSERT_TRUE(tmux.started()) << "tmux did not start";
    ASSERT_TRUE(tmux.Shows("introduction", 60s, pane)) << name;
    tmux.Send("y");
    EXPECT_TRUE(tmux.Shows("entry", 10s, pane)) << name;
    tmux.Send("1 4 . 2 Enter");
    EXPECT_TRUE(tmux.Shows("results_14_2", 10s, pane)) << name;
    tmux.Send("n");
    ASSERT_TRUE(tmux.ProgramEnded()) << name << ": still running after N";
    EXPECT_TRUE(tmux.Shows("farewell", 10s, pane)) << name;
    EXPECT_EQ(tmux.Scrolled(), 0) << name;
    EXPECT_EQ(tmux.Recorded("status"), "0\n") << name;
  }
}

// Output to a file, keys from the keyboard: the screen still shows, and the
// file gets the last one as text.
TEST(Tmux, OutputToAFileStillShowsTheScreenAndKeepsTheLastOne) {
  TmuxSession tmux("> final");
  ASSERT_TRUE(tmux.started()) << "tmux did not start";
  ASSERT_TRUE(tmux.Shows("introduction", 60s));
  tmux.Send("n");
  ASSERT_TRUE(tmux.ProgramEnded()) << "still running after N";
  EXPECT_TRUE(tmux.Shows("farewell"));
  EXPECT_EQ(tmux.Recorded("status"), "0\n");
  EXPECT_EQ(tmux.Recorded("final"), ScreenText("farewell"));
}

}  // namespace
}  // namespace quad3

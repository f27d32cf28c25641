#pragma once
// The program in a tmux pane of its own server, as a person would have it:
// keys go in with send-keys, and the pane's text and cursor are read back.
// The server's socket and the pane's files live in a private directory that
// goes with it. Every wait is bounded.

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

namespace quad3::testing {

using namespace std::chrono_literals;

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
    // The pane's shell records the terminal settings around the program and its status.
    Start("stty -g >before; " QUAD3_TMUX_LAUNCHER " " + Quoted(QUAD3_TMUX_PROGRAM) + " " +
              redirect + "; echo $? >status; stty -g >after; sleep 600",
          size);
  }

  // A pane whose shell is interactive, with job control, as a user's is:
  // bash without start-up files, its prompt "$ ", the program as $Q (after
  // its launcher, if any: $Q is used unquoted).
  struct InteractiveShell {};
  explicit TmuxSession(InteractiveShell, WindowSize size = {}) {
    Start("env PS1='$ ' Q=" + Quoted(QUAD3_TMUX_LAUNCHER " " QUAD3_TMUX_PROGRAM) +
              " HISTFILE=/dev/null bash --norc --noprofile -i",
          size);
  }
  ~TmuxSession() { RunShell(Tmux() + " kill-server 2>/dev/null"); }
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  bool started() const { return started_; }

  // Keys as tmux names them: "y", "Enter", "BSpace".
  void Send(const std::string& keys) { RunShell(Tmux() + " send-keys -t e2e " + keys); }

  // A line typed at the pane's shell, and Enter.
  void Run(const std::string& line) {
    RunShell(Tmux() + " send-keys -t e2e -l " + Quoted(line));
    Send("Enter");
  }

  // One of tmux's pane formats, such as "cursor_flag".
  std::string Format(const std::string& name) const {
    std::string value = RunShell(Tmux() + " display-message -p -t e2e '#{" + name + "}'").output;
    if (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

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

  // Waits until the pane's files include `name`.
  bool Wrote(const std::string& name) const {
    return WaitFor([&] { return !dir_.Read(name).empty(); });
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

 private:
  // A cleared pane keeps no history, so that the history holds only what scrolled.
  std::string Tmux() const {
    return "tmux -S " + Quoted(dir_.Path("socket")) + " -f " + Quoted(dir_.Path("tmux.conf"));
  }

  static bool SameCursor(const Cursor& at, const Cursor& want) {
    if (at.visible != want.visible) return false;
    return !want.visible || (at.row == want.row && at.column == want.column);
  }

  void Start(const std::string& pane, WindowSize size) {
    dir_.Write("tmux.conf", "set -g scroll-on-clear off\n");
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

}  // namespace quad3::testing

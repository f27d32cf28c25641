// Job control as a shell user has it: the program stopped and continued in
// the background leaves the terminal to the shell, untouched, and stops
// again until it is brought to the foreground, where its screen comes back
// whole. First in tmux with an interactive bash, then under a launcher that
// continues it while another process group has the terminal.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>

#include "tests/e2e/pty_session.h"
#include "tests/e2e/tmux_session.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::SameSettings;
using testing::ScreenText;
using testing::Session;
using testing::SessionOptions;
using testing::TmuxSession;

// The state letter /proc gives a process: 'T' stopped, 'S' asleep; none once gone.
char ProcessState(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t name = line.rfind(')');
  return name == std::string::npos || name + 2 >= line.size() ? '\0' : line[name + 2];
}

bool StoppedSoon(pid_t pid) {
  return TmuxSession::WaitFor([&] { return ProcessState(pid) == 'T'; });
}

// The shell's only child: the program it runs as a job.
pid_t JobOf(const TmuxSession& tmux) {
  pid_t job = 0;
  TmuxSession::WaitFor([&] {
    const std::string shell = tmux.Format("pane_pid");
    std::ifstream children("/proc/" + shell + "/task/" + shell + "/children");
    return static_cast<bool>(children >> job);
  });
  return job;
}

// What the shell user sees of the terminal at the prompt: its settings, and
// whether the cursor shows and lines wrap.
struct AtThePrompt {
  std::string settings;
  std::string cursor;
  std::string wrap;
};

AtThePrompt LookAtThePrompt(TmuxSession& tmux, const std::string& file) {
  tmux.Run("stty -a >" + file);
  EXPECT_TRUE(tmux.Wrote(file)) << tmux.Pane();
  return {tmux.Recorded(file), tmux.Format("cursor_flag"), tmux.Format("wrap_flag")};
}

void ExpectAsAtFirst(TmuxSession& tmux, const std::string& file, const AtThePrompt& first) {
  const AtThePrompt now = LookAtThePrompt(tmux, file);
  EXPECT_EQ(now.settings, first.settings) << file;
  EXPECT_EQ(now.cursor, first.cursor) << file << ": the cursor's visibility";
  EXPECT_EQ(now.wrap, first.wrap) << file << ": line wrapping";
}

// Keys work: a design, then N, which leaves the farewell with the shell's
// prompt at its cursor.
void ExpectDesignAndLeave(TmuxSession& tmux, pid_t job) {
  tmux.Send("y");
  EXPECT_TRUE(tmux.Shows("entry"));
  tmux.Send("1 4 . 2 Enter");
  EXPECT_TRUE(tmux.Shows("results_14_2"));
  tmux.Send("n");
  EXPECT_TRUE(TmuxSession::WaitFor([&] { return ProcessState(job) == '\0'; })) << tmux.Pane();
  EXPECT_NE(tmux.Pane().find("73 AND GOOD DX FROM THE QUAD DESIGNER"), std::string::npos)
      << tmux.Pane();
}

TEST(JobControl, BgLeavesTheShellItsTerminalAndFgBringsTheScreenBack) {
  TmuxSession tmux(TmuxSession::InteractiveShell{});
  ASSERT_TRUE(tmux.started()) << "tmux did not start";
  const AtThePrompt first = LookAtThePrompt(tmux, "first");

  tmux.Run("$Q");
  ASSERT_TRUE(tmux.Shows("introduction", 60s));
  const pid_t job = JobOf(tmux);
  ASSERT_GT(job, 0);
  // As job control from elsewhere stops it: Ctrl+Z is a key to the program.
  kill(job, SIGTSTP);
  ASSERT_TRUE(StoppedSoon(job));
  tmux.Run("bg && echo continued >bg");
  ASSERT_TRUE(tmux.Wrote("bg")) << tmux.Pane();
  EXPECT_TRUE(StoppedSoon(job)) << "running in the background:\n" << tmux.Pane();
  ExpectAsAtFirst(tmux, "after_bg", first);

  tmux.Run("fg");
  EXPECT_TRUE(tmux.Shows("introduction"));
  ExpectDesignAndLeave(tmux, job);
  ExpectAsAtFirst(tmux, "after_fg", first);
}

TEST(JobControl, StartedInTheBackgroundItWaitsUntouchedForFg) {
  TmuxSession tmux(TmuxSession::InteractiveShell{});
  ASSERT_TRUE(tmux.started()) << "tmux did not start";
  const AtThePrompt first = LookAtThePrompt(tmux, "first");

  tmux.Run("$Q &");
  const pid_t job = JobOf(tmux);
  ASSERT_GT(job, 0);
  EXPECT_TRUE(StoppedSoon(job)) << "running in the background:\n" << tmux.Pane();
  ExpectAsAtFirst(tmux, "after_start", first);

  tmux.Run("fg");
  EXPECT_TRUE(tmux.Shows("introduction", 60s));
  ExpectDesignAndLeave(tmux, job);
  ExpectAsAtFirst(tmux, "after_fg", first);
}

// A launcher that continues the stopped program while its own process group
// keeps the terminal: not one setting changed, not one byte written, and the
// program stops again; given the terminal, it draws its screen again.
TEST(JobControl, ContinuedWithoutTheTerminalItTouchesNothingAndStopsAgain) {
  Session session(SessionOptions{.asJob = true});
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  kill(session.pid(), SIGTSTP);
  ASSERT_TRUE(session.WaitStopped());
  ASSERT_TRUE(session.Running());
  const std::size_t written = session.output().size();

  session.ContinueInTheBackground();
  ASSERT_TRUE(session.WaitStopped()) << "still running without the terminal";
  EXPECT_TRUE(session.Running());
  EXPECT_EQ(session.output().size(), written) << session.output().substr(written);
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));

  session.Continue();
  ASSERT_TRUE(session.WaitForScreen(ScreenText("introduction")));
  session.Type("n");
  const std::optional<int> status = session.WaitExit();
  ASSERT_TRUE(status.has_value()) << "still running after N";
  EXPECT_EQ(*status, 0);
  EXPECT_TRUE(SameSettings(session.Settings(), session.initial()));
}

}  // namespace
}  // namespace quad3

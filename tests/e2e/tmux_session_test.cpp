// A whole session in a real terminal emulator, as a person would have it:
// quad3 runs in a tmux pane of 80 x 25, keys go in with send-keys, and the
// pane's text and cursor are compared with the same fixtures the scripted
// tests use. The tmux server is the test's own, its socket in a private
// directory that goes with it. Built a second time for the Windows build,
// with wine as the launcher: Wine turns the Windows console into the pane.
#include "tests/e2e/tmux_session.h"

#include <gtest/gtest.h>

#include <thread>

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::ScreenText;
using testing::TmuxSession;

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

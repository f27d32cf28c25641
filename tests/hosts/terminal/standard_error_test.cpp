/*
 * Puts a pseudo-terminal or a pipe on the process's standard error, then checks where descriptor 2
 * leads while a quieting object for a given screen is alive and after it is gone. Files are
 * compared by device and inode, since the descriptor numbers themselves say nothing. Locals are
 * destroyed in reverse order, so the quieting ends before the original standard error returns, and
 * the terminals close last.
 */
#include "hosts/terminal/standard_error.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quad3 {
namespace {

// A pseudo-terminal pair, closed afterwards.
class PseudoTerminal {
 public:
  PseudoTerminal() { EXPECT_EQ(openpty(&master_, &slave_, nullptr, nullptr, nullptr), 0); }
  ~PseudoTerminal() {
    close(slave_);
    close(master_);
  }
  int slave() const { return slave_; }

 private:
  int master_ = -1;
  int slave_ = -1;
};

// The test process's standard error on `fd` for the test's duration.
class StandardErrorOn {
 public:
  // The copy is taken in the initializer, before dup2 replaces descriptor 2; afterwards there
  // would be nothing left to put back.
  explicit StandardErrorOn(int fd) : saved_(dup(STDERR_FILENO)) { dup2(fd, STDERR_FILENO); }
  ~StandardErrorOn() {
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  StandardErrorOn(const StandardErrorOn&) = delete;
  StandardErrorOn& operator=(const StandardErrorOn&) = delete;

 private:
  int saved_;
};

bool SameFile(int a, int b) {
  struct stat first {};
  struct stat second {};
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

bool StandardErrorIsNull() {
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  const bool same = SameFile(STDERR_FILENO, null);
  close(null);
  return same;
}

TEST(StandardError, QuietOnlyWhileItIsTheScreenAndOnlyForTheMoment) {
  PseudoTerminal screen;
  const StandardErrorOn onScreen(screen.slave());
  {
    const QuietStandardErrorOnScreen quiet(screen.slave());
    EXPECT_TRUE(StandardErrorIsNull());
    // By now standard error is already /dev/null, not the screen, and a second object must not
    // disturb that.
    const QuietStandardErrorOnScreen nested(screen.slave());
    EXPECT_TRUE(StandardErrorIsNull());
  }
  // Both objects are gone here, the inner one first, and the screen must be back.
  EXPECT_TRUE(SameFile(STDERR_FILENO, screen.slave()));
}

// Guards a log file or another terminal losing what it was sent.
TEST(StandardError, LeftAloneWhenItIsNotTheScreen) {
  PseudoTerminal screen;
  PseudoTerminal elsewhere;
  int pipeEnds[2];
  ASSERT_EQ(pipe(pipeEnds), 0);
  for (const int target : {elsewhere.slave(), pipeEnds[1]}) {
    const StandardErrorOn onTarget(target);
    const QuietStandardErrorOnScreen quiet(screen.slave());
    EXPECT_TRUE(SameFile(STDERR_FILENO, target));
  }
  close(pipeEnds[0]);
  close(pipeEnds[1]);
}

// What a crash handler does: the report must reach the screen.
TEST(StandardError, RestoredAtOnceOnRequest) {
  PseudoTerminal screen;
  const StandardErrorOn onScreen(screen.slave());
  {
    const QuietStandardErrorOnScreen quiet(screen.slave());
    RestoreStandardError();
    // Checked while the quieting object still lives, so the explicit call alone must have done it.
    EXPECT_TRUE(SameFile(STDERR_FILENO, screen.slave()));
  }
  // The destructor has now run after the early restore and must leave the screen in place.
  EXPECT_TRUE(SameFile(STDERR_FILENO, screen.slave()));
}

}  // namespace
}  // namespace quad3

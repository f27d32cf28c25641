// What each system's file of the terminal host promises, tested against
// Linux's own and against the POSIX-alone one (macOS, the BSDs) alike: the
// same cases are built into one test program for each.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include "hosts/terminal/poll_with_mask.h"
#include "hosts/terminal/private_descriptor.h"
#include "tests/hosts/terminal/pseudo_terminal.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;
using testing::PseudoTerminal;

bool SameFile(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

TEST(PrivateDescriptor, APseudoTerminalIsFoundByItsDevptsName) {
  PseudoTerminal pty;
  ASSERT_FALSE(pty.name().empty());
  EXPECT_EQ(PseudoTerminalPath(pty.slave()), pty.name());
}

// The master's name would open another terminal.
TEST(PrivateDescriptor, AnythingButAPseudoTerminalHasNoDevptsName) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int null = open("/dev/null", O_WRONLY);
  PseudoTerminal pty;
  for (int fd : {ends[0], null, pty.master()}) EXPECT_EQ(PseudoTerminalPath(fd), "") << fd;
  close(null);
  close(ends[0]);
  close(ends[1]);
}

// The shell shares the inherited descriptor's flags: only the new one may be
// non-blocking.
TEST(PrivateDescriptor, OpensTheSameTerminalNonBlockingAndLeavesTheInheritedOneAlone) {
  PseudoTerminal pty;
  const int own = OpenPrivateDescriptor(pty.slave());
  ASSERT_GE(own, 0);
  EXPECT_TRUE(SameFile(own, pty.slave()));
  EXPECT_NE(fcntl(own, F_GETFL) & O_NONBLOCK, 0);
  EXPECT_NE(fcntl(own, F_GETFD) & FD_CLOEXEC, 0);
  EXPECT_EQ(fcntl(pty.slave(), F_GETFL) & O_NONBLOCK, 0);
  close(own);
}

class Wake {
 public:
  Wake() {
    EXPECT_EQ(pipe(ends_), 0);
    write_ = ends_[1];
  }
  ~Wake() {
    close(ends_[0]);
    close(ends_[1]);
    write_ = -1;
  }
  int readEnd() const { return ends_[0]; }
  // A handler as the host's are: a byte into the pipe its waits watch.
  static void OnSignal(int) { (void)!write(write_, "s", 1); }

 private:
  int ends_[2];
  static inline int write_ = -1;
};

bool Blocked(int sig) {
  sigset_t now;
  pthread_sigmask(SIG_SETMASK, nullptr, &now);
  return sigismember(&now, sig) == 1;
}

TEST(PollWithMask, EndsNoEarlierThanItsTimeWithNothingReady) {
  Wake wake;
  pollfd fds[] = {{wake.readEnd(), POLLIN, 0}, {-1, POLLIN, 0}};
  for (const Duration timeout : {Duration{0}, Duration{1ns}, Duration{1500us}, Duration{20ms}}) {
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(PollWithMask(fds, 2, timeout, nullptr), 0) << timeout.count();
    EXPECT_GE(std::chrono::steady_clock::now() - start, timeout);
  }
}

TEST(PollWithMask, AReadyDescriptorEndsAWaitForGood) {
  Wake wake;
  Wake::OnSignal(0);
  pollfd fds[] = {{wake.readEnd(), POLLIN, 0}};
  EXPECT_EQ(PollWithMask(fds, 1, std::nullopt, nullptr), 1);
  EXPECT_NE(fds[0].revents & POLLIN, 0);
}

// A signal held off outside the wait and let through by its mask, already
// pending when the wait starts: its handler runs, the wait ends, and the
// signal is held off again afterwards.
TEST(PollWithMask, ASignalTheMaskLetsThroughEndsAWaitForGoodAndIsHeldAgainAfter) {
  Wake wake;
  struct sigaction action {};
  struct sigaction previous {};
  action.sa_handler = Wake::OnSignal;
  sigemptyset(&action.sa_mask);
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);
  sigset_t held;
  sigset_t outside;
  sigemptyset(&held);
  sigaddset(&held, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &held, &outside);
  raise(SIGUSR1);
  sigset_t during = outside;
  sigdelset(&during, SIGUSR1);
  pollfd fds[] = {{wake.readEnd(), POLLIN, 0}};
  const int ready = PollWithMask(fds, 1, std::nullopt, &during);
  EXPECT_TRUE(ready == 1 || (ready < 0 && errno == EINTR)) << ready;
  char byte = 0;
  EXPECT_EQ(read(wake.readEnd(), &byte, 1), 1);
  EXPECT_TRUE(Blocked(SIGUSR1));
  pthread_sigmask(SIG_SETMASK, &outside, nullptr);
  sigaction(SIGUSR1, &previous, nullptr);
}

}  // namespace
}  // namespace quad3

#include "hosts/terminal/private_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "tests/hosts/terminal/pseudo_terminal.h"

namespace quad3 {
namespace {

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

// A terminal without a /dev/pts name (here /dev/null stands in) is opened
// again through /proc.
TEST(PrivateDescriptor, OtherTerminalsAreOpenedAgainThroughProc) {
  const int null = open("/dev/null", O_WRONLY);
  const int own = OpenPrivateDescriptor(null);
  ASSERT_GE(own, 0);
  EXPECT_TRUE(SameFile(own, null));
  close(own);
  close(null);
}

}  // namespace
}  // namespace quad3

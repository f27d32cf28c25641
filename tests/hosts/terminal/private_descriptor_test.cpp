// Linux's own way to open a terminal again; what every system's does is in
// system_seams_test.cpp.
#include "hosts/terminal/private_descriptor.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quad3 {
namespace {

// Device and inode together identify a file, so descriptors opened separately still compare equal;
// a failed fstat gives false.
bool SameFile(int a, int b) {
  struct stat first, second;
  return fstat(a, &first) == 0 && fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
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

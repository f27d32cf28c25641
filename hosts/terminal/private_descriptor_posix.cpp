// POSIX alone (macOS, the BSDs): the terminal's own name, if it still leads
// to the same terminal. Nothing else opens it again: /dev/fd there duplicates
// the descriptor, file description and flags with it.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "hosts/terminal/private_descriptor.h"

namespace quad3 {

// A pseudo-terminal's master end (the one with a ptsname) is named by the
// device that makes a new pseudo-terminal whenever it is opened.
std::string PseudoTerminalPath(int fd) {
  char name[256];
  struct stat terminal;
  struct stat named;
  if (ttyname_r(fd, name, sizeof name) != 0 || ptsname(fd) != nullptr ||
      fstat(fd, &terminal) != 0 || !S_ISCHR(terminal.st_mode) || stat(name, &named) != 0 ||
      named.st_rdev != terminal.st_rdev || named.st_dev != terminal.st_dev ||
      named.st_ino != terminal.st_ino) {
    return {};
  }
  return name;
}

int OpenAgainByDescriptor(int, int) {
  return -1;
}

}  // namespace quad3

// Linux: a pseudo-terminal's path from its device number, and any other
// terminal opened again through /proc.
#include <fcntl.h>
#include <linux/major.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "hosts/terminal/private_descriptor.h"

namespace quad3 {

// Not ttyname_r, which asks /proc first: a new process pays far more for its
// first lookup under /proc than for the whole of this.
std::string PseudoTerminalPath(int fd) {
  struct stat terminal;
  // Not fstat: the C library's passes the kernel an empty path of its own,
  // whose reading pages in 64 kB of the library's read-only data.
  if (fstatat(fd, "", &terminal, AT_EMPTY_PATH) != 0 || !S_ISCHR(terminal.st_mode)) return {};
  const unsigned int first = UNIX98_PTY_SLAVE_MAJOR;
  const unsigned int group = major(terminal.st_rdev);
  if (group < first || group >= first + UNIX98_PTY_MAJOR_COUNT) return {};
  // Not snprintf: the printf machinery alone would add some 200 kB resident.
  const unsigned int number = (group - first) * 256 + minor(terminal.st_rdev);
  std::string path = "/dev/pts/" + std::to_string(number);
  // Another devpts (a container's) may give the same number to another terminal.
  struct stat named;
  if (stat(path.c_str(), &named) != 0 || named.st_rdev != terminal.st_rdev ||
      named.st_dev != terminal.st_dev || named.st_ino != terminal.st_ino) {
    return {};
  }
  return path;
}

int OpenAgainByDescriptor(int fd, int flags) {
  return open(("/proc/self/fd/" + std::to_string(fd)).c_str(), flags);
}

}  // namespace quad3

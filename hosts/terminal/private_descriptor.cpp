/*
 * Opens a terminal anew, by path before by descriptor, and tells whether two descriptors share one
 * terminal device.
 */
#include "hosts/terminal/private_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quad3 {

int OpenPrivateDescriptor(int fd) {
  constexpr int kFlags = O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  if (const std::string path = PseudoTerminalPath(fd); !path.empty()) {
    // A failed open is not final: the descriptor route still follows.
    if (const int own = open(path.c_str(), kFlags); own >= 0) return own;
  }
  return OpenAgainByDescriptor(fd, kFlags);
}

bool OnTheSameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  // Pipes and closed descriptors fail isatty, so their st_rdev is never compared.
  return isatty(a) == 1 && isatty(b) == 1 && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

}  // namespace quad3

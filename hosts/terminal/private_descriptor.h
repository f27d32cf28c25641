#pragma once
// A descriptor of the program's own on the terminal it draws on.

#include <string>

namespace quad3 {

// The path of the terminal `fd` is open on, when that path names the very
// same terminal (device and inode); empty for anything else. Each system
// finds it its own way: Linux by the /dev/pts number of a pseudo-terminal,
// without a lookup under /proc; elsewhere by the terminal's name.
std::string PseudoTerminalPath(int fd);

// A new descriptor on the terminal `fd` is open on, write-only and
// non-blocking, so that a terminal that stops reading holds up no write.
// O_NONBLOCK on `fd` itself would be the shell's too, and would outlive a
// SIGKILL. -1 when the terminal cannot be opened again by name.
int OpenPrivateDescriptor(int fd);

// Where the system can, `fd`'s file opened again by the descriptor itself
// (as a new file description), with `flags`; otherwise -1.
int OpenAgainByDescriptor(int fd, int flags);

// True when `a` and `b` are both open on one and the same terminal.
bool OnTheSameTerminal(int a, int b);

}  // namespace quad3

#pragma once
// Whether a terminal's settings are back as they were: the parts a program
// changes and a shell relies on.

#include <termios.h>

#include <cstring>

namespace quad3::testing {

inline bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
         a.c_lflag == b.c_lflag && std::memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

}  // namespace quad3::testing

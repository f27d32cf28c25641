#pragma once
// The program up to its first wait for a key, for the build tools that give
// a host its first screen ahead of time.

#include <optional>

#include "console/screen_buffer.h"

namespace quad3 {

// The screen the program shows at its first wait; none when it ends first.
std::optional<Screen> ProgramsFirstScreen();

}  // namespace quad3

#pragma once
// How the program's entry point gets the host of the platform it was built
// for. Each host library defines MakePlatformHost; the program links one.

#include <memory>

#include "console/host.h"

namespace quad3 {

// Null when the program cannot run here; the reason is already on standard error.
std::unique_ptr<Host> MakePlatformHost();

}  // namespace quad3

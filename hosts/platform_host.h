#pragma once
// How the program's entry point gets the host of the platform it was built
// for. Each host library defines MakePlatformHost; the program links one.

#include <memory>

#include "console/host.h"

namespace quad3 {

// Null when the program cannot run here; the reason is already on standard error.
std::unique_ptr<Host> MakePlatformHost();

// Makes the C library's standard output and error write bytes as given, as
// the answers to arguments need on every platform: the Windows runtime
// would otherwise write each LF as CR LF. Called before any host is made.
void UseBinaryStandardStreams();

}  // namespace quad3

#pragma once
// The Linux virtual console's own speaker: the kernel times the tone itself,
// so pitch and length are exact and nothing runs in the background.

#include <memory>

#include "hosts/terminal/tone_output.h"

namespace quad3 {

// The beeper of the virtual console on `fd`, or null when `fd` is not a Linux
// virtual console or this process may not sound it.
std::unique_ptr<ToneOutput> OpenConsoleBeeper(int fd);

// The KDMKTONE argument: length in milliseconds above the PC timer's divisor.
unsigned long KdMkToneArgument(int frequency, Duration length);

}  // namespace quad3

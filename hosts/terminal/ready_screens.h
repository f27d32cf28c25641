#pragma once
// The program's first pictures as ready bytes, for the terminal profiles
// most users have. The host writes them without knowing what they show: the
// program's link brings them, made at build time by the renderer itself
// (tools/ready_screens.cpp), or an empty list where the build cannot run
// its own tools (a cross build without an emulator).

#include <span>

#include "hosts/terminal/terminal_render.h"

namespace quad3 {

std::span<const ReadyScreen> ReadyScreens();

}  // namespace quad3

// The list for a build that cannot run its own tools: every profile is drawn
// by the renderer at start.
#include "hosts/terminal/ready_screens.h"

namespace quad3 {

std::span<const ReadyScreen> ReadyScreens() {
  return {};
}

}  // namespace quad3

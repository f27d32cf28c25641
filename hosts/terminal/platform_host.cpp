#include "hosts/platform_host.h"

#include "hosts/terminal/terminal_host.h"

namespace quad3 {

std::unique_ptr<Host> MakePlatformHost() {
  return std::make_unique<TerminalHost>();
}

}  // namespace quad3

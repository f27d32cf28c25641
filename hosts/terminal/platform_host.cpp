#include "hosts/platform_host.h"

#include <unistd.h>

#include "hosts/terminal/terminal_host.h"

namespace quad3 {

std::unique_ptr<Host> MakePlatformHost() {
  return std::make_unique<TerminalHost>(STDIN_FILENO, STDOUT_FILENO,
                                        MakeToneOutputChosenOnFirstTone);
}

}  // namespace quad3

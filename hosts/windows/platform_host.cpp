/*
 * Supplies a Windows build's host: each call creates a WindowsHost its caller owns.
 */
#include "hosts/platform_host.h"

#include "hosts/windows/windows_host.h"

namespace quad3 {

std::unique_ptr<Host> MakePlatformHost() {
  return std::make_unique<WindowsHost>();
}

}  // namespace quad3

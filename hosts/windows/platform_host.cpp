#include "hosts/platform_host.h"

#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "hosts/windows/windows_host.h"

namespace quad3 {

std::unique_ptr<Host> MakePlatformHost() {
  return std::make_unique<WindowsHost>();
}

void UseBinaryStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

}  // namespace quad3

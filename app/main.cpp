#include "app/program.h"
#include "hosts/platform_host.h"

int main() {
  const std::unique_ptr<quad3::Host> host = quad3::MakePlatformHost();
  if (!host) return 1;
  quad3::Console console(*host);
  try {
    quad3::MainProgram(console);
  } catch (const quad3::ProgramExit& exit) {
    return exit.status;
  }
}

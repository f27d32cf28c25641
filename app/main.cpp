#include "app/program.h"
#include "console/terminal_host.h"

int main() {
  quad3::TerminalHost host;
  quad3::Console console(host);
  try {
    quad3::MainProgram(console);
  } catch (const quad3::ProgramExit& exit) {
    return exit.status;
  }
}

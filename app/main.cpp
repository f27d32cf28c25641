#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/program.h"
#include "hosts/platform_host.h"

#ifndef QUAD3_NO_COMMAND_LINE
namespace {

// Written with the C library alone: no host exists yet, so the terminal is
// never put into raw mode or drawn on, and nothing sounds.
int Reply(const quad3::CommandLineAnswer& answer) {
  quad3::UseBinaryStandardStreams();
  std::fputs(answer.standardError.c_str(), stderr);
  if (std::fputs(answer.standardOutput.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "quad3: cannot write the answer: %s\n", std::strerror(errno));
    return 1;
  }
  return answer.status;
}

}  // namespace
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  // A web page has no command line: its build leaves the answers out.
  // Without arguments the answers' code is never reached, so its pages stay
  // out of the start.
#ifndef QUAD3_NO_COMMAND_LINE
  if (argc > 1) {
    const std::vector<std::string_view> arguments(argv + 1, argv + argc);
    const quad3::CommandLineAnswer answer = quad3::AnswerCommandLine(arguments);
    if (!answer.runProgram) return Reply(answer);
  }
#endif

  const std::unique_ptr<quad3::Host> host = quad3::MakePlatformHost();
  if (!host) return 1;
  quad3::Console console(*host);
  try {
    quad3::MainProgram(console);
  } catch (const quad3::ProgramExit& exit) {
    return exit.status;
  }
}

#include <cstdio>
#include <memory>
#include <span>
#include <string_view>

#include "app/command_line.h"
#include "app/program.h"
#include "hosts/platform_host.h"
#include "hosts/standard_streams.h"

#ifndef QUAD3_NO_COMMAND_LINE
namespace {

// The answers' streams, with no host made yet: the terminal is never put
// into raw mode or drawn on, and nothing sounds.
class StandardStreams final : public quad3::AnswerStreams {
 public:
  StandardStreams() { quad3::PrepareStandardStreams(); }

  std::optional<WriteFault> Write(std::string_view bytes) override {
    const quad3::OutputWritten written = quad3::WriteStandardOutput(bytes);
    if (written.count == bytes.size()) return std::nullopt;
    return WriteFault{written.count, written.readerGone, written.fault};
  }

  void Warn(std::string_view line) override { std::fwrite(line.data(), 1, line.size(), stderr); }

  Read ReadInput(std::span<char> into) override {
    const quad3::InputRead read = quad3::ReadStandardInput(into);
    Read result{read.count, std::nullopt};
    if (!read.fault.empty()) result.fault = read.fault;
    return result;
  }
};

}  // namespace
#endif

int main([[maybe_unused]] int argc, [[maybe_unused]] char** argv) {
  // A web page has no command line: its build leaves the answers out.
  // Without arguments the answers' code is never reached, so its pages stay
  // out of the start.
#ifndef QUAD3_NO_COMMAND_LINE
  if (argc > 1) {
    StandardStreams streams;
    const quad3::CommandLineAnswer answer = quad3::AnswerCommandLine(
        std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1)), streams);
    if (!answer.runProgram) return answer.status;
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

#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quad3 {

// The standard streams as the answers to arguments use them: the entry point
// binds them to the platform's, the tests to strings.
class AnswerStreams {
 public:
  // Why a write stopped short.
  struct WriteFault {
    std::size_t written = 0;  // bytes of the write that went out before it
    bool readerGone = false;  // a pipe nobody reads any more: nothing to say
    std::string cause;        // otherwise, as the system names it: "File too large"
  };
  // What a read came to: `count` bytes, none at the end of the input.
  struct Read {
    std::size_t count = 0;
    std::optional<std::string> fault;  // the cause when reading failed
  };

  virtual ~AnswerStreams() = default;
  // All of `bytes` to standard output, or why not.
  virtual std::optional<WriteFault> Write(std::string_view bytes) = 0;
  // One line to standard error.
  virtual void Warn(std::string_view line) = 0;
  // What standard input has now, up to `into`'s size, waiting for some.
  virtual Read ReadInput(std::span<char> into) = 0;
};

// What the arguments asked for, once answered.
struct CommandLineAnswer {
  bool runProgram = false;  // no arguments: the full-screen program
  int status = 0;           // the exit status otherwise
};

// Exit status for an argument the program does not take, as usage errors
// conventionally give.
inline constexpr int kUsageStatus = 2;

// The arguments after the program's name, answered before anything touches
// the terminal: usage, version or cut sheets through `streams`.
CommandLineAnswer AnswerCommandLine(std::span<const std::string_view> arguments,
                                    AnswerStreams& streams);
// The same read in place from the system's own array, argv + 1 on.
CommandLineAnswer AnswerCommandLine(std::span<char* const> arguments, AnswerStreams& streams);

}  // namespace quad3

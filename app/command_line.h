#pragma once

#include <span>
#include <string>
#include <string_view>

namespace quad3 {

// What the arguments ask for, decided before anything touches the terminal.
struct CommandLineAnswer {
  bool runProgram = false;  // no arguments: the full-screen program
  int status = 0;           // the exit status otherwise
  std::string standardOutput;
  std::string standardError;
};

// Exit status for an argument the program does not take, as usage errors
// conventionally give.
inline constexpr int kUsageStatus = 2;

// The arguments after the program's name.
CommandLineAnswer AnswerCommandLine(std::span<const std::string_view> arguments);

}  // namespace quad3

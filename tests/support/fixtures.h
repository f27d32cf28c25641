#pragma once
// Whole-screen fixtures: a screen is compared with a text file holding its
// 25 rows and a cursor line, exactly as Dump() (screen_text.h) writes them.

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "console/screen_buffer.h"

namespace quad3::testing {

// How the tests start the program: after the emulator that runs it in a
// cross build (QUAD3_RUNNER), on its own natively; as execv's argv up to the
// program's own arguments (a null pointer ends it natively), and as words
// for the shell.
inline constexpr bool kEmulated = sizeof(QUAD3_RUNNER) > 1;
inline constexpr std::array<const char*, 2> kProgramArgv{kEmulated ? QUAD3_RUNNER : QUAD3_BINARY,
                                                         kEmulated ? QUAD3_BINARY : nullptr};
inline constexpr const char* kProgramCommand =
    kEmulated ? QUAD3_RUNNER " " QUAD3_BINARY : QUAD3_BINARY;

std::string ReadFixture(const std::string& name);

// The cursor a fixture's last line describes, as Dump() writes it:
// "cursor: row 13, column 1, visible, shape 6-7".
Cursor FixtureCursor(const std::string& fixture);

// A fixture's 25 rows without its cursor line: what the program prints into a
// pipe, and what an emulator's screen text gives.
std::string ScreenText(const std::string& fixture);

// `text` as a terminal without UTF-8 shows it: the frame and field glyphs as
// their ASCII look-alikes.
std::string AsciiLookAlikes(std::string text);

struct CommandResult {
  std::string output;  // standard output (and whatever the command sends there)
  int status = -1;     // as waitpid reports it
};

// Runs `command` through the shell and collects its output.
CommandResult RunShell(const std::string& command);

// Compares `screen` with fixtures/<name>.txt. With QUAD3_UPDATE_FIXTURES=1 in
// the environment it rewrites the file instead (inspect the diff before committing).
::testing::AssertionResult ScreenMatches(const Screen& screen, const std::string& name);

}  // namespace quad3::testing

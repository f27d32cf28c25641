#include "hosts/terminal/tone_beeper.h"

#include <gtest/gtest.h>

#include "tests/hosts/terminal/pseudo_terminal.h"

namespace quad3 {
namespace {

using namespace std::chrono_literals;

TEST(ConsoleBeeper, ArgumentCarriesMillisecondsAndTimerDivisor) {
  EXPECT_EQ(KdMkToneArgument(200, 226'567'600ns), (227UL << 16) | 5965UL);
  EXPECT_EQ(KdMkToneArgument(600, 113'283'800ns), (113UL << 16) | 1988UL);
  EXPECT_EQ(KdMkToneArgument(0, 100ms), 0UL);
}

// A terminal emulator's pseudo-terminal is a terminal but no Linux console,
// whatever TERM says: it must get no beeper.
TEST(ConsoleBeeper, NotOfferedOnAPseudoTerminal) {
  const testing::PseudoTerminal pty;
  ASSERT_EQ(isatty(pty.slave()), 1);
  EXPECT_EQ(OpenConsoleBeeper(pty.slave()), nullptr);
}

}  // namespace
}  // namespace quad3

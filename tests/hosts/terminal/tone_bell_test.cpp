#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "hosts/terminal/terminal_host.h"
#include "hosts/terminal/tone_output.h"
#include "tests/hosts/terminal/pseudo_terminal.h"
#include "tests/hosts/terminal/tone_fakes.h"

namespace quad3 {
namespace {

using testing::Chirp;
using testing::RecordingBell;
using testing::ToneForwardingHost;
using testing::Warning;

// Terminals drop bells closer than 200 ms, so ringing on every tone loses them unpredictably.
TEST(BellOutput, ChirpAndWarningRingAtMostOncePer200Ms) {
  ToneForwardingHost host;
  RecordingBell bell(&host);
  const auto output = MakeBellToneOutput(bell);
  host.SetOutput(output.get());
  Console console(host);
  Chirp(console);
  Warning(console);
  ASSERT_EQ(host.tones().size(), 5u);
  // Tones start at 0, 226.6, 396.5, 509.8 and 679.7 ms; the third and fifth
  // come less than 200 ms after the bell before them.
  const std::vector<Duration> want = {host.tones()[0].start, host.tones()[1].start,
                                      host.tones()[3].start};
  EXPECT_EQ(bell.rings, want);
  for (std::size_t i = 1; i < bell.rings.size(); ++i) {
    EXPECT_GE(bell.rings[i] - bell.rings[i - 1], kMinBellGap);
  }
}

// Bells outside escape sequences; a bell inside one would be a split write.
struct BellCount {
  int outside = 0;
  int inside = 0;
};

BellCount CountBells(std::string_view bytes) {
  BellCount count;
  enum class In { kText, kEscape, kCsi, kOsc } state = In::kText;
  for (const char c : bytes) {
    switch (state) {
      case In::kText:
        if (c == '\a') ++count.outside;
        if (c == '\x1b') state = In::kEscape;
        break;
      case In::kEscape:
        state = c == '[' ? In::kCsi : c == ']' ? In::kOsc : In::kText;
        if (c == '\a') ++count.inside;
        break;
      case In::kCsi:
        if (c == '\a') ++count.inside;
        if (c >= 0x40 && c <= 0x7e) state = In::kText;
        break;
      case In::kOsc:  // ends with a bell or ESC \, both its own
        if (c == '\a' || c == '\x1b') state = c == '\a' ? In::kText : In::kEscape;
        break;
    }
  }
  return count;
}

TEST(TerminalBell, ChirpRingsInTheScreensOwnStream) {
  testing::PseudoTerminal pty;
  ASSERT_GE(pty.slave(), 0);
  {
    TerminalHost host(StreamsFor(pty.slave(), pty.slave()),
                      [](int, BellSink& bell) { return MakeBellToneOutput(bell); });
    Console console(host);
    console.ClearScreen();
    console.PutText("WRONG KEY");
    Chirp(console);
    Warning(console);
    try {
      console.ExitProgram();
    } catch (const ProgramExit&) {
    }
  }
  const std::string seen = pty.OutputToEnd();
  EXPECT_NE(seen.find("WRONG KEY"), std::string::npos);
  // Rings at 0, 226.6 and 509.8 ms; 396.5 and 679.7 come too soon after one.
  const BellCount bells = CountBells(seen);
  EXPECT_EQ(bells.outside, 3);
  EXPECT_EQ(bells.inside, 0);
}

}  // namespace
}  // namespace quad3

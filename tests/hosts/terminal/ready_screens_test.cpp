#include "hosts/terminal/ready_screens.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "hosts/terminal/terminal_profile.h"
#include "tools/program_first_screen.h"

namespace quad3 {
namespace {

struct ColdStart {
  std::string bytes;
  TerminalRenderer renderer;
};

// What the host's renderer does with the program's first screen when nothing
// was ready: its first Clear, then its first Render.
ColdStart DrawnFromColdStart(const TerminalProfile& profile, WindowSize window) {
  const std::optional<Screen> first = ProgramsFirstScreen();
  EXPECT_TRUE(first);
  ColdStart cold{{}, TerminalRenderer(profile)};
  cold.renderer.SetWindow(window);
  cold.renderer.Clear();
  cold.renderer.Render(first.value_or(Screen()), cold.bytes);
  return cold;
}

// Byte for byte and state for state, in every window from the least one up
// (and one beyond the screen): a renderer started from the ready picture
// writes whatever follows as the cold one does.
TEST(ReadyScreens, AreTheRenderersColdStartInEveryWindowTheyHoldFor) {
  ASSERT_FALSE(ReadyScreens().empty());
  for (const ReadyScreen& ready : ReadyScreens()) {
    for (int rows = ready.leastWindow.rows; rows <= kRows + 1; ++rows) {
      for (int columns = ready.leastWindow.columns; columns <= kColumns + 1; ++columns) {
        const WindowSize window{columns, rows};
        SCOPED_TRACE(std::to_string(columns) + " x " + std::to_string(rows) +
                     (ready.profile.utf8 ? ", UTF-8" : ", ASCII") +
                     (ready.profile.colour ? ", colour" : ", NO_COLOR"));
        const ColdStart cold = DrawnFromColdStart(ready.profile, window);
        EXPECT_EQ(ready.bytes, cold.bytes);
        TerminalRenderer started(ready.profile);
        started.SetWindow(window);
        started.StartFrom(DisplayOf(ready));
        EXPECT_TRUE(started == cold.renderer);
      }
    }
    EXPECT_LE(ready.bytes.size(), 1755u) << "no more than the introduction has ever taken";
  }
}

// UTF-8 and the ASCII look-alikes, with colours and without, as the
// environment of an xterm-like terminal gives them.
TEST(ReadyScreens, CoverTheCommonProfiles) {
  for (const bool utf8 : {true, false}) {
    for (const char* noColour : {static_cast<const char*>(nullptr), "1"}) {
      const TerminalProfile profile = ProfileFor("xterm-256color", utf8, noColour);
      int found = 0;
      for (const ReadyScreen& ready : ReadyScreens()) found += ready.profile == profile ? 1 : 0;
      EXPECT_EQ(found, 1) << (utf8 ? "UTF-8" : "ASCII") << (noColour ? ", NO_COLOR" : "");
    }
  }
}

}  // namespace
}  // namespace quad3

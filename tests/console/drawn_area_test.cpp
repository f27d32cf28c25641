// The program draws inside 78 x 23 so that the common 80 x 24 window shows
// it all; a window smaller than that gets the size notice instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console/host.h"
#include "tests/support/fixtures.h"
#include "tests/support/screen_text.h"

namespace quad3 {
namespace {

// Every screen the program draws has a fixture; the fuzzer covers the rest.
TEST(DrawnArea, EveryFixtureStaysInside) {
  int fixtures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(QUAD3_FIXTURE_DIR)) {
    const std::string name = entry.path().stem().string();
    // Screens end with their cursor line; the other fixtures are no screens.
    if (testing::ReadFixture(name).find("\ncursor: ") == std::string::npos) continue;
    Screen screen = testing::ScreenFromText(testing::ScreenText(name));
    const Cursor cursor = testing::FixtureCursor(name);
    screen.MoveTo(cursor.row, cursor.column);
    screen.SetCursorVisible(cursor.visible);
    EXPECT_TRUE(testing::WithinDrawnArea(screen)) << name << "\n" << testing::Dump(screen);
    ++fixtures;
  }
  EXPECT_GT(fixtures, 0) << "no fixtures found";
}

TEST(DrawnArea, AGlyphOrAShownCursorOutsideIsCaught) {
  Screen screen;
  screen.MoveTo(23, 78);
  screen.Write('#');
  EXPECT_TRUE(testing::WithinDrawnArea(screen)) << "the cursor moved on, hidden";
  screen.SetCursorVisible(true);
  EXPECT_FALSE(testing::WithinDrawnArea(screen)) << "a cursor shown at column 79";
  for (const auto& [row, column] : {std::pair{24, 1}, std::pair{1, 79}}) {
    Screen glyph;
    glyph.Set(row, column, 'X');
    EXPECT_FALSE(testing::WithinDrawnArea(glyph)) << row << ", " << column;
  }
}

TEST(SizeNotice, BreaksAtSpacesToTheWidthAndCutsOnlyForTooFewRows) {
  struct Case {
    WindowSize window;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {{60, 20},
       {"quad3 needs 78 x 23; this window is 60 x 20. Enlarge it, or", "press Ctrl+C to leave."}},
      {{200, 22},
       {"quad3 needs 78 x 23; this window is 200 x 22. Enlarge it, or press Ctrl+C to leave."}},
      {{30, 2}, {"quad3 needs 78 x 23; this", "window is 30 x 2. Enlarge it,"}},
      // A word wider than the window is cut where the width ends.
      {{4, 3}, {"quad", "3", "need"}},
      {{0, 0}, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeNotice(c.window), c.lines) << c.window.columns << " x " << c.window.rows;
  }
}

}  // namespace
}  // namespace quad3

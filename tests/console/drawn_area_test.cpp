// The program draws inside 78 x 23 so that the common 80 x 24 window shows
// it all.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>

#include "console/screen_buffer.h"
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

}  // namespace
}  // namespace quad3

/*
 * Draws outlines on a console over a scripted host. Two tests compare the whole dumped screen,
 * cursor line included, with a stored fixture, and the third looks only at the cursor's
 * visibility.
 */
#include "screen/frame.h"

#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "tests/support/scripted_host.h"

namespace quad3 {
namespace {

TEST(DrawFrame, FarewellSizedFrame) {
  ScriptedHost host;
  Console console(host);
  DrawFrame(console, 20, 60, 11, 13);
  EXPECT_TRUE(testing::ScreenMatches(console.screen(), "frame_20_60_11_13"));
  EXPECT_EQ(console.screen().cursor().row, 13);
  EXPECT_EQ(console.screen().cursor().column, 60) << "cursor just past the bottom edge";
}

// A frame is an outline: what was inside stays, what the outline crosses is replaced.
TEST(DrawFrame, DrawsOverTextWithoutClearing) {
  ScriptedHost host;
  Console console(host);
  // The text covers a row above and below the frame's 11 to 13, so the fixture also shows that
  // nothing outside changes.
  for (int row = 10; row <= 14; ++row) {
    console.Locate(row, 18);
    console.PutText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  }
  DrawFrame(console, 20, 30, 11, 13);
  EXPECT_TRUE(testing::ScreenMatches(console.screen(), "frame_over_text"));
}

TEST(DrawFrame, CursorVisibilityIsLeftAlone) {
  ScriptedHost host;
  Console console(host);
  // Turned on first, so that a DrawFrame that hid the cursor would fail here.
  console.ShowCursor(0, 7);
  DrawFrame(console, 2, 78, 2, 22);
  EXPECT_TRUE(console.screen().cursor().visible);
}

}  // namespace
}  // namespace quad3

/*
 * Reads stored screens, compares live ones with them and runs commands for the tests. ReadFixture
 * supplies the file text to the comparison and to the two functions that split it into screen rows
 * and cursor. ScreenMatches goes through Dump, so the stored files and the cursor pattern parsed
 * here must keep to Dump's format.
 */
#include "tests/support/fixtures.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string_view>
#include <utility>

#include "tests/support/screen_text.h"

namespace quad3::testing {

// Binary mode keeps the bytes as stored, line ends included. A file that cannot be opened gives an
// empty string.
std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(QUAD3_FIXTURE_DIR) + "/" + name + ".txt", std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

Cursor FixtureCursor(const std::string& fixture) {
  const std::string text = ReadFixture(fixture);
  const std::size_t line = text.rfind("cursor:");
  Cursor cursor;
  // Seven letters and the terminator. The zero fill keeps it a valid string when the scan stops
  // early.
  char visibility[8] = {};
  const int fields =
      line == std::string::npos
          ? 0
          : std::sscanf(text.c_str() + line, "cursor: row %d, column %d, %7[a-z], shape %d-%d",
                        &cursor.row, &cursor.column, visibility, &cursor.start, &cursor.stop);
  // A failed expectation does not stop the function, so the caller still gets a cursor with
  // whatever fields were read.
  EXPECT_EQ(fields, 5) << "no cursor line in fixture " << fixture;
  cursor.visible = std::string_view(visibility) == "visible";
  return cursor;
}

std::string ScreenText(const std::string& fixture) {
  std::string text = ReadFixture(fixture);
  // The text must hold a cursor line: without one rfind gives npos and erase throws
  // std::out_of_range.
  text.erase(text.rfind("cursor:"));
  return text;
}

std::string AsciiLookAlikes(std::string text) {
  const std::pair<std::string_view, std::string_view> swaps[] = {
      {"\u2554", "+"}, {"\u2557", "+"}, {"\u255A", "+"}, {"\u255D", "+"},
      {"\u2550", "="}, {"\u2551", "|"}, {"\u25C4", "<"}, {"\u25A0", "#"}};
  for (const auto& [glyph, lookAlike] : swaps) {
    // Ends because no replacement contains a glyph. Each glyph becomes one character, so columns
    // stay aligned although the byte count shrinks.
    for (std::size_t at; (at = text.find(glyph)) != std::string::npos;) {
      text.replace(at, glyph.size(), lookAlike);
    }
  }
  return text;
}

CommandResult RunShell(const std::string& command) {
  CommandResult result;
  FILE* pipe = popen(command.c_str(), "r");
  // When no pipe could be opened, the output is empty and status keeps its -1.
  if (pipe == nullptr) return result;
  char buffer[4096];
  for (std::size_t n; (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    result.output.append(buffer, n);
  }
  // Called after reading to the end, so the command is not cut off while still writing. The result
  // is a wait status, not the bare exit code.
  result.status = pclose(pipe);
  return result;
}

::testing::AssertionResult ScreenMatches(const Screen& screen, const std::string& name) {
  const std::string actual = Dump(screen);
  const char* update = std::getenv("QUAD3_UPDATE_FIXTURES");
  // Any value other than "1" leaves the comparison in force.
  if (update != nullptr && std::string(update) == "1") {
    std::ofstream(std::string(QUAD3_FIXTURE_DIR) + "/" + name + ".txt", std::ios::binary) << actual;
    return ::testing::AssertionSuccess();
  }
  const std::string expected = ReadFixture(name);
  if (actual == expected) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "screen differs from fixture " << name << "\n--- expected\n"
         << expected << "--- actual\n"
         << actual;
}

}  // namespace quad3::testing

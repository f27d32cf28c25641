// The whole program driven by random keystrokes through the scripted host:
// no crash, the cursor never leaves the 80 x 25 screen, every screen shown
// stays inside the drawn area (at the exit, its glyphs), and every run ends
// either waiting for a key or through the exit with status 0. From a pipe it
// must always reach the exit, since the input runs out.
//
// Input: bytes as typed, in chunks separated by 0xFF; the byte after each
// 0xFF is how many milliseconds pass before the next chunk arrives.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/program.h"
#include "fuzz/fuzz_support.h"
#include "tests/support/screen_text.h"
#include "tests/support/scripted_host.h"

namespace quad3 {
namespace {

using fuzz::Require;
using std::chrono::milliseconds;

constexpr char kChunkEnd = '\xFF';

void RequireCursorOnScreen(const Screen& screen) {
  const Cursor& cursor = screen.cursor();
  Require(cursor.row >= 1 && cursor.row <= kRows, "cursor row within 1-25");
  Require(cursor.column >= 1 && cursor.column <= kColumns, "cursor column within 1-80");
}

// The exit shows the cursor wherever the program left it; the host takes
// care of one beyond its window.
void RequireGlyphsInsideDrawnArea(Screen screen) {
  screen.SetCursorVisible(false);
  Require(testing::WithinDrawnArea(screen), "glyphs within the drawn area");
}

// Looks at every screen shown, not only at the end.
class CheckingHost : public ScriptedHost {
 public:
  using ScriptedHost::ScriptedHost;
  void Show(const Screen& screen) override {
    RequireCursorOnScreen(screen);
    Require(testing::WithinDrawnArea(screen), "glyphs and shown cursor within the drawn area");
    ScriptedHost::Show(screen);
  }
  int Finish(const Screen& screen) override {
    RequireCursorOnScreen(screen);
    RequireGlyphsInsideDrawnArea(screen);
    return ScriptedHost::Finish(screen);
  }
};

void TypeScript(ScriptedHost& host, std::string_view input) {
  milliseconds gap(1);
  while (true) {
    const std::size_t end = input.find(kChunkEnd);
    host.Type(input.substr(0, end), gap);
    if (end == std::string_view::npos || end + 1 >= input.size()) return;
    gap = milliseconds(static_cast<unsigned char>(input[end + 1]));
    input.remove_prefix(end + 2);
  }
}

void RunProgram(std::string_view input, bool keyboard) {
  CheckingHost host(keyboard);
  TypeScript(host, input);
  Console console(host);
  try {
    MainProgram(console);
  } catch (const ProgramExit& exit) {
    Require(exit.status == 0, "the program exits with status 0");
    Require(host.finished(), "the exit goes through the host");
  } catch (const ScriptEnded&) {
    Require(keyboard, "from a pipe the program reaches the exit");
  }
  RequireCursorOnScreen(console.screen());
}

}  // namespace
}  // namespace quad3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  quad3::RunProgram(input, true);
  quad3::RunProgram(input, false);
  return 0;
}

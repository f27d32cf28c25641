// A build tool of the terminal program: the program up to its first wait for
// a key, drawn by the terminal renderer from a cold start for each common
// profile, printed as the C++ source of the list the program's link gives
// the terminal host (hosts/terminal/ready_screens.h). The host writes those
// bytes before it builds its renderer, then starts that renderer from the
// display they leave.

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_render.h"
#include "tools/program_first_screen.h"

namespace quad3 {
namespace {

// UTF-8 and the ASCII look-alikes, with colours and without (NO_COLOR), on
// the terminals of the xterm family; the rest are drawn at start.
std::vector<TerminalProfile> CommonProfiles() {
  std::vector<TerminalProfile> profiles;
  for (const bool utf8 : {true, false}) {
    for (const bool colour : {true, false}) profiles.push_back({.utf8 = utf8, .colour = colour});
  }
  return profiles;
}

struct Drawn {
  std::string bytes;
  TerminalRenderer::Display display;
  bool operator==(const Drawn&) const = default;
};

// What the host's renderer does with the program's first screen: its first
// Clear, then its first Render.
Drawn DrawnFromColdStart(const TerminalProfile& profile, WindowSize window, const Screen& screen) {
  TerminalRenderer renderer(profile);
  renderer.SetWindow(window);
  renderer.Clear();
  Drawn drawn;
  renderer.Render(screen, drawn.bytes);
  drawn.display = renderer.display();
  return drawn;
}

// The smallest window from which on every larger one draws as the whole
// screen does: fewer rows first, then fewer columns at each of those rows.
WindowSize LeastWindow(const TerminalProfile& profile, const Screen& screen) {
  const Drawn whole = DrawnFromColdStart(profile, {}, screen);
  WindowSize least;
  while (least.rows > kDrawnArea.rows &&
         DrawnFromColdStart(profile, {kColumns, least.rows - 1}, screen) == whole) {
    --least.rows;
  }
  const auto sameAtEveryRow = [&](int columns) {
    for (int rows = least.rows; rows <= kRows; ++rows) {
      if (!(DrawnFromColdStart(profile, {columns, rows}, screen) == whole)) return false;
    }
    return true;
  };
  while (least.columns > kDrawnArea.columns && sameAtEveryRow(least.columns - 1)) --least.columns;
  return least;
}

// A string literal of any bytes: printable ASCII as itself, the rest as
// three octal digits, which no following character can extend.
std::string Literal(std::string_view bytes) {
  std::string literal = "\"";
  std::size_t lineStart = 0;
  for (const char c : bytes) {
    if (literal.size() - lineStart > 90) {
      literal += "\"\n    \"";
      lineStart = literal.size();
    }
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f && c != '"' && c != '\\') {
      literal += c;
    } else {
      char octal[5];
      std::snprintf(octal, sizeof octal, "\\%03o", byte);
      literal += octal;
    }
  }
  return literal + '"';
}

std::string Boolean(bool value) {
  return value ? "true" : "false";
}

// Each list of cells once: the profiles draw the same codes.
std::string Entry(const TerminalProfile& profile, const Screen& screen, int index,
                  std::vector<std::string>& cellLists) {
  const WindowSize least = LeastWindow(profile, screen);
  const Drawn drawn = DrawnFromColdStart(profile, least, screen);
  const TerminalRenderer::Display& display = drawn.display;
  const std::string bytes = "kBytes" + std::to_string(index);
  std::string cells;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column)
      cells += static_cast<char>(display.shown.At(row, column));
  }
  const auto known = std::find(cellLists.begin(), cellLists.end(), cells);
  const bool first = known == cellLists.end();
  if (first) cellLists.push_back(cells);
  const std::string cellsName =
      "kCells" +
      std::to_string(std::find(cellLists.begin(), cellLists.end(), cells) - cellLists.begin());
  const std::string cellsSource = !first ? std::string()
                                         : "constexpr char " + cellsName + "[] =\n    " +
                                               Literal(cells) + ";\n" + "static_assert(sizeof " +
                                               cellsName + " - 1 == kRows * kColumns);\n";
  const std::string at = display.at
                             ? "TerminalRenderer::Position{" + std::to_string(display.at->row) +
                                   ", " + std::to_string(display.at->column) + "}"
                             : "std::nullopt";
  const std::string visible =
      display.cursorVisible ? Boolean(*display.cursorVisible) : "std::nullopt";
  const std::string style = display.cursorStyle ? (*display.cursorStyle == CursorStyle::kBlock
                                                       ? "CursorStyle::kBlock"
                                                       : "CursorStyle::kTerminalsOwn")
                                                : "std::nullopt";
  const char* shape = profile.cursorShape == TerminalProfile::CursorShape::kDecscusr ? "kDecscusr"
                      : profile.cursorShape == TerminalProfile::CursorShape::kLinuxConsole
                          ? "kLinuxConsole"
                          : "kFixed";
  return "constexpr char " + bytes + "[] =\n    " + Literal(drawn.bytes) + ";\n" + cellsSource +
         "constexpr ReadyScreen kReady" + std::to_string(index) + "{\n" +
         "    .profile = {.utf8 = " + Boolean(profile.utf8) +
         ", .cursorShape = TerminalProfile::CursorShape::" + shape +
         ", .columnAndRowMoves = " + Boolean(profile.columnAndRowMoves) +
         ", .colour = " + Boolean(profile.colour) + "},\n" + "    .leastWindow = {" +
         std::to_string(least.columns) + ", " + std::to_string(least.rows) + "},\n" +
         "    .bytes = {" + bytes + ", sizeof " + bytes + " - 1},\n" + "    .cells = {" +
         cellsName + ", sizeof " + cellsName + " - 1},\n" + "    .at = " + at +
         ",\n    .cursorVisible = " + visible + ",\n    .cursorStyle = " + style +
         ",\n    .cursorBeyondWindow = " + Boolean(display.cursorBeyondWindow) + "};\n\n";
}

}  // namespace
}  // namespace quad3

int main() {
  const std::optional<quad3::Screen> screen = quad3::ProgramsFirstScreen();
  if (!screen) return 1;
  std::string source =
      "// Made at build time by tools/ready_screens.cpp; not to be edited.\n"
      "#include \"hosts/terminal/ready_screens.h\"\n\n"
      "namespace quad3 {\nnamespace {\n\n";
  std::string list;
  std::vector<std::string> cellLists;
  const std::vector<quad3::TerminalProfile> profiles = quad3::CommonProfiles();
  for (std::size_t i = 0; i < profiles.size(); ++i) {
    source += quad3::Entry(profiles[i], *screen, static_cast<int>(i), cellLists);
    list += (i > 0 ? ", kReady" : "kReady") + std::to_string(i);
  }
  source += "constexpr ReadyScreen kReady[] = {" + list +
            "};\n\n}  // namespace\n\n"
            "std::span<const ReadyScreen> ReadyScreens() {\n  return kReady;\n}\n\n"
            "}  // namespace quad3\n";
  return std::fputs(source.c_str(), stdout) == EOF ? 1 : 0;
}

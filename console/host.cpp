/*
 * Builds the lines shown when the window is too small, wrapping one sentence greedily to the
 * window's width and dropping whatever its rows cannot hold.
 */
#include "console/host.h"

#include <string_view>

namespace quad3 {

std::vector<std::string> SizeNotice(WindowSize window) {
  const std::string text = "quad3 needs " + std::to_string(kDrawnArea.columns) + " x " +
                           std::to_string(kDrawnArea.rows) + "; this window is " +
                           std::to_string(window.columns) + " x " + std::to_string(window.rows) +
                           ". Enlarge it, or press Ctrl+C to leave.";
  std::vector<std::string> lines;
  // A width of zero would take no characters per line, and a negative one would turn huge in the
  // cast below.
  if (window.columns <= 0) return lines;
  const auto width = static_cast<std::size_t>(window.columns);
  std::string_view rest = text;
  while (!rest.empty() && static_cast<int>(lines.size()) < window.rows) {
    std::size_t length = rest.size();
    if (length > width) {
      // The last space that leaves the line within the width, if there is one.
      const std::size_t space = rest.rfind(' ', width);
      // Searching from index width lets a word fill the line exactly: at width 5 the first line is
      // "quad3", at width 3 it is cut to "qua".
      length = space == std::string_view::npos || space == 0 ? width : space;
    }
    lines.emplace_back(rest.substr(0, length));
    rest.remove_prefix(length);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return lines;
}

}  // namespace quad3

// A build tool of the browser site, run under node: the program up to its
// first wait for a key, printing the screen it shows there, so that the page
// can carry that screen in its own HTML and show it before any WebAssembly
// has loaded. Prints the cursor (row, column, 1 when visible, start, stop) on
// the first line, then the 25 rows as the page host shows them.

#include <cstdio>
#include <string>

#include "tools/program_first_screen.h"

int main() {
  const std::optional<quad3::Screen> shown = quad3::ProgramsFirstScreen();
  if (!shown) return 1;
  const quad3::Cursor& cursor = shown->cursor();
  std::string rows = shown->Text();
  rows.pop_back();
  const std::string head = std::to_string(cursor.row) + ' ' + std::to_string(cursor.column) + ' ' +
                           (cursor.visible ? '1' : '0') + ' ' + std::to_string(cursor.start) + ' ' +
                           std::to_string(cursor.stop) + '\n';
  return std::fputs((head + rows).c_str(), stdout) == EOF ? 1 : 0;
}

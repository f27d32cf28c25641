/*
 * Converts between a Screen and UTF-8 text, and checks where a screen has content. Dump writes the
 * rows and then a cursor line, while ScreenFromText rebuilds the characters alone and leaves the
 * cursor as a new Screen has it. Rows and columns count from 1 throughout.
 */
#include "tests/support/screen_text.h"

#include <algorithm>

#include "console/cp437.h"
#include "hosts/common/utf8.h"

namespace quad3::testing {

// FixtureCursor parses this last line with a fixed pattern, so wording and field order must change
// in both places together.
std::string Dump(const Screen& screen) {
  const Cursor& cursor = screen.cursor();
  return screen.Text() + "cursor: row " + std::to_string(cursor.row) + ", column " +
         std::to_string(cursor.column) + (cursor.visible ? ", visible" : ", hidden") + ", shape " +
         std::to_string(cursor.start) + "-" + std::to_string(cursor.stop) + "\n";
}

Screen ScreenFromText(std::string_view utf8) {
  Screen screen;
  int row = 1;
  int column = 1;
  std::size_t pos = 0;
  // Stops after kRows rows, so a cursor line following them is not read as screen content.
  while (pos < utf8.size() && row <= kRows) {
    if (utf8[pos] == '\n') {
      ++pos;
      ++row;
      column = 1;
      continue;
    }
    const Utf8Character character = DecodeUtf8(utf8.substr(pos));
    // Moves on by at least one byte even if the decoder reports a length of 0; otherwise the loop
    // would not end.
    pos += std::max<std::size_t>(character.length, 1);
    // Characters beyond the last column are dropped up to the next newline, not wrapped. Malformed
    // input and characters without a code page 437 equivalent become '?'.
    if (column <= kColumns) {
      const bool valid = character.status == Utf8Character::Status::kValid;
      screen.Set(row, column, valid ? UnicodeToCp437(character.codePoint).value_or('?') : '?');
    }
    ++column;
  }
  return screen;
}

bool WithinDrawnArea(const Screen& screen) {
  const auto inside = [](int row, int column) {
    return row <= kDrawnArea.rows && column <= kDrawnArea.columns;
  };
  const Cursor& cursor = screen.cursor();
  // A hidden cursor may stand anywhere; a visible one must be inside like any non-blank cell.
  if (cursor.visible && !inside(cursor.row, cursor.column)) return false;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      if (screen.At(row, column) != ' ' && !inside(row, column)) return false;
    }
  }
  return true;
}

// Appends one code point, up to 0x10FFFF, in the shortest form: the lead byte takes the top bits
// and each further byte six more. U+2554 becomes E2 95 94.
void AppendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

}  // namespace quad3::testing

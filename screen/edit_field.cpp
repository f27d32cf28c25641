#include "screen/edit_field.h"

#include <algorithm>

namespace quad3 {
namespace {

constexpr std::string_view kEnter = "\r";
constexpr std::string_view kBackspace = "\b";
// Left, filled square, left: the square replaces the last typed character and
// the cursor ends up on it, ready to be overwritten.
constexpr std::string_view kRubOut = "\x1D\xFE\x1D";
constexpr char kSquare = '\xFE';

void OpenAt(Console& console, int row, int column) {
  console.Locate(row, column);
  console.ShowCursor(0, 7);
}

}  // namespace

void EditField(Console& console, std::string& result, float row, float column, float messageRow,
               float messageColumn, float maximumLength, float lowestCode, float highestCode,
               std::string_view message) {
  const int fieldRow = Whole(row);
  const int fieldColumn = Whole(column);
  OpenAt(console, fieldRow, fieldColumn);
  std::size_t maximum = static_cast<std::size_t>(Whole(maximumLength));
  const auto lowest = static_cast<unsigned char>(Whole(lowestCode));
  const auto highest = static_cast<unsigned char>(Whole(highestCode));
  std::string buffer;
  // Cells written since the field opened: they run from the first cell on,
  // as far as the longest the buffer has been.
  std::size_t written = 0;
  if (maximum == 0) maximum = 255;

  // Throw away keys pressed while the previous screen was drawn. Keys from a
  // pipe were not pressed early, they are the script, so they all stay.
  if (console.InputIsKeyboard()) {
    while (!console.PollKey().empty()) {
    }
  }

  for (;;) {
    const KeyText key = console.PollKey();
    if (key.empty()) continue;
    const auto first = static_cast<unsigned char>(key[0]);
    if (key == kEnter) break;
    if (key == kBackspace) {
      if (buffer.empty()) {
        console.Sound(kNothingToRubOut);
      } else {
        console.PutText(kRubOut);
        buffer.pop_back();
      }
    } else if (buffer.size() == maximum) {
      console.Sound(kFieldFull);
    } else if (first == ' ' || (first >= lowest && first <= highest)) {
      console.PutText(key);
      buffer += key;
      written = std::max(written, buffer.size());
    } else {
      console.Locate(Whole(messageRow), Whole(messageColumn));
      console.PutLine(message);
      console.Speak(message);
      buffer.clear();
      // Rub out what was typed, so the field never shows characters it no
      // longer holds next to results computed from the new ones.
      console.Locate(fieldRow, fieldColumn);
      console.PutText(std::string(written, kSquare));
      OpenAt(console, fieldRow, fieldColumn);
      console.Sound(kBadKeyChirp);
    }
  }
  result = buffer;
  console.HideCursor();
}

}  // namespace quad3

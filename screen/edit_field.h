#pragma once

#include <string>
#include <string_view>

#include "console/console.h"

namespace quad3 {

// A masked field typed one key at a time at (row, column). Accepts the space
// and codes lowestCode..highestCode, at most maximumLength of them (0 means
// 255), with Backspace; any other key shows `message` at (messageRow,
// messageColumn), rubs out every cell typed since the field opened (each
// becomes a filled square), restarts the field and chirps. Returns on Enter
// with the typed text in `result`. Every number is used rounded to a whole one.
void EditField(Console& console, std::string& result, float row, float column, float messageRow,
               float messageColumn, float maximumLength, float lowestCode, float highestCode,
               std::string_view message);

}  // namespace quad3

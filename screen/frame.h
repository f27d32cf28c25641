#pragma once

#include "console/console.h"

namespace quad3 {

// Draws the outline of a double-line box; the interior is left as it was.
// Callers keep right >= left + 2, bottom >= top + 2, inside rows 2-23 and columns 2-78.
void DrawFrame(Console& console, int left, int right, int top, int bottom);

}  // namespace quad3

#pragma once
// A Windows error code as the program's messages name it, in the words the
// Linux build uses for the same cause, so that scripts see one text.

#include <windows.h>

#include <string>

namespace quad3 {

// The reader of a pipe has gone: a filter's reader that wants no more.
bool IsReaderGone(DWORD error);

// "No space left on device" for a full disk, else the system's own text
// without its closing full stop.
std::string CauseOf(DWORD error);

}  // namespace quad3

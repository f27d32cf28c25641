/*
 * Classifies Win32 error codes and words them for messages, falling back to the bare number.
 */
#include "hosts/windows/system_error.h"

namespace quad3 {

bool IsReaderGone(DWORD error) {
  // Wine reports a pipe closed at its far end as not connected.
  return error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA || error == ERROR_PIPE_NOT_CONNECTED;
}

std::string CauseOf(DWORD error) {
  if (error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL) return "No space left on device";
  char text[256] = "";
  const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                      nullptr, error, 0, text, sizeof text, nullptr);
  // FormatMessageA returns 0 when it has no text, which leaves this empty.
  std::string cause(text, length);
  // Trims from the back: "Access is denied.\r\n" ends as "Access is denied".
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '\r' || cause.back() == '.')) {
    cause.pop_back();
  }
  return cause.empty() ? "error " + std::to_string(error) : cause;
}

}  // namespace quad3

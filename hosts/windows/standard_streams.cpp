/*
 * Moves raw bytes through the standard handles with direct Win32 calls, returning how many went
 * through together with the cause of a failure.
 */
#include "hosts/standard_streams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>

#include "hosts/windows/system_error.h"

namespace quad3 {

// In text mode stdio would write each \n as \r\n; binary mode leaves the bytes as they are.
void PrepareStandardStreams() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

OutputWritten WriteStandardOutput(std::string_view bytes) {
  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  OutputWritten written;
  // WriteFile may take only part: if 4 of 10 bytes go, the next pass offers 6 from offset 4.
  while (written.count < bytes.size()) {
    DWORD count = 0;
    if (!WriteFile(out, bytes.data() + written.count,
                   static_cast<DWORD>(bytes.size() - written.count), &count, nullptr)) {
      const DWORD error = GetLastError();
      written.readerGone = IsReaderGone(error);
      if (!written.readerGone) written.fault = CauseOf(error);
      break;
    }
    // Success with nothing taken would otherwise repeat for ever.
    if (count == 0) {
      written.fault = CauseOf(ERROR_WRITE_FAULT);
      break;
    }
    written.count += count;
  }
  return written;
}

InputRead ReadStandardInput(std::span<char> into) {
  InputRead read;
  DWORD count = 0;
  if (ReadFile(GetStdHandle(STD_INPUT_HANDLE), into.data(), static_cast<DWORD>(into.size()), &count,
               nullptr)) {
    read.count = count;
  } else if (const DWORD error = GetLastError(); error != ERROR_BROKEN_PIPE) {
    // A pipe whose writer has gone is the end of the input.
    read.fault = CauseOf(error);
  }
  return read;
}

}  // namespace quad3

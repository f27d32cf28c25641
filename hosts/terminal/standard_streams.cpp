/*
 * Reads and writes the standard streams, retrying calls that a signal interrupts and returning
 * failures as values.
 */
#include "hosts/standard_streams.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quad3 {

void PrepareStandardStreams() {
  // A write past the file-size limit then fails with EFBIG, reported in `fault`, instead of ending
  // the program.
  signal(SIGXFSZ, SIG_IGN);
}

OutputWritten WriteStandardOutput(std::string_view bytes) {
  OutputWritten written;
  while (written.count < bytes.size()) {
    const ssize_t count =
        write(STDOUT_FILENO, bytes.data() + written.count, bytes.size() - written.count);
    if (count >= 0) {
      // A write may be short: after 3 of 10 bytes, the next pass offers the other 7.
      written.count += static_cast<std::size_t>(count);
    } else if (errno == EPIPE) {
      written.readerGone = true;
      break;
    } else if (errno != EINTR) {
      written.fault = std::strerror(errno);
      break;
    }
  }
  return written;
}

InputRead ReadStandardInput(std::span<char> into) {
  InputRead read;
  ssize_t count;
  do {
    count = ::read(STDIN_FILENO, into.data(), into.size());
  } while (count < 0 && errno == EINTR);
  if (count < 0) {
    read.fault = std::strerror(errno);
  } else {
    // Zero here means end of input, or an empty `into`.
    read.count = static_cast<std::size_t>(count);
  }
  return read;
}

}  // namespace quad3

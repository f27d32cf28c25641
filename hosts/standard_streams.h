#pragma once
// Standard input and output as the answers to arguments use them, before any
// host is made: unbuffered, bytes as given, and each failure told by its
// true cause, with a reader gone told apart. Each host library defines them.

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace quad3 {

// What a write to standard output came to.
struct OutputWritten {
  std::size_t count = 0;    // bytes that went out
  bool readerGone = false;  // stopped: a pipe whose reader has gone
  std::string fault;        // stopped for another cause, as the system names it
};

// What a read of standard input came to: no bytes and no fault at its end.
struct InputRead {
  std::size_t count = 0;
  std::string fault;  // the cause when reading failed
};

// Readies the standard streams for these functions and the C library's
// standard error: a write beyond a file-size limit fails with its cause
// rather than ending the program by a signal, and the Windows runtime writes
// LF as LF. A pipe's reader gone still ends the program on Linux by SIGPIPE,
// as a filter ends, unless that was ignored at the start.
void PrepareStandardStreams();

// All of `bytes` unless a write fails.
OutputWritten WriteStandardOutput(std::string_view bytes);

// What standard input has, up to `into`'s size, once some has come.
InputRead ReadStandardInput(std::span<char> into);

}  // namespace quad3

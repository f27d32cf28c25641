/*
 * Points standard error at /dev/null while a guard object lives; the real one waits in an atomic
 * slot until the destructor or a direct restore empties it.
 */
#include "hosts/terminal/standard_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>

namespace quad3 {
namespace {

// The real standard error while it is quieted, else -1. A lock-free atomic,
// so that a signal handler may take it.
std::atomic<int> gSavedStandardError{-1};
static_assert(std::atomic<int>::is_always_lock_free);

bool OnTheSameTerminal(int a, int b) {
  struct stat first {};
  struct stat second {};
  return isatty(a) == 1 && isatty(b) == 1 && fstat(a, &first) == 0 && fstat(b, &second) == 0 &&
         first.st_rdev == second.st_rdev;
}

}  // namespace

QuietStandardErrorOnScreen::QuietStandardErrorOnScreen(int screenFd) {
  if (screenFd < 0 || !OnTheSameTerminal(STDERR_FILENO, screenFd)) return;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  // From 3 up, so the copy cannot land on a closed standard descriptor.
  const int saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
  int none = -1;
  // A second guard finds the slot taken, closes its copy and restores nothing later.
  if (null >= 0 && saved >= 0 && gSavedStandardError.compare_exchange_strong(none, saved)) {
    quieted_ = true;
    dup2(null, STDERR_FILENO);
  } else if (saved >= 0) {
    close(saved);
  }
  if (null >= 0) close(null);
}

QuietStandardErrorOnScreen::~QuietStandardErrorOnScreen() {
  if (quieted_) RestoreStandardError();
}

void RestoreStandardError() {
  // The exchange gives the descriptor to one caller only, so it is not closed twice; a repeated
  // call gets -1.
  const int saved = gSavedStandardError.exchange(-1);
  if (saved < 0) return;
  dup2(saved, STDERR_FILENO);
  close(saved);
}

}  // namespace quad3

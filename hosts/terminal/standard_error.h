#pragma once
// Standard error is where a crash, a sanitizer or std::terminate reports, so
// the program's stays where it was. Sound servers' client code prints on it
// from threads of its own, and when standard error is the screen's terminal
// that would land in the middle of the picture: the sound worker's process
// quiets its own.

namespace quad3 {

// For its lifetime, standard error goes to /dev/null if it is the terminal
// that `screenFd` is on; otherwise, or while another one is active, nothing
// changes.
class QuietStandardErrorOnScreen {
 public:
  explicit QuietStandardErrorOnScreen(int screenFd);
  ~QuietStandardErrorOnScreen();
  QuietStandardErrorOnScreen(const QuietStandardErrorOnScreen&) = delete;
  QuietStandardErrorOnScreen& operator=(const QuietStandardErrorOnScreen&) = delete;

 private:
  bool quieted_ = false;
};

// Puts a quieted standard error back at once. Async-signal-safe.
void RestoreStandardError();

}  // namespace quad3

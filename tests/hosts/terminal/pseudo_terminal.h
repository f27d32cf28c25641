#pragma once
// A pseudo-terminal for tests of code that is handed a terminal: the near end
// (the slave) goes to the code under test, and the test plays the terminal
// emulator at the far end, typing keys and reading what was written.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <string>
#include <string_view>

#include "console/screen_buffer.h"

namespace quad3::testing {

class PseudoTerminal {
 public:
  // A window of the screen's size, in the settings a fresh terminal has.
  PseudoTerminal() {
    winsize size{};
    size.ws_row = kRows;
    size.ws_col = kColumns;
    char path[64] = {};
    EXPECT_EQ(openpty(&master_, &slave_, path, nullptr, &size), 0);
    name_ = path;
    fcntl(master_, F_SETFL, O_NONBLOCK);
    tcgetattr(slave_, &initial_);
  }
  ~PseudoTerminal() {
    HangUp();
    CloseSlave();
  }
  PseudoTerminal(const PseudoTerminal&) = delete;
  PseudoTerminal& operator=(const PseudoTerminal&) = delete;

  int master() const { return master_; }
  int slave() const { return slave_; }
  // The slave's /dev/pts path.
  const std::string& name() const { return name_; }
  // The slave's settings when it was opened, and now.
  const termios& initial() const { return initial_; }
  termios Current() const {
    termios now{};
    tcgetattr(slave_, &now);
    return now;
  }

  // Bytes as the terminal sends them when keys are pressed.
  void Type(std::string_view keys) const {
    ASSERT_EQ(write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Waits until the slave has `count` bytes to read, as typed keys reach it
  // a moment after they are sent; false if they never do.
  bool Readable(int count) const {
    for (int tries = 0; tries < 10000; ++tries) {
      int ready = 0;
      if (ioctl(slave_, FIONREAD, &ready) == 0 && ready >= count) return true;
      usleep(1000);
    }
    return false;
  }
  // What was written to the slave so far, without waiting.
  std::string Output() {
    std::string all;
    char bytes[4096];
    for (ssize_t n; (n = read(master_, bytes, sizeof bytes)) > 0;) all.append(bytes, n);
    return all;
  }
  // Closes the test's own slave end, then reads everything written until
  // every other holder has closed it too (a second at most between writes).
  std::string OutputToEnd() {
    CloseSlave();
    std::string all;
    char bytes[4096];
    while (true) {
      const ssize_t n = read(master_, bytes, sizeof bytes);
      if (n > 0) {
        all.append(bytes, static_cast<std::size_t>(n));
        continue;
      }
      pollfd far{master_, POLLIN, 0};
      if (n < 0 && errno == EAGAIN && poll(&far, 1, 1000) > 0) continue;
      return all;
    }
  }
  // The emulator goes away: the slave reads the end and writes fail.
  void HangUp() { Close(master_); }
  void CloseSlave() { Close(slave_); }

 private:
  static void Close(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }

  int master_ = -1;
  int slave_ = -1;
  std::string name_;
  termios initial_{};
};

}  // namespace quad3::testing

// Minimal stand-in until the real terminal backend lands.
#include "console/terminal_host.h"

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace quad3 {

// The descriptors are borrowed: nothing here closes them. The start time is the zero point of
// Now().
struct TerminalHost::State {
  int in;
  int out;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};

TerminalHost::TerminalHost(int inputFd, int outputFd)
    : state_(std::make_unique<State>(State{inputFd, outputFd})) {}
TerminalHost::~TerminalHost() = default;
bool TerminalHost::InputIsKeyboard() const { return isatty(state_->in); }
void TerminalHost::Clear() {}
void TerminalHost::Show(const Screen&) {}
ReadStatus TerminalHost::Read(std::string& out, Duration timeout) {
  pollfd p{state_->in, POLLIN, 0};
  // A negative timeout makes poll wait without limit. Others are cut to whole milliseconds, so a
  // count of 999999 becomes 0 and poll returns at once.
  int ms = timeout.count() < 0 ? -1 : static_cast<int>(timeout.count() / 1000000);
  // A timeout also gives kOk, with nothing appended, so kOk alone does not mean that input
  // arrived.
  if (poll(&p, 1, ms) <= 0) return ReadStatus::kOk;
  char buf[256];
  ssize_t n = read(state_->in, buf, sizeof buf);
  if (n <= 0) return ReadStatus::kEndOfInput;
  out.append(buf, static_cast<std::size_t>(n));
  return ReadStatus::kOk;
}
Duration TerminalHost::Now() { return std::chrono::steady_clock::now() - state_->start; }
// A time already past gives a negative duration, for which sleep_for does not wait.
void TerminalHost::WaitUntil(Duration time) { std::this_thread::sleep_for(time - Now()); }
void TerminalHost::StartTone(int, Duration, Duration) {}
void TerminalHost::SilenceTone() {}
void TerminalHost::Finish(const Screen& screen) {
  std::string text = screen.Text();
  (void)!write(state_->out, text.data(), text.size());
}

}  // namespace quad3

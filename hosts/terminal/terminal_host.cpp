#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "hosts/terminal/private_descriptor.h"
#include "hosts/terminal/terminal_guard.h"
#include "hosts/terminal/terminal_keyboard.h"
#include "hosts/terminal/terminal_render.h"
#include "hosts/terminal/tone_output.h"

namespace quad3 {
namespace {

// The window's size when it is too small for the screen. Unknown sizes
// (0 x 0, or no answer) count as large enough.
std::optional<winsize> SizeTooSmall(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  if (size.ws_row >= kRows && size.ws_col >= kColumns) return {};
  return size;
}

timespec ToTimespec(Duration duration) {
  const auto count = std::max(Duration{0}, duration).count();
  return timespec{static_cast<time_t>(count / 1'000'000'000),
                  static_cast<long>(count % 1'000'000'000)};
}

std::string SignalRestoreSequence(const TerminalProfile& profile) {
  return TerminalModesOff(profile) + std::string(kParkBelowScreen);
}

// What the program may read in one go: all of it while it is busy (keys
// beyond the type-ahead's room are dropped), so the kernel holds nothing back.
constexpr std::size_t kReadAll = std::numeric_limits<std::size_t>::max();

}  // namespace

TerminalStreams StreamsFor(int inputFd, int outputFd) {
  const bool terminal = isatty(outputFd) == 1;
  return {.keys = inputFd, .screen = terminal ? outputFd : -1, .text = terminal ? -1 : outputFd};
}

TerminalHost::OwnedFd::~OwnedFd() {
  if (fd >= 0) close(fd);
}

TerminalHost::Streams::Streams(const TerminalStreams& streams)
    : ownedScreen{streams.closeScreen ? streams.screen : -1},
      in(streams.keys),
      out(streams.screen),
      text(streams.text),
      inputTty(isatty(in) == 1),
      outputTty(out >= 0),
      privateScreen{outputTty ? OpenPrivateDescriptor(out) : -1},
      screenOut(privateScreen.fd >= 0 ? privateScreen.fd : out) {}

TerminalHost::TerminalHost(const TerminalStreams& streams, const ToneOutputFactory& makeTones,
                           const TerminalProfile& profile)
    : streams_(streams),
      profile_(profile),
      guard_(streams_.inputTty ? streams_.in : -1, streams_.outputTty ? streams_.screenOut : -1,
             SignalRestoreSequence(profile)),
      wait_{MakeByteInput(streams_.inputTty)},
      notice_{.tooSmall = streams_.outputTty ? SizeTooSmall(streams_.out) : std::nullopt},
      tones_(makeTones(streams_.out, bell_)) {}

void TerminalHost::MarkModes() {
  if (renderer_.started() == ending_.modesMarked) return;
  ending_.modesMarked = renderer_.started();
  guard_.SetModesOn(ending_.modesMarked);
}

TerminalHost::~TerminalHost() {
  Teardown();
}

bool TerminalHost::InputIsKeyboard() const {
  return streams_.inputTty;
}

void TerminalHost::Clear() {
  if (!streams_.outputTty) return;
  renderer_.Clear();
}

void TerminalHost::Show(const Screen& screen) {
  if (!streams_.outputTty) return;
  latest_ = screen;
  Present();
}

void TerminalHost::Present() {
  if (notice_.tooSmall) {
    if (!notice_.shown)
      renderer_.RenderNotice(SizeNotice(notice_.tooSmall->ws_col, notice_.tooSmall->ws_row),
                             pending_);
    notice_.shown = true;
  } else if (latest_) {
    renderer_.Render(*latest_, pending_);
  }
  MarkModes();
}

void TerminalHost::HandleSignalEvents(bool woken) {
  TerminalEvents events = woken ? guard_.TakeEvents() : TerminalEvents{};
  events.resized |= std::exchange(wait_.missedEvents.resized, false);
  events.resumed |= std::exchange(wait_.missedEvents.resumed, false);
  if (!events.resized && !events.resumed) return;
  if (!streams_.outputTty) return;
  notice_.tooSmall = SizeTooSmall(streams_.out);
  if (!renderer_.started()) return;
  renderer_.Redraw(pending_);
  notice_.shown = false;
  Present();
  Flush();
}

void TerminalHost::EndIfSignalled() {
  if (const int sig = guard_.EndingSignal()) guard_.EndBy(sig);
}

void TerminalHost::Flush() {
  if (pending_.empty()) return;
  if (writeError_ == 0) WriteOut(streams_.screenOut, pending_);
  pending_.clear();
}

// Signals that write to the terminal wait until all of it is out, so none
// lands inside an escape sequence; a signal that ends the program cuts short
// a write that the terminal or a reader holds up.
void TerminalHost::WriteOut(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    const int error = errno;
    EndIfSignalled();
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && error == EAGAIN) {
      WaitWritable(fd);
    } else if (written == 0 || error != EINTR) {
      if (writeError_ == 0) writeError_ = written < 0 ? error : EIO;
      return;
    }
  }
}

void TerminalHost::WaitWritable(int fd) {
  pollfd fds[2] = {{fd, POLLOUT, 0}, {guard_.wakeFd(), POLLIN, 0}};
  if (ppoll(fds, 2, nullptr, nullptr) > 0 && fds[1].revents != 0) {
    // Redrawing now would start another write inside this one.
    const TerminalEvents events = guard_.TakeEvents();
    wait_.missedEvents.resized |= events.resized;
    wait_.missedEvents.resumed |= events.resumed;
  }
  EndIfSignalled();
}

ReadStatus TerminalHost::ReadKey(KeyText& key, Duration timeout) {
  Flush();
  const bool forever = timeout < Duration{0};
  const Duration deadline = Now() + timeout;
  for (bool looked = false;; looked = true) {
    key = wait_.keys->Take(Now());
    if (!key.empty()) return ReadStatus::kOk;
    // Nobody can see the screen any more: end as at the end of the input.
    if (wait_.inputEnded || (writeError_ != 0 && streams_.outputTty))
      return ReadStatus::kEndOfInput;
    if (looked && !forever && Now() >= deadline) return ReadStatus::kOk;
    std::optional<Duration> until;
    if (!forever) until = deadline;
    if (const auto resolves = wait_.keys->Deadline()) {
      until = std::min(until.value_or(*resolves), *resolves);
    }
    // Only as much as the type-ahead has room for: a key is never dropped
    // while the program is asking for one.
    Pump(until, wait_.keys->Room());
  }
}

void TerminalHost::Pump(std::optional<Duration> until, std::size_t wanted) {
  const bool watchInput = wanted > 0 && !wait_.inputEnded;
  pollfd fds[2] = {{guard_.wakeFd(), POLLIN, 0}, {streams_.in, POLLIN, 0}};
  timespec wait{};
  if (until) wait = ToTimespec(*until - Now());
  // Stops, resumes and resizes are let through here, while nothing is half written.
  const int ready = ppoll(fds, watchInput ? 2 : 1, until ? &wait : nullptr, guard_.waitMask());
  // Interrupted: a handler ran, and has left word in the pipe.
  AfterWake(ready < 0 || (ready > 0 && fds[0].revents != 0));
  if (ready <= 0 || !watchInput || fds[1].revents == 0) return;
  char bytes[256];
  const ssize_t count = read(streams_.in, bytes, std::min(sizeof bytes, wanted));
  if (count > 0) {
    // Nobody answers a question they cannot see; a script's keys are all kept.
    if (notice_.shown && streams_.inputTty) return;
    wait_.keys->Feed(std::string_view(bytes, static_cast<std::size_t>(count)), Now());
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    // 0 is the end of a pipe or file, EIO a terminal that hung up.
    wait_.inputEnded = true;
  }
}

void TerminalHost::AfterWake(bool woken) {
  EndIfSignalled();
  HandleSignalEvents(woken);
  if (tones_) tones_->Update(Now());
  // A bell a tone rang goes out now, not at the next wait.
  Flush();
}

// The steady clock's own time, which the tone outputs' workers share.
Duration TerminalHost::Now() {
  return std::chrono::steady_clock::now().time_since_epoch();
}

// Keys that come meanwhile are read and decoded, so the type-ahead is the
// host's and not the kernel's; a script's bytes wait in their pipe.
void TerminalHost::WaitUntil(Duration time) {
  Flush();
  while (Now() < time) Pump(time, streams_.inputTty ? kReadAll : 0);
  AfterWake(false);
}

void TerminalHost::StartTone(const ScheduledTone& tone) {
  if (!tones_) return;
  tones_->Start(tone);
  tones_->Update(Now());
  // A bell the output rang is sent now, not at the next wait.
  Flush();
}

void TerminalHost::SilenceTone() {
  if (tones_) tones_->Silence();
}

int TerminalHost::Finish(const Screen& screen) {
  if (streams_.outputTty) Show(screen);
  if (streams_.text >= 0) ending_.finalText = PlainText(screen, profile_);
  ending_.finished = true;
  Teardown();
  if (writeError_ == 0) return 0;
  // A reader that has gone away needs no telling.
  if (writeError_ != EPIPE) {
    const std::string message =
        std::string("quad3: cannot write the screen: ") + std::strerror(writeError_) + "\n";
    (void)!write(STDERR_FILENO, message.data(), message.size());
  }
  return 1;
}

// Modes off in reverse order, then the input settings as they were saved,
// then the signal dispositions; the held signals wait until all of it is
// done. The sound goes last: the terminal is never kept waiting for a device.
void TerminalHost::Teardown() {
  if (ending_.done) return;
  ending_.done = true;
  if (renderer_.started()) {
    renderer_.Leave(pending_);
    if (!ending_.finished) {
      // Not our own exit (an exception): keep the drawing above what follows.
      pending_ += kParkBelowScreen;
    } else if (notice_.shown) {
      // The shell's prompt goes below the notice, not after it.
      pending_ += "\r\n";
    }
  }
  Flush();
  // Still under the signal settings that keep a closed pipe from ending the program.
  if (streams_.text >= 0) WriteOut(streams_.text, ending_.finalText);
  guard_.Release();
  tones_.reset();
}

}  // namespace quad3

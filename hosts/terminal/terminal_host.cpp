#include "hosts/terminal/terminal_host.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <string>

#include "hosts/terminal/terminal_render.h"
#include "hosts/terminal/terminal_signals.h"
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

// Writes all of `bytes`; false when the descriptor no longer takes them.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
      continue;
    }
    if (written < 0 && errno == EINTR) continue;
    // Someone else made the descriptor non-blocking: wait until it drains.
    pollfd ready{fd, POLLOUT, 0};
    if (written < 0 && errno == EAGAIN && poll(&ready, 1, -1) > 0 &&
        (ready.revents & (POLLERR | POLLHUP)) == 0) {
      continue;
    }
    return false;
  }
  return true;
}

// An output that is a terminal shows the screen live; any other gets it as
// text at the end.
TerminalStreams StreamsFor(int inputFd, int outputFd) {
  const bool terminal = isatty(outputFd) == 1;
  return {.keys = inputFd, .screen = terminal ? outputFd : -1, .text = terminal ? -1 : outputFd};
}

}  // namespace

struct TerminalHost::State {
  State(const TerminalStreams& streams, const TerminalProfile& profile,
        const ToneOutputFactory& makeTones)
      : ownedScreen{streams.closeScreen ? streams.screen : -1},
        profile(profile),
        in(streams.keys),
        out(streams.screen),
        text(streams.text),
        inputTty(isatty(in) == 1),
        outputTty(out >= 0),
        signals(inputTty ? in : -1, out, SignalRestoreSequence(profile)),
        tooSmall(outputTty ? SizeTooSmall(out) : std::nullopt),
        tones(makeTones(out, bell)) {}

  // Closed last, after everything that writes to it.
  struct OwnedFd {
    int fd;
    ~OwnedFd() {
      if (fd >= 0) close(fd);
    }
  } ownedScreen;
  const TerminalProfile profile;
  const int in;
  // The terminal the screen is drawn on, or -1.
  const int out;
  // Where the final screen goes as text, or -1.
  const int text;
  const bool inputTty;
  const bool outputTty;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  TerminalSignals signals;
  TerminalRenderer renderer{profile};
  // Bytes for the screen, waiting for the next flush.
  std::string pending;
  std::string finalText;
  Screen latest;
  bool haveLatest = false;
  // Set while the window is too small: only the size notice shows.
  std::optional<winsize> tooSmall;
  bool noticeShown = false;
  bool modesMarked = false;
  bool outputGone = false;
  bool finished = false;
  bool tornDown = false;

  // The bell goes into the screen's own buffer, on this thread, so that it
  // never lands inside an escape sequence.
  struct Bell final : BellSink {
    explicit Bell(std::string& pending) : pending(pending) {}
    void Ring() override { pending += '\a'; }
    std::string& pending;
  };
  Bell bell{pending};
  // Declared after what it rings.
  std::unique_ptr<ToneOutput> tones;

  // Tells the signal handlers whether there are modes to switch off.
  void MarkModes() {
    if (renderer.started() == modesMarked) return;
    modesMarked = renderer.started();
    signals.SetModesOn(modesMarked);
  }
};

TerminalHost::TerminalHost(int inputFd, int outputFd, const ToneOutputFactory& makeTones)
    : TerminalHost(inputFd, outputFd, ProfileFromEnvironment(), makeTones) {}

TerminalHost::TerminalHost(int inputFd, int outputFd, const TerminalProfile& profile,
                           const ToneOutputFactory& makeTones)
    : TerminalHost(StreamsFor(inputFd, outputFd), profile, makeTones) {}

TerminalHost::TerminalHost(const TerminalStreams& streams, const TerminalProfile& profile,
                           const ToneOutputFactory& makeTones)
    : state_(std::make_unique<State>(streams, profile, makeTones)) {}

TerminalHost::~TerminalHost() {
  Teardown();
}

bool TerminalHost::InputIsKeyboard() const {
  return state_->inputTty;
}

void TerminalHost::Clear() {
  State& s = *state_;
  if (!s.outputTty) return;
  s.renderer.Clear(s.pending);
  s.MarkModes();
}

void TerminalHost::Show(const Screen& screen) {
  State& s = *state_;
  if (!s.outputTty) return;
  s.latest = screen;
  s.haveLatest = true;
  Present();
}

void TerminalHost::Present() {
  State& s = *state_;
  if (s.tooSmall) {
    if (!s.noticeShown)
      s.renderer.RenderNotice(SizeNotice(s.tooSmall->ws_col, s.tooSmall->ws_row), s.pending);
    s.noticeShown = true;
  } else if (s.haveLatest) {
    s.renderer.Render(s.latest, s.pending);
  }
  s.MarkModes();
}

void TerminalHost::HandleSignalEvents() {
  State& s = *state_;
  const TerminalEvents events = s.signals.TakeEvents();
  if (!events.resized && !events.resumed) return;
  if (!s.outputTty) return;
  s.tooSmall = SizeTooSmall(s.out);
  if (!s.renderer.started()) return;
  s.renderer.Redraw(s.pending);
  s.noticeShown = false;
  Present();
  Flush();
}

void TerminalHost::Flush() {
  State& s = *state_;
  if (s.pending.empty()) return;
  if (s.outputGone) {
    s.pending.clear();
    return;
  }
  TerminalSignals::Hold hold;
  if (!WriteAll(s.out, s.pending)) s.outputGone = true;
  s.pending.clear();
}

ReadStatus TerminalHost::Read(std::string& out, Duration timeout) {
  State& s = *state_;
  Flush();
  const bool forever = timeout < Duration{0};
  const Duration deadline = Now() + timeout;
  while (true) {
    // Nobody can see the screen any more: end as at the end of the input.
    if (s.outputGone) return ReadStatus::kEndOfInput;
    pollfd fds[2] = {{s.in, POLLIN, 0}, {s.signals.wakeFd(), POLLIN, 0}};
    const timespec wait = ToTimespec(deadline - Now());
    const int ready = ppoll(fds, fds[1].fd >= 0 ? 2 : 1, forever ? nullptr : &wait, nullptr);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return ReadStatus::kEndOfInput;
    }
    if (fds[1].revents != 0) {
      HandleSignalEvents();
      continue;
    }
    if (fds[0].revents != 0) {
      char bytes[256];
      const ssize_t count = read(s.in, bytes, sizeof bytes);
      // Nobody answers a question they cannot see; a script's keys are all kept.
      if (count > 0 && s.noticeShown && s.inputTty) continue;
      if (count > 0) {
        out.append(bytes, static_cast<std::size_t>(count));
        return ReadStatus::kOk;
      }
      if (count < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // 0 is the end of a pipe or file, EIO a terminal that hung up.
      return ReadStatus::kEndOfInput;
    }
    if (ready == 0) return ReadStatus::kOk;
  }
}

Duration TerminalHost::Now() {
  return std::chrono::steady_clock::now() - state_->start;
}

void TerminalHost::WaitUntil(Duration time) {
  State& s = *state_;
  Flush();
  // Only the wake-up pipe is watched, so typed keys stay queued; a resize
  // meanwhile is still redrawn at once.
  for (Duration left = time - Now(); left > Duration{0}; left = time - Now()) {
    pollfd wake{s.signals.wakeFd(), POLLIN, 0};
    const timespec wait = ToTimespec(left);
    if (ppoll(&wake, wake.fd >= 0 ? 1 : 0, &wait, nullptr) > 0) HandleSignalEvents();
  }
}

void TerminalHost::StartTone(int frequency, Duration start, Duration length) {
  State& s = *state_;
  if (s.tones) s.tones->Start(frequency, start, length);
  // A bell the output rang is sent now, not at the next wait.
  Flush();
}

void TerminalHost::SilenceTone() {
  State& s = *state_;
  if (s.tones) s.tones->Silence();
}

void TerminalHost::Finish(const Screen& screen) {
  State& s = *state_;
  if (s.outputTty) Show(screen);
  if (s.text >= 0) s.finalText = PlainText(screen, s.profile);
  s.finished = true;
  Teardown();
}

// Modes off in reverse order, then the input settings as they were saved,
// then the signal dispositions; signals wait until all of it is done.
void TerminalHost::Teardown() {
  State& s = *state_;
  if (s.tornDown) return;
  s.tornDown = true;
  // Silences what still sounds, and no sound worker is left that could have
  // standard error quieted while the terminal is given back.
  s.tones.reset();
  TerminalSignals::Hold hold;
  if (s.renderer.started()) {
    s.renderer.Leave(s.pending);
    if (!s.finished) {
      // Not our own exit (an exception): keep the drawing above what follows.
      s.pending += kParkBelowScreen;
    } else if (s.noticeShown) {
      // The shell's prompt goes below the notice, not after it.
      s.pending += "\r\n";
    }
  }
  Flush();
  // Still under the signal settings that keep a closed pipe from ending the program.
  if (s.text >= 0) WriteAll(s.text, s.finalText);
  s.signals.Release();
}

}  // namespace quad3

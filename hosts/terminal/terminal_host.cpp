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

#include "console/type_ahead.h"
#include "hosts/terminal/private_descriptor.h"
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

// What the program may read in one go: all of it while it is busy (keys
// beyond the type-ahead's room are dropped), so the kernel holds nothing back.
constexpr std::size_t kReadAll = std::numeric_limits<std::size_t>::max();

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
        privateScreen{outputTty ? OpenPrivateDescriptor(out) : -1},
        screenOut(privateScreen.fd >= 0 ? privateScreen.fd : out),
        signals(inputTty ? in : -1, outputTty ? screenOut : -1, SignalRestoreSequence(profile)),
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
  const OwnedFd privateScreen;
  // Where the screen's bytes are written.
  const int screenOut;
  TerminalSignals signals;
  TypeAheadBuffer keys{inputTty ? TypeAheadBuffer::Source::kKeyboard
                                : TypeAheadBuffer::Source::kPipe};
  bool inputEnded = false;
  // Resizes and returns from a stop seen while a write waited, handled after it.
  TerminalEvents missedEvents;
  TerminalRenderer renderer{profile};
  // Bytes for the screen, waiting for the next flush.
  std::string pending;
  std::string finalText;
  std::optional<Screen> latest;
  // Set while the window is too small: only the size notice shows.
  std::optional<winsize> tooSmall;
  bool noticeShown = false;
  bool modesMarked = false;
  // Why the first write that failed did (errno), or 0. Nothing more goes to
  // the screen after it failed.
  int writeError = 0;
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
  s.renderer.Clear();
}

void TerminalHost::Show(const Screen& screen) {
  State& s = *state_;
  if (!s.outputTty) return;
  s.latest = screen;
  Present();
}

void TerminalHost::Present() {
  State& s = *state_;
  if (s.tooSmall) {
    if (!s.noticeShown)
      s.renderer.RenderNotice(SizeNotice(s.tooSmall->ws_col, s.tooSmall->ws_row), s.pending);
    s.noticeShown = true;
  } else if (s.latest) {
    s.renderer.Render(*s.latest, s.pending);
  }
  s.MarkModes();
}

void TerminalHost::HandleSignalEvents(bool woken) {
  State& s = *state_;
  TerminalEvents events = woken ? s.signals.TakeEvents() : TerminalEvents{};
  events.resized |= std::exchange(s.missedEvents.resized, false);
  events.resumed |= std::exchange(s.missedEvents.resumed, false);
  if (!events.resized && !events.resumed) return;
  if (!s.outputTty) return;
  s.tooSmall = SizeTooSmall(s.out);
  if (!s.renderer.started()) return;
  s.renderer.Redraw(s.pending);
  s.noticeShown = false;
  Present();
  Flush();
}

void TerminalHost::EndIfSignalled() {
  State& s = *state_;
  if (const int sig = s.signals.EndingSignal()) s.signals.EndBy(sig);
}

void TerminalHost::Flush() {
  State& s = *state_;
  if (s.pending.empty()) return;
  if (s.writeError == 0) WriteOut(s.screenOut, s.pending);
  s.pending.clear();
}

// Signals that write to the terminal wait until all of it is out, so none
// lands inside an escape sequence; a signal that ends the program cuts short
// a write that the terminal or a reader holds up.
void TerminalHost::WriteOut(int fd, std::string_view bytes) {
  State& s = *state_;
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    const int error = errno;
    EndIfSignalled();
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && error == EAGAIN) {
      WaitWritable(fd);
    } else if (written == 0 || error != EINTR) {
      if (s.writeError == 0) s.writeError = written < 0 ? error : EIO;
      return;
    }
  }
}

void TerminalHost::WaitWritable(int fd) {
  State& s = *state_;
  pollfd fds[2] = {{fd, POLLOUT, 0}, {s.signals.wakeFd(), POLLIN, 0}};
  if (ppoll(fds, 2, nullptr, nullptr) > 0 && fds[1].revents != 0) {
    // Redrawing now would start another write inside this one.
    const TerminalEvents events = s.signals.TakeEvents();
    s.missedEvents.resized |= events.resized;
    s.missedEvents.resumed |= events.resumed;
  }
  EndIfSignalled();
}

ReadStatus TerminalHost::ReadKey(KeyText& key, Duration timeout) {
  State& s = *state_;
  Flush();
  const bool forever = timeout < Duration{0};
  const Duration deadline = Now() + timeout;
  for (bool looked = false;; looked = true) {
    key = s.keys.Take(Now());
    if (!key.empty()) return ReadStatus::kOk;
    // Nobody can see the screen any more: end as at the end of the input.
    if (s.inputEnded || (s.writeError != 0 && s.outputTty)) return ReadStatus::kEndOfInput;
    if (looked && !forever && Now() >= deadline) return ReadStatus::kOk;
    std::optional<Duration> until;
    if (!forever) until = deadline;
    if (const auto resolves = s.keys.Deadline()) {
      until = std::min(until.value_or(*resolves), *resolves);
    }
    // Only as much as the type-ahead has room for: a key is never dropped
    // while the program is asking for one.
    Pump(until, s.keys.Room());
  }
}

void TerminalHost::Pump(std::optional<Duration> until, std::size_t wanted) {
  State& s = *state_;
  const bool watchInput = wanted > 0 && !s.inputEnded;
  pollfd fds[2] = {{s.signals.wakeFd(), POLLIN, 0}, {s.in, POLLIN, 0}};
  timespec wait{};
  if (until) wait = ToTimespec(*until - Now());
  // Stops, resumes and resizes are let through here, while nothing is half written.
  const int ready = ppoll(fds, watchInput ? 2 : 1, until ? &wait : nullptr, s.signals.waitMask());
  // Interrupted: a handler ran, and has left word in the pipe.
  AfterWake(ready < 0 || (ready > 0 && fds[0].revents != 0));
  if (ready <= 0 || !watchInput || fds[1].revents == 0) return;
  char bytes[256];
  const ssize_t count = read(s.in, bytes, std::min(sizeof bytes, wanted));
  if (count > 0) {
    // Nobody answers a question they cannot see; a script's keys are all kept.
    if (s.noticeShown && s.inputTty) return;
    s.keys.Feed(std::string_view(bytes, static_cast<std::size_t>(count)), Now());
  } else if (count == 0 || (errno != EINTR && errno != EAGAIN)) {
    // 0 is the end of a pipe or file, EIO a terminal that hung up.
    s.inputEnded = true;
  }
}

void TerminalHost::AfterWake(bool woken) {
  State& s = *state_;
  EndIfSignalled();
  HandleSignalEvents(woken);
  if (s.tones) s.tones->Update(Now());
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
  State& s = *state_;
  Flush();
  while (Now() < time) Pump(time, s.inputTty ? kReadAll : 0);
  AfterWake(false);
}

void TerminalHost::StartTone(int frequency, Duration start, Duration length) {
  State& s = *state_;
  if (!s.tones) return;
  s.tones->Start(frequency, start, length);
  s.tones->Update(Now());
  // A bell the output rang is sent now, not at the next wait.
  Flush();
}

void TerminalHost::SilenceTone() {
  State& s = *state_;
  if (s.tones) s.tones->Silence();
}

int TerminalHost::Finish(const Screen& screen) {
  State& s = *state_;
  if (s.outputTty) Show(screen);
  if (s.text >= 0) s.finalText = PlainText(screen, s.profile);
  s.finished = true;
  Teardown();
  if (s.writeError == 0) return 0;
  // A reader that has gone away needs no telling.
  if (s.writeError != EPIPE) {
    const std::string message =
        std::string("quad3: cannot write the screen: ") + std::strerror(s.writeError) + "\n";
    (void)!write(STDERR_FILENO, message.data(), message.size());
  }
  return 1;
}

// Modes off in reverse order, then the input settings as they were saved,
// then the signal dispositions; the held signals wait until all of it is
// done. The sound goes last: the terminal is never kept waiting for a device.
void TerminalHost::Teardown() {
  State& s = *state_;
  if (s.tornDown) return;
  s.tornDown = true;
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
  if (s.text >= 0) WriteOut(s.text, s.finalText);
  s.signals.Release();
  s.tones.reset();
}

}  // namespace quad3

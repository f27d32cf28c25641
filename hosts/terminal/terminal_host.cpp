#include "hosts/terminal/terminal_host.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <utility>

#include "hosts/terminal/poll_with_mask.h"
#include "hosts/terminal/private_descriptor.h"
#include "hosts/terminal/terminal_guard.h"
#include "hosts/terminal/terminal_keyboard.h"
#include "hosts/terminal/terminal_render.h"
#include "hosts/terminal/tone_output.h"

namespace quad3 {
namespace {

// The terminal's window; unknown sizes (0 x 0, or no answer) count as the
// whole screen.
WindowSize WindowOf(int fd) {
  winsize size{};
  if (ioctl(fd, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return {};
  return {size.ws_col, size.ws_row};
}

std::string SignalRestoreSequence(const TerminalProfile& profile) {
  return TerminalModesOff(profile) + std::string(kParkBelowScreen);
}

// What the program may read in one go: all of it while it is busy (keys
// beyond the type-ahead's room are dropped), so the kernel holds nothing back.
constexpr std::size_t kReadAll = std::numeric_limits<std::size_t>::max();

}  // namespace

void SayOnStandardError(std::string_view message) {
  if (write(STDERR_FILENO, message.data(), message.size()) < 0) {
    // Nowhere left to say it; the exit status still does.
  }
}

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
      inputTty(tcgetattr(in, &keySettings) == 0),
      outputTty(out >= 0),
      privateScreen{outputTty ? OpenPrivateDescriptor(out) : -1},
      screenOut(privateScreen.fd >= 0 ? privateScreen.fd : out) {}

TerminalHost::TerminalHost(const TerminalStreams& streams, const ToneOutputFactory& makeTones,
                           const TerminalProfile& profile, std::span<const ReadyScreen> ready)
    : HostSession(streams.screen >= 0, streams.text >= 0),
      streams_(streams),
      profile_(profile),
      guard_(streams_.inputTty ? streams_.in : -1, streams_.outputTty ? streams_.screenOut : -1,
             SignalRestoreSequence(profile), streams_.inputTty ? &streams_.keySettings : nullptr),
      window_(streams_.outputTty ? WindowOf(streams_.out) : WindowSize{}),
      ready_(WriteReadyScreen(ready)),
      wait_{MakeByteInput(streams_.inputTty)},
      tones_(makeTones(streams_.out, bell_)) {
  // The record is lost, which is a failed write.
  if (streams_.text >= 0 && streams.textClosed) record().Failed(EBADF);
  renderer_.SetWindow(window_);
  if (ready_) {
    renderer_.StartFrom(DisplayOf(*ready_));
    MarkModes();
  }
}

// The modes it switches on are marked before it goes, as a picture's are.
const ReadyScreen* TerminalHost::WriteReadyScreen(std::span<const ReadyScreen> ready) {
  if (!streams_.outputTty) return nullptr;
  const auto fits = [&](const ReadyScreen& screen) {
    return screen.profile == profile_ && window_.columns >= screen.leastWindow.columns &&
           window_.rows >= screen.leastWindow.rows;
  };
  const auto found = std::find_if(ready.begin(), ready.end(), fits);
  if (found == ready.end()) return nullptr;
  guard_.SetModesOn(true);
  ScreenFailed(WriteOut(streams_.screenOut, found->bytes));
  return &*found;
}

void TerminalHost::ReadWindowSize() {
  window_ = WindowOf(streams_.out);
  renderer_.SetWindow(window_);
}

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
  if (!streams_.outputTty || std::exchange(ready_, nullptr)) return;
  renderer_.Clear();
}

void TerminalHost::DrawScreen(const Screen& screen) {
  renderer_.Render(screen, pending_);
  MarkModes();
}

void TerminalHost::DrawNotice(const std::vector<std::string>& lines) {
  renderer_.RenderNotice(lines, pending_);
  MarkModes();
}

void TerminalHost::HandleSignalEvents(bool woken) {
  TerminalEvents events = woken ? guard_.DrainEvents() : TerminalEvents{};
  events.resized |= std::exchange(wait_.missedEvents.resized, false);
  events.resumed |= std::exchange(wait_.missedEvents.resumed, false);
  if (!events.resized && !events.resumed) return;
  if (!streams_.outputTty) return;
  ReadWindowSize();
  if (!renderer_.started()) return;
  renderer_.Redraw(pending_);
  Redraw();
  Flush();
}

void TerminalHost::EndIfSignalled() {
  if (const int sig = guard_.EndingSignal()) guard_.EndBy(sig);
}

void TerminalHost::Flush() {
  if (pending_.empty()) return;
  if (!screenFailed()) ScreenFailed(WriteOut(streams_.screenOut, pending_));
  pending_.clear();
}

// Signals that write to the terminal wait until all of it is out, so none
// lands inside an escape sequence; a signal that ends the program cuts short
// a write that the terminal or a reader holds up.
int TerminalHost::WriteOut(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(fd, bytes.data(), bytes.size());
    const int error = errno;
    guard_.InstallRemainingHandlers();
    EndIfSignalled();
    if (written > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(written));
    } else if (written < 0 && error == EAGAIN) {
      WaitWritable(fd);
    } else if (written == 0 || error != EINTR) {
      return written < 0 ? error : EIO;
    }
  }
  return 0;
}

void TerminalHost::WaitWritable(int fd) {
  pollfd fds[2] = {{fd, POLLOUT, 0}, {guard_.wakeFd(), POLLIN, 0}};
  const int ready = PollWithMask(fds, 2, std::nullopt, nullptr);
  wokeAt_ = ReadClock();
  if (ready > 0 && fds[1].revents != 0) {
    // Redrawing now would start another write inside this one.
    const TerminalEvents events = guard_.DrainEvents();
    wait_.missedEvents.resized |= events.resized;
    wait_.missedEvents.resumed |= events.resumed;
  }
  EndIfSignalled();
}

ReadStatus TerminalHost::ReadKey(KeyText& key, Duration timeout) {
  Flush();
  // A wait lets signals through, so their handlers go in first, however
  // little of it is left by the time it starts; a mere look for keys typed
  // ahead, before the first picture, keeps them held off.
  if (timeout != Duration{0}) guard_.InstallRemainingHandlers();
  const bool forever = timeout < Duration{0};
  const bool look = timeout == Duration{0};
  // Only a wait that ends asks the clock for its deadline.
  const Duration deadline = look || forever ? LatestWake() : Now() + timeout;
  for (bool looked = false;; looked = true) {
    if (leftAtNotice()) return ReadStatus::kEndOfInput;
    key = wait_.keys->NextKey(LatestWake());
    if (!key.empty()) return ReadStatus::kOk;
    // Nobody can see the screen any more, or reads the record without one:
    // end as at the end of the input.
    if (wait_.inputEnded || (screenFailed() && streams_.outputTty) || RecordReaderGone())
      return ReadStatus::kEndOfInput;
    if (looked && (look || (!forever && Now() >= deadline))) return ReadStatus::kOk;
    // A look finds nothing when the last read emptied the kernel's buffer;
    // whatever came since, the next wait takes at once.
    if (look && inputDrained_) return ReadStatus::kOk;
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
  // A record waiting behind a slow reader goes out as the reader takes it.
  const bool watchRecord = !record().waiting().empty();
  // A sound device that fails is heard of at once, so the bell standing in
  // for it rings with the key and not when the tone's time is up.
  const int toneNews = tones_ ? tones_->NewsFd() : -1;
  pollfd fds[4] = {{guard_.wakeFd(), POLLIN, 0},
                   {watchInput ? streams_.in : -1, POLLIN, 0},
                   {watchRecord ? streams_.text : -1, POLLOUT, 0},
                   {toneNews, POLLIN, 0}};
  std::optional<Duration> wait;
  if (until) wait = std::max(Duration{0}, *until - LatestWake());
  // A look that finds nothing has nothing new to time.
  const bool look = wait && *wait == Duration{0};
  // Stops, resumes and resizes are let through here, while nothing is half written.
  const int ready = PollWithMask(fds, 4, wait, guard_.waitMask());
  if (!look || ready != 0) wokeAt_ = ReadClock();
  // Interrupted: a handler ran, and has left word in the pipe.
  AfterWake(ready < 0 || (ready > 0 && fds[0].revents != 0));
  if (ready <= 0) return;
  if (fds[2].revents != 0) WriteRecordWithoutWaiting();
  if (fds[1].revents == 0) return;
  char bytes[256];
  const std::size_t asked = std::min(sizeof bytes, wanted);
  const ssize_t count = read(streams_.in, bytes, asked);
  inputDrained_ = count > 0 && static_cast<std::size_t>(count) < asked;
  if (count > 0) {
    const std::string_view typed(bytes, static_cast<std::size_t>(count));
    // A script's keys are all kept.
    if (streams_.inputTty && KeyAtNotice(typed.find('\x03') != std::string_view::npos)) {
      wait_.inputEnded = leftAtNotice();
      return;
    }
    wait_.keys->Feed(typed, Now());
    return;
  }
  const int error = count == 0 ? 0 : errno;
  if (error == EINTR || error == EAGAIN) return;
  // A read from the background: stop as the kernel would have stopped us.
  if (error == EIO && streams_.inputTty && guard_.StopForBackgroundRead()) return;
  // 0 is the end of a pipe or file, EIO a terminal that hung up; anything
  // else (a directory, a descriptor not open for reading) a failure.
  wait_.inputEnded = true;
  if (error != 0 && !(error == EIO && streams_.inputTty)) KeysFailed(error);
}

void TerminalHost::AfterWake(bool woken) {
  EndIfSignalled();
  HandleSignalEvents(woken);
  if (tones_) tones_->Update(LatestWake());
  // A bell a tone rang goes out now, not at the next wait.
  Flush();
}

// The time of the latest wake-up: what runs between two takes microseconds,
// and belongs to the wake-up that started it. Before the first, the clock
// is read once.
Duration TerminalHost::Now() {
  if (!wokeAt_) wokeAt_ = ReadClock();
  return *wokeAt_;
}

// The same without reading the clock before the first wake-up, when nothing
// has arrived and nothing is due.
Duration TerminalHost::LatestWake() const {
  return wokeAt_.value_or(Duration{0});
}

// The steady clock's own time (CLOCK_MONOTONIC), which the tone outputs'
// workers share, through the C library, which the kernel answers without a
// system call: its timespec is the one it passes the kernel, whatever the
// width of time_t.
Duration TerminalHost::ReadClock() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Keys that come meanwhile are read and decoded, so the type-ahead is the
// host's and not the kernel's, those already there even when the time is up
// before the wait begins; a script's bytes wait in their pipe.
void TerminalHost::WaitUntil(Duration time) {
  Flush();
  guard_.InstallRemainingHandlers();
  do {
    Pump(time, streams_.inputTty ? kReadAll : 0);
  } while (Now() < time);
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

std::string TerminalHost::RecordText(const Screen& screen) const {
  return PlainText(screen, profile_);
}

// At most PIPE_BUF bytes at a time, and only once poll says there is room:
// a pipe then takes them whole, so the blocking descriptor never blocks.
void TerminalHost::WriteRecordWithoutWaiting() {
  RecordQueue& record = this->record();
  while (!record.waiting().empty()) {
    pollfd room{streams_.text, POLLOUT, 0};
    if (poll(&room, 1, 0) != 1) return;
    if ((room.revents & POLLOUT) == 0) {
      if ((room.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0) record.Failed(EPIPE);
      return;
    }
    const std::string_view text = record.waiting();
    const ssize_t written =
        write(streams_.text, text.data(), std::min<std::size_t>(text.size(), PIPE_BUF));
    if (written > 0) {
      record.Written(static_cast<std::size_t>(written));
    } else if (written == 0 || (errno != EINTR && errno != EAGAIN)) {
      record.Failed(written < 0 ? errno : EIO);
    } else {
      return;
    }
  }
}

SystemError TerminalHost::WriteRecordText(std::string_view text) {
  return static_cast<SystemError>(WriteOut(streams_.text, text));
}

std::string TerminalHost::Reason(SystemError error) const {
  return std::strerror(static_cast<int>(error));
}

bool TerminalHost::ReaderWentAway(SystemError error) const {
  return error == EPIPE;
}

void TerminalHost::SayOnStandardError(std::string_view message) {
  quad3::SayOnStandardError(message);
}

void TerminalHost::GiveDisplayBack() {
  ending_.finished = true;
  PutDisplayBack();
}

// The signal dispositions go after the record, the held signals waiting
// until all of it is done, still under the settings that keep a closed pipe
// or a file-size limit from ending the program. The sound goes last: the
// terminal is never kept waiting for a device.
void TerminalHost::LetGo() {
  if (ending_.done) return;
  ending_.done = true;
  guard_.Release();
  tones_.reset();
}

void TerminalHost::Teardown() {
  PutDisplayBack();
  LetGo();
}

// Modes off in reverse order and the prompt's line made ready, then the
// input settings as they were saved, before the rest of the record: a
// reader that holds it up holds up no terminal, and the keys that end the
// program work there again.
void TerminalHost::PutDisplayBack() {
  if (ending_.displayGivenBack) return;
  ending_.displayGivenBack = true;
  if (renderer_.started()) {
    renderer_.Leave(pending_);
    if (!ending_.finished) {
      // Not our own exit (an exception): keep the drawing above what follows.
      pending_ += kParkBelowScreen;
    } else if (noticeShown()) {
      // The shell's prompt goes below the notice, not after it.
      pending_ += "\r\n";
    }
  }
  Flush();
  guard_.PutTerminalBack();
}

}  // namespace quad3

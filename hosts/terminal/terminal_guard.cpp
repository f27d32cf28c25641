#include "hosts/terminal/terminal_guard.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace quad3 {
namespace {

// Signals whose handlers write to the terminal or its settings, held off
// while the host writes or restores.
constexpr int kHeldSignals[] = {SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH};

// Every signal the program takes but the real-time ones, which all end it;
// those only some systems define are taken where they are defined. The C
// library's own real-time signals lie below SIGRTMIN and cannot be taken.
constexpr SignalRule kSignalRules[] = {
    // Asked to end, by a person, a shell or a timer.
    {SIGTERM, SignalRole::kEnd},
    {SIGHUP, SignalRole::kEnd},
    {SIGINT, SignalRole::kEnd},
    {SIGQUIT, SignalRole::kEnd},
    {SIGUSR1, SignalRole::kEnd},
    {SIGUSR2, SignalRole::kEnd},
    {SIGALRM, SignalRole::kEnd},
    {SIGVTALRM, SignalRole::kEnd},
    {SIGPROF, SignalRole::kEnd},
    {SIGIO, SignalRole::kEnd},
    {SIGXCPU, SignalRole::kEnd},
#ifdef SIGPWR
    {SIGPWR, SignalRole::kEnd},
#endif
#ifdef SIGSTKFLT
    {SIGSTKFLT, SignalRole::kEnd},
#endif
    // Faults: returning from the handler would run the faulting instruction again.
    {SIGSEGV, SignalRole::kCrash},
    {SIGBUS, SignalRole::kCrash},
    {SIGFPE, SignalRole::kCrash},
    {SIGILL, SignalRole::kCrash},
    {SIGABRT, SignalRole::kCrash},
    {SIGTRAP, SignalRole::kCrash},
    {SIGSYS, SignalRole::kCrash},
#ifdef SIGEMT
    {SIGEMT, SignalRole::kCrash},
#endif
    {SIGTSTP, SignalRole::kStop},
    {SIGTTIN, SignalRole::kStop},
    {SIGTTOU, SignalRole::kStop},
    {SIGCONT, SignalRole::kContinue},
    {SIGWINCH, SignalRole::kResize},
    {SIGPIPE, SignalRole::kIgnore},
    {SIGXFSZ, SignalRole::kIgnore},
};

// Calls `take` with each real-time signal, where the system has them.
template <typename Take>
void ForEachRealTimeSignal(Take take) {
#ifdef SIGRTMIN
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) take(sig);
#else
  (void)take;
#endif
}

constexpr char kResized = 'W';
constexpr char kResumed = 'C';
constexpr char kEnding = 'E';

// Everything the handlers touch. Written by the host only while the handled
// signals are held off.
struct Shared {
  bool active = false;
  int inputFd = -1;
  int outputFd = -1;
  int wakeWrite = -1;
  termios saved{};
  volatile sig_atomic_t rawOn = 0;
  volatile sig_atomic_t modesOn = 0;
  volatile sig_atomic_t suspended = 0;
  // The ending signal that came, or 0.
  volatile sig_atomic_t ending = 0;
  char restore[TerminalGuard::kMaxRestoreLength] = {};
  std::size_t restoreLength = 0;
  // What the signals taken were set to at start, to put back; each at most once.
  struct Previous {
    int sig;
    struct sigaction action;
  };
  Previous previous[NSIG] = {};
  std::size_t taken = 0;
  // The settings were read from the input terminal, for raw mode and to put back.
  bool settingsSaved = false;
  // Handlers still to go in after the first picture, their signals held off meanwhile.
  bool pending = false;
  // Whether the mask was changed and must be put back, whether the held
  // signals are held for good, and the mask that the waits let them through
  // with: the one found at start.
  bool masked = false;
  bool holding = false;
  sigset_t waitMask{};
};
Shared gHandlers;

// Raw input derived from the saved settings: no echo, no line editing, no
// signals or flow control from keys, Enter as CR. Plain bit work, so a
// handler may call it.
termios RawFrom(const termios& saved) {
  termios raw = saved;
  raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~OPOST;
  raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  return raw;
}

// As much as the terminal takes without waiting. A blocking descriptor is
// only written to while it has room, so a terminal that stopped reading
// holds nothing up.
void WriteWithoutWaiting(int fd, const char* bytes, std::size_t length) {
  const bool blocking = (fcntl(fd, F_GETFL) & O_NONBLOCK) == 0;
  while (length > 0) {
    pollfd room{fd, POLLOUT, 0};
    if (blocking && (poll(&room, 1, 0) != 1 || (room.revents & POLLOUT) == 0)) return;
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<std::size_t>(written);
  }
}

// Whether job control can stop the program's process group: its parent is
// in another group of the same session, as a shell's jobs are. The kernel
// discards a stop sent to an orphaned group.
bool Stoppable() {
  const pid_t parent = getppid();
  return getpgid(parent) != getpgrp() && getsid(parent) == getsid(0);
}

// Stopped as SIGTTOU's default action stops a background job that sets the
// terminal; false when the program found that signal ignored.
bool StopAsABackgroundJob() {
  struct sigaction found {};
  if (sigaction(SIGTTOU, nullptr, &found) != 0 || found.sa_handler == SIG_IGN) return false;
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTTOU, &stop, nullptr);
  sigset_t stopping;
  sigemptyset(&stopping);
  sigaddset(&stopping, SIGTTOU);
  sigset_t held;
  pthread_sigmask(SIG_UNBLOCK, &stopping, &held);
  raise(SIGTTOU);
  pthread_sigmask(SIG_SETMASK, &held, nullptr);
  sigaction(SIGTTOU, &found, nullptr);
  return true;
}

void Wake(char event) {
  if (gHandlers.wakeWrite >= 0) (void)!write(gHandlers.wakeWrite, &event, 1);
}

}  // namespace

// Every call here is one a signal handler may make.
void WaitForTheForeground(int terminal) {
  for (;;) {
    const pid_t foreground = tcgetpgrp(terminal);
    // Not the controlling terminal, or no job control: nobody to wait for.
    if (foreground <= 0 || foreground == getpgrp()) return;
    if (!Stoppable() || !StopAsABackgroundJob()) return;
  }
}

namespace {

// Filled in once, before any handler that reads it is installed.
SignalRole gRoles[NSIG] = {};

bool Ending(int sig) {
  return sig > 0 && sig < NSIG && gRoles[sig] == SignalRole::kEnd;
}

// Sets the handler of `sig`, and where `previous` is given what it was.
int SetDisposition(int sig, void (*handler)(int), struct sigaction* previous = nullptr) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int held : kHeldSignals) sigaddset(&action.sa_mask, held);
  action.sa_flags = Ending(sig) ? 0 : SA_RESTART;
  return sigaction(sig, &action, previous);
}

void Unblock(int sig) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

[[noreturn]] void RaiseAgain(int sig) {
  SetDisposition(sig, SIG_DFL);
  Unblock(sig);
  raise(sig);
  _exit(128 + sig);
}

// The settings first: they cannot be held up. The restore string goes out
// only as far as the terminal takes it without waiting, when the output
// descriptor is non-blocking.
void RestoreFromSignal() {
  if (gHandlers.rawOn) tcsetattr(gHandlers.inputFd, TCSANOW, &gHandlers.saved);
  if (gHandlers.modesOn && gHandlers.outputFd >= 0)
    WriteWithoutWaiting(gHandlers.outputFd, gHandlers.restore, gHandlers.restoreLength);
}

// Back from a stop: in the background, where a shell has the terminal,
// nothing is touched and the program stops again until it is continued in
// the foreground. There the shell may have changed the settings meanwhile,
// so they are saved anew before raw mode goes on again.
void ResumeFromSignal() {
  if (gHandlers.settingsSaved) WaitForTheForeground(gHandlers.inputFd);
  if (gHandlers.suspended) {
    if (gHandlers.rawOn) tcgetattr(gHandlers.inputFd, &gHandlers.saved);
    gHandlers.suspended = 0;
  }
  if (gHandlers.rawOn) {
    const termios raw = RawFrom(gHandlers.saved);
    tcsetattr(gHandlers.inputFd, TCSANOW, &raw);
  }
  Wake(kResumed);
}

void OnEndingSignal(int sig) {
  const int savedErrno = errno;
  if (gHandlers.ending == 0) gHandlers.ending = sig;
  Wake(kEnding);
  errno = savedErrno;
}

void OnCrash(int sig) {
  RestoreFromSignal();
  RaiseAgain(sig);
}

void OnStop(int sig) {
  const int savedErrno = errno;
  RestoreFromSignal();
  gHandlers.suspended = 1;
  SetDisposition(sig, SIG_DFL);
  Unblock(sig);
  raise(sig);
  // Here after SIGCONT, or at once when the stop was refused (an orphaned
  // process group may not stop).
  SetDisposition(sig, OnStop);
  ResumeFromSignal();
  errno = savedErrno;
}

void OnContinue(int) {
  const int savedErrno = errno;
  ResumeFromSignal();
  errno = savedErrno;
}

void OnResize(int) {
  const int savedErrno = errno;
  Wake(kResized);
  errno = savedErrno;
}

// Installs `handler` unless the signal was ignored at start (nohup and the
// like), which is then put back as it was. One call sets the handler and
// reads the old one; the signals that could come meanwhile are held off.
void InstallHandler(int sig, void (*handler)(int)) {
  struct sigaction previous {};
  if (SetDisposition(sig, handler, &previous) != 0) return;
  if (previous.sa_handler == SIG_IGN && handler != SIG_IGN) {
    sigaction(sig, &previous, nullptr);
    return;
  }
  gHandlers.previous[gHandlers.taken++] = {sig, previous};
}

// Every signal with a handler of ours but those of a crash, which must never
// wait: while the handlers go in, one that comes waits until they are all in.
sigset_t HandledSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const SignalRule& rule : kSignalRules) {
    if (rule.role != SignalRole::kCrash) sigaddset(&set, rule.sig);
  }
  ForEachRealTimeSignal([&](int sig) { sigaddset(&set, sig); });
  return set;
}

// Both ends non-blocking and closed on exec, as POSIX alone makes them. A
// new pipe's ends have no status flag to keep but their access mode, which
// F_SETFL leaves alone.
bool OpenWakeUpPipe(int (&ends)[2]) {
  if (pipe(ends) != 0) return false;
  for (int fd : ends) {
    if (fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || fcntl(fd, F_SETFL, O_NONBLOCK) != 0) {
      close(ends[0]);
      close(ends[1]);
      return false;
    }
  }
  return true;
}

void (*HandlerFor(SignalRole role))(int) {
  switch (role) {
    case SignalRole::kEnd:
      return OnEndingSignal;
    case SignalRole::kCrash:
      return OnCrash;
    case SignalRole::kStop:
      return OnStop;
    case SignalRole::kContinue:
      return OnContinue;
    case SignalRole::kResize:
      return OnResize;
    case SignalRole::kIgnore:
      break;
  }
  return SIG_IGN;
}

}  // namespace

std::vector<SignalRule> SignalTable() {
  std::vector<SignalRule> table(std::begin(kSignalRules), std::end(kSignalRules));
  ForEachRealTimeSignal([&](int sig) { table.push_back({sig, SignalRole::kEnd}); });
  return table;
}

// Only the handlers of a crash go in before the first picture: every other
// signal the program takes is held off from here until its handler is in
// (InstallRemainingHandlers), so one that comes meanwhile waits for it and then
// finds it. The terminal's settings are only read here; raw mode goes on
// once every handler that undoes it is in.
TerminalGuard::TerminalGuard(int inputFd, int outputFd, std::string_view restore,
                             const termios* inputSettings) {
  // Cut short, it would leave a mode on after a signal: refuse before
  // anything is changed.
  if (restore.size() > kMaxRestoreLength) {
    throw std::length_error("terminal restore sequence longer than the signal handlers' copy");
  }
  sigset_t found;
  const sigset_t handled = HandledSignals();
  pthread_sigmask(SIG_BLOCK, &handled, &found);
  if (gHandlers.active) {
    pthread_sigmask(SIG_SETMASK, &found, nullptr);
    return;
  }
  owner_ = true;
  gHandlers = Shared{};
  gHandlers.active = true;
  gHandlers.inputFd = inputFd;
  gHandlers.outputFd = outputFd;
  gHandlers.restoreLength = restore.size();
  std::memcpy(gHandlers.restore, restore.data(), gHandlers.restoreLength);
  gHandlers.waitMask = found;
  gHandlers.masked = true;
  for (const SignalRule& rule : kSignalRules) gRoles[rule.sig] = rule.role;
  ForEachRealTimeSignal([](int sig) { gRoles[sig] = SignalRole::kEnd; });
  if (inputFd >= 0 && inputSettings != nullptr) {
    gHandlers.saved = *inputSettings;
    gHandlers.settingsSaved = true;
  }
  if (inputFd < 0 && outputFd < 0) {
    // Nothing to put back: only a file-size limit matters, which fails the
    // write. A reader gone ends the program by SIGPIPE, as it ends a filter.
    for (const SignalRule& rule : kSignalRules) {
      if (rule.role == SignalRole::kIgnore && rule.sig != SIGPIPE)
        InstallHandler(rule.sig, SIG_IGN);
    }
    gHandlers.masked = false;
    pthread_sigmask(SIG_SETMASK, &found, nullptr);
    return;
  }
  for (const SignalRule& rule : kSignalRules) {
    if (rule.role == SignalRole::kCrash) InstallHandler(rule.sig, OnCrash);
  }
  gHandlers.pending = true;
}

void TerminalGuard::InstallRemainingHandlers() {
  if (!owner_ || !gHandlers.pending) return;
  gHandlers.pending = false;
  int wake[2];
  if (OpenWakeUpPipe(wake)) {
    wakeRead_ = wake[0];
    gHandlers.wakeWrite = wake[1];
  }
  for (const SignalRule& rule : kSignalRules) {
    if (rule.role != SignalRole::kCrash) InstallHandler(rule.sig, HandlerFor(rule.role));
  }
  ForEachRealTimeSignal([](int sig) { InstallHandler(sig, OnEndingSignal); });
  if (gHandlers.settingsSaved) {
    // Marked before: a crash is handled the moment the call returns, and
    // putting back settings that never changed does no harm.
    gHandlers.rawOn = 1;
    const termios raw = RawFrom(gHandlers.saved);
    if (tcsetattr(gHandlers.inputFd, TCSANOW, &raw) != 0) gHandlers.rawOn = 0;
  }
  // From now on those handlers run only inside the host's waits, which let
  // them through (waitMask): never in the middle of a write, and no write
  // needs to hold them off.
  gHandlers.holding = true;
  sigset_t held = gHandlers.waitMask;
  for (int sig : kHeldSignals) sigaddset(&held, sig);
  pthread_sigmask(SIG_SETMASK, &held, nullptr);
}

TerminalGuard::~TerminalGuard() {
  Release();
}

// One store to a sig_atomic_t, which a handler sees whole: nothing to hold off.
void TerminalGuard::SetModesOn(bool on) {
  if (!owner_) return;
  gHandlers.modesOn = on ? 1 : 0;
}

// Outside the host's waits, where a stop and a return from it are held off:
// none can turn raw mode on again in between.
void TerminalGuard::PutTerminalBack() {
  if (!owner_) return;
  gHandlers.modesOn = 0;
  if (gHandlers.rawOn) tcsetattr(gHandlers.inputFd, TCSANOW, &gHandlers.saved);
  gHandlers.rawOn = 0;
  LetStopsThrough();
}

// With nothing left to put back or redo, a stop and a continue do what they
// do to any program, at once, even during a write that is held up.
void TerminalGuard::LetStopsThrough() {
  if (!gHandlers.holding) return;
  gHandlers.holding = false;
  for (const SignalRule& rule : kSignalRules) {
    const bool stops = rule.role == SignalRole::kStop || rule.role == SignalRole::kContinue;
    const bool taken = std::any_of(gHandlers.previous, gHandlers.previous + gHandlers.taken,
                                   [&](const Shared::Previous& p) { return p.sig == rule.sig; });
    if (stops && taken) SetDisposition(rule.sig, SIG_DFL);
  }
  pthread_sigmask(SIG_SETMASK, &gHandlers.waitMask, nullptr);
}

void TerminalGuard::Release() {
  if (!owner_) return;
  PutTerminalBack();
  owner_ = false;
  // Handlers gone before the pipe they write to is.
  for (std::size_t i = gHandlers.taken; i > 0; --i) {
    sigaction(gHandlers.previous[i - 1].sig, &gHandlers.previous[i - 1].action, nullptr);
  }
  if (wakeRead_ >= 0) close(wakeRead_);
  if (gHandlers.wakeWrite >= 0) close(gHandlers.wakeWrite);
  wakeRead_ = -1;
  // The mask as found; a signal held meanwhile comes now, to the dispositions found.
  const bool masked = gHandlers.masked;
  const sigset_t found = gHandlers.waitMask;
  gHandlers = Shared{};
  if (masked) pthread_sigmask(SIG_SETMASK, &found, nullptr);
}

bool TerminalGuard::StopForBackgroundRead() {
  if (!owner_ || gHandlers.inputFd < 0) return false;
  const pid_t foreground = tcgetpgrp(gHandlers.inputFd);
  if (foreground <= 0 || foreground == getpgrp()) return false;
  const bool taken = std::any_of(gHandlers.previous, gHandlers.previous + gHandlers.taken,
                                 [](const Shared::Previous& p) { return p.sig == SIGTTIN; });
  return taken && kill(getpid(), SIGTTIN) == 0;
}

const sigset_t* TerminalGuard::waitMask() const {
  return owner_ && gHandlers.holding ? &gHandlers.waitMask : nullptr;
}

int TerminalGuard::EndingSignal() const {
  return owner_ ? gHandlers.ending : 0;
}

void TerminalGuard::EndBy(int sig) {
  RestoreFromSignal();
  RaiseAgain(sig);
}

TerminalEvents TerminalGuard::DrainEvents() {
  TerminalEvents events;
  if (wakeRead_ < 0) return events;
  char bytes[64];
  ssize_t count;
  while ((count = read(wakeRead_, bytes, sizeof bytes)) > 0 || (count < 0 && errno == EINTR)) {
    for (ssize_t i = 0; i < count; ++i) {
      events.resized |= bytes[i] == kResized;
      events.resumed |= bytes[i] == kResumed;
    }
  }
  return events;
}

}  // namespace quad3

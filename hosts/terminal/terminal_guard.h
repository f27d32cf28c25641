#pragma once
// The process-wide half of the terminal host: the input terminal's saved
// settings, raw mode, and the signal handlers that put the terminal back
// whichever way the program goes. Handlers only write a prepared byte string,
// call tcsetattr and write a byte to a pipe that the host's waits watch; a
// signal that ends the program only leaves word, and the host ends it.

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <string_view>
#include <vector>

namespace quad3 {

// What the program does with a signal it takes.
enum class SignalRole {
  // Ends the program once the host has put the terminal back; the handler
  // only leaves word, and cuts short a write that is held up.
  kEnd,
  // Raised by a fault (or sent as if it were one): the handler puts the
  // terminal back itself and ends the program at once.
  kCrash,
  // Stops the program with the terminal put back; raw again on SIGCONT.
  kStop,
  kContinue,
  kResize,
  // Ignored, so that the write it stands for fails instead (a vanished
  // reader, a file-size limit).
  kIgnore,
};

struct SignalRule {
  int sig;
  SignalRole role;
};

// Every signal the program takes and what it does with it: each one the
// system defines (up to SIGRTMAX where it has real-time signals) whose
// default would end the program and that the C library lets a program catch,
// besides those it stops, continues or resizes on. Read by the code that
// installs the handlers, and by the tests.
std::vector<SignalRule> SignalTable();

struct TerminalEvents {
  bool resized = false;
  // Given back by the shell after a stop: modes and picture must be redone.
  bool resumed = false;
};

// Returns once the program's process group is the foreground one of
// `terminal`; until then it stops as a background job does that sets the
// terminal (SIGTTOU's default), and each continue in the background stops it
// again. At once where no job control can stop it: not the controlling
// terminal, an orphaned process group, or SIGTTOU found ignored.
void WaitForTheForeground(int terminal);

class TerminalGuard {
 public:
  // What the handlers keep of the restore sequence, in a buffer of their own.
  static constexpr std::size_t kMaxRestoreLength = 128;

  // `inputFd` is a terminal to put into raw mode, or -1; `outputFd` is the
  // terminal that gets `restore` written when a signal ends or stops the
  // program, or -1; as far as it takes it without waiting, so a terminal
  // that stopped reading holds up no handler. Only one instance may be
  // active at a time; a second one leaves signals alone. A `restore` longer
  // than kMaxRestoreLength throws std::length_error before anything is changed.
  // With a terminal, only the handlers of a crash go in here; every other
  // signal is held off until InstallRemainingHandlers. `inputSettings`, when
  // given, are the input terminal's settings as the caller read them.
  TerminalGuard(int inputFd, int outputFd, std::string_view restore,
                const termios* inputSettings = nullptr);
  ~TerminalGuard();
  TerminalGuard(const TerminalGuard&) = delete;
  TerminalGuard& operator=(const TerminalGuard&) = delete;

  // Installs the rest of the handlers, then raw mode; called right after the
  // first write to the terminal (which then need not wait for some fifty
  // system calls) and before any wait. Idempotent.
  void InstallRemainingHandlers();

  // Whether the output terminal's modes are on, so a signal must switch them off.
  void SetModesOn(bool on);
  // Puts the saved settings back and leaves raw mode and the modes off for
  // good; the ending handlers stay, so an ending signal still ends a final
  // write that is held up, and a stop stops it. Idempotent.
  void PutTerminalBack();
  // PutTerminalBack, then the signal dispositions found at start.
  void Release();

  // A read of the input terminal from the background fails while SIGTTIN is
  // held off: this sends it, so that the next wait stops the program as the
  // kernel would have. False when the program is in the foreground or does
  // not take SIGTTIN (found ignored at start), and the failure stands.
  bool StopForBackgroundRead();

  // The read end of the wake-up pipe, or -1 when no handler can write to it.
  int wakeFd() const { return wakeRead_; }
  // Drains the wake-up pipe.
  TerminalEvents DrainEvents();

  // The signal of the kEnd role that asked the program to end, or 0.
  int EndingSignal() const;
  // Puts the terminal back at once, its settings first and the restore string
  // as far as the terminal takes it, then ends the program by `sig`.
  [[noreturn]] void EndBy(int sig);

  // The signals whose handlers write to the terminal or its settings (stop,
  // continue, resize) are held off from construction to Release, so that a
  // handler never writes into the middle of an escape sequence or races a
  // restore; the host's waits let them through with this mask (for ppoll),
  // or null when this instance handles no signals. Signals that end the
  // program always get through, to cut short a write a terminal holds up.
  const sigset_t* waitMask() const;

 private:
  void LetStopsThrough();

  bool owner_ = false;
  int wakeRead_ = -1;
};

}  // namespace quad3

#pragma once
// The host that runs the program on a real terminal: raw keyboard input, the
// screen drawn with UTF-8 glyphs (ASCII look-alikes where the locale is not
// UTF-8) and only changed cells sent, and the terminal put back exactly as it
// was on every way out.

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

#include "console/host.h"
#include "hosts/terminal/terminal_render.h"
#include "hosts/terminal/tone_output.h"

namespace quad3 {

// Makes the tone output of a host writing to `outputFd`; `bell` rings in the
// host's own output and outlives what is made. The program passes
// MakeToneOutputChosenOnFirstTone; tests pass a silent or recording output.
using ToneOutputFactory = std::function<std::unique_ptr<ToneOutput>(int outputFd, BellSink& bell)>;

// Where the host takes keys from and shows what the program draws.
struct TerminalStreams {
  int keys = 0;
  // The terminal the screen is drawn on live and tones sound for, or -1.
  int screen = 1;
  // Gets the final screen as text at the end, or -1.
  int text = -1;
  // The host closes `screen` when it is done with it.
  bool closeScreen = false;
};

class TerminalHost : public Host {
 public:
  // Tests pass pseudo-terminal or pipe ends: a terminal output shows the
  // screen live, any other gets it as text at the end. The locale and TERM
  // decide the profile unless one is given.
  TerminalHost(int inputFd, int outputFd, const ToneOutputFactory& makeTones);
  TerminalHost(int inputFd, int outputFd, const TerminalProfile& profile,
               const ToneOutputFactory& makeTones);
  TerminalHost(const TerminalStreams& streams, const TerminalProfile& profile,
               const ToneOutputFactory& makeTones);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  bool InputIsKeyboard() const override;
  void Clear() override;
  void Show(const Screen& screen) override;
  ReadStatus ReadKey(KeyText& key, Duration timeout) override;
  Duration Now() override;
  void WaitUntil(Duration time) override;
  void StartTone(int frequency, Duration start, Duration length) override;
  void SilenceTone() override;
  int Finish(const Screen& screen) override;

 private:
  struct State;

  // Draws the latest picture, or the size notice while the window is too small.
  void Present();
  // One wait for input, a signal or `until` (none: for good). Reads at most
  // `wanted` bytes of input into the type-ahead; 0 leaves the input alone.
  void Pump(std::optional<Duration> until, std::size_t wanted);
  // What a wake-up brings: a signal that ends the program, a resize or a
  // return from a stop, tones falling due. `woken`: the signal handlers'
  // pipe has something to read, which is only looked at then.
  void AfterWake(bool woken);
  void HandleSignalEvents(bool woken);
  // Ends the program at once when a signal asked for it.
  void EndIfSignalled();
  // Writes out everything buffered for the screen.
  void Flush();
  // Writes all of `bytes` to `fd`; the first failure is kept for the exit
  // status, and nothing more goes to the screen after one.
  void WriteOut(int fd, std::string_view bytes);
  // Waits until `fd` takes more, or a signal comes.
  void WaitWritable(int fd);
  // Everything switched on, switched off again; safe to call twice.
  void Teardown();

  std::unique_ptr<State> state_;
};

}  // namespace quad3

#pragma once
// The host that runs the program on a real terminal: raw keyboard input, the
// screen drawn with UTF-8 glyphs (ASCII look-alikes where the locale is not
// UTF-8) and only changed cells sent, and the terminal put back exactly as it
// was on every way out.

#include <memory>

#include "console/host.h"
#include "hosts/terminal/terminal_render.h"

namespace quad3 {

class TerminalHost : public Host {
 public:
  // Standard input and output by default; tests pass pseudo-terminal or pipe
  // ends. The locale and TERM decide the profile unless one is given.
  explicit TerminalHost(int inputFd = 0, int outputFd = 1);
  TerminalHost(int inputFd, int outputFd, const TerminalProfile& profile);
  ~TerminalHost() override;
  TerminalHost(const TerminalHost&) = delete;
  TerminalHost& operator=(const TerminalHost&) = delete;

  bool InputIsKeyboard() const override;
  void Clear() override;
  void Show(const Screen& screen) override;
  ReadStatus Read(std::string& out, Duration timeout) override;
  Duration Now() override;
  void WaitUntil(Duration time) override;
  void StartTone(int frequency, Duration start, Duration length) override;
  void SilenceTone() override;
  void Finish(const Screen& screen) override;

 private:
  struct State;

  // Draws the latest picture, or the size notice while the window is too small.
  void Present();
  void HandleSignalEvents();
  // Writes out everything buffered; a failed write marks the output as gone.
  void Flush();
  // Everything switched on, switched off again; safe to call twice.
  void Teardown();

  std::unique_ptr<State> state_;
};

}  // namespace quad3

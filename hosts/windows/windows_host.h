#pragma once
// The host that runs the program in a Windows console (the classic console,
// Windows Terminal, Wine's console): key events read as key texts, changed
// cells written straight into the console, and the input mode and cursor
// put back on every way out. Redirected input or output behaves as on
// Linux: piped bytes are keys, and a file or pipe gets the record of the
// session, each design and the final screen.

#include <memory>
#include <string>
#include <vector>

#include "console/host.h"

namespace quad3::windows {

class WindowsHost final : public Host {
 public:
  // On the process's standard input and output.
  WindowsHost();
  ~WindowsHost() override;
  WindowsHost(const WindowsHost&) = delete;
  WindowsHost& operator=(const WindowsHost&) = delete;

  bool InputIsKeyboard() const override;
  void Clear() override;
  void Show(const Screen& screen) override;
  ReadStatus ReadKey(KeyText& key, Duration timeout) override;
  Duration Now() override;
  void WaitUntil(Duration time) override;
  void StartTone(const ScheduledTone& tone) override;
  void SilenceTone() override;
  void Record(const Screen& screen) override;
  int Finish(const Screen& screen) override;

 private:
  struct State;

  // Draws the latest picture, or the size notice while the window is too small.
  void Present();
  // Waits up to `timeout` for key presses and puts them into the type-ahead;
  // false when the console is gone.
  bool ReadConsoleKeys(Duration timeout);
  // Puts what a pipe or file has into the type-ahead; false at its end.
  bool ReadPipe(Duration timeout);
  // Turns the waiting console records into keys; false when the console is gone.
  bool TakeRecords(std::vector<KeyText>& out);
  void Resized();
  // Writes out the record's text waiting; keeps the first failure.
  void WriteRecord();
  void Teardown();

  std::unique_ptr<State> state_;
};

}  // namespace quad3::windows

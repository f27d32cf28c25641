#pragma once
// The host that runs the program in a Windows console (the classic console,
// Windows Terminal, Wine's console): key events read as key texts, changed
// cells written straight into the console, and the input mode and cursor
// put back on every way out. Redirected input or output behaves as on
// Linux: piped bytes are keys, and a file or pipe gets the record of the
// session, each design and the final screen.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/common/host_session.h"

namespace quad3 {

class WindowsHost final : public HostSession {
 public:
  // On the process's standard input and output.
  WindowsHost();
  ~WindowsHost() override;

  bool InputIsKeyboard() const override;
  void Clear() override;
  ReadStatus ReadKey(KeyText& key, Duration timeout) override;
  Duration Now() override;
  void WaitUntil(Duration time) override;
  void StartTone(const ScheduledTone& tone) override;
  void SilenceTone() override;

 private:
  struct State;
  explicit WindowsHost(std::unique_ptr<State> state);

  std::optional<WindowSize> WindowToDraw() override;
  void DrawScreen(const Screen& screen) override;
  void DrawNotice(const std::vector<std::string>& lines) override;
  bool RecordGoesAtOnce() const override;
  SystemError WriteRecordText(std::string_view text) override;
  void GiveDisplayBack() override;
  std::string Reason(SystemError error) const override;
  bool ReaderWentAway(SystemError error) const override;
  void SayOnStandardError(std::string_view message) override;

  // Waits up to `timeout` for key presses and puts them into the type-ahead;
  // false when the console is gone.
  bool ReadConsoleKeys(Duration timeout);
  // Puts what a pipe or file has into the type-ahead; false at its end.
  bool ReadPipe(Duration timeout);
  // Turns the waiting console records into keys; false when the console is gone.
  bool ReadKeyRecords(std::vector<KeyText>& out);
  void Teardown();

  std::unique_ptr<State> state_;
};

}  // namespace quad3

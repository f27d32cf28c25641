#include "tools/program_first_screen.h"

#include "app/program.h"
#include "console/console.h"
#include "console/host.h"

namespace quad3 {
namespace {

// A keyboard that never gets a key: the program shows its first screen, and
// the input ends as soon as it would wait.
class FirstScreenHost final : public Host {
 public:
  bool InputIsKeyboard() const override { return true; }
  void Clear() override {}
  void Show(const Screen& screen) override { shown_ = screen; }
  ReadStatus ReadKey(KeyText& key, Duration) override {
    key.clear();
    return shown_ ? ReadStatus::kEndOfInput : ReadStatus::kOk;
  }
  Duration Now() override { return Duration{0}; }
  void WaitUntil(Duration) override {}
  void StartTone(const ScheduledTone&) override {}
  void SilenceTone() override {}
  void Record(const Screen&) override {}
  int Finish(const Screen&) override { return 0; }

  const std::optional<Screen>& shown() const { return shown_; }

 private:
  std::optional<Screen> shown_;
};

}  // namespace

std::optional<Screen> ProgramsFirstScreen() {
  FirstScreenHost host;
  Console console(host);
  try {
    MainProgram(console);
  } catch (const ProgramExit&) {
  }
  return host.shown();
}

}  // namespace quad3

// A build tool of the browser site, run under node: the program up to its
// first wait for a key, printing the screen it shows there, so that the page
// can carry that screen in its own HTML and show it before any WebAssembly
// has loaded. Prints the cursor (row, column, 1 when visible, start, stop) on
// the first line, then the 25 rows as the page host shows them.

#include <cstdio>
#include <optional>
#include <string>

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

  int Finish(const Screen&) override {
    if (!shown_) return 1;
    const Cursor& cursor = shown_->cursor();
    std::string rows = shown_->Text();
    rows.pop_back();
    const std::string head = std::to_string(cursor.row) + ' ' + std::to_string(cursor.column) +
                             ' ' + (cursor.visible ? '1' : '0') + ' ' +
                             std::to_string(cursor.start) + ' ' + std::to_string(cursor.stop) +
                             '\n';
    return std::fputs((head + rows).c_str(), stdout) == EOF ? 1 : 0;
  }

 private:
  std::optional<Screen> shown_;
};

}  // namespace
}  // namespace quad3

int main() {
  quad3::FirstScreenHost host;
  quad3::Console console(host);
  try {
    quad3::MainProgram(console);
  } catch (const quad3::ProgramExit& exit) {
    return exit.status;
  }
}

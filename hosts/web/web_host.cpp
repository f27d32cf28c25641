// The host that runs the program on a web page. The program's loops poll the
// keyboard as on a PC; here every wait returns to the browser's event loop
// (Asyncify unwinds the stack and rewinds it when the wait is over), so the
// page stays alive and key presses arrive while the program waits.

#include <emscripten.h>

#include <chrono>
#include <cmath>
#include <string>

#include "console/host.h"
#include "console/pc_keys.h"
#include "console/type_ahead.h"
#include "hosts/platform_host.h"
#include "hosts/web/key_event.h"

// The page side, in web_page.js.
extern "C" {
void quad3_page_open();
void quad3_page_show(const char* rows, int cursorRow, int cursorColumn, int cursorVisible,
                     int cursorStart, int cursorStop);
void quad3_page_tone(int frequency, double startNs, double lengthNs, double nowNs);
void quad3_page_silence();
void quad3_page_finish();
// Returns after `milliseconds` (never when negative) or as soon as a key is
// taken, whichever comes first; meanwhile the browser runs.
void quad3_wait_for_key(double milliseconds);
}

namespace quad3 {
namespace {

// The page's modifier mask: the console's modifier bits, and AltGr.
constexpr int kAltGraphBit = 16;

double Milliseconds(Duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

class WebHost;
// The one host of the page, the one key presses go to; none once the
// program has ended, when the page's keys are the browser's again.
WebHost* activeHost = nullptr;

class WebHost final : public Host {
 public:
  WebHost() {
    activeHost = this;
    quad3_page_open();
  }
  ~WebHost() override { activeHost = nullptr; }
  WebHost(const WebHost&) = delete;
  WebHost& operator=(const WebHost&) = delete;

  bool Take(const KeyEvent& event) {
    const KeyText key = KeyTextForEvent(event);
    keys_.Push(PassedByPc(key));
    return !key.empty();
  }

  bool InputIsKeyboard() const override { return true; }

  void Clear() override { cleared_ = true; }

  void Show(const Screen& screen) override {
    if (!cleared_) return;
    // One line per row, without the last row's line end.
    std::string rows = screen.Text();
    rows.pop_back();
    const Cursor& cursor = screen.cursor();
    quad3_page_show(rows.c_str(), cursor.row, cursor.column, cursor.visible ? 1 : 0, cursor.start,
                    cursor.stop);
  }

  // A key the PC swallows wakes the wait too; waiting for good goes on.
  ReadStatus ReadKey(KeyText& key, Duration timeout) override {
    key = keys_.Take();
    while (key.empty() && timeout != Duration{0}) {
      quad3_wait_for_key(timeout < Duration{0} ? -1.0 : Milliseconds(timeout));
      key = keys_.Take();
      if (timeout > Duration{0}) break;
    }
    return ReadStatus::kOk;
  }

  // The browser's monotonic clock, in milliseconds: the C library's clock
  // would bring its error reporting along.
  Duration Now() override {
    return std::chrono::duration_cast<Duration>(
        std::chrono::duration<double, std::milli>(emscripten_get_now() - startMilliseconds_));
  }

  // Keys pressed meanwhile only queue up: nothing wakes this sleep early.
  void WaitUntil(Duration time) override {
    for (Duration left = time - Now(); left > Duration{0}; left = time - Now()) {
      emscripten_sleep(static_cast<unsigned>(std::ceil(Milliseconds(left))));
    }
  }

  void StartTone(const ScheduledTone& tone) override {
    quad3_page_tone(tone.frequency, static_cast<double>(tone.start.count()),
                    static_cast<double>(tone.length.count()), static_cast<double>(Now().count()));
  }

  void SilenceTone() override { quad3_page_silence(); }

  // The page is the screen; there is no other output to keep a record on.
  void Record(const Screen&) override {}
  int Finish(const Screen& screen) override {
    Show(screen);
    quad3_page_finish();
    return 0;
  }

 private:
  const double startMilliseconds_ = emscripten_get_now();
  // Keys pressed and not yet read, at most kTypeAheadKeys of them.
  TypeAheadBuffer keys_;
  bool cleared_ = false;
};

}  // namespace

std::unique_ptr<Host> MakePlatformHost() {
  return std::make_unique<WebHost>();
}

void UseBinaryStandardStreams() {
  // The page passes no arguments, and its streams are bytes already.
}

}  // namespace quad3

// Called by the page for every keydown; true when the key is the program's,
// so the page keeps the browser from acting on it as well.
extern "C" EMSCRIPTEN_KEEPALIVE int quad3_key_down(const char* key, const char* code, int modifiers,
                                                   int textSelected) {
  using namespace quad3;
  if (activeHost == nullptr) return 0;
  const KeyEvent event{
      .key = key,
      .code = code,
      .shift = (modifiers & kShiftModifier) != 0,
      .ctrl = (modifiers & kCtrlModifier) != 0,
      .alt = (modifiers & kAltModifier) != 0,
      .meta = (modifiers & kMetaModifier) != 0,
      .altGraph = (modifiers & kAltGraphBit) != 0,
      .textSelected = textSelected != 0,
  };
  return activeHost->Take(event) ? 1 : 0;
}

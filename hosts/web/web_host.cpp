// The host that runs the program on a web page. The program's loops poll the
// keyboard as on a PC; here every wait returns to the browser's event loop
// (Asyncify unwinds the stack and rewinds it when the wait is over), so the
// page stays alive and key presses arrive while the program waits.

#include <emscripten.h>

#include <array>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "console/cp437.h"
#include "console/host.h"
#include "console/pc_keys.h"
#include "console/type_ahead.h"
#include "hosts/platform_host.h"
#include "hosts/web/key_event.h"

// The page side, in web_page.js.
extern "C" {
void quad3_page_open();
// Row `row` (from 0) of the screen is now the `length` UTF-16 units at `text`.
void quad3_page_row(int row, const char16_t* text, int length);
void quad3_page_cursor(int row, int column, int visible, int start, int stop);
void quad3_page_tone(int frequency, double startNs, double lengthNs, double nowNs);
void quad3_page_silence();
void quad3_page_finish();
// Puts `words` in the page's live region, a line each, for a screen reader.
void quad3_page_say(const char* words);
// Returns after `milliseconds` (never when negative) or as soon as a key is
// taken, whichever comes first; meanwhile the browser runs.
void quad3_wait_for_key(double milliseconds);
}

namespace quad3 {
namespace {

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

  // What quad3_key_down answers: no key of the program's, a key, or a key
  // the PC itself swallows (which the page may put to a use of its own).
  enum KeyFate : int { kNotTheProgramsKey = 0, kQueued = 1, kSwallowed = 2 };

  // Queues the key of a key press for the program.
  KeyFate Press(const KeyEvent& event) {
    const KeyText key = KeyTextForEvent(event);
    if (key.empty()) return kNotTheProgramsKey;
    KeyText passed = PassedByPc(key);
    const KeyFate fate = passed.empty() ? kSwallowed : kQueued;
    keys_.Push(std::move(passed));
    return fate;
  }

  bool InputIsKeyboard() const override { return true; }

  void Clear() override { cleared_ = true; }

  // Only the rows that changed go to the page: a key changes one or two.
  void Show(const Screen& screen) override {
    if (!cleared_) return;
    for (int row = 1; row <= kRows; ++row) {
      if (shown_ && shown_->Row(row) == screen.Row(row)) continue;
      ShowRow(screen, row);
    }
    if (!shown_ || shown_->cursor() != screen.cursor()) {
      const Cursor& cursor = screen.cursor();
      quad3_page_cursor(cursor.row, cursor.column, cursor.visible ? 1 : 0, cursor.start,
                        cursor.stop);
    }
    shown_ = screen;
  }

  // A key the PC swallows wakes the wait too; waiting for good goes on.
  ReadStatus ReadKey(KeyText& key, Duration timeout) override {
    key = keys_.Pop();
    while (key.empty() && timeout != Duration{0}) {
      SaySpoken();
      quad3_wait_for_key(timeout < Duration{0} ? -1.0 : Milliseconds(timeout));
      key = keys_.Pop();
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
  // Gathered until the program waits, so that a screen's words are said
  // together (the results with the question after them).
  void Speak(std::string_view words) override {
    if (!spoken_.empty()) spoken_ += '\n';
    spoken_ += words;
  }

  int Finish(const Screen& screen) override {
    Show(screen);
    SaySpoken();
    quad3_page_finish();
    return 0;
  }

 private:
  // Every glyph of code page 437 is one UTF-16 unit, which the page takes as
  // it is; blanks at the end of the row are left off, as in the screen's text.
  static void ShowRow(const Screen& screen, int row) {
    std::array<char16_t, kColumns> units{};
    int length = 0;
    for (int column = 1; column <= kColumns; ++column) {
      units[column - 1] = static_cast<char16_t>(Cp437ToUnicode(screen.At(row, column)));
      if (units[column - 1] != u' ') length = column;
    }
    quad3_page_row(row - 1, units.data(), length);
  }

  void SaySpoken() {
    if (spoken_.empty()) return;
    quad3_page_say(spoken_.c_str());
    spoken_.clear();
  }

  const double startMilliseconds_ = emscripten_get_now();
  // Keys pressed and not yet read, at most kTypeAheadKeys of them.
  TypeAheadBuffer keys_;
  bool cleared_ = false;
  // The screen as the page shows it, once this run has drawn.
  std::optional<Screen> shown_;
  std::string spoken_;
};

}  // namespace

std::unique_ptr<Host> MakePlatformHost() {
  return std::make_unique<WebHost>();
}

}  // namespace quad3

// Called by the page for every keydown, with the event's modifier keys as
// they are held (0 or 1) and whether text is selected; not 0 when the key is
// the program's, so the page keeps the browser from acting on it as well
// (WebHost::KeyFate).
extern "C" EMSCRIPTEN_KEEPALIVE int quad3_key_down(const char* key, const char* code, int shift,
                                                   int ctrl, int alt, int meta, int altGraph,
                                                   int textSelected) {
  using namespace quad3;
  if (activeHost == nullptr) return 0;
  const KeyEvent event{
      .key = key,
      .code = code,
      .shift = shift != 0,
      .ctrl = ctrl != 0,
      .alt = alt != 0,
      .meta = meta != 0,
      .altGraph = altGraph != 0,
      .textSelected = textSelected != 0,
  };
  return activeHost->Press(event);
}

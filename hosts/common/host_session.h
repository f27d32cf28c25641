#pragma once
// The half of a native host that is the same on every platform: where the
// screen and the record of the session go, what the display shows (the
// latest picture, or the size notice while the window cannot hold it),
// Ctrl+C at the notice, the record's queue, and the exit status with what
// is said on standard error. A platform's host derives from HostSession and
// does the rest: reads input, writes bytes or cells, waits, plays tones.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/host.h"
#include "console/screen_buffer.h"

namespace quad3 {

// A platform's code for why a write or a read failed (errno, GetLastError);
// 0 is none.
using SystemError = unsigned long;

// Where the screen goes, and whether the output gets the record as text:
// the screen shows on the output when that is a terminal or console, else
// on the one the keys are typed on, if they are; output that shows no
// screen gets the record.
struct Destinations {
  enum class Screen { kOutput, kKeyboard, kNowhere };
  Screen screen;
  bool recordOnOutput;
};
Destinations DestinationsFor(bool keysTyped, bool outputShown);

// What a host shows instead of the screen while its window cannot hold
// kDrawnArea: broken at spaces into lines that fit the window's width (a
// word wider than the window is cut), and as many of them as its rows hold.
std::vector<std::string> SizeNotice(WindowSize window);

// The record's text not yet written. The first failure to write it wins,
// and nothing more goes there.
class RecordQueue {
 public:
  void Add(std::string_view text);
  std::string_view waiting() const { return text_; }
  void Written(std::size_t bytes) { text_.erase(0, bytes); }
  void Failed(SystemError error);
  SystemError error() const { return error_; }

 private:
  std::string text_;
  SystemError error_ = 0;
};

class HostSession : public Host {
 public:
  // Only while `showsScreen` is anything drawn; only while `keepsRecord`
  // does the output get the record.
  HostSession(bool showsScreen, bool keepsRecord);
  // A session holds its platform's display and streams: one of each.
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  void Show(const Screen& screen) final;
  // Where no screen shows, the record is written at once (a script's keys
  // then simply wait for its reader); behind a live screen it waits for the
  // platform to write it as the output takes it, unless RecordGoesAtOnce.
  void Record(const Screen& screen) final;
  // Shows `screen`, gives the display back, writes the rest of the record,
  // then says what failed. Returns 1 when something did or Ctrl+C left the
  // notice, else 0.
  int Finish(const Screen& screen) final;

 protected:
  // The window, or none while nothing may be drawn yet.
  virtual std::optional<WindowSize> WindowToDraw() = 0;
  // Brings the display up to `screen`, in a window that holds the drawn area.
  virtual void DrawScreen(const Screen& screen) = 0;
  // Replaces whatever the display shows with `lines`.
  virtual void DrawNotice(const std::vector<std::string>& lines) = 0;
  // The screen as the record has it.
  virtual std::string RecordText(const Screen& screen) const { return screen.Text(); }
  // Whether the record goes out as soon as it is made even behind a live screen.
  virtual bool RecordGoesAtOnce() const { return false; }
  // Writes all of `text` to the output, waiting as long as it takes; the
  // error that stopped it, or 0.
  virtual SystemError WriteRecordText(std::string_view text) = 0;
  // Puts the display and the input back as they were found; the record and
  // the messages follow.
  virtual void GiveDisplayBack() = 0;
  // Lets go of what is still held once everything has been said.
  virtual void LetGo() {}
  // The system's words for `error`, without a full stop.
  virtual std::string Reason(SystemError error) const = 0;
  // Whether `error` only says that the reader of a pipe went away, which
  // needs no telling.
  virtual bool ReaderWentAway(SystemError error) const = 0;
  virtual void SayOnStandardError(std::string_view message) = 0;

  // Draws the latest picture, or the size notice while the window is too small.
  void Present();
  // The display can no longer be trusted (a resize): the notice or the
  // picture is drawn again.
  void Redraw();
  // A key while the notice shows answers nothing, but Ctrl+C leaves: true
  // when the key went to the notice.
  bool KeyAtNotice(bool ctrlC);
  bool noticeShown() const { return noticeShown_; }
  // Ctrl+C left the notice: the input is over, and the program ends with status 1.
  bool leftAtNotice() const { return leftAtNotice_; }
  bool showsScreen() const { return showsScreen_; }

  RecordQueue& record() { return record_; }
  // Writes the rest of the record, unless writing it failed already.
  void WriteRestOfRecord();
  // Keeps the first failure to write the screen or to read the keys.
  void ScreenFailed(SystemError error);
  bool screenFailed() const { return screenError_ != 0; }
  // No screen shows and the record's reader has gone: the work is over, as
  // SIGPIPE ends a filter.
  bool RecordReaderGone() const;
  void KeysFailed(SystemError error);

 private:
  // Says what could not be written or read; the exit status.
  int ReportFailures();

  const bool showsScreen_;
  const bool keepsRecord_;
  std::optional<Screen> latest_;
  bool noticeShown_ = false;
  bool leftAtNotice_ = false;
  RecordQueue record_;
  SystemError screenError_ = 0;
  SystemError keysError_ = 0;
};

}  // namespace quad3

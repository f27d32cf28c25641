/*
 * Decides what a session displays and records, while the derived host does the drawing and
 * writing. Show stores the picture before Present picks between it and the size notice, so Redraw
 * can later repeat the choice for a changed window. Record queues text that WriteRestOfRecord
 * empties into the output. Failures are kept as they happen and become messages and an exit status
 * only in Finish.
 */
#include "hosts/common/host_session.h"

namespace quad3 {

Destinations DestinationsFor(bool keysTyped, bool outputShown) {
  if (outputShown) return {Destinations::Screen::kOutput, false};
  // Typing blind is no use: the user's terminal shows the screen.
  if (keysTyped) return {Destinations::Screen::kKeyboard, true};
  return {Destinations::Screen::kNowhere, true};
}

std::vector<std::string> SizeNotice(WindowSize window) {
  const std::string text = "quad3 needs " + std::to_string(kDrawnArea.columns) + " x " +
                           std::to_string(kDrawnArea.rows) + "; this window is " +
                           std::to_string(window.columns) + " x " + std::to_string(window.rows) +
                           ". Enlarge it, or press Ctrl+C to leave.";
  std::vector<std::string> lines;
  // A width of 0 would cut nothing but empty pieces, and a negative one would turn into a huge
  // std::size_t below.
  if (window.columns <= 0) return lines;
  const auto width = static_cast<std::size_t>(window.columns);
  std::string_view rest = text;
  while (!rest.empty() && static_cast<int>(lines.size()) < window.rows) {
    std::size_t length = rest.size();
    if (length > width) {
      // The last space that leaves the line within the width, if there is one.
      const std::size_t space = rest.rfind(' ', width);
      // The search includes index `width` itself, so words that exactly fill the line stay
      // together: at width 11 the space at 11 gives "quad3 needs", at width 10 the one at 5 gives
      // "quad3". A space at 0 counts as none, since it would give an empty line.
      length = space == std::string_view::npos || space == 0 ? width : space;
    }
    lines.emplace_back(rest.substr(0, length));
    rest.remove_prefix(length);
    if (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  }
  return lines;
}

void RecordQueue::Add(std::string_view text) {
  if (error_ == 0) text_ += text;
}

void RecordQueue::Failed(SystemError error) {
  if (error_ == 0) error_ = error;
  // With the text dropped and Add refusing more, waiting() stays empty after a failure.
  text_.clear();
}

HostSession::HostSession(bool showsScreen, bool keepsRecord)
    : showsScreen_(showsScreen), keepsRecord_(keepsRecord) {}

void HostSession::Show(const Screen& screen) {
  if (!showsScreen_) return;
  latest_ = screen;
  Present();
}

void HostSession::Present() {
  if (!showsScreen_) return;
  const std::optional<WindowSize> window = WindowToDraw();
  if (!window) return;
  if (!HoldsDrawnArea(*window)) {
    // Drawn once and left standing through further Show calls; Redraw clears the flag, so the text
    // then gets the new window size.
    if (!noticeShown_) DrawNotice(SizeNotice(*window));
    noticeShown_ = true;
    return;
  }
  noticeShown_ = false;
  // Empty until the first Show, as a platform may call Present or Redraw before that.
  if (latest_) DrawScreen(*latest_);
}

void HostSession::Redraw() {
  noticeShown_ = false;
  Present();
}

bool HostSession::KeyAtNotice(bool ctrlC) {
  if (!noticeShown_) return false;
  if (ctrlC) leftAtNotice_ = true;
  return true;
}

void HostSession::Record(const Screen& screen) {
  // Leaving the notice is no answer, so the final screen is not kept.
  if (!keepsRecord_ || record_.error() != 0 || leftAtNotice_) return;
  record_.Add(RecordText(screen));
  if (!showsScreen_ || RecordGoesAtOnce()) WriteRestOfRecord();
}

bool HostSession::RecordReaderGone() const {
  return !showsScreen_ && record_.error() != 0 && ReaderWentAway(record_.error());
}

void HostSession::WriteRestOfRecord() {
  if (!keepsRecord_ || record_.error() != 0) return;
  if (const SystemError error = WriteRecordText(record_.waiting())) {
    record_.Failed(error);
  } else {
    record_.Written(record_.waiting().size());
  }
}

void HostSession::ScreenFailed(SystemError error) {
  if (screenError_ == 0) screenError_ = error;
}

void HostSession::KeysFailed(SystemError error) {
  if (keysError_ == 0) keysError_ = error;
}

int HostSession::Finish(const Screen& screen) {
  Show(screen);
  // The last record write comes before ReportFailures so that its failure still counts in the
  // status, and LetGo comes after the messages, which may need what is still held.
  GiveDisplayBack();
  WriteRestOfRecord();
  const int status = ReportFailures();
  LetGo();
  return status;
}

// Said while the platform still makes a write past a file-size limit fail
// instead of ending the program.
int HostSession::ReportFailures() {
  // Leaving the notice: the display could not show the screen.
  int status = leftAtNotice_ ? 1 : 0;
  // One message at most covers both kinds of write, and the screen's error hides the record's.
  const SystemError writeError = screenError_ != 0 ? screenError_ : record_.error();
  if (writeError != 0) {
    status = 1;
    if (!ReaderWentAway(writeError)) {
      SayOnStandardError("quad3: cannot write the screen: " + Reason(writeError) + "\n");
    }
  }
  if (keysError_ != 0) {
    status = 1;
    SayOnStandardError("quad3: cannot read the keys: " + Reason(keysError_) + "\n");
  }
  return status;
}

}  // namespace quad3

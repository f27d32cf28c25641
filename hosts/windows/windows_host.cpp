#include "hosts/windows/windows_host.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "console/colours.h"
#include "console/cp437.h"
#include "console/type_ahead.h"
#include "hosts/common/byte_input.h"
#include "hosts/windows/console_guard.h"
#include "hosts/windows/console_keys.h"
#include "hosts/windows/system_error.h"
#include "hosts/windows/wave_out_tones.h"

namespace quad3 {

// The key mapping is written without <windows.h>; these are the values it assumed.
static_assert(vk::kBack == VK_BACK && vk::kTab == VK_TAB && vk::kReturn == VK_RETURN);
static_assert(vk::kShift == VK_SHIFT && vk::kControl == VK_CONTROL && vk::kMenu == VK_MENU);
static_assert(vk::kEscape == VK_ESCAPE && vk::kPrior == VK_PRIOR && vk::kNext == VK_NEXT);
static_assert(vk::kEnd == VK_END && vk::kHome == VK_HOME && vk::kLeft == VK_LEFT);
static_assert(vk::kUp == VK_UP && vk::kRight == VK_RIGHT && vk::kDown == VK_DOWN);
static_assert(vk::kInsert == VK_INSERT && vk::kDelete == VK_DELETE);
static_assert(vk::kF1 == VK_F1 && vk::kF12 == VK_F12);
static_assert(control_state::kRightAlt == RIGHT_ALT_PRESSED &&
              control_state::kLeftAlt == LEFT_ALT_PRESSED);
static_assert(control_state::kRightCtrl == RIGHT_CTRL_PRESSED &&
              control_state::kLeftCtrl == LEFT_CTRL_PRESSED);
static_assert(control_state::kShift == SHIFT_PRESSED);
// A console cell's attribute is the PC's.
static_assert(FOREGROUND_BLUE == 1 && FOREGROUND_GREEN == 2 && FOREGROUND_RED == 4 &&
              FOREGROUND_INTENSITY == 8 && BACKGROUND_BLUE == 16);

namespace {

constexpr WORD kAttribute = TextAttribute(kScreenColours);

// The screen's colours, or with NO_COLOR set and not empty the console's
// own colours as found.
WORD ScreenAttribute(HANDLE out) {
  const char* noColour = std::getenv("NO_COLOR");
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (noColour == nullptr || *noColour == '\0' || !GetConsoleScreenBufferInfo(out, &info)) {
    return kAttribute;
  }
  return info.wAttributes;
}

bool IsConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode);
}

// The console's screen buffer whatever standard output is; null without a console.
HANDLE OpenConsoleScreen() {
  const HANDLE screen =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  return screen == INVALID_HANDLE_VALUE ? nullptr : screen;
}

struct Streams {
  HANDLE screen = nullptr;  // a console's screen buffer, or null
  bool ownScreen = false;   // opened here, closed at the end
  HANDLE text = nullptr;    // where the record goes as text, or null
};

Streams ChooseStreams(HANDLE output, bool keysTyped) {
  const Destinations destinations = DestinationsFor(keysTyped, IsConsole(output));
  const HANDLE text = destinations.recordOnOutput ? output : nullptr;
  switch (destinations.screen) {
    case Destinations::Screen::kOutput:
      return {output, false, text};
    case Destinations::Screen::kKeyboard:
      if (const HANDLE screen = OpenConsoleScreen()) return {screen, true, text};
      break;
    case Destinations::Screen::kNowhere:
      break;
  }
  return {nullptr, false, text};
}

// The visible part of the console's buffer.
struct Window {
  COORD origin{0, 0};
  int columns = kColumns;
  int rows = kRows;

  bool TooSmall() const { return !HoldsDrawnArea({columns, rows}); }
  // The window's last row and column that the screen reaches.
  int LastRow() const { return std::min(kRows, rows); }
  int LastColumn() const { return std::min(kColumns, columns); }
  bool Shows(int row, int column) const { return row <= LastRow() && column <= LastColumn(); }
  bool SameAs(const Window& other) const {
    return origin.X == other.origin.X && origin.Y == other.origin.Y && columns == other.columns &&
           rows == other.rows;
  }
};

// A console that does not answer counts as large enough, at the buffer's start.
Window VisibleWindow(HANDLE out) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(out, &info)) return {};
  return {{info.srWindow.Left, info.srWindow.Top},
          info.srWindow.Right - info.srWindow.Left + 1,
          info.srWindow.Bottom - info.srWindow.Top + 1};
}

COORD At(const Window& window, int row, int column) {
  return {static_cast<SHORT>(window.origin.X + column - 1),
          static_cast<SHORT>(window.origin.Y + row - 1)};
}

void EraseWindow(HANDLE out, const Window& window, WORD attribute) {
  for (int row = 1; row <= window.rows; ++row) {
    DWORD written = 0;
    const auto cells = static_cast<DWORD>(window.columns);
    FillConsoleOutputCharacterW(out, L' ', cells, At(window, row, 1), &written);
    FillConsoleOutputAttribute(out, attribute, cells, At(window, row, 1), &written);
  }
}

// The window's cells beyond the screen's 80 x 25, which a first drawing
// leaves as the user had them otherwise.
void EraseBeyondScreen(HANDLE out, const Window& window, WORD attribute) {
  for (int row = 1; row <= window.rows; ++row) {
    const int first = row <= kRows ? kColumns + 1 : 1;
    if (first > window.columns) continue;
    DWORD written = 0;
    const auto cells = static_cast<DWORD>(window.columns - first + 1);
    FillConsoleOutputCharacterW(out, L' ', cells, At(window, row, first), &written);
    FillConsoleOutputAttribute(out, attribute, cells, At(window, row, first), &written);
  }
}

CHAR_INFO CellOf(const Screen& screen, int row, int column, WORD attribute) {
  CHAR_INFO cell{};
  cell.Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(screen.At(row, column)));
  cell.Attributes = attribute;
  return cell;
}

// The part of the screen the window shows, in one write.
void DrawWhole(HANDLE out, const Window& window, WORD attribute, const Screen& screen) {
  std::array<CHAR_INFO, kRows * kColumns> cells{};
  for (int row = 1; row <= window.LastRow(); ++row) {
    for (int column = 1; column <= window.LastColumn(); ++column) {
      cells[(row - 1) * kColumns + column - 1] = CellOf(screen, row, column, attribute);
    }
  }
  const COORD from = At(window, 1, 1);
  const COORD to = At(window, window.LastRow(), window.LastColumn());
  SMALL_RECT region{from.X, from.Y, to.X, to.Y};
  WriteConsoleOutputW(out, cells.data(), {kColumns, kRows}, {0, 0}, &region);
}

// Each row's cells from the first to the last one that differ from `drawn`,
// in one write per row; cells beyond the window are never written, since
// the buffer there is the user's.
void DrawChangedRows(HANDLE out, const Window& window, WORD attribute, const Screen& screen,
                     const Screen& drawn) {
  std::array<CHAR_INFO, kColumns> cells{};
  const int lastColumn = window.LastColumn();
  for (int row = 1; row <= window.LastRow(); ++row) {
    const auto changed = [&](int column) {
      return drawn.At(row, column) != screen.At(row, column);
    };
    int first = 1;
    while (first <= lastColumn && !changed(first)) ++first;
    if (first > lastColumn) continue;
    int last = lastColumn;
    while (!changed(last)) --last;
    for (int column = first; column <= last; ++column) {
      cells[column - 1] = CellOf(screen, row, column, attribute);
    }
    const COORD from = At(window, row, first);
    const COORD to = At(window, row, last);
    SMALL_RECT region{from.X, from.Y, to.X, to.Y};
    WriteConsoleOutputW(out, cells.data(), {kColumns, 1}, {static_cast<SHORT>(first - 1), 0},
                        &region);
  }
}

// The console gives the cursor's height in percent of the cell; the PC in
// scan lines of an 8-line cell.
DWORD CursorPercent(const Cursor& cursor) {
  const int lines = cursor.stop >= cursor.start ? cursor.stop - cursor.start + 1 : 8;
  return static_cast<DWORD>(std::clamp(lines * 100 / 8, 1, 100));
}

// The cursor as last set, so that only changes are sent.
struct ShownCursor {
  COORD at;
  CONSOLE_CURSOR_INFO info;
};

// Writes all of `text`; the error that stopped it, or 0.
DWORD WriteAll(HANDLE out, std::string_view text) {
  while (!text.empty()) {
    DWORD written = 0;
    if (!WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr)) {
      return GetLastError();
    }
    if (written == 0) return ERROR_WRITE_FAULT;
    text.remove_prefix(written);
  }
  return 0;
}

ConsoleKeyEvent EventOf(const KEY_EVENT_RECORD& record) {
  return {record.bKeyDown != FALSE, record.wVirtualKeyCode, record.wVirtualScanCode,
          static_cast<char16_t>(record.uChar.UnicodeChar), record.dwControlKeyState};
}

// Milliseconds for a Win32 wait, rounded up so a wait never ends early.
DWORD WaitMilliseconds(Duration timeout) {
  if (timeout < Duration{0}) return INFINITE;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(timeout).count();
  return static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
}

}  // namespace

struct WindowsHost::State {
  State()
      : in(GetStdHandle(STD_INPUT_HANDLE)),
        keyboard(IsConsole(in)),
        streams(ChooseStreams(GetStdHandle(STD_OUTPUT_HANDLE), keyboard)),
        out(streams.screen),
        screen(out != nullptr),
        attribute(screen ? ScreenAttribute(out) : kAttribute),
        guard(in, keyboard, out, screen) {}
  ~State() {
    if (streams.ownScreen) CloseHandle(streams.screen);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  const HANDLE in;
  const bool keyboard;
  const Streams streams;
  // The console's screen buffer, null when nothing is drawn.
  const HANDLE out;
  const bool screen;
  const WORD attribute;
  ConsoleGuard guard;
  const std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
  // Key presses at most kTypeAheadKeys of them; piped bytes all of them.
  TypeAheadBuffer keys;
  PipedKeys piped;
  bool inputEnded = false;
  // Nothing is drawn before the program's first clear.
  bool cleared = false;
  // What the console shows at `window`, none when it must all be drawn again.
  std::optional<Screen> drawn;
  Window window;
  std::optional<ShownCursor> cursor;
  // The program shows the cursor where the window does not reach.
  bool cursorBeyondWindow = false;
  int noticeLines = 0;
  // Tones are for someone watching the console.
  std::optional<WaveOutTones> tones;
  bool tornDown = false;

  void SetCursor(COORD at, CONSOLE_CURSOR_INFO info) {
    if (!cursor || cursor->at.X != at.X || cursor->at.Y != at.Y) SetConsoleCursorPosition(out, at);
    if (!cursor || cursor->info.dwSize != info.dwSize || cursor->info.bVisible != info.bVisible) {
      SetConsoleCursorInfo(out, &info);
    }
    cursor = ShownCursor{at, info};
  }

  // Moving the console's cursor beyond the window would scroll it there, so
  // a cursor the window does not reach stays hidden where it was.
  void ShowCursor(const Cursor& shape) {
    cursorBeyondWindow = shape.visible && !window.Shows(shape.row, shape.column);
    if (!shape.visible || cursorBeyondWindow) {
      SetCursor(cursor ? cursor->at : window.origin, {guard.savedCursorSize(), FALSE});
      return;
    }
    SetCursor(At(window, shape.row, shape.column), {CursorPercent(shape), TRUE});
  }

  void ShowNotice(const std::vector<std::string>& lines) {
    EraseWindow(out, window, attribute);
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::wstring text(lines[i].begin(), lines[i].end());
      DWORD written = 0;
      WriteConsoleOutputCharacterW(out, text.data(), static_cast<DWORD>(text.size()),
                                   At(window, static_cast<int>(i) + 1, 1), &written);
    }
    noticeLines = static_cast<int>(lines.size());
    SetCursor(window.origin, {guard.savedCursorSize(), FALSE});
    drawn.reset();
  }

  // Where the shell's prompt belongs at the end: the line after the notice,
  // or after the drawing when the program's cursor is beyond the window.
  // Moving the cursor below the window scrolls the console to it.
  std::optional<COORD> PromptLine(bool noticeShown) const {
    if (noticeShown) return COORD{0, static_cast<SHORT>(window.origin.Y + noticeLines)};
    if (cursorBeyondWindow) return COORD{0, static_cast<SHORT>(window.origin.Y + window.LastRow())};
    return {};
  }
};

WindowsHost::WindowsHost() : WindowsHost(std::make_unique<State>()) {}

WindowsHost::WindowsHost(std::unique_ptr<State> state)
    : HostSession(state->screen, state->streams.text != nullptr), state_(std::move(state)) {
  if (state_->screen) state_->tones.emplace();
}

WindowsHost::~WindowsHost() {
  Teardown();
}

bool WindowsHost::InputIsKeyboard() const {
  return state_->keyboard;
}

void WindowsHost::Clear() {
  state_->cleared = true;
}

std::optional<WindowSize> WindowsHost::WindowToDraw() {
  State& s = *state_;
  if (!s.cleared) return std::nullopt;
  const Window window = VisibleWindow(s.out);
  if (!window.SameAs(s.window)) s.drawn.reset();
  s.window = window;
  return WindowSize{window.columns, window.rows};
}

void WindowsHost::DrawNotice(const std::vector<std::string>& lines) {
  state_->ShowNotice(lines);
}

void WindowsHost::DrawScreen(const Screen& screen) {
  State& s = *state_;
  // Whatever the console held before goes, the parts beyond 80 x 25 too.
  if (s.drawn) {
    DrawChangedRows(s.out, s.window, s.attribute, screen, *s.drawn);
  } else {
    DrawWhole(s.out, s.window, s.attribute, screen);
    EraseBeyondScreen(s.out, s.window, s.attribute);
  }
  s.drawn = screen;
  s.ShowCursor(screen.cursor());
}

ReadStatus WindowsHost::ReadKey(KeyText& key, Duration timeout) {
  State& s = *state_;
  // Without a console to show the screen, a record nobody reads ends the
  // work, as SIGPIPE ends it on Linux.
  if (leftAtNotice() || RecordReaderGone()) return ReadStatus::kEndOfInput;
  const auto take = [&] { return s.keyboard ? s.keys.Pop() : s.piped.NextKey(Now()); };
  key = take();
  if (key.empty() && !s.inputEnded) {
    s.inputEnded = s.keyboard ? !ReadConsoleKeys(timeout) : !ReadPipe(timeout);
    key = take();
  }
  return key.empty() && s.inputEnded ? ReadStatus::kEndOfInput : ReadStatus::kOk;
}

// Piped or redirected input is read as it comes; a pipe's end or a failed
// read is the end of the input. A look that must not wait reads only what a
// pipe already holds.
bool WindowsHost::ReadPipe(Duration timeout) {
  State& s = *state_;
  DWORD available = 0;
  if (timeout == Duration{0} && PeekNamedPipe(s.in, nullptr, 0, nullptr, &available, nullptr) &&
      available == 0) {
    return true;
  }
  char bytes[256];
  DWORD count = 0;
  if (!ReadFile(s.in, bytes, sizeof bytes, &count, nullptr) || count == 0) return false;
  s.piped.Feed(std::string_view(bytes, count), Now());
  return true;
}

bool WindowsHost::ReadConsoleKeys(Duration timeout) {
  State& s = *state_;
  const Duration deadline = Now() + timeout;
  const HANDLE handles[] = {s.in, s.guard.wakeEvent()};
  const DWORD handleCount = handles[1] != nullptr ? 2 : 1;
  std::vector<KeyText> keys;
  const auto keep = [&] {
    for (KeyText& key : keys) s.keys.Push(std::move(key));
  };
  while (true) {
    // Ctrl+C from the control handler, the way a key press would have come.
    for (int n = s.guard.DrainCtrlC(); n > 0; --n) {
      if (!KeyAtNotice(true)) keys.emplace_back(1, '\x03');
    }
    if (leftAtNotice()) return false;
    if (!keys.empty()) break;
    const Duration left = timeout < Duration{0} ? timeout : std::max(deadline - Now(), Duration{0});
    const DWORD ready = WaitForMultipleObjects(handleCount, handles, FALSE, WaitMilliseconds(left));
    if (ready == WAIT_TIMEOUT) break;
    if (ready == WAIT_FAILED || (ready == WAIT_OBJECT_0 && !ReadKeyRecords(keys))) {
      keep();
      return false;
    }
    if (leftAtNotice()) return false;
    if (!keys.empty()) break;
    if (timeout >= Duration{0} && Now() >= deadline) break;
  }
  keep();
  return true;
}

bool WindowsHost::ReadKeyRecords(std::vector<KeyText>& out) {
  State& s = *state_;
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(s.in, &waiting)) return false;
  if (waiting == 0) return true;
  std::array<INPUT_RECORD, 64> records{};
  DWORD count = 0;
  const DWORD wanted = std::min<DWORD>(waiting, records.size());
  if (!ReadConsoleInputW(s.in, records.data(), wanted, &count)) return false;
  for (DWORD i = 0; i < count; ++i) {
    const INPUT_RECORD& record = records[i];
    if (record.EventType == WINDOW_BUFFER_SIZE_EVENT) {
      s.drawn.reset();
      Redraw();
    }
    if (record.EventType != KEY_EVENT) continue;
    const KeyText key = KeyForConsoleEvent(EventOf(record.Event.KeyEvent));
    if (key.empty() || KeyAtNotice(key == "\x03")) continue;
    out.insert(out.end(), std::max<int>(1, record.Event.KeyEvent.wRepeatCount), key);
  }
  return true;
}

Duration WindowsHost::Now() {
  return std::chrono::steady_clock::now() - state_->start;
}

// Key presses meanwhile go into the type-ahead, which keeps the oldest of
// them, so a held key never queues minutes of answers; a script's bytes wait
// in their pipe.
void WindowsHost::WaitUntil(Duration time) {
  State& s = *state_;
  for (Duration left = time - Now(); left > Duration{0}; left = time - Now()) {
    if (s.keyboard && !s.inputEnded) {
      s.inputEnded = !ReadConsoleKeys(left);
    } else {
      Sleep(WaitMilliseconds(left));
    }
  }
}

void WindowsHost::StartTone(const ScheduledTone& tone) {
  State& s = *state_;
  if (s.tones) s.tones->Start(tone);
}

void WindowsHost::SilenceTone() {
  State& s = *state_;
  if (s.tones) s.tones->Silence();
}

// A file takes the record at once, so that a design made stays made
// whatever ends the program. A pipe behind a live console may have a reader
// that stopped reading: there the record waits until the console is given
// back at the end.
bool WindowsHost::RecordGoesAtOnce() const {
  return GetFileType(state_->streams.text) == FILE_TYPE_DISK;
}

SystemError WindowsHost::WriteRecordText(std::string_view text) {
  return WriteAll(state_->streams.text, text);
}

void WindowsHost::GiveDisplayBack() {
  State& s = *state_;
  if (s.screen) {
    if (const auto line = s.PromptLine(noticeShown())) SetConsoleCursorPosition(s.out, *line);
  }
  Teardown();
}

std::string WindowsHost::Reason(SystemError error) const {
  return CauseOf(static_cast<DWORD>(error));
}

bool WindowsHost::ReaderWentAway(SystemError error) const {
  return IsReaderGone(static_cast<DWORD>(error));
}

void WindowsHost::SayOnStandardError(std::string_view message) {
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), message.data(), static_cast<DWORD>(message.size()),
            &written, nullptr);
}

// The console gets its input mode and cursor back first, so that a sound
// driver slow to let go holds nothing up; the last picture stays, the cursor
// where the program left it.
void WindowsHost::Teardown() {
  State& s = *state_;
  if (s.tornDown) return;
  s.tornDown = true;
  s.guard.Release();
  s.tones.reset();
}

}  // namespace quad3

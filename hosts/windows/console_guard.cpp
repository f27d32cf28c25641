#include "hosts/windows/console_guard.h"

#include <atomic>
#include <cstdlib>
#include <exception>

namespace quad3 {
namespace {

// Everything the handlers need, set before they are installed.
struct Saved {
  std::atomic<bool> active{false};
  HANDLE input = nullptr;
  HANDLE output = nullptr;
  bool keyboard = false;
  bool haveInputMode = false;
  DWORD inputMode = 0;
  bool haveCursor = false;
  CONSOLE_CURSOR_INFO cursor{25, TRUE};
  HANDLE wake = nullptr;
  std::atomic<int> ctrlC{0};
  std::atomic<bool> restoreStarted{false};
  std::atomic<bool> restoreDone{false};
  LPTOP_LEVEL_EXCEPTION_FILTER previousFilter = nullptr;
  std::terminate_handler previousTerminate = nullptr;
};
Saved saved;

// Safe from any thread, any number of times: the first caller restores,
// later ones wait until it has, so the process never ends half restored.
void RestoreConsole() {
  if (saved.restoreStarted.exchange(true)) {
    while (!saved.restoreDone) Sleep(1);
    return;
  }
  if (saved.haveInputMode) SetConsoleMode(saved.input, saved.inputMode);
  if (saved.haveCursor) SetConsoleCursorInfo(saved.output, &saved.cursor);
  saved.restoreDone = true;
}

BOOL WINAPI OnControlEvent(DWORD event) {
  // Ctrl+Break does nothing at all; Ctrl+C from the keyboard is a key, even
  // where the console raises the event with processed input off (Wine does).
  if (event == CTRL_BREAK_EVENT) return TRUE;
  if (event == CTRL_C_EVENT && saved.keyboard) {
    ++saved.ctrlC;
    SetEvent(saved.wake);
    return TRUE;
  }
  // Ctrl+C into piped input, the window closed, logoff, shutdown: the system
  // ends the process once the handlers have returned.
  RestoreConsole();
  return FALSE;
}

LONG WINAPI OnCrash(EXCEPTION_POINTERS* exception) {
  RestoreConsole();
  return saved.previousFilter ? saved.previousFilter(exception) : EXCEPTION_CONTINUE_SEARCH;
}

void OnTerminate() {
  RestoreConsole();
  if (saved.previousTerminate) saved.previousTerminate();
  std::abort();
}

}  // namespace

ConsoleGuard::ConsoleGuard(HANDLE input, bool inputIsConsole, HANDLE output, bool outputIsConsole) {
  if (saved.active.exchange(true)) return;
  owner_ = true;
  saved.input = input;
  saved.output = output;
  saved.keyboard = inputIsConsole;
  saved.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  saved.haveInputMode = inputIsConsole && GetConsoleMode(input, &saved.inputMode);
  saved.haveCursor = outputIsConsole && GetConsoleCursorInfo(output, &saved.cursor);
  saved.previousFilter = SetUnhandledExceptionFilter(OnCrash);
  saved.previousTerminate = std::set_terminate(OnTerminate);
  SetConsoleCtrlHandler(OnControlEvent, TRUE);
  // Window input reports resizes; without processed, line and echo input
  // every key comes as it is pressed. Quick edit stays as the user set it.
  if (saved.haveInputMode) SetConsoleMode(input, ENABLE_WINDOW_INPUT);
}

ConsoleGuard::~ConsoleGuard() {
  Release();
}

void ConsoleGuard::Release() {
  if (!owner_) return;
  owner_ = false;
  RestoreConsole();
  SetConsoleCtrlHandler(OnControlEvent, FALSE);
  std::set_terminate(saved.previousTerminate);
  SetUnhandledExceptionFilter(saved.previousFilter);
  if (saved.wake) CloseHandle(saved.wake);
  saved.wake = nullptr;
  saved.restoreStarted = false;
  saved.restoreDone = false;
  saved.active = false;
}

HANDLE ConsoleGuard::wakeEvent() const {
  return owner_ ? saved.wake : nullptr;
}

int ConsoleGuard::DrainCtrlC() {
  return owner_ ? saved.ctrlC.exchange(0) : 0;
}

DWORD ConsoleGuard::savedCursorSize() const {
  return saved.cursor.dwSize;
}

}  // namespace quad3

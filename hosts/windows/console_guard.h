#pragma once
// The process-wide half of the Windows host: the input mode and the cursor
// as the console had them, the raw input mode, and the handlers that put
// them back however the program ends: a normal exit, the window closed, a
// logoff or shutdown, an uncaught exception or a crash. Handlers run on
// threads of their own, so what they touch is kept here, process-wide.

#include <windows.h>

namespace quad3 {

class ConsoleGuard {
 public:
  // Only consoles are changed: input goes raw (no line editing, no echo,
  // Ctrl+C as a key) when `input` is one. Only one guard may be active at a
  // time; a second one changes nothing.
  ConsoleGuard(HANDLE input, bool inputIsConsole, HANDLE output, bool outputIsConsole);
  ~ConsoleGuard();
  ConsoleGuard(const ConsoleGuard&) = delete;
  ConsoleGuard& operator=(const ConsoleGuard&) = delete;

  // Puts the input mode and the cursor back as found (once, whoever comes
  // first: this, a handler, the destructor), then the handlers.
  void Release();

  // Set when the control handler turned Ctrl+C into a key.
  HANDLE wakeEvent() const;
  // How many Ctrl+C the handler turned into keys since the last call.
  int DrainCtrlC();
  // The cursor's size as found, in percent of the cell.
  DWORD savedCursorSize() const;

 private:
  bool owner_ = false;
};

}  // namespace quad3

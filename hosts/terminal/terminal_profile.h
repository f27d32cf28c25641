#pragma once
// The terminal's profile: what is found out from TERM and the locale, and
// the few sequences that differ between terminals. The renderer takes a
// profile and reads nothing of the process itself.

#include <string>
#include <string_view>

namespace quad3 {

// What the terminal at hand understands, decided once at start-up from the
// locale and TERM. Everything else the renderer sends (CUP, CUU/CUD/CUF/CUB,
// NEL, ED, SGR, DECAWM, DECTCEM) works on every terminal of the VT100 family
// and its emulators, so only these few things vary.
struct TerminalProfile {
  enum class CursorShape {
    kDecscusr,      // ESC [ n SP q: xterm, tmux, GNU screen and most emulators
    kLinuxConsole,  // ESC [ ? n c: the Linux console knows no DECSCUSR
    kFixed,         // a VT220 and its like: the shape is set up on the terminal itself
  };

  // The locale's character set is UTF-8; otherwise the glyphs are drawn as
  // ASCII look-alikes, which every character set shows as themselves.
  bool utf8 = true;
  CursorShape cursorShape = CursorShape::kDecscusr;
  // CHA and VPA (ESC [ n G, ESC [ n d), which the VT100 and VT220 lack.
  bool columnAndRowMoves = true;
  // Light grey on black; false leaves the terminal's own colours, as whoever
  // sets NO_COLOR asks.
  bool colour = true;

  bool operator==(const TerminalProfile&) const = default;
};

// Whether the locale for characters (LC_ALL, else LC_CTYPE, else LANG) is a
// UTF-8 one: by the codeset its name states, else by its installed definition.
bool LocaleIsUtf8();
// The profile for a TERM value (null when unset), the locale's decision and
// NO_COLOR's value (null when unset; set and not empty, no colours).
TerminalProfile ProfileFor(const char* term, bool utf8, const char* noColour = nullptr);
// All three read from the process's environment.
TerminalProfile ProfileFromEnvironment();

// The cursor shapes the program asks a terminal for, as DECSCUSR numbers them.
enum class CursorStyle { kTerminalsOwn = 0, kBlock = 2 };
// Sets the cursor to `style`; empty where the shape is set up on the
// terminal itself.
std::string_view CursorShapeSequence(const TerminalProfile& profile, CursorStyle style);

}  // namespace quad3

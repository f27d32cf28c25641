#pragma once
// What a browser key press means as a PC key. Pure, so every layout and
// modifier case is tested as a table on any machine.

#include <string_view>

#include "console/key_text.h"

namespace quad3 {

// A keydown event as the page sees it.
struct KeyEvent {
  std::string_view key;   // KeyboardEvent.key: the character typed (UTF-8) or the key's name
  std::string_view code;  // KeyboardEvent.code: the physical key ("KeyA", "Digit1")
  bool shift = false;
  bool ctrl = false;
  bool alt = false;
  bool meta = false;
  bool altGraph = false;      // AltGr held: the character is the layout's, not a shortcut
  bool textSelected = false;  // the user has selected text on the page
};

// The key text the PC gives for the press, or the empty text when the press
// is the browser's (copying a selection, its own shortcuts, keys the PC
// lacks). The browser's shortcuts depart from the PC keyboard: Ctrl+H and
// Ctrl+M are not Backspace and Enter here, and Ctrl with a letter other than
// C, a digit, + - or =, and F11 and F12 never reach the program. A non-empty text may be an
// extended key the PC does not pass on: the page swallows it all the same.
KeyText KeyTextForEvent(const KeyEvent& event);

}  // namespace quad3

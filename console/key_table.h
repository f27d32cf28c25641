#pragma once
// What each terminal sequence means as a PC key. The decoder only finds where
// a sequence starts and ends; every terminal variant it knows, and how
// modifiers map to the PC's own modified scan codes, lives in the one table
// behind these functions, so adding a terminal means adding rows, not code.

#include <string_view>

#include "console/key_decoder.h"

namespace quad3 {

// Modifier bits as xterm encodes them in a sequence's modifier parameter
// (parameter = 1 + bits).
enum KeyModifier : int {
  kNoModifier = 0,
  kShiftModifier = 1,
  kAltModifier = 2,
  kCtrlModifier = 4,
  kMetaModifier = 8,
};

// The key that a complete escape sequence stands for. `sequence` is
// everything after the Escape: "[A", "OP", "[1;5C", "[15~", "[[A", "[2$".
// `extraModifiers` are added to the sequence's own (Alt when the terminal
// prefixed the sequence with a second Escape). The result may be an extended
// key the PC does not pass on; the empty text when no PC key matches.
KeyText KeyForSequence(std::string_view sequence, int extraModifiers);

// Alt plus the key that types `c` (a terminal sends Escape then `c`); the
// empty text when the PC has no Alt key for it.
KeyText AltKeyFor(char c);

// The PC keys that type no character (Tab only with a modifier), for hosts
// that are told which key was pressed rather than sent a sequence: a
// browser's key events, a Windows console's key records.
enum class NamedKey {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPageUp,
  kPageDown,
  kInsert,
  kDelete,
  kTab,
};

// `key` with `modifiers`, as the PC reports it (the extended key may be one
// the PC does not pass on).
KeyText NamedKeyText(NamedKey key, int modifiers);

// F1 to F12 (`number`) with `modifiers`.
KeyText FunctionKeyText(int number, int modifiers);

// Whether the PC passes on an extended key with this scan code.
bool IsPassedScanCode(int scanCode);

// `key`, or the empty text when the PC itself swallows it: code 253 and
// extended keys it does not pass on.
KeyText PassedByPc(KeyText key);

// An extended key text: code 0 then the scan code.
KeyText ExtendedKey(int scanCode);

}  // namespace quad3

#pragma once
// The PC keyboard's own rules: the key text each key gives with each
// modifier, the Ctrl and Alt forms of the typing keys, the code page 437 code
// of a typed character, and which keys the PC passes on at all. Every host's
// input translation ends in these, whatever it is told of a key press, so
// the PC's behaviour is written once.

#include <string_view>

#include "console/key_text.h"

namespace quad3 {

// The modifier keys held with a key, as bits. Meta counts as Alt.
enum KeyModifier : int {
  kNoModifier = 0,
  kShiftModifier = 1,
  kAltModifier = 2,
  kCtrlModifier = 4,
  kMetaModifier = 8,
};

// The modifier bits of a press made with these keys held.
int ModifiersHeld(bool shift, bool ctrl, bool alt);

// A PC key: its scan code plain and with each modifier, as the BIOS reports
// them (Alt or Meta wins over Ctrl, Ctrl over Shift), or for a key that types
// a character, that character whatever the modifiers. Codes the PC does not
// pass on (Ctrl+Up 141, Alt+arrows 152-163 ...) are kept as the PC has them
// and filtered by PassedByPc, so the PC's behaviour shows in one place.
struct PcKey {
  int plain = 0;
  int shift = 0;
  int ctrl = 0;
  int alt = 0;
  std::string_view text = {};
};

namespace pc_keys {
inline constexpr PcKey kUp{72, 72, 141, 152};
inline constexpr PcKey kDown{80, 80, 145, 160};
inline constexpr PcKey kLeft{75, 75, 115, 155};
inline constexpr PcKey kRight{77, 77, 116, 157};
inline constexpr PcKey kHome{71, 71, 119, 151};
inline constexpr PcKey kEnd{79, 79, 117, 159};
inline constexpr PcKey kPageUp{73, 73, 132, 153};
inline constexpr PcKey kPageDown{81, 81, 118, 161};
inline constexpr PcKey kInsert{82, 82, 146, 162};
inline constexpr PcKey kDelete{83, 83, 147, 163};
inline constexpr PcKey kBackTab{15, 15, 148, 165};

// F1 to F12.
constexpr PcKey FunctionKey(int number) {
  if (number == 11) return {133, 135, 137, 139};
  if (number == 12) return {134, 136, 138, 140};
  const int i = number - 1;
  return {59 + i, 84 + i, 94 + i, 104 + i};
}

// A key that types `text` with any modifier (the keypad's).
constexpr PcKey Typed(std::string_view text) {
  return {0, 0, 0, 0, text};
}
}  // namespace pc_keys

// `key` with `modifiers`, as the PC reports it.
KeyText KeyWithModifiers(const PcKey& key, int modifiers);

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

// `key` with `modifiers`, as the PC reports it.
KeyText NamedKeyText(NamedKey key, int modifiers);

// F1 to F12 (`number`) with `modifiers`.
KeyText FunctionKeyText(int number, int modifiers);

// The keys that type a control character, whose Ctrl and Alt forms the PC
// gives by the key rather than by what the host's keyboard would type.
enum class EditingKey { kEnter, kBackspace, kEscape };

// `key` with `modifiers`: its control character (Ctrl turns Enter into line
// feed and Backspace into delete), or with Alt an extended key.
KeyText EditingKeyText(EditingKey key, int modifiers);

// Alt plus the key that types `c` unshifted on the US layout the PC's scan
// codes follow (either case of a letter; Enter, Backspace and Escape by their
// control characters); the empty text when the PC has no Alt key for it.
// Alt with Enter, Backspace, Escape or a punctuation key is an extended key
// the PC does not pass on, so PassedByPc turns it into nothing.
KeyText AltKeyFor(char c);

// Ctrl plus the key that types `c` unshifted on the US layout (a lower-case
// letter, a digit, punctuation or the space); the empty text when the PC has
// no Ctrl key for it. Ctrl+2 types NUL, which the PC gives as extended key 3.
KeyText CtrlKeyFor(char c);

// A typed character as its code page 437 code; glyphs of the control codes
// (U+263A is code 1) count as those codes, as on the PC. The empty text when
// code page 437 lacks it.
KeyText CharacterKeyText(char32_t codePoint);

// Whether the PC passes on an extended key with this scan code.
bool IsPassedScanCode(int scanCode);

// `key`, or the empty text when the PC itself swallows it: code 253 and
// extended keys it does not pass on.
KeyText PassedByPc(KeyText key);

// An extended key text: code 0 then the scan code.
KeyText ExtendedKey(int scanCode);

}  // namespace quad3

#include "hosts/windows/console_keys.h"

#include <optional>

#include "console/cp437.h"

namespace quad3::windows {
namespace {

int ModifiersOf(std::uint32_t controlState) {
  int modifiers = kNoModifier;
  if (controlState & state::kShift) modifiers |= kShiftModifier;
  if (controlState & (state::kLeftCtrl | state::kRightCtrl)) modifiers |= kCtrlModifier;
  if (controlState & (state::kLeftAlt | state::kRightAlt)) modifiers |= kAltModifier;
  return modifiers;
}

// Keys that type no character, by their virtual key; the empty text for any other.
KeyText NamedKeyFor(std::uint16_t virtualKey, int modifiers) {
  if (virtualKey >= vk::kF1 && virtualKey <= vk::kF12) {
    return FunctionKeyText(virtualKey - vk::kF1 + 1, modifiers);
  }
  switch (virtualKey) {
    case vk::kUp:
      return NamedKeyText(NamedKey::kUp, modifiers);
    case vk::kDown:
      return NamedKeyText(NamedKey::kDown, modifiers);
    case vk::kLeft:
      return NamedKeyText(NamedKey::kLeft, modifiers);
    case vk::kRight:
      return NamedKeyText(NamedKey::kRight, modifiers);
    case vk::kHome:
      return NamedKeyText(NamedKey::kHome, modifiers);
    case vk::kEnd:
      return NamedKeyText(NamedKey::kEnd, modifiers);
    case vk::kPrior:
      return NamedKeyText(NamedKey::kPageUp, modifiers);
    case vk::kNext:
      return NamedKeyText(NamedKey::kPageDown, modifiers);
    case vk::kInsert:
      return NamedKeyText(NamedKey::kInsert, modifiers);
    case vk::kDelete:
      return NamedKeyText(NamedKey::kDelete, modifiers);
    case vk::kTab:
      return NamedKeyText(NamedKey::kTab, modifiers);
    default:
      return {};
  }
}

// Escape, Enter and Backspace go by their virtual key, since Wine sends
// Escape with no character. With Alt the PC gives extended keys it does not
// pass on; with Ctrl, Enter is line feed and Backspace is delete.
std::optional<KeyText> EditingKey(std::uint16_t virtualKey, int modifiers) {
  const bool alt = (modifiers & kAltModifier) != 0;
  const bool ctrl = (modifiers & kCtrlModifier) != 0;
  switch (virtualKey) {
    case vk::kEscape:
      return alt ? ExtendedKey(1) : KeyText("\x1b");
    case vk::kReturn:
      return alt ? ExtendedKey(28) : KeyText(ctrl ? "\n" : "\r");
    case vk::kBack:
      return alt ? ExtendedKey(14) : KeyText(ctrl ? "\x7f" : "\b");
    default:
      return std::nullopt;
  }
}

// A typed character as its code page 437 code; glyphs of the control codes
// (U+263A is code 1) count as those codes, as on the PC.
KeyText CharacterKey(char16_t character) {
  if (character == 0) return {};
  if (character < 0x80) return KeyText(1, static_cast<char>(character));
  const auto code = UnicodeToCp437(character);
  if (!code || *code == 0) return {};
  return KeyText(1, static_cast<char>(*code));
}

KeyText TypingKey(const ConsoleKeyEvent& event, int modifiers) {
  const bool alt = (modifiers & kAltModifier) != 0;
  const bool ctrl = (modifiers & kCtrlModifier) != 0;
  // Ctrl+2 types NUL, which the PC gives as the extended key 3.
  if (ctrl && !alt && event.virtualKey == vk::k2) return ExtendedKey(3);
  // Ctrl together with Alt is AltGr, which types characters of its own.
  if (alt && !ctrl) {
    if (event.character == 0 || event.character >= 0x80) return {};
    return AltKeyFor(static_cast<char>(event.character));
  }
  return CharacterKey(event.character);
}

}  // namespace

KeyText KeyForConsoleEvent(const ConsoleKeyEvent& event) {
  if (!event.keyDown) {
    // Alt+keypad digits deliver their character when Alt goes up.
    return event.virtualKey == vk::kMenu ? PassedByPc(CharacterKey(event.character)) : KeyText{};
  }
  const int modifiers = ModifiersOf(event.controlState);
  if (KeyText named = NamedKeyFor(event.virtualKey, modifiers); !named.empty()) {
    return PassedByPc(std::move(named));
  }
  if (auto editing = EditingKey(event.virtualKey, modifiers))
    return PassedByPc(std::move(*editing));
  return PassedByPc(TypingKey(event, modifiers));
}

}  // namespace quad3::windows

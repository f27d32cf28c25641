#include "hosts/windows/console_keys.h"

#include <optional>
#include <utility>

namespace quad3 {
namespace {

int ModifiersOf(std::uint32_t controlState) {
  return ModifiersHeld((controlState & control_state::kShift) != 0,
                       (controlState & (control_state::kLeftCtrl | control_state::kRightCtrl)) != 0,
                       (controlState & (control_state::kLeftAlt | control_state::kRightAlt)) != 0);
}

constexpr std::pair<std::uint16_t, NamedKey> kNamedKeys[] = {
    {vk::kUp, NamedKey::kUp},         {vk::kDown, NamedKey::kDown},
    {vk::kLeft, NamedKey::kLeft},     {vk::kRight, NamedKey::kRight},
    {vk::kHome, NamedKey::kHome},     {vk::kEnd, NamedKey::kEnd},
    {vk::kPrior, NamedKey::kPageUp},  {vk::kNext, NamedKey::kPageDown},
    {vk::kInsert, NamedKey::kInsert}, {vk::kDelete, NamedKey::kDelete},
    {vk::kTab, NamedKey::kTab},
};

// Escape, Enter and Backspace go by their virtual key, since Wine sends
// Escape with no character.
constexpr std::pair<std::uint16_t, EditingKey> kEditingKeys[] = {
    {vk::kEscape, EditingKey::kEscape},
    {vk::kReturn, EditingKey::kEnter},
    {vk::kBack, EditingKey::kBackspace},
};

// Keys that type no character, by their virtual key; none for any other.
std::optional<KeyText> KeyByVirtualKey(std::uint16_t virtualKey, int modifiers) {
  if (virtualKey >= vk::kF1 && virtualKey <= vk::kF12) {
    return FunctionKeyText(virtualKey - vk::kF1 + 1, modifiers);
  }
  for (const auto& [code, key] : kNamedKeys) {
    if (virtualKey == code) return NamedKeyText(key, modifiers);
  }
  for (const auto& [code, key] : kEditingKeys) {
    if (virtualKey == code) return EditingKeyText(key, modifiers);
  }
  return std::nullopt;
}

// The console gives Ctrl with a letter as its control character already.
KeyText CharacterKey(char16_t character) {
  if (character != 0 && character < 0x80) return KeyText(1, static_cast<char>(character));
  return CharacterKeyText(character);
}

KeyText TypingKey(const ConsoleKeyEvent& event, int modifiers) {
  const bool alt = (modifiers & kAltModifier) != 0;
  const bool ctrl = (modifiers & kCtrlModifier) != 0;
  if (ctrl && !alt && event.virtualKey == vk::k2) return CtrlKeyFor('2');
  // Ctrl together with Alt is AltGr, which types characters of its own.
  if (alt && !ctrl) {
    if (event.character == 0 || event.character >= 0x80) return {};
    return AltKeyFor(static_cast<char>(event.character));
  }
  return CharacterKey(event.character);
}

KeyText KeyForEvent(const ConsoleKeyEvent& event) {
  if (!event.keyDown) {
    // Alt+keypad digits deliver their character when Alt goes up.
    return event.virtualKey == vk::kMenu ? CharacterKey(event.character) : KeyText{};
  }
  const int modifiers = ModifiersOf(event.controlState);
  if (auto key = KeyByVirtualKey(event.virtualKey, modifiers)) return std::move(*key);
  return TypingKey(event, modifiers);
}

}  // namespace

KeyText KeyForConsoleEvent(const ConsoleKeyEvent& event) {
  return PassedByPc(KeyForEvent(event));
}

}  // namespace quad3

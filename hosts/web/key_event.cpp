#include "hosts/web/key_event.h"

#include <array>
#include <optional>
#include <utility>

#include "console/pc_keys.h"
#include "hosts/common/utf8.h"

namespace quad3 {
namespace {

constexpr std::array<std::pair<std::string_view, NamedKey>, 11> kNamedKeys = {{
    {"ArrowUp", NamedKey::kUp},
    {"ArrowDown", NamedKey::kDown},
    {"ArrowLeft", NamedKey::kLeft},
    {"ArrowRight", NamedKey::kRight},
    {"Home", NamedKey::kHome},
    {"End", NamedKey::kEnd},
    {"PageUp", NamedKey::kPageUp},
    {"PageDown", NamedKey::kPageDown},
    {"Insert", NamedKey::kInsert},
    {"Delete", NamedKey::kDelete},
    {"Tab", NamedKey::kTab},
}};

constexpr std::array<std::pair<std::string_view, EditingKey>, 3> kEditingKeys = {{
    {"Enter", EditingKey::kEnter},
    {"Backspace", EditingKey::kBackspace},
    {"Escape", EditingKey::kEscape},
}};

// Physical keys whose Ctrl or Alt form the PC knows, by the character they
// type unshifted on the US layout the PC's scan codes follow.
constexpr std::array<std::pair<std::string_view, char>, 6> kPunctuationCodes = {{
    {"Minus", '-'},
    {"Equal", '='},
    {"BracketLeft", '['},
    {"BracketRight", ']'},
    {"Backslash", '\\'},
    {"Space", ' '},
}};

int ModifiersOf(const KeyEvent& event) {
  return ModifiersHeld(event.shift, event.ctrl, event.alt);
}

// The one code point `text` spells in UTF-8, if it spells exactly one.
std::optional<char32_t> SingleCodePoint(std::string_view text) {
  const Utf8Character character = DecodeUtf8(text);
  if (character.status != Utf8Character::Status::kValid || character.length != text.size()) {
    return std::nullopt;
  }
  return character.codePoint;
}

// The unshifted US character of the physical key, for Ctrl and Alt forms,
// which the PC reports by key position whatever the layout types.
std::optional<char> UsBaseCharacter(std::string_view code) {
  if (code.size() == 4 && code.starts_with("Key") && code[3] >= 'A' && code[3] <= 'Z') {
    return static_cast<char>(code[3] - 'A' + 'a');
  }
  if (code.size() == 6 && code.starts_with("Digit") && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  for (const auto& [name, c] : kPunctuationCodes) {
    if (code == name) return c;
  }
  return std::nullopt;
}

KeyText CharacterKey(const KeyEvent& event, char32_t typed) {
  // AltGr composes a character of the layout; it is no Ctrl or Alt shortcut.
  if ((event.ctrl || event.alt) && !event.altGraph) {
    const auto base = UsBaseCharacter(event.code);
    if (!base) return {};
    return event.alt ? AltKeyFor(*base) : CtrlKeyFor(*base);
  }
  return CharacterKeyText(typed);
}

std::optional<int> FunctionKeyNumber(std::string_view key) {
  if (key.size() < 2 || key.size() > 3 || key[0] != 'F') return std::nullopt;
  int number = 0;
  for (char c : key.substr(1)) {
    if (c < '0' || c > '9') return std::nullopt;
    number = number * 10 + (c - '0');
  }
  if (number < 1 || number > 12) return std::nullopt;
  return number;
}

KeyText NamedKeyFor(const KeyEvent& event) {
  const std::string_view key = event.key;
  for (const auto& [name, editing] : kEditingKeys) {
    if (key == name) return EditingKeyText(editing, ModifiersOf(event));
  }
  if (const auto number = FunctionKeyNumber(key))
    return FunctionKeyText(*number, ModifiersOf(event));
  for (const auto& [name, named] : kNamedKeys) {
    if (key == name) return NamedKeyText(named, ModifiersOf(event));
  }
  return {};
}

// The browser's own shortcuts, which a visitor expects to keep: Ctrl with a
// letter other than C (tabs, find, paste), a digit (tabs), + - or = (zoom),
// and F11 and F12 (full screen, developer tools).
bool IsBrowserShortcut(const KeyEvent& event) {
  if (event.key == "F11" || event.key == "F12") return true;
  if (!event.ctrl || event.alt || event.altGraph) return false;
  if (event.key == "+" || event.key == "-" || event.key == "=") return true;
  const auto base = UsBaseCharacter(event.code);
  if (!base) return false;
  const char c = *base;
  return (c >= 'a' && c <= 'z' && c != 'c') || (c >= '0' && c <= '9') || c == '-' || c == '=';
}

}  // namespace

KeyText KeyTextForEvent(const KeyEvent& event) {
  // Command-key shortcuts belong to the browser and the system.
  if (event.meta || IsBrowserShortcut(event)) return {};
  const bool copying = event.ctrl && !event.alt && event.textSelected &&
                       UsBaseCharacter(event.code) == std::optional<char>('c');
  if (copying) return {};
  if (const auto typed = SingleCodePoint(event.key)) return CharacterKey(event, *typed);
  return NamedKeyFor(event);
}

}  // namespace quad3

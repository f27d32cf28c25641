#include "console/pc_keys.h"

#include <algorithm>
#include <array>
#include <utility>

#include "console/cp437.h"

namespace quad3 {
namespace {

// In the order of NamedKey; Tab's plain form is its character.
constexpr PcKey kNamedKeys[] = {pc_keys::kUp,     pc_keys::kDown,     pc_keys::kLeft,
                                pc_keys::kRight,  pc_keys::kHome,     pc_keys::kEnd,
                                pc_keys::kPageUp, pc_keys::kPageDown, pc_keys::kInsert,
                                pc_keys::kDelete, pc_keys::kBackTab};

// In the order of EditingKey: the plain and the Ctrl character, and the
// scan code with Alt (an extended key the PC does not pass on).
struct EditingKeyForms {
  char plain;
  char ctrl;
  int altScanCode;
};
constexpr EditingKeyForms kEditingKeys[] = {
    {'\r', '\n', 28},
    {'\b', '\x7f', 14},
    {'\x1b', '\x1b', 1},
};

// The scan codes of Alt plus the key typing each character, on the PC's US
// layout: each row of the keyboard numbers its keys one after another. The
// PC passes on none of the punctuation keys' codes (26-27, 39-41, 43, 51-53).
constexpr std::string_view kAltRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./",
                                         "1234567890-="};
constexpr int kAltRowFirstCode[] = {16, 30, 43, 120};

// Ctrl with the typing keys other than letters, as the BIOS gives it.
constexpr std::pair<char, std::string_view> kCtrlForms[] = {
    {'[', "\x1b"}, {'\\', "\x1c"}, {']', "\x1d"},        {'6', "\x1e"},
    {'-', "\x1f"}, {' ', " "},     {'2', {"\0\x03", 2}},
};

}  // namespace

int ModifiersHeld(bool shift, bool ctrl, bool alt) {
  return (shift ? kShiftModifier : 0) | (ctrl ? kCtrlModifier : 0) | (alt ? kAltModifier : 0);
}

KeyText KeyWithModifiers(const PcKey& key, int modifiers) {
  if (!key.text.empty()) return KeyText(key.text);
  if (modifiers & (kAltModifier | kMetaModifier)) return ExtendedKey(key.alt);
  if (modifiers & kCtrlModifier) return ExtendedKey(key.ctrl);
  if (modifiers & kShiftModifier) return ExtendedKey(key.shift);
  return ExtendedKey(key.plain);
}

KeyText NamedKeyText(NamedKey key, int modifiers) {
  if (key == NamedKey::kTab && modifiers == kNoModifier) return KeyText(1, '\t');
  return KeyWithModifiers(kNamedKeys[static_cast<int>(key)], modifiers);
}

KeyText FunctionKeyText(int number, int modifiers) {
  return KeyWithModifiers(pc_keys::FunctionKey(number), modifiers);
}

KeyText EditingKeyText(EditingKey key, int modifiers) {
  const EditingKeyForms& forms = kEditingKeys[static_cast<int>(key)];
  if (modifiers & kAltModifier) return ExtendedKey(forms.altScanCode);
  return KeyText(1, (modifiers & kCtrlModifier) ? forms.ctrl : forms.plain);
}

KeyText AltKeyFor(char c) {
  if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  for (const EditingKeyForms& forms : kEditingKeys) {
    if (c == forms.plain || c == forms.ctrl) return ExtendedKey(forms.altScanCode);
  }
  for (std::size_t row = 0; row < std::size(kAltRows); ++row) {
    const auto column = kAltRows[row].find(c);
    if (column != std::string_view::npos) {
      return ExtendedKey(kAltRowFirstCode[row] + static_cast<int>(column));
    }
  }
  return {};
}

KeyText CtrlKeyFor(char c) {
  if (c >= 'a' && c <= 'z') return KeyText(1, static_cast<char>(c - 'a' + 1));
  for (const auto& [base, form] : kCtrlForms) {
    if (c == base) return KeyText(form);
  }
  return {};
}

KeyText CharacterKeyText(char32_t codePoint) {
  const auto code = UnicodeToCp437(codePoint);
  if (!code || *code == 0) return {};
  return KeyText(1, static_cast<char>(*code));
}

bool IsPassedScanCode(int scanCode) {
  constexpr std::array<std::pair<int, int>, 9> kPassed = {{
      {3, 3},
      {15, 25},
      {30, 38},
      {44, 50},
      {59, 68},
      {71, 73},
      {75, 75},
      {77, 77},
      {79, 140},
  }};
  return std::any_of(kPassed.begin(), kPassed.end(), [&](const auto& range) {
    return scanCode >= range.first && scanCode <= range.second;
  });
}

KeyText PassedByPc(KeyText key) {
  const auto code = [&](std::size_t i) { return static_cast<unsigned char>(key[i]); };
  if (key.size() == 1 && code(0) == 253) return {};
  if (key.size() == 2 && key[0] == '\0' && !IsPassedScanCode(code(1))) return {};
  return key;
}

KeyText ExtendedKey(int scanCode) {
  return KeyText{'\0', static_cast<char>(scanCode)};
}

}  // namespace quad3

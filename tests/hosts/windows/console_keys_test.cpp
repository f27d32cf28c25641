// Console key events to PC key texts. The Wine rows are records Wine 8 sent
// for keys typed into a tmux pane; the others are what Windows itself sends.
#include "hosts/windows/console_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quad3 {
namespace {

// Gives the two-character text of a key that has no character of its own: a NUL, then the code
// that tells the keys apart. The code is the one the program should see, which need not be the
// event's scan code: F11 arrives with scan code 87 and is expected as Ext(133), and Ctrl+Left
// arrives with 75 and is expected as Ext(115).
KeyText Ext(int scanCode) {
  // Listing the characters in braces keeps the leading NUL as part of the text; a string literal
  // read up to its first NUL would come out empty and look like a key that gives nothing. The cast
  // is needed because braces refuse a narrowing int. Codes above 127, such as 133, may turn
  // negative where char is signed, but the byte is the same.
  return KeyText{'\0', static_cast<char>(scanCode)};
}
// Gives a one-character text from its number, for control characters and for code page 437 letters
// that the source could not show plainly: Code(27) is Escape, and Code(130) is the expected byte
// for U+00E9.
KeyText Code(int code) {
  // The parentheses matter: they ask for one copy of the character. With braces the 1 would itself
  // become a character, and the text would be two long.
  return KeyText(1, static_cast<char>(code));
}

constexpr std::uint32_t kShift = control_state::kShift;
// Stands for Ctrl in nearly all rows. The right-hand key has its own bit, which the Ctrl+Right row
// passes directly so that both are covered.
constexpr std::uint32_t kCtrl = control_state::kLeftCtrl;
// Left Alt only, because right Alt is used here just as half of AltGr. The difference decides the
// result: with kAlt the A key gives Ext(30), from its scan code, while with kAltGr the Q key gives
// its character, "@".
constexpr std::uint32_t kAlt = control_state::kLeftAlt;
// What Windows reports while AltGr is held.
constexpr std::uint32_t kAltGr = control_state::kRightAlt | control_state::kLeftCtrl;

// Builds a key press. A character of 0 means the event brought none, and a virtual key of 0 means
// it brought no key code, as in the rows for text that arrives as a bare character. Leaving out
// the control state means no modifier is held.
ConsoleKeyEvent Down(std::uint16_t virtualKey, std::uint16_t scanCode, char16_t character,
                     std::uint32_t controlState = 0) {
  // The values fill the event's fields by position. Virtual key and scan code share a type, so
  // swapping them would still compile and quietly test another key.
  return {true, virtualKey, scanCode, character, controlState};
}
// Builds a key release. Releases are expected to give nothing, even when they carry a character,
// as the A and Enter rows do. The exception is Alt going up with a character composed on the
// keypad: U+00E9 there gives Code(130), while Alt going up with character 0 gives nothing.
ConsoleKeyEvent Up(std::uint16_t virtualKey, std::uint16_t scanCode, char16_t character,
                   std::uint32_t controlState = 0) {
  return {false, virtualKey, scanCode, character, controlState};
}

// One row: an event and the text it must give. Rows may repeat an event under another name, as
// Home and keypad Home with Num Lock off do.
struct KeyCase {
  // Points at a string literal, which outlives the table, so nothing has to own it.
  const char* name;
  ConsoleKeyEvent event;
  // Empty means the event must give no key at all. That differs from Ext(3), expected for Ctrl+2,
  // which starts with NUL but is two characters long.
  KeyText key;
};

// Virtual keys of the letters and digits are their upper-case ASCII codes.
const std::vector<KeyCase> kCases = {
    // Typing keys.
    {"a", Down('A', 30, u'a'), "a"},
    {"Shift+A (Wine)", Down('A', 30, u'A', kShift), "A"},
    {"Caps Lock A", Down('A', 30, u'A', 0x0080), "A"},
    {"digit", Down('1', 2, u'1'), "1"},
    {"Shift+1", Down('1', 2, u'!', kShift), "!"},
    {"point", Down(0xBE, 52, u'.'), "."},
    {"keypad digit", Down(0x61, 79, u'1', 0x0020), "1"},
    {"space", Down(' ', 57, u' '), " "},
    {"Ctrl+A", Down('A', 30, u'\x01', kCtrl), Code(1)},
    {"Ctrl+C as a key", Down('C', 46, u'\x03', kCtrl), Code(3)},
    {"Ctrl+2 is NUL, the PC's extended 3", Down('2', 3, 0, kCtrl | kShift), Ext(3)},
    {"Ctrl+6 (Wine)", Down('6', 7, u'\x1e', kCtrl | kShift), Code(30)},
    {"code page 437 letter", Down(0, 0, u'\u00e9'), Code(130)},
    {"pound sign (Wine, no key code)", Down(0, 0, u'\u00a3'), Code(156)},
    {"character outside code page 437", Down(0, 0, u'\u20ac'), ""},
    {"squared, which the PC discards", Down(0, 0, u'\u00b2'), ""},
    {"half of a surrogate pair", Down(0, 0, u'\xd83d'), ""},
    // Escape, Enter, Backspace, Tab.
    {"Escape (Wine: no character)", Down(vk::kEscape, 1, 0), Code(27)},
    {"Escape (Windows)", Down(vk::kEscape, 1, u'\x1b'), Code(27)},
    {"Shift+Escape", Down(vk::kEscape, 1, u'\x1b', kShift), Code(27)},
    {"Ctrl+Escape", Down(vk::kEscape, 1, u'\x1b', kCtrl), Code(27)},
    {"Alt+Escape (Wine)", Down(vk::kEscape, 1, u'\x1b', kAlt), ""},
    {"Enter", Down(vk::kReturn, 28, u'\r'), Code(13)},
    {"Shift+Enter", Down(vk::kReturn, 28, u'\r', kShift), Code(13)},
    {"keypad Enter", Down(vk::kReturn, 28, u'\r', 0x0100), Code(13)},
    {"Ctrl+Enter", Down(vk::kReturn, 28, u'\n', kCtrl), Code(10)},
    {"Alt+Enter (Wine)", Down(vk::kReturn, 28, u'\r', kAlt), ""},
    {"Backspace", Down(vk::kBack, 14, u'\b'), Code(8)},
    {"Shift+Backspace", Down(vk::kBack, 14, u'\b', kShift), Code(8)},
    {"Ctrl+Backspace", Down(vk::kBack, 14, u'\x7f', kCtrl), Code(127)},
    {"Alt+Backspace", Down(vk::kBack, 14, u'\b', kAlt), ""},
    {"Tab", Down(vk::kTab, 15, u'\t'), Code(9)},
    {"Shift+Tab (Wine)", Down(vk::kTab, 15, u'\t', kShift), Ext(15)},
    {"Ctrl+Tab", Down(vk::kTab, 15, u'\t', kCtrl), ""},
    {"Alt+Tab (Wine)", Down(vk::kTab, 15, u'\t', kAlt), ""},
    // Cursor and editing keys, plain and modified.
    {"Up", Down(vk::kUp, 72, 0), Ext(72)},
    {"Down", Down(vk::kDown, 80, 0), Ext(80)},
    {"Left", Down(vk::kLeft, 75, 0), Ext(75)},
    {"Right", Down(vk::kRight, 77, 0), Ext(77)},
    {"Shift+Up (Wine)", Down(vk::kUp, 72, 0, kShift), Ext(72)},
    {"Ctrl+Left (Wine)", Down(vk::kLeft, 75, 0, kCtrl), Ext(115)},
    {"Ctrl+Right, right Ctrl", Down(vk::kRight, 77, 0, control_state::kRightCtrl), Ext(116)},
    {"Ctrl+Up, not passed on (Wine)", Down(vk::kUp, 72, 0, kCtrl), ""},
    {"Alt+Right, not passed on (Wine)", Down(vk::kRight, 77, 0, kAlt), ""},
    {"Home", Down(vk::kHome, 71, 0), Ext(71)},
    {"Shift+Home (Wine)", Down(vk::kHome, 71, 0, kShift), Ext(71)},
    {"End", Down(vk::kEnd, 79, 0), Ext(79)},
    {"Ctrl+End (Wine)", Down(vk::kEnd, 79, 0, kCtrl), Ext(117)},
    {"Page Up", Down(vk::kPrior, 73, 0), Ext(73)},
    {"Ctrl+Page Up", Down(vk::kPrior, 73, 0, kCtrl), Ext(132)},
    {"Page Down", Down(vk::kNext, 81, 0), Ext(81)},
    {"Ctrl+Page Down", Down(vk::kNext, 81, 0, kCtrl), Ext(118)},
    {"Insert", Down(vk::kInsert, 82, 0), Ext(82)},
    {"Delete", Down(vk::kDelete, 83, 0), Ext(83)},
    {"Alt+Delete, not passed on (Wine)", Down(vk::kDelete, 83, 0, kAlt), ""},
    {"Shift+Down", Down(vk::kDown, 80, 0, kShift), Ext(80)},
    {"Ctrl+Down, not passed on", Down(vk::kDown, 80, 0, kCtrl), ""},
    {"Alt+Down, not passed on", Down(vk::kDown, 80, 0, kAlt), ""},
    {"Ctrl+Home", Down(vk::kHome, 71, 0, kCtrl), Ext(119)},
    {"Alt+Home, not passed on", Down(vk::kHome, 71, 0, kAlt), ""},
    {"Shift+End", Down(vk::kEnd, 79, 0, kShift), Ext(79)},
    {"Alt+End, not passed on", Down(vk::kEnd, 79, 0, kAlt), ""},
    {"Shift+Page Up", Down(vk::kPrior, 73, 0, kShift), Ext(73)},
    {"Alt+Page Up, not passed on", Down(vk::kPrior, 73, 0, kAlt), ""},
    {"Shift+Page Down", Down(vk::kNext, 81, 0, kShift), Ext(81)},
    {"Alt+Page Down, not passed on", Down(vk::kNext, 81, 0, kAlt), ""},
    {"Shift+Insert", Down(vk::kInsert, 82, 0, kShift), Ext(82)},
    {"Ctrl+Insert, not passed on", Down(vk::kInsert, 82, 0, kCtrl), ""},
    {"Alt+Insert, not passed on", Down(vk::kInsert, 82, 0, kAlt), ""},
    {"Shift+Delete", Down(vk::kDelete, 83, 0, kShift), Ext(83)},
    {"Ctrl+Delete, not passed on", Down(vk::kDelete, 83, 0, kCtrl), ""},
    {"keypad Home, Num Lock off", Down(vk::kHome, 71, 0), Ext(71)},
    // Function keys.
    {"F1", Down(vk::kF1, 59, 0), Ext(59)},
    {"F5 (Wine)", Down(vk::kF1 + 4, 63, 0), Ext(63)},
    {"F10 (Wine)", Down(vk::kF1 + 9, 68, 0), Ext(68)},
    {"F11 (Wine: scan code 87)", Down(vk::kF1 + 10, 87, 0), Ext(133)},
    {"F12 (Wine: scan code 88)", Down(vk::kF12, 88, 0), Ext(134)},
    {"Shift+F1 (Wine)", Down(vk::kF1, 59, 0, kShift), Ext(84)},
    {"Ctrl+F1 (Wine)", Down(vk::kF1, 59, 0, kCtrl), Ext(94)},
    {"Alt+F1 (Wine)", Down(vk::kF1, 59, 0, kAlt), Ext(104)},
    {"Shift+F12 (Wine)", Down(vk::kF12, 88, 0, kShift), Ext(136)},
    {"Ctrl+F12 (Wine)", Down(vk::kF12, 88, 0, kCtrl), Ext(138)},
    {"Alt+F12 (Wine)", Down(vk::kF12, 88, 0, kAlt), Ext(140)},
    {"Ctrl+Shift+F1 as Ctrl", Down(vk::kF1, 59, 0, kCtrl | kShift), Ext(94)},
    // Alt and AltGr with typing keys.
    {"Alt+A (Wine)", Down('A', 30, u'a', kAlt), Ext(30)},
    {"Alt+Shift+A", Down('A', 30, u'A', kAlt | kShift), Ext(30)},
    {"Alt+1 (Wine)", Down('1', 2, u'1', kAlt), Ext(120)},
    {"Alt+=", Down(0xBB, 13, u'=', kAlt), Ext(131)},
    // Alt with the punctuation keys: scan codes the PC does not pass on.
    {"Alt+[, not passed on", Down(0xDB, 26, u'[', kAlt), ""},
    {"Alt+], not passed on", Down(0xDD, 27, u']', kAlt), ""},
    {"Alt+;, not passed on", Down(0xBA, 39, u';', kAlt), ""},
    {"Alt+', not passed on", Down(0xDE, 40, u'\'', kAlt), ""},
    {"Alt+`, not passed on", Down(0xC0, 41, u'`', kAlt), ""},
    {"Alt+\\, not passed on", Down(0xDC, 43, u'\\', kAlt), ""},
    {"Alt+comma, not passed on", Down(0xBC, 51, u',', kAlt), ""},
    {"Alt+., not passed on", Down(0xBE, 52, u'.', kAlt), ""},
    {"Alt+/, not passed on", Down(0xBF, 53, u'/', kAlt), ""},
    {"AltGr+Q on a German layout", Down('Q', 16, u'@', kAltGr), "@"},
    {"AltGr+7 on a German layout", Down('7', 8, u'{', kAltGr), "{"},
    {"AltGr+E on a German layout: the euro sign", Down('E', 18, u'\u20ac', kAltGr), ""},
    {"AltGr+2 on a German layout: squared", Down('2', 3, u'\u00b2', kAltGr), ""},
    {"Alt+keypad 1 3 0 ends when Alt goes up", Up(vk::kMenu, 56, u'\u00e9'), Code(130)},
    // Events that give nothing.
    {"key-up", Up('A', 30, u'a'), ""},
    {"Enter key-up", Up(vk::kReturn, 28, u'\r'), ""},
    {"Alt key-up", Up(vk::kMenu, 56, 0), ""},
    {"Shift alone (Wine)", Down(vk::kShift, 42, 0, kShift), ""},
    {"Ctrl alone (Wine)", Down(vk::kControl, 29, 0, kCtrl), ""},
    {"Alt alone (Wine)", Down(vk::kMenu, 56, 0, kAlt), ""},
    {"right Alt alone, as AltGr", Down(vk::kMenu, 56, 0, kAltGr), ""},
    {"Caps Lock", Down(0x14, 58, 0, 0x0080), ""},
    {"Windows key", Down(0x5B, 91, 0, 0x0100), ""},
    {"Ctrl+Break", Down(0x03, 70, 0, kCtrl), ""},
    {"Pause", Down(0x13, 69, 0), ""},
    {"keypad 5, Num Lock off", Down(0x0C, 76, 0), ""},
    {"Home through tmux (Wine: no key code)", Down(0, 0, 0), ""},
};

// Runs every row through the one conversion function, passing nothing but the event, so a row can
// be added anywhere in the table.
TEST(ConsoleKeys, EventsGiveThePcKeyTexts) {
  for (const KeyCase& c : kCases) {
    // EXPECT rather than ASSERT lets the loop go on after a mismatch, so one run reports all
    // failing rows. The name is streamed because the expressions are the same for each row and
    // would not tell which one failed.
    EXPECT_EQ(KeyForConsoleEvent(c.event), c.key) << c.name;
  }
}

}  // namespace
}  // namespace quad3

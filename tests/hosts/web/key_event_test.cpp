/*
 * Each test lists browser key events beside the key text the program should receive, and
 * ExpectKeys runs the list through KeyTextForEvent. The groups cover typed characters, editing
 * keys, cursor and function keys, shortcuts, and keys left to the browser. An empty expected text
 * means that the event gives the program no key. The last test goes one step further and sends the
 * result through PassedByPc, which applies the PC's own filtering after the translation.
 */
#include "hosts/web/key_event.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "console/pc_keys.h"

namespace quad3 {
namespace {

// One event and the text it must give. The rows name the event's fields, and C++ requires those
// names in declaration order, so shift comes before ctrl, alt, altGraph, meta and textSelected; a
// modifier left out is taken as not held.
struct Case {
  KeyEvent event;
  KeyText expected;
};

// Checks every row even after a failure, since EXPECT_EQ does not stop the test. All rows of a
// group share this one source line, so the message spells out key, code and modifiers to tell
// which row failed.
void ExpectKeys(std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    const KeyEvent& e = c.event;
    EXPECT_EQ(KeyTextForEvent(e), c.expected)
        << "key \"" << e.key << "\" code " << e.code << (e.shift ? " +shift" : "")
        << (e.ctrl ? " +ctrl" : "") << (e.alt ? " +alt" : "") << (e.altGraph ? " +altgraph" : "")
        << (e.meta ? " +meta" : "") << (e.textSelected ? " with a selection" : "");
  }
}

// Takes the number the BIOS reports, which is not always the scan code of the key pressed: F1 is
// 59 alone but 84 with Shift. The expected text is built by ExtendedKey itself, so these tests
// check which number is chosen, not how it is encoded.
KeyText Extended(int scanCode) {
  return ExtendedKey(scanCode);
}

// The text comes from key, not code: Numpad7 gives "7" or Home's 71 depending on what the browser
// puts in key. A UTF-8 character becomes one code page 437 byte, so the two bytes of é turn into
// 0x82. In the AltGr rows ctrl and alt are set as well, so altGraph has to be considered before
// either is treated as a shortcut.
TEST(KeyTextForEvent, CharactersAsTypedInTheLayout) {
  ExpectKeys({
      {{.key = "a", .code = "KeyA"}, "a"},
      {{.key = "A", .code = "KeyA", .shift = true}, "A"},
      {{.key = "1", .code = "Digit1"}, "1"},
      {{.key = ".", .code = "Period"}, "."},
      {{.key = "/", .code = "Slash"}, "/"},
      {{.key = " ", .code = "Space"}, " "},
      // Keypad with Num Lock on types digits, with it off moves.
      {{.key = "7", .code = "Numpad7"}, "7"},
      {{.key = "Home", .code = "Numpad7"}, Extended(71)},
      {{.key = "Clear", .code = "Numpad5"}, ""},
      // Code page 437 has é (130) but neither € nor emoji.
      {{.key = "\xC3\xA9", .code = "Digit2"}, "\x82"},
      {{.key = "\xE2\x82\xAC", .code = "KeyE"}, ""},
      {{.key = "\xF0\x9F\x98\x80", .code = ""}, ""},
      // AltGr composes the layout's character (German AltGr+Q), not a shortcut.
      {{.key = "@", .code = "KeyQ", .ctrl = true, .alt = true, .altGraph = true}, "@"},
      {{.key = "\xE2\x82\xAC", .code = "KeyE", .ctrl = true, .alt = true, .altGraph = true}, ""},
  });
}

// These keys have no single rule for modifiers. Shift leaves Escape alone but turns Tab into 15,
// and Ctrl gives Enter and Backspace other characters but Tab an extended code.
TEST(KeyTextForEvent, EditingKeysAsTheBiosGivesThem) {
  ExpectKeys({
      {{.key = "Enter", .code = "Enter"}, "\r"},
      {{.key = "Enter", .code = "NumpadEnter"}, "\r"},
      {{.key = "Enter", .code = "Enter", .ctrl = true}, "\n"},
      {{.key = "Backspace", .code = "Backspace"}, "\b"},
      {{.key = "Backspace", .code = "Backspace", .ctrl = true}, "\x7f"},
      {{.key = "Backspace", .code = "Backspace", .alt = true}, Extended(14)},
      {{.key = "Escape", .code = "Escape"}, "\x1b"},
      {{.key = "Escape", .code = "Escape", .shift = true}, "\x1b"},
      {{.key = "Tab", .code = "Tab"}, "\t"},
      {{.key = "Tab", .code = "Tab", .shift = true}, Extended(15)},
      {{.key = "Tab", .code = "Tab", .ctrl = true}, Extended(148)},
      {{.key = "Tab", .code = "Tab", .alt = true}, Extended(165)},
  });
}

// Shift changes nothing here, so Shift+Left stays 75. Alt adds 80 to the plain code in these rows:
// Down 80 gives 160, Left 75 gives 155, Delete 83 gives 163. The Ctrl codes follow no such sum, as
// Right 77 gives 116 and Home 71 gives 119.
TEST(KeyTextForEvent, CursorKeysWithEachModifier) {
  ExpectKeys({
      {{.key = "ArrowUp", .code = "ArrowUp"}, Extended(72)},
      {{.key = "ArrowLeft", .code = "ArrowLeft"}, Extended(75)},
      {{.key = "ArrowRight", .code = "ArrowRight"}, Extended(77)},
      {{.key = "ArrowDown", .code = "ArrowDown"}, Extended(80)},
      {{.key = "ArrowLeft", .code = "ArrowLeft", .shift = true}, Extended(75)},
      {{.key = "ArrowUp", .code = "ArrowUp", .ctrl = true}, Extended(141)},
      {{.key = "ArrowDown", .code = "ArrowDown", .alt = true}, Extended(160)},
      // Alt wins over Ctrl, Ctrl over Shift.
      {{.key = "ArrowLeft", .code = "ArrowLeft", .ctrl = true, .alt = true}, Extended(155)},
      {{.key = "ArrowRight", .code = "ArrowRight", .shift = true, .ctrl = true}, Extended(116)},
      {{.key = "Home", .code = "Home"}, Extended(71)},
      {{.key = "Home", .code = "Home", .ctrl = true}, Extended(119)},
      {{.key = "End", .code = "End", .shift = true}, Extended(79)},
      {{.key = "PageUp", .code = "PageUp"}, Extended(73)},
      {{.key = "PageDown", .code = "PageDown", .ctrl = true}, Extended(118)},
      {{.key = "Insert", .code = "Insert"}, Extended(82)},
      {{.key = "Delete", .code = "Delete", .alt = true}, Extended(163)},
  });
}

// F1 to F10 run from 59 to 68, and each modifier shifts the whole block: Shift by 25, Ctrl by 35,
// Alt by 45. So Shift+F10 is 68 + 25 = 93 and Alt+F4 is 62 + 45 = 107.
TEST(KeyTextForEvent, FunctionKeysWithEachModifier) {
  ExpectKeys({
      {{.key = "F1", .code = "F1"}, Extended(59)},
      {{.key = "F5", .code = "F5"}, Extended(63)},
      {{.key = "F10", .code = "F10"}, Extended(68)},
      {{.key = "F1", .code = "F1", .shift = true}, Extended(84)},
      {{.key = "F1", .code = "F1", .ctrl = true}, Extended(94)},
      {{.key = "F4", .code = "F4", .alt = true}, Extended(107)},
      {{.key = "F10", .code = "F10", .shift = true}, Extended(93)},
      {{.key = "F13", .code = "F13"}, ""},
  });
}

// With Alt a letter gives the scan code of its position, whatever the layout or Shift produced.
// The top row is moved up by 118: the 1 key, scan code 2, gives 120, and the = key, scan code 13,
// gives 131.
TEST(KeyTextForEvent, CtrlAndAltFormsFollowTheKeyPosition) {
  ExpectKeys({
      {{.key = "c", .code = "KeyC", .ctrl = true}, "\x03"},
      {{.key = "[", .code = "BracketLeft", .ctrl = true}, "\x1b"},
      {{.key = "\\", .code = "Backslash", .ctrl = true}, "\x1c"},
      {{.key = " ", .code = "Space", .ctrl = true}, " "},
      // A Russian layout types "с" on the C key; Ctrl+C is still key 3.
      {{.key = "\xD1\x81", .code = "KeyC", .ctrl = true}, "\x03"},
      {{.key = "x", .code = "KeyX", .alt = true}, Extended(45)},
      {{.key = "Q", .code = "KeyQ", .shift = true, .alt = true}, Extended(16)},
      {{.key = "1", .code = "Digit1", .alt = true}, Extended(120)},
      {{.key = "=", .code = "Equal", .alt = true}, Extended(131)},
      // A Mac's Option+A types "å"; the PC reads it as Alt+A.
      {{.key = "\xC3\xA5", .code = "KeyA", .alt = true}, Extended(30)},
      {{.key = " ", .code = "Space", .alt = true}, ""},
  });
}

// An empty text for Ctrl+V or F11 leaves the key to the browser, while for Shift alone, Dead or
// Process there is simply no character yet. The Cyrillic row has code KeyA, so the Ctrl rule too
// goes by position. Adding Alt takes a combination out of the browser's set: Ctrl+Alt+A gives 30.
TEST(KeyTextForEvent, LeavesTheBrowserItsOwnKeys) {
  ExpectKeys({
      // Ctrl+C copies while text is selected, and is key 3 otherwise.
      {{.key = "c", .code = "KeyC", .ctrl = true, .textSelected = true}, ""},
      {{.key = "C", .code = "KeyC", .shift = true, .ctrl = true, .textSelected = true}, ""},
      // Its shortcuts: Ctrl with any other letter, a digit, + - or =, and
      // F11 and F12, whatever the modifiers. So Ctrl+H and Ctrl+M are neither
      // Backspace nor Enter.
      {{.key = "v", .code = "KeyV", .ctrl = true}, ""},
      {{.key = "h", .code = "KeyH", .ctrl = true}, ""},
      {{.key = "m", .code = "KeyM", .ctrl = true}, ""},
      {{.key = "T", .code = "KeyT", .shift = true, .ctrl = true}, ""},
      {{.key = "\xD1\x84", .code = "KeyA", .ctrl = true}, ""},
      {{.key = "1", .code = "Digit1", .ctrl = true}, ""},
      {{.key = "^", .code = "Digit6", .shift = true, .ctrl = true}, ""},
      {{.key = "-", .code = "Minus", .ctrl = true}, ""},
      {{.key = "=", .code = "Equal", .ctrl = true}, ""},
      {{.key = "+", .code = "Equal", .shift = true, .ctrl = true}, ""},
      {{.key = "+", .code = "NumpadAdd", .ctrl = true}, ""},
      {{.key = "F11", .code = "F11"}, ""},
      {{.key = "F12", .code = "F12", .shift = true, .ctrl = true}, ""},
      // Ctrl+Alt and AltGr forms stay the program's.
      {{.key = "a", .code = "KeyA", .ctrl = true, .alt = true}, Extended(30)},
      {{.key = "c", .code = "KeyC", .meta = true}, ""},
      {{.key = "ArrowLeft", .code = "ArrowLeft", .meta = true}, ""},
      {{.key = "Shift", .code = "ShiftLeft", .shift = true}, ""},
      {{.key = "Control", .code = "ControlLeft", .ctrl = true}, ""},
      {{.key = "Alt", .code = "AltLeft", .alt = true}, ""},
      {{.key = "AltGraph", .code = "AltRight", .altGraph = true}, ""},
      {{.key = "CapsLock", .code = "CapsLock"}, ""},
      {{.key = "Dead", .code = "BracketLeft"}, ""},
      {{.key = "Process", .code = "KeyA"}, ""},
      {{.key = "Unidentified", .code = ""}, ""},
  });
}

// The page moves the focus off the screen with Alt+Up, which must be a
// combination the PC swallows, so that no key the program could get is taken.
TEST(KeyTextForEvent, TheFocusKeyIsNoPcKey) {
  const KeyEvent altUp{.key = "ArrowUp", .code = "ArrowUp", .alt = true};
  // Without this check the next one could pass merely because the translation had no text for
  // Alt+Up. Together they show that the key is translated and then dropped by the PC's filter.
  EXPECT_FALSE(KeyTextForEvent(altUp).empty());
  EXPECT_TRUE(PassedByPc(KeyTextForEvent(altUp)).empty());
}

}  // namespace
}  // namespace quad3

#pragma once
// Windows console key events as PC key texts. Pure and free of <windows.h>,
// so the whole mapping is tested as a table on every platform; the host
// copies each KEY_EVENT_RECORD into a ConsoleKeyEvent.

#include <cstdint>

#include "console/pc_keys.h"

namespace quad3 {

// Win32 values the mapping reads, as documented for KEY_EVENT_RECORD
// (wincon.h) and the virtual-key codes (winuser.h). The host checks them
// against the real headers at compile time.
namespace vk {
inline constexpr std::uint16_t kBack = 0x08;
inline constexpr std::uint16_t kTab = 0x09;
inline constexpr std::uint16_t kReturn = 0x0D;
inline constexpr std::uint16_t kShift = 0x10;
inline constexpr std::uint16_t kControl = 0x11;
inline constexpr std::uint16_t kMenu = 0x12;  // Alt
inline constexpr std::uint16_t kEscape = 0x1B;
inline constexpr std::uint16_t kPrior = 0x21;  // Page Up
inline constexpr std::uint16_t kNext = 0x22;   // Page Down
inline constexpr std::uint16_t kEnd = 0x23;
inline constexpr std::uint16_t kHome = 0x24;
inline constexpr std::uint16_t kLeft = 0x25;
inline constexpr std::uint16_t kUp = 0x26;
inline constexpr std::uint16_t kRight = 0x27;
inline constexpr std::uint16_t kDown = 0x28;
inline constexpr std::uint16_t kInsert = 0x2D;
inline constexpr std::uint16_t kDelete = 0x2E;
inline constexpr std::uint16_t k2 = 0x32;  // the digit keys are their ASCII digits
inline constexpr std::uint16_t kF1 = 0x70;
inline constexpr std::uint16_t kF12 = 0x7B;
}  // namespace vk

namespace control_state {
inline constexpr std::uint32_t kRightAlt = 0x0001;
inline constexpr std::uint32_t kLeftAlt = 0x0002;
inline constexpr std::uint32_t kRightCtrl = 0x0004;
inline constexpr std::uint32_t kLeftCtrl = 0x0008;
inline constexpr std::uint32_t kShift = 0x0010;
}  // namespace control_state

// The fields of one KEY_EVENT_RECORD.
struct ConsoleKeyEvent {
  bool keyDown = true;
  std::uint16_t virtualKey = 0;
  std::uint16_t scanCode = 0;
  char16_t character = 0;  // one UTF-16 unit, 0 when the key types none
  std::uint32_t controlState = 0;
};

// The key text the PC's BIOS gives for this event, or the empty text: for
// key-ups (except the one that ends an Alt+keypad character), modifier-only
// presses, keys the PC does not pass on and characters outside code page 437.
KeyText KeyForConsoleEvent(const ConsoleKeyEvent& event);

}  // namespace quad3

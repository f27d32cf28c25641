#pragma once
// Keys that have arrived and wait for the program to take them, as the PC's
// keyboard buffer held them. Pure, so a host only has to read its input into it.

#include <cstddef>
#include <deque>

#include "console/key_text.h"

namespace quad3 {

// How many keys a keyboard's type-ahead holds; a key that arrives when this
// many wait is dropped. The PC's buffer held 15, so a held key or a paste never
// leaves minutes of answers queued in front of the next key the user presses.
inline constexpr std::size_t kTypeAheadKeys = 15;

// The keyboard's type-ahead: a bounded queue of key texts, oldest first.
class TypeAheadBuffer {
 public:
  explicit TypeAheadBuffer(std::size_t capacity = kTypeAheadKeys) : capacity_(capacity) {}

  // Keeps `key` if there is room; the empty text (no key) is never kept.
  void Push(KeyText key);
  // Removes and returns the oldest key waiting, or the empty text when none is.
  KeyText Pop();
  // How many more keys fit.
  std::size_t Room() const { return keys_.size() < capacity_ ? capacity_ - keys_.size() : 0; }

 private:
  std::size_t capacity_;
  std::deque<KeyText> keys_;
};

}  // namespace quad3

#pragma once
// Keys that have arrived and wait for the program to take them, as the PC's
// keyboard buffer held them, and the bytes of a pipe, which wait without a
// bound. Pure, so a host only has to read its input into them.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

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
  // The oldest key waiting, or the empty text when none is.
  KeyText Take();
  // How many more keys fit.
  std::size_t Room() const { return keys_.size() < capacity_ ? capacity_ - keys_.size() : 0; }

 private:
  std::size_t capacity_;
  std::deque<KeyText> keys_;
};

// Input a host reads as bytes and that turns into keys: a terminal's, or a pipe's.
class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // Bytes that arrived at `now` (time on any steady clock).
  virtual void Feed(std::string_view bytes, std::chrono::nanoseconds now) = 0;
  // The oldest key waiting, or the empty text when none is.
  virtual KeyText Take(std::chrono::nanoseconds now) = 0;
  // When bytes still waiting turn into a key by time alone (a lone Escape).
  virtual std::optional<std::chrono::nanoseconds> Deadline() const = 0;
  // How many more bytes can be read without a key being dropped.
  virtual std::size_t Room() const = 0;
};

// A script: every byte is one key, and none is ever dropped.
class PipedKeys final : public ByteInput {
 public:
  void Feed(std::string_view bytes, std::chrono::nanoseconds now) override;
  KeyText Take(std::chrono::nanoseconds now) override;
  std::optional<std::chrono::nanoseconds> Deadline() const override { return std::nullopt; }
  std::size_t Room() const override;

 private:
  // The bytes not yet taken, from `next_` on.
  std::string bytes_;
  std::size_t next_ = 0;
};

}  // namespace quad3

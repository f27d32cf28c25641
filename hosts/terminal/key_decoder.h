#pragma once
// Turns the bytes a terminal sends into PC key texts. Pure: bytes and the time
// they arrived go in, key texts come out, so every terminal's variants can be
// tested from one table without a terminal.

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_text.h"

namespace quad3 {

class KeyDecoder {
 public:
  // How long a lone Escape waits for the rest of a sequence before it counts as the Escape key.
  static constexpr std::chrono::nanoseconds kEscapeTimeout = std::chrono::milliseconds(25);

  // Bytes that arrived at `now` (time on any steady clock).
  void Feed(std::string_view bytes, std::chrono::nanoseconds now);

  // The next complete key, or the empty text when none is complete yet.
  // Sequences that stand for no PC key are consumed and give nothing.
  KeyText Next(std::chrono::nanoseconds now);

  // When bytes are pending that only time can resolve (a lone Escape), the
  // moment they resolve; the caller waits no longer than that for more input.
  // A moment already past when a complete key is waiting; none when idle.
  std::optional<std::chrono::nanoseconds> Deadline() const;

 private:
  // Decodes from the front of pending_ until a key is given; the empty text
  // when pending_ runs out or the rest must wait for more bytes. `stale`:
  // no more bytes will come in time to finish a sequence.
  KeyText DecodeNext(bool stale);
  // Drops the rest of an over-long sequence, arriving after it was cut off.
  void DropSkippedBytes();

  // Keys decoded from bytes that went stale before newer bytes arrived.
  std::deque<KeyText> ready_;

  // Bytes not yet turned into keys, oldest first; at most the start of one
  // unfinished sequence when no key is complete.
  std::string pending_;
  // When the newest byte arrived: an unfinished sequence is given up (or a
  // lone Escape taken as the key) once kEscapeTimeout has passed since then.
  std::chrono::nanoseconds lastByteAt_{0};
  // Inside a sequence too long to keep, whose remaining bytes are dropped.
  bool skipping_ = false;
  bool skipAfterIntermediate_ = false;
};

}  // namespace quad3

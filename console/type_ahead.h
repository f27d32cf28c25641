#pragma once
// Keys that have arrived and wait for the program to take them, as the PC's
// keyboard buffer held them. Pure: bytes and the time they arrived go in, key
// texts come out, so a host only has to read its input into it.

#include <chrono>
#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_decoder.h"

namespace quad3 {

// How many keys a keyboard's type-ahead holds; a key that arrives when this
// many wait is dropped. The PC's buffer held 15, so a held key or a paste never
// leaves minutes of answers queued in front of the next key the user presses.
inline constexpr std::size_t kTypeAheadKeys = 15;

class TypeAheadBuffer {
 public:
  enum class Source {
    kKeyboard,  // what a terminal sends: decoded into keys, at most `capacity` wait
    kKeyTexts,  // key texts one after another, from a host told of each key
                // press; at most `capacity` wait
    kPipe,      // a script: every byte is one key, and none is ever dropped
  };

  explicit TypeAheadBuffer(Source source, std::size_t capacity = kTypeAheadKeys);

  // Bytes that arrived at `now` (time on any steady clock).
  void Feed(std::string_view bytes, std::chrono::nanoseconds now);
  // The oldest key waiting, or the empty text when none is.
  KeyText Take(std::chrono::nanoseconds now);
  // When bytes still waiting turn into a key by time alone (a lone Escape).
  std::optional<std::chrono::nanoseconds> Deadline() const;
  // How many more bytes can be read without a key being dropped: each byte
  // gives at most one key. Unbounded for a pipe.
  std::size_t Room() const;

 private:
  // Moves the keys the decoder has finished into the buffer, dropping those
  // that find it full.
  void Collect(std::chrono::nanoseconds now);
  // Keeps `key` (none when empty) if there is room.
  void Keep(KeyText key);

  Source source_;
  std::size_t capacity_;
  KeyDecoder decoder_;
  std::deque<KeyText> keys_;
  // The start of a key text still waiting for its second byte.
  std::string partialKeyText_;
  // A pipe's bytes not yet taken, from `pipeNext_` on.
  std::string pipeBytes_;
  std::size_t pipeNext_ = 0;
};

}  // namespace quad3

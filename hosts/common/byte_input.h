#pragma once
// Input a host reads as bytes and that turns into keys: a terminal's, or a
// pipe's, whose bytes wait without a bound. Pure, so a host only has to read
// its input into it.

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "console/key_text.h"

namespace quad3 {

class ByteInput {
 public:
  virtual ~ByteInput() = default;
  // Bytes that arrived at `now` (time on any steady clock).
  virtual void Feed(std::string_view bytes, std::chrono::nanoseconds now) = 0;
  // Removes and returns the oldest key waiting at `now`, or the empty text
  // when none is.
  virtual KeyText NextKey(std::chrono::nanoseconds now) = 0;
  // When bytes still waiting turn into a key by time alone (a lone Escape).
  virtual std::optional<std::chrono::nanoseconds> Deadline() const = 0;
  // How many more bytes can be read without a key being dropped.
  virtual std::size_t Room() const = 0;
};

// A script: every byte is one key, and none is ever dropped.
class PipedKeys final : public ByteInput {
 public:
  void Feed(std::string_view bytes, std::chrono::nanoseconds now) override;
  KeyText NextKey(std::chrono::nanoseconds now) override;
  std::optional<std::chrono::nanoseconds> Deadline() const override { return std::nullopt; }
  std::size_t Room() const override;

 private:
  // The bytes not yet taken, from `next_` on.
  std::string bytes_;
  std::size_t next_ = 0;
};

}  // namespace quad3

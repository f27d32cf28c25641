#pragma once
// A terminal's keyboard: the bytes it sends, decoded into PC keys that wait
// in a type-ahead. Pure, like the decoder.

#include <chrono>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

#include "console/type_ahead.h"
#include "hosts/common/byte_input.h"
#include "hosts/terminal/key_decoder.h"

namespace quad3 {

class TerminalKeyboard final : public ByteInput {
 public:
  explicit TerminalKeyboard(std::size_t capacity = kTypeAheadKeys) : keys_(capacity) {}

  void Feed(std::string_view bytes, std::chrono::nanoseconds now) override;
  KeyText NextKey(std::chrono::nanoseconds now) override;
  std::optional<std::chrono::nanoseconds> Deadline() const override { return decoder_.Deadline(); }
  // Each byte gives at most one key.
  std::size_t Room() const override { return keys_.Room(); }

 private:
  // Moves the keys the decoder has finished into the type-ahead, dropping
  // those that find it full.
  void Collect(std::chrono::nanoseconds now);

  KeyDecoder decoder_;
  TypeAheadBuffer keys_;
};

// What keys are read from: a terminal's keyboard holding at most `capacity`
// keys, or when input is no keyboard, a pipe.
std::unique_ptr<ByteInput> MakeByteInput(bool keyboard, std::size_t capacity = kTypeAheadKeys);

}  // namespace quad3

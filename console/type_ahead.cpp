#include "console/type_ahead.h"

#include <limits>
#include <utility>

#include "console/key_table.h"

namespace quad3 {

TypeAheadBuffer::TypeAheadBuffer(Source source, std::size_t capacity)
    : source_(source), capacity_(capacity) {}

void TypeAheadBuffer::Feed(std::string_view bytes, std::chrono::nanoseconds now) {
  if (source_ == Source::kPipe) {
    // Taken bytes are only let go of once all are, so taking stays cheap.
    if (pipeNext_ == pipeBytes_.size()) {
      pipeBytes_.clear();
      pipeNext_ = 0;
    }
    pipeBytes_.append(bytes);
    return;
  }
  if (source_ == Source::kKeyTexts) {
    // An extended key's text is code 0 and its scan code.
    for (const char byte : bytes) {
      partialKeyText_ += byte;
      if (partialKeyText_ == std::string_view("\0", 1)) continue;
      // The PC itself swallows some keys; decoded ones were checked already.
      Keep(PassedByPc(std::exchange(partialKeyText_, {})));
    }
    return;
  }
  decoder_.Feed(bytes, now);
  Collect(now);
}

KeyText TypeAheadBuffer::Take(std::chrono::nanoseconds now) {
  if (source_ == Source::kPipe) {
    if (pipeNext_ == pipeBytes_.size()) return {};
    return KeyText(1, pipeBytes_[pipeNext_++]);
  }
  Collect(now);
  if (keys_.empty()) return {};
  KeyText key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

std::optional<std::chrono::nanoseconds> TypeAheadBuffer::Deadline() const {
  if (source_ != Source::kKeyboard) return std::nullopt;
  return decoder_.Deadline();
}

std::size_t TypeAheadBuffer::Room() const {
  if (source_ == Source::kPipe) return std::numeric_limits<std::size_t>::max();
  return keys_.size() < capacity_ ? capacity_ - keys_.size() : 0;
}

void TypeAheadBuffer::Collect(std::chrono::nanoseconds now) {
  for (KeyText key = decoder_.Next(now); !key.empty(); key = decoder_.Next(now)) {
    Keep(std::move(key));
  }
}

void TypeAheadBuffer::Keep(KeyText key) {
  if (!key.empty() && keys_.size() < capacity_) keys_.push_back(std::move(key));
}

}  // namespace quad3

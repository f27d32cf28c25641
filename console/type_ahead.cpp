#include "console/type_ahead.h"

#include <limits>
#include <utility>

namespace quad3 {

void TypeAheadBuffer::Push(KeyText key) {
  if (!key.empty() && keys_.size() < capacity_) keys_.push_back(std::move(key));
}

KeyText TypeAheadBuffer::Take() {
  if (keys_.empty()) return {};
  KeyText key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void PipedKeys::Feed(std::string_view bytes, std::chrono::nanoseconds) {
  // Taken bytes are only let go of once all are, so taking stays cheap.
  if (next_ == bytes_.size()) {
    bytes_.clear();
    next_ = 0;
  }
  bytes_.append(bytes);
}

KeyText PipedKeys::Take(std::chrono::nanoseconds) {
  if (next_ == bytes_.size()) return {};
  return KeyText(1, bytes_[next_++]);
}

std::size_t PipedKeys::Room() const {
  return std::numeric_limits<std::size_t>::max();
}

}  // namespace quad3

/*
 * Push appends to a deque and Pop takes from its front.
 */
#include "console/type_ahead.h"

#include <utility>

namespace quad3 {

void TypeAheadBuffer::Push(KeyText key) {
  if (!key.empty() && keys_.size() < capacity_) keys_.push_back(std::move(key));
}

KeyText TypeAheadBuffer::Pop() {
  if (keys_.empty()) return {};
  // Moved out first, since pop_front destroys the element.
  KeyText key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

}  // namespace quad3

#include "console/type_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quad3 {
namespace {

using Keys = std::vector<KeyText>;

Keys TakeAll(TypeAheadBuffer& buffer) {
  Keys keys;
  for (KeyText key; !(key = buffer.Pop()).empty();) keys.push_back(key);
  return keys;
}

void Push(TypeAheadBuffer& buffer, const Keys& keys) {
  for (const KeyText& key : keys) buffer.Push(key);
}

Keys Letters(char from, std::size_t count) {
  Keys keys;
  for (std::size_t i = 0; i < count; ++i) keys.emplace_back(1, static_cast<char>(from + i));
  return keys;
}

// A held key or a paste: the oldest keys stay, in order; the ones that find
// the buffer full are gone for good, even once there is room again.
TEST(TypeAhead, KeepsTheOldestKeysAndDropsTheRest) {
  TypeAheadBuffer buffer;
  Push(buffer, Letters('a', 10));
  buffer.Push("");
  Push(buffer, Letters('k', 10));
  EXPECT_EQ(buffer.Room(), 0u);
  EXPECT_EQ(buffer.Pop(), "a");
  EXPECT_EQ(buffer.Room(), 1u);
  Push(buffer, Letters('u', 2));
  Keys want = Letters('b', kTypeAheadKeys - 1);
  want.emplace_back("u");
  EXPECT_EQ(TakeAll(buffer), want);
  EXPECT_EQ(buffer.Room(), kTypeAheadKeys);
}

}  // namespace
}  // namespace quad3

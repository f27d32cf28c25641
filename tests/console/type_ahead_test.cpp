#include "console/type_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quad3 {
namespace {

using std::chrono::milliseconds;
using Keys = std::vector<KeyText>;

Keys TakeAll(TypeAheadBuffer& buffer) {
  Keys keys;
  for (KeyText key; !(key = buffer.Take()).empty();) keys.push_back(key);
  return keys;
}

Keys TakeAll(PipedKeys& pipe) {
  Keys keys;
  for (KeyText key; !(key = pipe.Take(milliseconds(0))).empty();) keys.push_back(key);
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
  EXPECT_EQ(buffer.Take(), "a");
  EXPECT_EQ(buffer.Room(), 1u);
  Push(buffer, Letters('u', 2));
  Keys want = Letters('b', kTypeAheadKeys - 1);
  want.emplace_back("u");
  EXPECT_EQ(TakeAll(buffer), want);
  EXPECT_EQ(buffer.Room(), kTypeAheadKeys);
}

// A script is no typist outrunning the program: every byte is a key of its
// own, sequences are not decoded, and none is ever dropped.
TEST(TypeAhead, PipedKeysAreNeverDropped) {
  PipedKeys pipe;
  std::string script;
  for (int i = 0; i < 1000; ++i) script += static_cast<char>('0' + i % 10);
  pipe.Feed("\x1b[A", milliseconds(0));
  pipe.Feed(script, milliseconds(0));
  const Keys keys = TakeAll(pipe);
  ASSERT_EQ(keys.size(), 3 + script.size());
  EXPECT_EQ(keys[0], "\x1b");
  EXPECT_EQ(keys[1], "[");
  EXPECT_EQ(keys[2], "A");
  std::string rest;
  for (std::size_t i = 3; i < keys.size(); ++i) rest += keys[i];
  EXPECT_EQ(rest, script);
  EXPECT_FALSE(pipe.Deadline().has_value());
}

}  // namespace
}  // namespace quad3

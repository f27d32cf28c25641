#include "console/type_ahead.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quad3 {
namespace {

using std::chrono::milliseconds;
using Keys = std::vector<KeyText>;
using Source = TypeAheadBuffer::Source;

Keys TakeAll(TypeAheadBuffer& buffer, std::chrono::nanoseconds now) {
  Keys keys;
  for (KeyText key; !(key = buffer.Take(now)).empty();) keys.push_back(key);
  return keys;
}

Keys Letters(char from, std::size_t count) {
  Keys keys;
  for (std::size_t i = 0; i < count; ++i) keys.emplace_back(1, static_cast<char>(from + i));
  return keys;
}

// A held key or a paste: the oldest keys stay, in order; the ones that find
// the buffer full are gone for good, even once there is room again.
TEST(TypeAhead, KeepsTheOldestKeysAndDropsTheRest) {
  TypeAheadBuffer buffer(Source::kKeyboard);
  buffer.Feed("abcdefghij", milliseconds(0));
  buffer.Feed("klmnopqrst", milliseconds(10));
  EXPECT_EQ(buffer.Room(), 0u);
  EXPECT_EQ(buffer.Take(milliseconds(20)), "a");
  EXPECT_EQ(buffer.Room(), 1u);
  buffer.Feed("uv", milliseconds(30));
  Keys want = Letters('b', kTypeAheadKeys - 1);
  want.emplace_back("u");
  EXPECT_EQ(TakeAll(buffer, milliseconds(40)), want);
  EXPECT_EQ(buffer.Room(), kTypeAheadKeys);
}

// The bound counts keys, not bytes: a sequence is one key, and a lone Escape
// becomes one once its deadline has passed.
TEST(TypeAhead, CountsDecodedKeys) {
  TypeAheadBuffer buffer(Source::kKeyboard);
  std::string arrows;
  for (std::size_t i = 0; i < kTypeAheadKeys; ++i) arrows += "\x1b[A";
  buffer.Feed(arrows + "\x1b[B", milliseconds(0));
  const Keys keys = TakeAll(buffer, milliseconds(0));
  EXPECT_EQ(keys, Keys(kTypeAheadKeys, KeyText("\0H", 2)));

  buffer.Feed("\x1b", milliseconds(100));
  EXPECT_EQ(buffer.Take(milliseconds(100)), "");
  ASSERT_TRUE(buffer.Deadline().has_value());
  EXPECT_EQ(*buffer.Deadline(), milliseconds(100) + KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(buffer.Take(*buffer.Deadline()), "\x1b");
  EXPECT_FALSE(buffer.Deadline().has_value());
}

// A script is no typist outrunning the program: every byte is a key of its
// own, sequences are not decoded, and none is ever dropped.
TEST(TypeAhead, PipedKeysAreNeverDropped) {
  TypeAheadBuffer buffer(Source::kPipe);
  std::string script;
  for (int i = 0; i < 1000; ++i) script += static_cast<char>('0' + i % 10);
  buffer.Feed("\x1b[A", milliseconds(0));
  buffer.Feed(script, milliseconds(0));
  const Keys keys = TakeAll(buffer, milliseconds(0));
  ASSERT_EQ(keys.size(), 3 + script.size());
  EXPECT_EQ(keys[0], "\x1b");
  EXPECT_EQ(keys[1], "[");
  EXPECT_EQ(keys[2], "A");
  std::string rest;
  for (std::size_t i = 3; i < keys.size(); ++i) rest += keys[i];
  EXPECT_EQ(rest, script);
  EXPECT_FALSE(buffer.Deadline().has_value());
}

}  // namespace
}  // namespace quad3

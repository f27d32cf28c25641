#include "hosts/common/byte_input.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace quad3 {
namespace {

using std::chrono::milliseconds;

// A script is no typist outrunning the program: every byte is a key of its
// own, sequences are not decoded, and none is ever dropped.
TEST(PipedKeys, AreNeverDropped) {
  PipedKeys pipe;
  std::string script;
  for (int i = 0; i < 1000; ++i) script += static_cast<char>('0' + i % 10);
  pipe.Feed("\x1b[A", milliseconds(0));
  pipe.Feed(script, milliseconds(0));
  std::vector<KeyText> keys;
  for (KeyText key; !(key = pipe.NextKey(milliseconds(0))).empty();) keys.push_back(key);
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

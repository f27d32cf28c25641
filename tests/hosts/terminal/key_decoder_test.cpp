#include "hosts/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "hosts/terminal/terminal_keyboard.h"

namespace quad3 {
namespace {

using std::chrono::milliseconds;
using Time = std::chrono::nanoseconds;
using Keys = std::vector<KeyText>;

KeyText Ext(int scanCode) {
  return KeyText{'\0', static_cast<char>(scanCode)};
}
KeyText Code(int code) {
  return KeyText(1, static_cast<char>(code));
}

Keys Drain(KeyDecoder& decoder, Time now) {
  Keys keys;
  for (KeyText key; !(key = decoder.Next(now)).empty();) keys.push_back(key);
  return keys;
}

void Append(Keys& to, const Keys& more) {
  to.insert(to.end(), more.begin(), more.end());
}

// All bytes in one read, then keys taken before and after the timeout.
Keys DecodeInOneRead(const std::string& bytes) {
  KeyDecoder decoder;
  const Time start = milliseconds(1000);
  decoder.Feed(bytes, start);
  Keys keys = Drain(decoder, start);
  Append(keys, Drain(decoder, start + KeyDecoder::kEscapeTimeout));
  return keys;
}

// One read per byte, 1 ms apart, keys taken after each read.
Keys DecodeByteByByte(const std::string& bytes) {
  KeyDecoder decoder;
  Keys keys;
  Time now = milliseconds(1000);
  for (char byte : bytes) {
    now += milliseconds(1);
    decoder.Feed(std::string(1, byte), now);
    Append(keys, Drain(decoder, now));
  }
  Append(keys, Drain(decoder, now + KeyDecoder::kEscapeTimeout));
  return keys;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  Keys keys;
};

// Modified keys give the PC's own modified scan codes; those the PC does not
// pass on (Ctrl+Up 141, Alt+arrows 152-163) give nothing.
const std::vector<DecodeCase> kCases = {
    // Plain bytes.
    {"Enter is CR", "\r", {Code(13)}},
    {"DEL and BS are both Backspace", "\x7f\b", {Code(8), Code(8)}},
    {"Tab, Ctrl+C, printable as typed", "\t\x03 aZ~", {Code(9), Code(3), " ", "a", "Z", "~"}},
    {"NUL is Ctrl+@ 0+3", std::string(1, '\0'), {Ext(3)}},
    // xterm normal and application cursor modes.
    {"xterm CSI cursor keys",
     "\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1b[F",
     {Ext(72), Ext(80), Ext(77), Ext(75), Ext(71), Ext(79)}},
    {"xterm SS3 cursor keys",
     "\x1bOA\x1bOB\x1bOC\x1bOD\x1bOH\x1bOF",
     {Ext(72), Ext(80), Ext(77), Ext(75), Ext(71), Ext(79)}},
    {"xterm SS3 F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
    {"application keypad", "\x1bOq\x1bOn\x1bOy\x1bOM", {"1", ".", "9", Code(13)}},
    {"Shift+Tab", "\x1b[Z", {Ext(15)}},
    // vt220 numbered keys.
    {"vt220 editing keys",
     "\x1b[1~\x1b[2~\x1b[3~\x1b[4~\x1b[5~\x1b[6~",
     {Ext(71), Ext(82), Ext(83), Ext(79), Ext(73), Ext(81)}},
    {"vt220 F5-F12",
     "\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~\x1b[23~\x1b[24~",
     {Ext(63), Ext(64), Ext(65), Ext(66), Ext(67), Ext(68), Ext(133), Ext(134)}},
    // Linux console.
    {"Linux console F1-F5",
     "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
     {Ext(59), Ext(60), Ext(61), Ext(62), Ext(63)}},
    // rxvt.
    {"rxvt Home, End, F1", "\x1b[7~\x1b[8~\x1b[11~", {Ext(71), Ext(79), Ext(59)}},
    {"rxvt Shift+arrows are the plain arrows", "\x1b[a\x1b[d", {Ext(72), Ext(75)}},
    {"rxvt Ctrl+arrows", "\x1bOd\x1bOc\x1bOa", {Ext(115), Ext(116)}},
    {"rxvt $ ^ @ suffixes",
     "\x1b[2$\x1b[5^\x1b[7^\x1b[11^\x1b[3@",
     {Ext(82), Ext(132), Ext(119), Ext(94)}},
    // xterm modifier forms.
    {"Ctrl+cursor keys",
     "\x1b[1;5D\x1b[1;5C\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
     {Ext(115), Ext(116), Ext(119), Ext(117), Ext(132), Ext(118)}},
    {"Shift, Ctrl, Alt + F-keys",
     "\x1b[1;2P\x1b[15;2~\x1b[1;5P\x1b[21;5~\x1b[1;3P\x1b[24;3~",
     {Ext(84), Ext(88), Ext(94), Ext(103), Ext(104), Ext(140)}},
    {"old SS3 modifier form", "\x1bO5P\x1bO2Q", {Ext(94), Ext(85)}},
    {"Shift+arrow plain, Ctrl+Shift as Ctrl, Alt/Meta+arrow nothing",
     "\x1b[1;2A\x1b[1;6C\x1b[1;3A\x1b[1;9B",
     {Ext(72), Ext(116)}},
    {"Escape-prefixed sequence is Alt+key", "\x1b\x1bOP\x1b\x1b[D", {Ext(104)}},
    // Escape with a key after it.
    {"Escape then letter or digit is Alt+key",
     "\x1bx\x1bQ\x1b"
     "1\x1b=",
     {Ext(45), Ext(16), Ext(120), Ext(131)}},
    {"Escape then a key with no Alt form is both keys", "\x1b!", {Code(27), "!"}},
    // Alt with Enter, Backspace, Escape or punctuation: nothing, as on the PC.
    {"Alt with a key the PC does not pass on is nothing, the key after it stands",
     "\x1b\ry\x1b\x7f\x1b\b\x1b]\x1b;\x1b'\x1b`\x1b\\\x1b,\x1b.\x1b/n",
     {"y", "n"}},
    {"lone Escape", "\x1b", {Code(27)}},
    {"two Escapes at once are Alt+Escape, nothing", "\x1b\x1b", {}},
    {"Escape [ alone is Alt+[, nothing", "\x1b[", {}},
    {"Escape [ then a key is Alt+[ and the key", "\x1b[\r", {Code(13)}},
    {"Escape O alone is Alt+O", "\x1bO", {Ext(24)}},
    // Sequences that are no PC key are consumed whole, never the key after them.
    {"unknown CSI", "\x1b[?25hq\x1b[1;5Xr\x1b[99~s", {"q", "r", "s"}},
    {"bracketed paste markers", "\x1b[200~4\x1b[201~", {"4"}},
    {"SGR mouse report", "\x1b[<0;12;5Mq", {"q"}},
    {"unfinished sequence interrupted by a key", "\x1b[1;\ra", {Code(13), "a"}},
    {"over-long sequence dropped to its final byte", "\x1b[" + std::string(100, '1') + "ma", {"a"}},
    {"unfinished sequence at the end gives nothing", "\x1b[1;5", {}},
    // Found by fuzzing: an over-long sequence was cut differently when split
    // across reads (the rxvt '$' rule and a parameter after an intermediate).
    {"over-long sequence with a parameter after an intermediate",
     "\x1b[" + std::string(31, ';') + "(5",
     {"5"}},
    {"over-long digits ending in $ are no rxvt key", "\x1b[" + std::string(40, '4') + "$x", {}},
    // UTF-8.
    {"UTF-8 to code page 437",
     "\xc3\xa9\xc2\xa3\xe2\x96\x91\xce\xb1",
     {Code(130), Code(156), Code(176), Code(224)}},
    {"253 is discarded, no-cp437 characters give nothing",
     "\xc2\xb2\xe2\x82\xac\xf0\x9f\x98\x80z",
     {"z"}},
    // Invalid UTF-8 must neither crash nor hang nor swallow the next key.
    {"invalid UTF-8 dropped",
     "\xff\xc3(\xe2\x82"
     "a\xc0\xaf\xed\xa0\x80\xe9"
     "b\x80\xc3",
     {"(", "a", "b"}},
    // Keys typed while busy arrive in one read and keep their order.
    {"order kept across many keys",
     "14.2\x7f"
     "5\x1b[D\x1bOC\r\x1b[[A\xc3\xa9y\x1b",
     {"1", "4", ".", "2", Code(8), "5", Ext(75), Ext(77), Code(13), Ext(59), Code(130), "y",
      Code(27)}},
};

TEST(KeyDecoder, DecodesEveryTerminalForm) {
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeInOneRead(c.bytes), c.keys);
  }
}

// A sequence split across reads must decode as if read at once.
TEST(KeyDecoder, DecodesTheSameWhenEveryByteIsItsOwnRead) {
  for (const DecodeCase& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DecodeByteByByte(c.bytes), c.keys);
  }
}

TEST(KeyDecoder, LoneEscapeResolvesAtTheTimeoutNotBefore) {
  KeyDecoder decoder;
  const Time start = milliseconds(500);
  decoder.Feed("\x1b", start);
  EXPECT_EQ(decoder.Next(start), "");
  EXPECT_EQ(decoder.Deadline(), start + KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(decoder.Next(start + milliseconds(24)), "");
  EXPECT_EQ(decoder.Next(start + milliseconds(25)), Code(27));
  EXPECT_EQ(decoder.Deadline(), std::nullopt);
}

TEST(KeyDecoder, GapsShorterThanTheTimeoutKeepASequenceTogether) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", milliseconds(0));
  EXPECT_EQ(decoder.Next(milliseconds(20)), "");
  decoder.Feed("[1;", milliseconds(20));
  EXPECT_EQ(decoder.Next(milliseconds(40)), "");
  decoder.Feed("5C", milliseconds(40));
  EXPECT_EQ(decoder.Next(milliseconds(40)), Ext(116));
}

// Guards against a stale Escape joining bytes that came after the pause,
// turning Escape then 'a' into Alt+A when nobody polled in between.
TEST(KeyDecoder, PauseBeforeAReadEndsThePendingSequence) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", milliseconds(0));
  decoder.Feed("a", milliseconds(30));
  EXPECT_EQ(Drain(decoder, milliseconds(30)), (Keys{Code(27), "a"}));
}

// Guards against garbage growing the pending buffer without bound, and
// against the cut-off rest of an over-long sequence eating keys typed later.
TEST(KeyDecoder, OverLongSequenceIsNotKeptAndStopsDroppingAfterAPause) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[" + std::string(40, '1'), milliseconds(0));
  EXPECT_EQ(decoder.Next(milliseconds(0)), "");
  EXPECT_EQ(decoder.Deadline(), std::nullopt) << "nothing should be left pending";
  decoder.Feed("2", milliseconds(5));
  decoder.Feed("3", milliseconds(40));
  EXPECT_EQ(Drain(decoder, milliseconds(40)), Keys{"3"});
}

// The type-ahead's bound counts keys, not bytes: a sequence is one key, and
// a lone Escape becomes one once its deadline has passed.
TEST(TerminalKeyboard, CountsDecodedKeys) {
  TerminalKeyboard keyboard;
  std::string arrows;
  for (std::size_t i = 0; i < kTypeAheadKeys; ++i) arrows += "\x1b[A";
  keyboard.Feed(arrows + "\x1b[B", milliseconds(0));
  Keys keys;
  for (KeyText key; !(key = keyboard.NextKey(milliseconds(0))).empty();) keys.push_back(key);
  EXPECT_EQ(keys, Keys(kTypeAheadKeys, Ext(72)));

  keyboard.Feed("\x1b", milliseconds(100));
  EXPECT_EQ(keyboard.NextKey(milliseconds(100)), "");
  ASSERT_TRUE(keyboard.Deadline().has_value());
  EXPECT_EQ(*keyboard.Deadline(), milliseconds(100) + KeyDecoder::kEscapeTimeout);
  EXPECT_EQ(keyboard.NextKey(*keyboard.Deadline()), "\x1b");
  EXPECT_FALSE(keyboard.Deadline().has_value());
}

}  // namespace
}  // namespace quad3

#include "hosts/terminal/key_decoder.h"

#include <cstdint>
#include <optional>
#include <utility>

#include "console/pc_keys.h"
#include "hosts/common/utf8.h"
#include "hosts/terminal/key_sequences.h"

// Terminal input is split into keys by the ECMA-48 grammar: Escape, an
// introducer ('[' CSI or 'O' SS3), parameter bytes 0x30-0x3F, intermediate
// bytes 0x20-0x2F and a final byte 0x40-0x7E. This file only finds where each
// key's bytes end; key_sequences says what a sequence means.
//
// Time decides only what the bytes cannot: bytes that could still grow into
// a longer key wait until kEscapeTimeout has passed since the newest byte
// arrived, however the bytes were split between reads. Then:
// - a lone Escape is the Escape key;
// - Escape 'O' is Alt+O (a plausible key press, and the PC has that key);
// - Escape '[' is Alt+[, which gives nothing, as on the PC (scan code 26 is
//   not passed on);
// - any other unfinished sequence or UTF-8 character gives nothing.
// The same applies when a byte that cannot continue the sequence arrives.

namespace quad3 {
namespace {

constexpr char kEscape = '\x1b';
// Longest sequence kept whole (Escape included). Key sequences are at most
// seven bytes and mouse reports about twenty; anything longer is garbage
// whose remaining bytes are dropped as they come, so it cannot grow memory.
constexpr std::size_t kMaxSequenceLength = 32;

// Consume `length` bytes and give `key` (possibly nothing).
struct Step {
  std::size_t length = 0;
  KeyText key;
  bool skipRest = false;               // the bytes were cut off an over-long sequence
  bool skipAfterIntermediate = false;  // ... after one of its intermediate bytes
};
// No step yet: the bytes could still grow into a longer key.
using MaybeStep = std::optional<Step>;

std::uint8_t Byte(std::string_view bytes, std::size_t i) {
  return static_cast<std::uint8_t>(bytes[i]);
}
bool IsParameterByte(std::uint8_t c) {
  return c >= 0x30 && c <= 0x3F;
}
bool IsIntermediateByte(std::uint8_t c) {
  return c >= 0x20 && c <= 0x2F;
}
bool IsFinalByte(std::uint8_t c) {
  return c >= 0x40 && c <= 0x7E;
}
bool IsDigits(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

enum class SequenceEnd { kComplete, kUnfinished, kInterrupted, kTooLong };
struct SequenceScan {
  SequenceEnd end;
  std::size_t length;            // bytes from the start of `bytes` up to the end found
  bool sawIntermediate = false;  // for kTooLong: the cut fell among intermediates
};

// Where the sequence whose introducer is at `start` ends.
SequenceScan ScanSequence(std::string_view bytes, std::size_t start) {
  std::size_t i = start + 1;
  // The Linux console's F1-F5, "ESC [ [ A".."E", break the grammar ('[' is a
  // final byte); the byte after the second '[' is the real final.
  if (bytes[start] == '[' && i < bytes.size() && bytes[i] == '[') {
    ++i;
    if (i == bytes.size()) return {SequenceEnd::kUnfinished, i};
    if (IsFinalByte(Byte(bytes, i))) return {SequenceEnd::kComplete, i + 1};
    return {SequenceEnd::kInterrupted, i};
  }
  while (i < bytes.size() && IsParameterByte(Byte(bytes, i))) ++i;
  const std::size_t parametersEnd = i;
  // rxvt ends shifted numbered keys with '$' ("ESC [ 2 $"), an intermediate
  // byte. Only a sequence of sane length qualifies, so an over-long one is cut
  // the same way whether it arrived in one read or several.
  if (i < kMaxSequenceLength && i < bytes.size() && bytes[i] == '$' &&
      IsDigits(bytes.substr(start + 1, i - start - 1))) {
    return {SequenceEnd::kComplete, i + 1};
  }
  while (i < bytes.size() && IsIntermediateByte(Byte(bytes, i))) ++i;
  if (i >= kMaxSequenceLength) return {SequenceEnd::kTooLong, i, i > parametersEnd};
  if (i == bytes.size()) return {SequenceEnd::kUnfinished, i};
  if (IsFinalByte(Byte(bytes, i))) return {SequenceEnd::kComplete, i + 1};
  return {SequenceEnd::kInterrupted, i};
}

// An over-long sequence: drop what is here of it, final byte included.
Step DropTooLong(std::string_view bytes, const SequenceScan& scan) {
  const std::size_t scanned = scan.length;
  if (scanned == bytes.size()) return {scanned, {}, true, scan.sawIntermediate};
  return {IsFinalByte(Byte(bytes, scanned)) ? scanned + 1 : scanned, {}};
}

// Escape followed by an introducer that starts no sequence after all.
Step EscapeWithoutSequence(std::string_view bytes, std::size_t start) {
  if (start == 1) {
    if (KeyText alt = AltKeyFor(bytes[1]); !alt.empty()) return {2, alt};
  }
  return {1, KeyText(1, kEscape)};
}

// The escape sequence whose introducer is at `start`; `modifiers` are Alt
// when a second Escape came before it.
MaybeStep ScanEscapeSequence(std::string_view bytes, std::size_t start, int modifiers, bool stale) {
  const SequenceScan scan = ScanSequence(bytes, start);
  const bool introducerOnly = scan.length == start + 1;
  switch (scan.end) {
    case SequenceEnd::kComplete:
      return Step{scan.length, KeyForSequence(bytes.substr(start, scan.length - start), modifiers)};
    case SequenceEnd::kTooLong:
      return DropTooLong(bytes, scan);
    case SequenceEnd::kUnfinished:
      if (!stale) return std::nullopt;
      [[fallthrough]];
    case SequenceEnd::kInterrupted:
      if (introducerOnly) return EscapeWithoutSequence(bytes, start);
      return Step{scan.length, {}};
  }
  return std::nullopt;
}

bool IsIntroducer(char c) {
  return c == '[' || c == 'O';
}

MaybeStep ScanEscape(std::string_view bytes, bool stale) {
  if (bytes.size() == 1) {
    if (!stale) return std::nullopt;
    return Step{1, KeyText(1, kEscape)};
  }
  const char next = bytes[1];
  if (IsIntroducer(next)) return ScanEscapeSequence(bytes, 1, kNoModifier, stale);
  // rxvt and others send Alt+cursor keys as Escape before the key's sequence.
  if (next == kEscape) {
    if (bytes.size() == 2 && !stale) return std::nullopt;
    if (bytes.size() > 2 && IsIntroducer(bytes[2])) {
      return ScanEscapeSequence(bytes, 2, kAltModifier, stale);
    }
  }
  // Escape then a key within the timeout is Alt plus that key, where the PC
  // has one; otherwise the Escape key alone, and the byte after it stands.
  if (KeyText alt = AltKeyFor(next); !alt.empty()) return Step{2, alt};
  return Step{1, KeyText(1, kEscape)};
}

// One UTF-8 character as its code page 437 code; malformed input is dropped
// up to the first byte that could start something new.
MaybeStep ScanUtf8(std::string_view bytes, bool stale) {
  const Utf8Character character = DecodeUtf8(bytes);
  switch (character.status) {
    case Utf8Character::Status::kIncomplete:
      if (!stale) return std::nullopt;
      return Step{character.length, {}};
    case Utf8Character::Status::kMalformed:
      return Step{character.length, {}};
    case Utf8Character::Status::kValid:
      break;
  }
  return Step{character.length, CharacterKeyText(character.codePoint)};
}

KeyText AsciiKey(char c) {
  if (c == '\0') return CtrlKeyFor('2');  // NUL, typed as Ctrl+2 (Ctrl+@)
  if (c == '\x7f') return KeyText(1, '\b');
  return KeyText(1, c);
}

// The next key at the front of `bytes` (not empty). `stale` means no more
// bytes will come in time to finish it.
MaybeStep ScanKey(std::string_view bytes, bool stale) {
  const char first = bytes.front();
  if (first == kEscape) return ScanEscape(bytes, stale);
  if (Byte(bytes, 0) < 0x80) return Step{1, AsciiKey(first)};
  return ScanUtf8(bytes, stale);
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::chrono::nanoseconds now) {
  if (bytes.empty()) return;
  // Bytes after a pause finish no earlier sequence: settle what is pending
  // as it stands, however long ago the last Next was.
  if (now - lastByteAt_ >= kEscapeTimeout) {
    for (KeyText key; !(key = DecodeNext(true)).empty();) ready_.push_back(std::move(key));
    skipping_ = false;
    skipAfterIntermediate_ = false;
  }
  lastByteAt_ = now;
  pending_.append(bytes);
  DropSkippedBytes();
}

void KeyDecoder::DropSkippedBytes() {
  if (!skipping_) return;
  // The same grammar as a whole sequence: parameters, then intermediates,
  // then the final byte; a parameter after an intermediate ends it too.
  std::size_t i = 0;
  while (i < pending_.size()) {
    const std::uint8_t c = Byte(pending_, i);
    if (IsParameterByte(c) && !skipAfterIntermediate_) {
      ++i;
    } else if (IsIntermediateByte(c)) {
      skipAfterIntermediate_ = true;
      ++i;
    } else {
      break;
    }
  }
  if (i < pending_.size()) {
    skipping_ = false;
    skipAfterIntermediate_ = false;
    if (IsFinalByte(Byte(pending_, i))) ++i;
  }
  pending_.erase(0, i);
}

KeyText KeyDecoder::Next(std::chrono::nanoseconds now) {
  if (!ready_.empty()) {
    KeyText key = std::move(ready_.front());
    ready_.pop_front();
    return key;
  }
  return DecodeNext(now - lastByteAt_ >= kEscapeTimeout);
}

KeyText KeyDecoder::DecodeNext(bool stale) {
  while (!pending_.empty()) {
    MaybeStep step = ScanKey(pending_, stale);
    if (!step) return {};
    pending_.erase(0, step->length);
    skipping_ = step->skipRest;
    skipAfterIntermediate_ = step->skipAfterIntermediate;
    if (KeyText key = PassedByPc(std::move(step->key)); !key.empty()) return key;
  }
  return {};
}

std::optional<std::chrono::nanoseconds> KeyDecoder::Deadline() const {
  if (ready_.empty() && pending_.empty()) return std::nullopt;
  // A key already complete is due now; the caller should not wait at all.
  if (!ready_.empty() || ScanKey(pending_, false)) return lastByteAt_;
  return lastByteAt_ + kEscapeTimeout;
}

}  // namespace quad3

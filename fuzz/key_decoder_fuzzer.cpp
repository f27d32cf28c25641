// Any byte stream through the key decoder, in random chunks at random times:
// nothing crashes, every key text is one the PC keyboard can give, and keys
// are neither lost nor reordered.
//
// "Neither lost nor reordered" is checked through properties that hold for
// every correct decoder whatever it maps each sequence to:
// - chunking at one instant does not matter: the bytes fed in any pieces at
//   the same time decode exactly as when fed at once;
// - printable ASCII alone comes out byte for byte, however it is chunked and timed;
// - once the decoder has settled (no deadline left), keys typed after a pause
//   of at least the Escape timeout come out exactly as typed, so no leftover
//   of earlier bytes swallows them;
// - no byte gives more than one key.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "console/pc_keys.h"
#include "fuzz/fuzz_support.h"
#include "hosts/terminal/key_decoder.h"

namespace quad3 {
namespace {

using fuzz::Below;
using fuzz::Require;
using std::chrono::milliseconds;
using std::chrono::nanoseconds;
using Keys = std::vector<KeyText>;

constexpr std::string_view kLaterKeys = "y14.2\r";

// One character, or an extended key the PC passes on: whatever the table
// maps a sequence to, the PC's filter must have had the last word.
bool IsWellFormed(const KeyText& key) {
  if (key.size() == 1) return key[0] != '\0';
  return key.size() == 2 && key[0] == '\0' && IsPassedScanCode(static_cast<unsigned char>(key[1]));
}

bool IsPrintableAscii(std::string_view bytes) {
  for (unsigned char c : bytes) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return true;
}

Keys AsKeys(std::string_view bytes) {
  Keys keys;
  for (char c : bytes) keys.emplace_back(1, c);
  return keys;
}

// A decoder with the bookkeeping the properties need.
class Decoding {
 public:
  void Feed(std::string_view bytes, nanoseconds now) {
    Advance(now);
    decoder_.Feed(bytes, now_);
    fed_ += bytes.size();
    lastFeed_ = now_;
  }

  // Takes every key that is complete at `now`.
  void Drain(nanoseconds now) {
    Advance(now);
    for (KeyText key = decoder_.Next(now_); !key.empty(); key = decoder_.Next(now_)) {
      Require(IsWellFormed(key), "every key text is well-formed");
      keys_.push_back(std::move(key));
      Require(keys_.size() <= fed_, "no byte gives more than one key");
    }
  }

  // Lets time run until nothing is left that only time resolves. The console
  // polls exactly at the deadline, so that poll must resolve it.
  void Settle() {
    Drain(now_);
    for (std::size_t round = 0; decoder_.Deadline(); ++round) {
      const nanoseconds deadline = *decoder_.Deadline();
      Require(deadline > now_, "a deadline that has come is resolved by the poll at it");
      Require(round <= fed_, "pending bytes resolve in time");
      Drain(deadline);
    }
  }

  nanoseconds now() const { return now_; }
  nanoseconds lastFeed() const { return lastFeed_; }
  const Keys& keys() const { return keys_; }

 private:
  void Advance(nanoseconds now) {
    Require(now >= now_, "the fuzzer keeps time monotonic");
    now_ = now;
  }

  KeyDecoder decoder_;
  nanoseconds now_{0};
  nanoseconds lastFeed_{0};
  std::size_t fed_ = 0;
  Keys keys_;
};

// Gaps around the Escape timeout matter most; the rest are ordinary typing.
nanoseconds RandomGap(std::mt19937_64& random) {
  static constexpr nanoseconds kGaps[] = {
      nanoseconds{0},
      nanoseconds{1},
      milliseconds(1),
      KeyDecoder::kEscapeTimeout / 2,
      KeyDecoder::kEscapeTimeout - nanoseconds{1},
      KeyDecoder::kEscapeTimeout,
      KeyDecoder::kEscapeTimeout + nanoseconds{1},
      milliseconds(200),
  };
  return kGaps[Below(random, std::size(kGaps))];
}

std::size_t RandomChunkLength(std::mt19937_64& random, std::size_t left) {
  return 1 + Below(random, std::min<std::size_t>(left, Below(random, 2) ? 3 : 16));
}

// Feeds everything at once, settles, then types the later keys.
Keys DecodeWhole(std::string_view stream, Keys* later) {
  Decoding decoding;
  decoding.Feed(stream, milliseconds(1));
  decoding.Settle();
  const Keys keys = decoding.keys();
  decoding.Feed(kLaterKeys, decoding.now() + milliseconds(1000));
  decoding.Settle();
  *later = Keys(decoding.keys().begin() + static_cast<std::ptrdiff_t>(keys.size()),
                decoding.keys().end());
  return keys;
}

// The same bytes in random pieces, all at one instant, polled in between.
Keys DecodeChunkedAtOnce(std::string_view stream, std::mt19937_64& random) {
  Decoding decoding;
  const nanoseconds now = milliseconds(1);
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t length = RandomChunkLength(random, stream.size() - at);
    decoding.Feed(stream.substr(at, length), now);
    if (Below(random, 2)) decoding.Drain(now);
    at += length;
  }
  decoding.Settle();
  return decoding.keys();
}

// Random pieces at increasing times, polled at random moments, as a
// terminal delivers them to a program that polls while it waits.
Keys DecodeTimed(std::string_view stream, std::mt19937_64& random, Keys* later) {
  Decoding decoding;
  nanoseconds now = milliseconds(1);
  for (std::size_t at = 0; at < stream.size();) {
    const std::size_t length = RandomChunkLength(random, stream.size() - at);
    decoding.Feed(stream.substr(at, length), now);
    decoding.Drain(now);
    const nanoseconds gap = RandomGap(random);
    if (Below(random, 2)) decoding.Drain(now + gap / 2);
    now += gap;
    at += length;
  }
  decoding.Settle();
  const Keys keys = decoding.keys();
  const nanoseconds pause = KeyDecoder::kEscapeTimeout + RandomGap(random);
  decoding.Feed(kLaterKeys, std::max(decoding.now(), decoding.lastFeed() + pause));
  decoding.Settle();
  *later = Keys(decoding.keys().begin() + static_cast<std::ptrdiff_t>(keys.size()),
                decoding.keys().end());
  return keys;
}

}  // namespace
}  // namespace quad3

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quad3;
  const std::string_view stream(reinterpret_cast<const char*>(data), size);
  std::mt19937_64 random = fuzz::GeneratorFor(stream);

  Keys later;
  const Keys whole = DecodeWhole(stream, &later);
  Require(later == AsKeys(kLaterKeys), "keys typed after settling come out as typed");

  Require(DecodeChunkedAtOnce(stream, random) == whole,
          "chunking at one instant does not change the keys");

  const Keys timed = DecodeTimed(stream, random, &later);
  Require(later == AsKeys(kLaterKeys), "keys typed after settling come out as typed (timed)");

  if (IsPrintableAscii(stream)) {
    Require(whole == AsKeys(stream), "printable ASCII comes out byte for byte");
    Require(timed == AsKeys(stream), "printable ASCII comes out byte for byte (timed)");
  }
  return 0;
}

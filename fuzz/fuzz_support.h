#pragma once
// Small helpers the fuzz targets share.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string_view>

namespace quad3::fuzz {

// A failed property: say which and abort, so libFuzzer keeps the input.
inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property violated: %s\n", property);
  std::abort();
}

// Choices that are not part of the input itself (chunk sizes, times) come
// from a generator seeded by the input, so every input replays exactly and
// the seed files stay plain byte streams.
inline std::mt19937_64 GeneratorFor(std::string_view input) {
  std::uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (unsigned char c : input) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  return std::mt19937_64(hash);
}

inline std::size_t Below(std::mt19937_64& random, std::size_t limit) {
  return std::uniform_int_distribution<std::size_t>(0, limit - 1)(random);
}

}  // namespace quad3::fuzz

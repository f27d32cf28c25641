#pragma once
// UTF-8 as the hosts read it from a terminal's bytes or a page's key texts.

#include <cstddef>
#include <string_view>

namespace quad3 {

// The first UTF-8 character of some bytes, read strictly: no overlong forms,
// surrogates or code points beyond U+10FFFF.
struct Utf8Character {
  enum class Status {
    kValid,
    kIncomplete,  // every byte there is fits, but the character needs more
    kMalformed,
  };
  Status status = Status::kMalformed;
  // The character's bytes; for kIncomplete the bytes there are; for
  // kMalformed the bytes to drop, up to the first that could start anew.
  std::size_t length = 1;
  char32_t codePoint = 0;  // for kValid
};
Utf8Character DecodeUtf8(std::string_view bytes);

}  // namespace quad3

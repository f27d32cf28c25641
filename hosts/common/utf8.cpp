/*
 * Decodes the character at the front of a byte string. The lead byte fixes the length and gives
 * the top bits, each continuation byte adds six more, and the finished value is then checked for
 * what the bytes' shape alone cannot rule out.
 */
#include "hosts/common/utf8.h"

namespace quad3 {

Utf8Character DecodeUtf8(std::string_view bytes) {
  using Status = Utf8Character::Status;
  if (bytes.empty()) return {Status::kIncomplete, 0};
  const auto lead = static_cast<unsigned char>(bytes[0]);
  if (lead < 0x80) return {Status::kValid, 1, lead};
  std::size_t length = 0;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return {Status::kMalformed, 1};  // a stray continuation byte or a lead UTF-8 never uses
  }
  for (std::size_t k = 1; k < length; ++k) {
    if (k == bytes.size()) return {Status::kIncomplete, k};
    const auto next = static_cast<unsigned char>(bytes[k]);
    // The offending byte is not counted, so it can start the next character: E2 41 drops one byte
    // and leaves 41.
    if ((next & 0xC0) != 0x80) return {Status::kMalformed, k};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  constexpr char32_t kShortestOfLength[] = {0, 0, 0x80, 0x800, 0x10000};
  // E0 80 80 decodes to 0, below the 0x800 that three bytes start at.
  const bool overlong = codePoint < kShortestOfLength[length];
  const bool surrogate = codePoint >= 0xD800 && codePoint <= 0xDFFF;
  if (overlong || surrogate || codePoint > 0x10FFFF) return {Status::kMalformed, length};
  return {Status::kValid, length, codePoint};
}

}  // namespace quad3

#include "quad/dimensions.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>

#include "tests/quad/worked_values.h"

namespace quad3 {
namespace {

TEST(ComputeQuad, GivesTheWorkedLengthsBitForBit) {
  for (const auto& design : worked::kDesigns) {
    const auto lengths = worked::Fields(ComputeQuad(design.frequency));
    for (std::size_t i = 0; i < lengths.size(); ++i) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(lengths[i]), design.bits[i])
          << "F = " << design.frequency << ", field " << i << ": " << lengths[i];
      EXPECT_NEAR(lengths[i], design.shown[i], 5e-7) << "F = " << design.frequency;
    }
  }
}

TEST(CornerDistance, IsTheRootOfHalfTheSquare) {
  EXPECT_EQ(CornerDistance(2.0f), std::bit_cast<float>(0x3FB504F3u));  // sqrt(2) as a single
  EXPECT_EQ(CornerDistance(251.25f), 177.660583f);
  // Guards taking the root of the unrounded double: t = side * side / 2 is
  // stored as a single first, and that moves the last bit here.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(CornerDistance(1.3f)), 0x3F6B533Bu);
}

}  // namespace
}  // namespace quad3

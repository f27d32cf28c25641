#include "console/colours.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quad3 {
namespace {

// The colours whose bits a host could get wrong: the primaries (SGR numbers
// red and blue the other way round), brown, and the bright half.
TEST(Colours, EachHostsTermsForAPcColour) {
  struct Case {
    int pc;
    int sgr;
    std::uint32_t rgb;
  };
  const Case cases[] = {
      {0, 0, 0x000000}, {1, 4, 0x0000AA}, {2, 2, 0x00AA00}, {4, 1, 0xAA0000},
      {6, 3, 0xAA5500}, {7, 7, 0xAAAAAA}, {9, 4, 0x5555FF}, {15, 7, 0xFFFFFF},
  };
  for (const Case& c : cases) {
    const auto colour = static_cast<PcColour>(c.pc);
    EXPECT_EQ(SgrColourNumber(colour), c.sgr) << "colour " << c.pc;
    EXPECT_EQ(PaletteRgb(colour), c.rgb) << "colour " << c.pc;
  }
  EXPECT_EQ(TextAttribute({PcColour::kLightGrey, PcColour::kBlack}), 0x07);
  EXPECT_EQ(TextAttribute({PcColour::kBlack, PcColour::kLightGrey}), 0x70);
}

}  // namespace
}  // namespace quad3

// From typed text to the nine texts of the results screen.

#include <gtest/gtest.h>

#include <string_view>

#include "quad/dimensions.h"
#include "quad/number_text.h"
#include "tests/quad/worked_values.h"

namespace quad3 {
namespace {

QuadDimensions DesignFor(std::string_view typed) {
  return ComputeQuad(static_cast<float>(ParseNumber(typed)));
}

TEST(DesignValues, TypedFrequencyGivesTheScreenTexts) {
  for (const auto& row : worked::kEndToEnd) {
    const auto lengths = worked::Fields(DesignFor(row.typed));
    for (std::size_t line = 0; line < row.screen.size(); ++line) {
      EXPECT_EQ(RenderFeet(lengths[worked::kScreenOrder[line]]), row.screen[line])
          << "typed " << row.typed << ", line " << line;
    }
  }
}

// Guards evaluating in single precision: these are all the typed frequencies
// whose shown reflector lengths change when the products and quotients are
// rounded to single at every operation (the text in brackets is what that
// would show). Each such reflector lies within a few units in the last place
// of a .x5 boundary.
TEST(DesignValues, ReflectorNeedsDoubleIntermediates) {
  const struct {
    std::string_view typed;
    std::string_view reflector;
    std::string_view reflectorSide;
  } cases[] = {
      {"105", " 10.0 feet", "  2.5 feet"},     // [ 10.1]
      {"120.6", "  8.8 feet", "  2.2 feet"},   // [  8.7]
      {"18.76", " 56.2 feet", " 14.1 feet"},   // [ 56.3]
      {"33.768", " 31.2 feet", "  7.8 feet"},  // [ 31.3]
      {"1.5872", "664.9 feet", "166.2 feet"},  // [664.8]
      {"4.2354", "249.2 feet", " 62.3 feet"},  // [249.1]
      {"4.69", "225.0 feet", " 56.2 feet"},    // side [ 56.3]
      {"26.25", " 40.2 feet", " 10.0 feet"},   // side [ 10.1]
      {"30.15", " 35.0 feet", "  8.8 feet"},   // side [  8.7]
      {"8.442", "125.0 feet", " 31.2 feet"},   // side [ 31.3]
  };
  for (const auto& c : cases) {
    const QuadDimensions d = DesignFor(c.typed);
    EXPECT_EQ(RenderFeet(d.reflector), c.reflector) << "typed " << c.typed;
    EXPECT_EQ(RenderFeet(d.reflectorSide), c.reflectorSide) << "typed " << c.typed;
  }
}

}  // namespace
}  // namespace quad3

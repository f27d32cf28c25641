#include "quad/dimensions.h"

#include <cfloat>
#include <cmath>

// Each length must be its double expression rounded once to single. Fast-math
// would turn driven * 105 / 100 into driven * 1.05 and move lengths by a tenth.
#if defined(__FAST_MATH__) || defined(__ASSOCIATIVE_MATH__) || defined(__RECIPROCAL_MATH__)
#error "the quad arithmetic must not be built with fast-math"
#endif
static_assert(FLT_EVAL_METHOD >= 0, "double expressions need at least double precision");

namespace quad3 {
namespace {

// The constants are singles, as the formulas were written; 0.95 in particular
// is 0.949999988079071044921875, which is what makes the director at 1 MHz
// exactly 954.75.
constexpr float kWavelengthFeetMHz = 1005.0f;
constexpr float kQuarter = 4.0f;
constexpr float kReflectorPercent = 105.0f;
constexpr float kPercent = 100.0f;
constexpr float kDirectorFactor = 0.95f;
constexpr float kHalf = 2.0f;

// Stores a double result as a single: the one rounding each step is allowed.
constexpr float Store(double value) {
  return static_cast<float>(value);
}
// A single as a double, exactly: every step computes in double.
constexpr double Widen(float value) {
  return static_cast<double>(value);
}

}  // namespace

float CornerDistance(float side) {
  const float t = Store(Widen(side) * Widen(side) / Widen(kHalf));
  return Store(std::sqrt(Widen(t)));
}

QuadDimensions ComputeQuad(float frequency) {
  QuadDimensions d{};
  d.driven = Store(Widen(kWavelengthFeetMHz) / Widen(frequency));
  d.drivenSide = Store(Widen(d.driven) / Widen(kQuarter));
  d.drivenHole = CornerDistance(d.drivenSide);
  d.reflector = Store(Widen(d.driven) * Widen(kReflectorPercent) / Widen(kPercent));
  d.reflectorSide = Store(Widen(d.reflector) / Widen(kQuarter));
  d.reflectorHole = CornerDistance(d.reflectorSide);
  d.director = Store(Widen(d.driven) * Widen(kDirectorFactor));
  d.directorSide = Store(Widen(d.director) / Widen(kQuarter));
  d.directorHole = CornerDistance(d.directorSide);
  return d;
}

}  // namespace quad3

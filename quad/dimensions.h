#pragma once
// The nine lengths of a three-element cubical quad, in feet.

namespace quad3 {

struct QuadDimensions {
  float driven;
  float drivenSide;
  float drivenHole;
  float reflector;
  float reflectorSide;
  float reflectorHole;
  float director;
  float directorSide;
  float directorHole;
};

// The frequencies the program designs for, in MHz, both included: a frequency
// is accepted when its single lies within them.
inline constexpr float kLowestFrequency = 1;
inline constexpr float kHighestFrequency = 500;
inline bool IsDesignFrequency(float frequency) {
  return frequency >= kLowestFrequency && frequency <= kHighestFrequency;
}

// `frequency` in MHz, 1 to 500. Each length is a double expression rounded
// once to single when stored; later steps use the stored single.
QuadDimensions ComputeQuad(float frequency);

// Distance from the centre of a square of side `side` to a corner.
float CornerDistance(float side);

}  // namespace quad3

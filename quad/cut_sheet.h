#pragma once
// The lengths of one design as a builder cuts them: each in feet as the
// results screen shows it and in metres, as decimal texts.

#include <array>
#include <string>
#include <string_view>

namespace quad3 {

struct CutLength {
  std::string feet;    // one decimal, the results screen's digits: "74.3", "1055.3"
  std::string metres;  // three decimals: "22.651"
};

struct CutElement {
  std::string_view name;  // "reflector", "driven" or "director"
  CutLength wire;         // the full loop
  CutLength quarter;      // one side of the square
  CutLength hole;         // boom centre to the spreader hole
};

struct CutSheet {
  std::string frequency;               // MHz, the shortest decimal of the single: "14.2"
  std::array<CutElement, 3> elements;  // reflector, driven, director
};

// `frequency` in MHz, 1 to 500.
CutSheet MakeCutSheet(float frequency);

}  // namespace quad3

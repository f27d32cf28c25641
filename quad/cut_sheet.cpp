/*
 * Computes one design and spells each of its nine lengths in feet and in metres, both from the
 * same stored single.
 */
#include "quad/cut_sheet.h"

#include "quad/dimensions.h"
#include "quad/number_text.h"

namespace quad3 {
namespace {

CutLength Cut(float feet) {
  // Metres skip the rounded tenths: 74.3134 feet gives 22.651, where 74.3 would give 22.647.
  return {FixedPoint(TenthsOfFeet(feet), 1), FixedPoint(Millimetres(feet), 3)};
}

}  // namespace

CutSheet MakeCutSheet(float frequency) {
  const QuadDimensions d = ComputeQuad(frequency);
  return {ShortestDecimal(frequency),
          {{
              {"reflector", Cut(d.reflector), Cut(d.reflectorSide), Cut(d.reflectorHole)},
              {"driven", Cut(d.driven), Cut(d.drivenSide), Cut(d.drivenHole)},
              {"director", Cut(d.director), Cut(d.directorSide), Cut(d.directorHole)},
          }}};
}

}  // namespace quad3

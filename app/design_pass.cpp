/*
 * Runs one design from a cleared screen to its results. The entry screen is drawn first, then the
 * question repeats until IsDesignFrequency accepts the number, and only that number reaches
 * ComputeQuad. The results are added without clearing, so their frame in rows 6 to 22 leaves the
 * entry box in rows 3 to 5 standing. What a listener needs is sent to Speak beside the drawing, in
 * wording of its own.
 */
#include <array>
#include <string>

#include "app/program.h"
#include "quad/dimensions.h"
#include "quad/number_text.h"
#include "screen/edit_field.h"
#include "screen/frame.h"

namespace quad3 {
namespace {

constexpr std::string_view kPrompt = "ENTER THE CENTER FREQUENCY OF OPERATION IN MHZ. -->  ";
// Cut before the arrow, so that the spoken text ends at "MHZ."; if the arrow in the prompt
// changes, this search must change with it, or the whole prompt is spoken.
constexpr std::string_view kSpokenPrompt = kPrompt.substr(0, kPrompt.find(" -->"));
constexpr char kPlaceholder = '\x11';
constexpr char kSeparatorGlyph = '\xCD';
constexpr std::string_view kHoleLabel = "DRILL HOLE IN SPREADER AT THIS LENGTH ----------> ";

// Entry field: where it sits, where its message goes, what it accepts.
constexpr float kFieldRow = 4;
// Columns 63 to 68 are six cells, the same as kFrequencyFieldLength. The prompt starts at column
// 11 and is 53 characters long, so its last blank falls on column 63 and the placeholders must be
// drawn after it.
constexpr float kFieldColumn = 63;
constexpr float kFieldLastColumn = 68;
constexpr float kMessageRow = 23;
constexpr float kMessageColumn = 34;
constexpr std::string_view kMessage = "OUT OF RANGE";

// Each result's row, its label, and its name in words for a listener.
struct ResultRow {
  int row;
  std::string_view label;
  float QuadDimensions::*value;
  // The three hole rows share one label, so the element has to be named here.
  std::string_view spoken;
};

constexpr std::array<ResultRow, 9> kResultRows = {{
    {7, "HERE IS THE REFLECTOR WIRE LENGTH --------------> ", &QuadDimensions::reflector,
     "Reflector wire length"},
    {8, "HERE IS THE REFLECTOR QUARTER LENGTH -----------> ", &QuadDimensions::reflectorSide,
     "Reflector quarter length"},
    {9, kHoleLabel, &QuadDimensions::reflectorHole, "Reflector drill hole in spreader at"},
    {12, "HERE IS THE DRIVEN WIRE LENGTH -----------------> ", &QuadDimensions::driven,
     "Driven wire length"},
    {13, "HERE IS THE DRIVEN QUARTER LENGTH --------------> ", &QuadDimensions::drivenSide,
     "Driven quarter length"},
    {14, kHoleLabel, &QuadDimensions::drivenHole, "Driven drill hole in spreader at"},
    {18, "HERE IS THE DIRECTOR WIRE LENGTH ---------------> ", &QuadDimensions::director,
     "Director wire length"},
    {19, "HERE IS THE DIRECTOR QUARTER LENGTH ------------> ", &QuadDimensions::directorSide,
     "Director quarter length"},
    {20, kHoleLabel, &QuadDimensions::directorHole, "Director drill hole in spreader at"},
}};

// A value in words: the screen's tenths, without the blanks that align it
// and the % that marks a value wider than its field.
std::string SpokenFeet(float feet) {
  return FixedPoint(TenthsOfFeet(feet), 1) + " feet";
}

void ShowEntryScreen(Console& console) {
  console.ClearScreen();
  DrawFrame(console, 2, 78, 2, 23);
  DrawFrame(console, 6, 74, 3, 5);
  console.Locate(4, 11);
  console.PutLine(kPrompt);
}

void DrawPlaceholders(Console& console) {
  for (float column = kFieldColumn; column <= kFieldLastColumn; column += 1) {
    console.Locate(Whole(kFieldRow), Whole(column));
    console.PutLine(std::string_view(&kPlaceholder, 1));
  }
}

float AskFrequency(Console& console) {
  float frequency = 0;
  // Each refused number starts again with an empty text, fresh placeholders over the old entry and
  // the prompt spoken anew.
  do {
    DrawPlaceholders(console);
    console.Speak(kSpokenPrompt);
    std::string text;
    EditField(console, text, kFieldRow, kFieldColumn, kMessageRow, kMessageColumn,
              kFrequencyFieldLength, kFrequencyFieldLowestCode, kFrequencyFieldHighestCode,
              kMessage);
    // Narrowed before the range check, so the value checked is exactly the one the design uses.
    frequency = static_cast<float>(ParseNumber(text));
  } while (!IsDesignFrequency(frequency));
  return frequency;
}

void DrawSeparator(Console& console, int row) {
  for (float column = 5; column <= 75; column += 1) {
    console.Locate(row, Whole(column));
    console.PutLine(std::string_view(&kSeparatorGlyph, 1));
  }
}

void ShowResults(Console& console, const QuadDimensions& dimensions) {
  DrawFrame(console, 4, 76, 6, 22);
  for (const ResultRow& line : kResultRows) {
    console.Locate(line.row, 10);
    console.PutLine(line.label);
    console.Locate(line.row, 61);
    console.PutLine(RenderFeet(dimensions.*line.value));
    console.Speak(std::string(line.spoken) + ' ' + SpokenFeet(dimensions.*line.value));
    // The separators are tied to the rows of the reflector's and the driven element's holes:
    // renumbering those rows in the table without these tests loses the lines.
    if (line.row == 9) DrawSeparator(console, 10);
    if (line.row == 14) DrawSeparator(console, 16);
  }
}

}  // namespace

void RunDesignPass(Console& console) {
  ShowEntryScreen(console);
  const float frequency = AskFrequency(console);
  ShowResults(console, ComputeQuad(frequency));
}

}  // namespace quad3

/*
 * Leads the user through the introduction, the first question, the design passes and the farewell,
 * in the order MainProgram sets. Questions are split into writing and waiting, so that the screen
 * can be recorded between the two. The program leaves by the ProgramExit that Console::ExitProgram
 * throws, either at the end here or from PollKey when the input ends.
 */
#include "app/program.h"

#include "screen/frame.h"

namespace quad3 {
namespace {

struct Line {
  int row;
  int column;
  std::string_view text;
};

constexpr Line kIntroduction[] = {
    {4, 12, "THREE ELEMENT CUBICAL QUAD - WIRE AND SPREADER CALCULATOR"},
    {7, 6, " THIS PROGRAM WILL FIGURE THE WIRE SIZES FOR A 3 ELEMENT QUAD AND"},
    {8, 6, " WILL ALSO GIVE YOU THE DISTANCE FROM THE CENTER OF THE BOOM TO DRILL"},
    {9, 6, " YOUR HOLES FOR MOUNTING THE WIRE ON THE SPIDER. IT ALSO GIVES YOU"},
    {10, 6, " THE LENGTH OF THE 4 QUARTER WAVE LENGTHS OF WIRE IN CASE YOU WOULD"},
    {11, 6, " LIKE TO FIGURE THE SPREADER DRILL POINTS YOURSELF."},
    {13, 30, " FORMULAS USED ARE:"},
    {15, 24, " WAVELENGTH = 1005/FREQ IN MHZ."},
    {16, 24, " A = WAVELENGTH/4"},
    {17, 24, " A = SQUARE ROOT OF C*C/2"},
    {18, 24, " REFLECTOR = WAVELENGTH * 105/100"},
    {19, 24, " DIRECTOR = WAVELENGTH * .95"},
};

constexpr std::string_view kFirstQuestion = "WOULD YOU LIKE TO USE THE PROGRAM  Y or N";
constexpr std::string_view kAnotherQuestion = "DESIGN ANOTHER 3 ELEMENT QUAD   Y or N";
constexpr std::string_view kFarewell = "73 AND GOOD DX FROM THE QUAD DESIGNER";
constexpr float kQuestionRow = 23;
constexpr float kQuestionColumn = 20;

// Matched by position with kAnswers: 'n' is at index 3, and kAnswers[3] is 'N'. A key added to one
// needs its answer at the same place in the other.
constexpr std::string_view kAcceptedKeys = "YyNn";
constexpr std::string_view kAnswers = "YYNN";

void ShowIntroduction(Console& console) {
  console.ClearScreen();
  DrawFrame(console, 2, 78, 2, 22);
  DrawFrame(console, 10, 70, 3, 5);
  for (const Line& line : kIntroduction) {
    console.Locate(line.row, line.column);
    console.PutLine(line.text);
  }
}

void ShowFarewell(Console& console) {
  console.ClearScreen();
  DrawFrame(console, 20, 60, 11, 13);
  console.Locate(12, 22);
  console.PutLine(kFarewell);
  console.Speak(kFarewell);
}

void PutQuestion(Console& console, std::string_view question, float row, float column) {
  console.Locate(Whole(row), Whole(column));
  console.PutLine(question);
  console.Speak(question);
}

std::string AwaitYesOrNo(Console& console) {
  std::size_t position = 0;
  while (position == 0) {
    const KeyText key = console.PollKey();
    // This does not spin: after one empty look at a keyboard, PollKey sleeps until a key comes or
    // a tone ends.
    if (key.empty()) continue;
    // An extended key's two characters never match, nor does code 0 alone.
    const std::size_t found = key.size() == 1 ? kAcceptedKeys.find(key[0]) : std::string_view::npos;
    if (found == std::string_view::npos) {
      console.Sound(kNotYesOrNo);
    } else {
      // One more than the index, so that 0 can mean no answer yet.
      position = found + 1;
    }
  }
  return std::string(1, kAnswers[position - 1]);
}

}  // namespace

std::string AskYesNo(Console& console, std::string_view question, float row, float column) {
  PutQuestion(console, question, row, column);
  return AwaitYesOrNo(console);
}

void MainProgram(Console& console) {
  ShowIntroduction(console);
  std::string answer = AskYesNo(console, kFirstQuestion, kQuestionRow, kQuestionColumn);
  if (answer != "N") {
    do {
      RunDesignPass(console);
      // Each design goes on the record as soon as it is asked about.
      PutQuestion(console, kAnotherQuestion, kQuestionRow, kQuestionColumn);
      // Recording before the wait also covers input that ends here: ExitProgram finds the same
      // cells already recorded and does not write them twice.
      console.Record();
      answer = AwaitYesOrNo(console);
    } while (answer == "Y");
  }
  ShowFarewell(console);
  // Throws, so the [[noreturn]] promise holds. The farewell has to be drawn first, because this
  // records the final screen and hands it to the host.
  console.ExitProgram();
}

}  // namespace quad3

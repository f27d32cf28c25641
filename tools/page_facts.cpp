// A build tool of the browser site: the facts the page's own code needs, as
// the C++ defines them, printed as JSON so that the page never restates them.
// The screen's size, the frequency field's length and the codes it takes (a
// paste types no more, and nothing else),
// the screen's colours as CSS, and the tones' level: a sound device's
// amplitude over its full scale, which is also its square wave's RMS.

#include <cstdio>

#include "app/program.h"
#include "console/colours.h"
#include "console/screen_buffer.h"
#include "hosts/common/square_wave.h"

namespace {

constexpr double kFullScale = 32768;

void PrintCss(const char* name, quad3::PcColour colour) {
  std::printf("  \"%s\": \"#%06x\",\n", name, static_cast<unsigned>(quad3::PaletteRgb(colour)));
}

}  // namespace

int main() {
  std::printf("{\n  \"columns\": %d,\n  \"rows\": %d,\n", quad3::kColumns, quad3::kRows);
  std::printf("  \"fieldLength\": %d,\n", static_cast<int>(quad3::kFrequencyFieldLength));
  std::printf("  \"fieldLowestCode\": %d,\n", static_cast<int>(quad3::kFrequencyFieldLowestCode));
  std::printf("  \"fieldHighestCode\": %d,\n", static_cast<int>(quad3::kFrequencyFieldHighestCode));
  PrintCss("foreground", quad3::kScreenColours.foreground);
  PrintCss("background", quad3::kScreenColours.background);
  std::printf("  \"toneLevel\": %.6f\n}\n", quad3::kToneAmplitude / kFullScale);
  return std::fflush(stdout) == 0 ? 0 : 1;
}

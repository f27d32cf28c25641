// One full computation as the design pass does it: the typed text to a
// single, the nine lengths, and their nine texts.

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "quad/dimensions.h"
#include "quad/number_text.h"

namespace {

void FullComputation(benchmark::State& state, std::string_view typed) {
  for (auto _ : state) {
    std::string_view text = typed;
    benchmark::DoNotOptimize(text);
    const float frequency = static_cast<float>(quad3::ParseNumber(text));
    const quad3::QuadDimensions d = quad3::ComputeQuad(frequency);
    for (const float length :
         {d.reflector, d.reflectorSide, d.reflectorHole, d.driven, d.drivenSide, d.drivenHole,
          d.director, d.directorSide, d.directorHole}) {
      std::string shown = quad3::RenderFeet(length);
      benchmark::DoNotOptimize(shown);
    }
  }
}

BENCHMARK_CAPTURE(FullComputation, typed_14_2, std::string_view("14.2"));
BENCHMARK_CAPTURE(FullComputation, typed_1, std::string_view("1"));
BENCHMARK_CAPTURE(FullComputation, typed_4_2354, std::string_view("4.2354"));

}  // namespace

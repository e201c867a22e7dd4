// The waterfall's cost: spectrum rows and their colours for one second of
// input; prints the share of one core it takes at the input's real pace.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "receiver/station/waterfall_colours.h"
#include "receiver/station/waterfall_rows.h"

namespace {

void BM_WaterfallSecond(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  std::vector<std::int16_t> second(9600);
  for (int i = 0; i < 9600; ++i) second[i] = static_cast<std::int16_t>(8000.0 * std::sin(0.37 * i) + (i * 7919) % 601);
  kal::WaterfallRows spectrum(columns);
  kal::WaterfallColours colours;
  std::vector<float> rows;
  std::vector<std::uint32_t> argb(columns);
  for (auto _ : state) {
    rows.clear();
    const int made = spectrum.push(second, rows);
    for (int r = 0; r < made; ++r) colours.colourRow(std::span(rows).subspan(std::size_t(r) * columns, columns), argb);
    benchmark::DoNotOptimize(argb.data());
  }
  // Seconds of work per second of input, as a percentage of one core.
  state.counters["core_percent"] =
      benchmark::Counter(0.01, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WaterfallSecond)->Arg(400)->Unit(benchmark::kMicrosecond);

}  // namespace

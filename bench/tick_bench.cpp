// The cost of the worst tick (8 note-offs and 8 hits: 176 messages) and of the
// pattern copy it makes under the lock, against the shortest step (15 ms).
#include <benchmark/benchmark.h>

#include "core/default_drum_params.h"
#include "sequencer/step_tick.h"

namespace pulsimo {
namespace {

constexpr double ShortestStepSeconds = 0.015;

class CountingSink : public IMidiSink {
 public:
  void SendShort(TShortMessage word) override { benchmark::DoNotOptimize(count += word != 0); }
  void SendLong(std::span<const std::uint8_t>) override { ++count; }
  std::uint64_t count = 0;
};

void FillEveryStep(TDrumPattern& pattern) {
  for (int t = 0; t < TrackCount; ++t) {
    ChooseInstrument(pattern, t, t);
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(t, s, true);
  }
}

// Time per iteration in parts per million of the shortest step interval.
benchmark::Counter FractionOfShortestStep() {
  return benchmark::Counter(ShortestStepSeconds * 1e-6,
                            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_WorstCaseTick(benchmark::State& state) {
  TDrumPattern pattern;
  FillEveryStep(pattern);
  CountingSink sink;
  TStepSequencer sequencer(pattern, sink);
  for (auto _ : state) sequencer.StepTick();
  if (sink.count != 176ULL * state.iterations()) state.SkipWithError("not a worst-case tick");
  state.counters["ppm_of_15ms_step"] = FractionOfShortestStep();
}
BENCHMARK(BM_WorstCaseTick);

void BM_PatternSnapshot(benchmark::State& state) {
  TDrumPattern pattern;
  FillEveryStep(pattern);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.Snapshot());
  state.counters["ppm_of_15ms_step"] = FractionOfShortestStep();
}
BENCHMARK(BM_PatternSnapshot);

}  // namespace
}  // namespace pulsimo

BENCHMARK_MAIN();

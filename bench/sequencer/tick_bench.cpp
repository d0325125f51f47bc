// SPDX-License-Identifier: GPL-3.0-or-later
// The cost of the worst tick (8 note-offs and 8 hits: 176 messages) and of the
// pattern copy it makes under the lock, against the shortest step (15 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <ostream>
#include <vector>

#include "core/default_drum_params.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {
namespace {

constexpr double ShortestStepSeconds = 0.015;

class CountingSink : public IMidiOutput {
 public:
  void Send(TMessageTime, std::span<const std::uint8_t> bytes) override {
    benchmark::DoNotOptimize(count += bytes.size() != 0);
  }
  std::uint64_t count = 0;
};

void FillEveryStep(TDrumPattern& pattern) {
  for (int t = 0; t < TrackCount; ++t) {
    ChooseInstrument(pattern, t, t);
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(t, s, true);
  }
}

// The usual table, then each result as a fraction of the shortest step.
class StepRatioReporter : public benchmark::ConsoleReporter {
 public:
  StepRatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const double seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      GetOutputStream() << "  " << run.benchmark_name() << ": " << seconds / ShortestStepSeconds
                        << " of the 15 ms step\n";
    }
  }
};

void BM_WorstCaseTick(benchmark::State& state) {
  TDrumPattern pattern;
  FillEveryStep(pattern);
  CountingSink sink;
  TStepSequencer sequencer(pattern, sink);
  for (auto _ : state) sequencer.StepTick(TMessageClock::now());
  if (sink.count != 176ULL * state.iterations()) state.SkipWithError("not a worst-case tick");
}
BENCHMARK(BM_WorstCaseTick);

void BM_PatternSnapshot(benchmark::State& state) {
  TDrumPattern pattern;
  FillEveryStep(pattern);
  for (auto _ : state) benchmark::DoNotOptimize(pattern.PlayingSnapshot());
}
BENCHMARK(BM_PatternSnapshot);

}  // namespace
}  // namespace pulsimo

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  pulsimo::StepRatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
}

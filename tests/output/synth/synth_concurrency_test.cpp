// SPDX-License-Identifier: GPL-3.0-or-later
// The audio driver renders on its thread while the real step clock's thread
// sends hits and resets: the synth's state stays on the thread that renders
// (run under ThreadSanitizer as well), and a send never waits for rendering.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

#include "core/default_drum_params.h"
#include "midi/gs_messages.h"
#include "output/synth/gs_drum_synth.h"
#include "sequencer/precise_step_clock.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {
namespace {

TEST(SynthConcurrency, RenderingGoesOnWhileTheStepClockSendsHitsAndResets) {
  TGsDrumSynth synth(*FindSoundFonts());
  TDrumPattern pattern;
  for (int t = 0; t < TrackCount; ++t) {
    ChooseInstrument(pattern, t, 3 * t);
    pattern.SetTrackParam(t, DelaySend, 100);
    pattern.SetTrackParam(t, Panpot, 0);
    for (int s = t % 2; s < StepCount; s += 2) pattern.SetStep(t, s, true);
  }
  TStepSequencer sequencer(pattern, synth);

  std::atomic<bool> done{false};
  std::atomic<int> blocks{0};
  double energy = 0;
  std::thread audio([&] {
    constexpr int Period = TGsDrumSynth::SampleRate / 200;
    std::vector<float> left(Period), right(Period);
    while (!done.load()) {
      synth.Render(left.data(), right.data(), Period);
      for (int i = 0; i < Period; ++i) energy += left[i] * left[i] + right[i] * right[i];
      ++blocks;
    }
  });
  std::atomic<int> ticks{0};
  {
    TPreciseStepClock clock;
    ASSERT_TRUE(clock.Start(2, [&](TMessageTime at) {
      sequencer.StepTick(at);
      if (ticks.fetch_add(1) % 20 == 19) {
        synth.Send(at, GsReset);
        synth.SoundOff();
      }
    }));
    while (ticks.load() < 200) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    clock.Stop();
  }
  // With the clock stopped, the user-interface thread may send, and read the playing snapshot.
  pattern.HandOnPlayingSnapshot();
  sequencer.StepTick(TMessageClock::now());  // something sounds after the last reset
  const int after = blocks.load();
  while (blocks.load() < after + 50) std::this_thread::yield();
  done = true;
  audio.join();
  EXPECT_GT(energy, 0.0);
  EXPECT_TRUE(std::isfinite(energy));
  EXPECT_EQ(synth.DroppedCount(), 0U);
}

TEST(SynthConcurrency, ASendToASynthThatDoesNotRenderReturnsAtOnceAndCountsWhatIsDropped) {
  TGsDrumSynth synth(*FindSoundFonts());
  TDrumPattern pattern;
  for (int t = 0; t < TrackCount; ++t) {
    ChooseInstrument(pattern, t, t);
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(t, s, true);
  }
  TStepSequencer sequencer(pattern, synth);

  // Nothing renders: the queue fills and the rest is dropped, each tick
  // returning in about the time it takes to copy its messages.
  constexpr int Ticks = 2000;
  auto slowest = std::chrono::nanoseconds::zero();
  for (int k = 0; k < Ticks; ++k) {
    const auto start = std::chrono::steady_clock::now();
    sequencer.StepTick(TMessageClock::now());
    slowest = std::max(slowest, std::chrono::steady_clock::now() - start);
  }
  EXPECT_LT(slowest, std::chrono::milliseconds(50)) << "a send waited";
  const std::uint64_t dropped = synth.DroppedCount();
  EXPECT_GT(dropped, 0U);
  EXPECT_LT(dropped, std::uint64_t{Ticks} * (TrackCount * HitMessageCount + TrackCount));

  // Once rendered, the queue takes messages again.
  std::vector<float> left(480), right(480);
  synth.Render(left.data(), right.data(), 480);
  sequencer.StepTick(TMessageClock::now());
  EXPECT_EQ(synth.DroppedCount(), dropped);
}

}  // namespace
}  // namespace pulsimo

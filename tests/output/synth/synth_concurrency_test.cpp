// SPDX-License-Identifier: GPL-3.0-or-later
// The audio driver renders on its thread while the step clock's thread sends
// hits and the user-interface thread resets: the synth's own state must stay
// apart (run under ThreadSanitizer as well).
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

#include "core/default_drum_params.h"
#include "midi/gs_messages.h"
#include "sequencer/step_sequencer.h"
#include "output/synth/gs_drum_synth.h"

namespace pulsimo {
namespace {

TEST(SynthConcurrency, RenderingGoesOnWhileTicksAndResetsArrive) {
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
  std::thread clock([&] {
    for (int tick = 0; tick < 300; ++tick) sequencer.StepTick(TMessageClock::now());
  });
  for (int i = 0; i < 20; ++i) {
    synth.Send(TMessageClock::now(), GsReset);
    synth.SoundOff();
    synth.SendShort(TMessageClock::now(), AllSoundOff);
  }
  clock.join();
  sequencer.StepTick(TMessageClock::now());  // something sounds after the last reset
  const int after = blocks.load();
  while (blocks.load() < after + 50) std::this_thread::yield();
  done = true;
  audio.join();
  EXPECT_GT(energy, 0.0);
  EXPECT_TRUE(std::isfinite(energy));
}

}  // namespace
}  // namespace pulsimo

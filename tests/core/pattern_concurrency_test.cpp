// SPDX-License-Identifier: GPL-3.0-or-later
// Edits on one thread against ticks on another: a tick must never send a mix
// of an old and a new value. Run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "core/drum_pattern.h"
#include "midi/gs_messages.h"
#include "output/recording_output.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {
namespace {

// One thread ticks the sequencer into a recording sink while the test's own thread keeps switching
// the tracks between a kick and a snare state. Each program change in the recorded words starts a
// hit, whose note tells which parameter set must follow it.
TEST(PatternConcurrency, ATickSeesEveryEditWholeOrNotAtAll) {
  TDrumPattern pattern;
  // The two sets share no value, so a single parameter taken from the wrong one shows up.
  const TDrumParams kickParams{10, 11, 12, 13, 14, 15};
  const TDrumParams snareParams{70, 71, 72, 73, 74, 75};
  for (int t = 0; t < TrackCount; ++t) {
    pattern.SetInstrumentAndParams(t, 1, kickParams);
    for (int s = 0; s < StepCount; s += 2) pattern.SetStep(t, s, true);
  }

  TRecordingOutput sink;
  TStepSequencer sequencer(pattern, sink);
  std::atomic<bool> done{false};
  std::atomic<int> ticks{0};
  int hits = 0;

  std::thread timer([&] {
    while (!done.load()) {
      // Only the timer thread touches the sink, and clearing it leaves just the words of this tick
      // to examine.
      sink.Messages.clear();
      sequencer.StepTick(TMessageClock::now());
      ++ticks;
      const std::vector<TShortMessage> words = sink.ShortWords();
      for (std::size_t i = 0; i < words.size(); ++i) {
        if (StatusOf(words[i]) != ProgramChangeCh10) continue;
        ASSERT_LE(i + HitMessageCount, words.size());
        ++hits;
        const int note = Data2Of(words[i + 2]);
        const TDrumParams& expected = note == 36 ? kickParams : snareParams;
        ASSERT_TRUE(note == 36 || note == 38) << note;
        // Parameter values sit three words apart: p = 0 is at i + 3, p = 5 at i + 18, ahead of the
        // note-on at i + 20.
        for (int p = 0; p < DrumParamCount; ++p)
          ASSERT_EQ(Data2Of(words[i + 3 + 3 * p]), expected[p]) << "note " << note;
        const TShortMessage noteOn = words[i + 20];
        ASSERT_EQ(Data1Of(noteOn), note);
        // Velocity is set in a call separate from the instrument, so either value may accompany
        // either note.
        ASSERT_TRUE(Data2Of(noteOn) == 100 || Data2Of(noteOn) == 1) << int(Data2Of(noteOn));
      }
    }
  });

  // The editing thread: flip every track between two whole states.
  for (int round = 0; round < 2000000 && (round < 20000 || ticks < 200); ++round) {
    // A failed ASSERT ends only the timer's lambda and freezes ticks; the upper limit on rounds
    // still ends this loop.
    const int t = round % TrackCount;
    if (round % 2 == 0) {
      pattern.SetInstrumentAndParams(t, 3, snareParams);
      pattern.SetVelocity(t, "1");
    } else {
      pattern.SetInstrumentAndParams(t, 1, kickParams);
      pattern.SetVelocity(t, "100");
    }
    pattern.SetVolume(round % 128);
  }
  done = true;
  timer.join();
  // Without a hit, none of the checks above would have run.
  EXPECT_GT(hits, 0);
}

}  // namespace
}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
// Exports heard hit by hit: every onset on its frame, exclusive groups cut,
// and the sound of the synth played straight through where both can agree.
#include "render/hit_mix.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "midi/gs_messages.h"
#include "render/export_session.h"
#include "render/offline_render.h"
#include "tests/render/step_onset.h"

namespace pulsimo {
namespace {

constexpr double Rate = TOfflineRenderer::SampleRate;

// Claves with their reverb's ring on step k and eight steps on (struck again
// only once their voices have ended), among a side stick and a cowbell on
// every step, which the claves' reverb rings under, as a busy pattern's hits do.
void ClavesAmongOthers(TDrumPattern& pattern, int k) {
  const int notes[] = {75, 37, 56};
  for (int t = 0; t < 3; ++t) {
    ChooseInstrument(pattern, t, *InstrumentOfNote(notes[t]));
    pattern.SetTrackParams(t, {64, 127, 64 + 20 * t, 127, 0, 0});
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(t, s, t > 0 || s == k || s == (k + 8) % StepCount);
  }
}

// Where the messages' notes start, and their echoes.
std::vector<std::int64_t> NoteOnFrames(const std::vector<TRecordedMessage>& messages) {
  std::vector<std::int64_t> frames;
  for (const TRecordedMessage& m : messages)
    if (m.Bytes.size() == 3 && (m.Bytes[0] & 0xF0) == 0x90 && m.Bytes[2] > 0)
      for (const std::int64_t delay : {0, TGsDrumSynth::EchoDelayMs * 48})
        frames.push_back((m.At.time_since_epoch().count() * 48 + 500'000) / 1'000'000 + delay);
  return frames;
}

// How far apart two renders are: the first one's energy over that of their
// difference, in dB; without the 64 frames from each of skipped on, where
// given (FluidSynth eases a voice's gains in over its first block from what
// the voice it takes from its pool played last, which no render of one hit
// can know; the echo's voices too).
double SignalToErrorDb(const TRenderedAudio& reference, const TRenderedAudio& other,
                       const std::vector<std::int64_t>& skipped = {}) {
  double signal = 0, error = 0;
  const std::size_t n = std::max(reference.Left.size(), other.Left.size());
  std::vector<bool> skip(n, false);
  for (const std::int64_t from : skipped)
    for (std::int64_t i = from; i < from + 64 && i < static_cast<std::int64_t>(n); ++i)
      skip[static_cast<std::size_t>(i)] = true;
  for (std::size_t i = 0; i < n; ++i) {
    if (skip[i]) continue;
    const auto at = [i](const std::vector<float>& v) { return i < v.size() ? static_cast<double>(v[i]) : 0.0; };
    signal += at(reference.Left) * at(reference.Left) + at(reference.Right) * at(reference.Right);
    const double l = at(other.Left) - at(reference.Left), r = at(other.Right) - at(reference.Right);
    error += l * l + r * r;
  }
  return signal > 0 ? 10 * std::log10(signal / std::max(error, 1e-30)) : 0.0;
}

TEST(HitMix, EveryHitStartsOnTheFrameOfItsStep) {
  // A hit alone starts at the first frame.
  TDrumPattern one;
  ChooseInstrument(one, 0, *InstrumentOfNote(75));
  one.SetStep(0, 0, true);
  const TRenderedAudio alone = RenderMessages(ExportMessages(one, 999, 16), *FindSoundFonts(), 200);
  ASSERT_FALSE(alone.Left.empty());
  EXPECT_TRUE(alone.Left[0] != 0.0F || alone.Right[0] != 0.0F);

  // Each step's hit among the others, on the grid of the tempo to the frame.
  std::vector<std::int64_t> straight;
  for (const std::int32_t tempo : {999, 97})
    for (const int k : {1, 2, 5, 11, 15}) {
      TDrumPattern claves;
      ClavesAmongOthers(claves, k);
      EXPECT_EQ(OnsetOfStep(claves, tempo, k, TOfflineMode::HitByHit), GridFrame(tempo, k)) << tempo << " " << k;
      if (tempo == 999) straight.push_back(OnsetOfStep(claves, tempo, k, TOfflineMode::Straight) - GridFrame(tempo, k));
    }
  // Played straight, the synth starts a note at its next 64-frame block, a block late.
  EXPECT_GT(*std::max_element(straight.begin(), straight.end()), 8);
}

TEST(HitMix, SoundsAsTheSynthPlayedStraightWhereEveryStepFallsOnABlock) {
  // At tempo 125 a step is 5760 frames, 90 blocks: both renders start every
  // note on its frame. Dry hits, so no effect's modulation differs, and none
  // retriggered while it still rings, which the synth straight through releases.
  TDrumPattern pattern;
  const int notes[] = {36, 38, 75, 76};
  for (int t = 0; t < 4; ++t) {
    ChooseInstrument(pattern, t, *InstrumentOfNote(notes[t]));
    pattern.SetTrackParams(t, {64 - 3 * t, 110, 20 + 30 * t, 0, 0, 0});
    for (int s = t; s < StepCount; s += 4) pattern.SetStep(t, s, true);
  }
  const std::vector<TRecordedMessage> messages = ExportMessages(pattern, 125, 32);
  const TRenderedAudio exact = RenderMessages(messages, *FindSoundFonts(), 2000);
  const TRenderedAudio straight = RenderMessages(messages, *FindSoundFonts(), 2000, TOfflineMode::Straight);
  EXPECT_GT(SignalToErrorDb(straight, exact), 60.0);
}

TEST(HitMix, ANoteStruckAgainWhileItRingsIsReleasedAsTheSynthReleasesIt) {
  // Cymbals and an open hi-hat with an echo, at tempo 125 (every step on a
  // block): each hit releases the last one of its note and values, the
  // hi-hat cuts the last one, and a crash at a random pan releases the last
  // whatever their pans. Few enough at once that the synth straight through
  // steals no voice.
  TDrumPattern pattern;
  const int notes[] = {49, 51, 52, 55, 57, 46};
  const int every[] = {4, 1, 2, 3, 1, 2};
  for (int t = 0; t < 6; ++t) {
    ChooseInstrument(pattern, t, *InstrumentOfNote(notes[t]));
    pattern.SetTrackParams(t, {64, 100, t == 0 ? 0 : 20 * t, 0, 0, 40});
    for (int s = 0; s < StepCount; s += every[t]) pattern.SetStep(t, s, true);
  }
  const std::vector<TRecordedMessage> messages = ExportMessages(pattern, 125, 32);
  const TRenderedAudio exact = RenderMessages(messages, *FindSoundFonts(), 3000);
  const TRenderedAudio straight = RenderMessages(messages, *FindSoundFonts(), 3000, TOfflineMode::Straight);
  // Apart from each hit's first block, where the synth eases a voice in from
  // what its pooled voice played last, which no render of one hit can know.
  EXPECT_GT(SignalToErrorDb(straight, exact, NoteOnFrames(messages)), 60.0);
  EXPECT_GT(SignalToErrorDb(straight, exact), 40.0);
}

TEST(HitMix, ARandomPanIsRenderedOnceAndMixedAtTheGainsTheSynthGivesIt) {
  // Short sounds at a random pan, with an echo, at tempo 125 (every step on
  // a block), each ended before its next hit.
  TDrumPattern pattern;
  const int notes[] = {75, 39, 76};
  for (int t = 0; t < 3; ++t) {
    ChooseInstrument(pattern, t, *InstrumentOfNote(notes[t]));
    pattern.SetTrackParams(t, {64, 110, 0, 0, 0, 30 * t});
    for (int s = t; s < StepCount; s += 4) pattern.SetStep(t, s, true);
  }
  const std::vector<TRecordedMessage> messages = ExportMessages(pattern, 125, 48);
  // Each track's sound once, whatever its pan.
  THitMix mix(*FindSoundFonts(), [](const float*, const float*, int) {});
  for (const TRecordedMessage& m : messages)
    mix.Send(GridFrame(125, 0) + m.At.time_since_epoch().count() * 48 / 1'000'000, m.Bytes);
  mix.Finish(0);
  EXPECT_EQ(mix.SoundsRendered(), 3U);
  // Each hit where the synth puts it.
  const TRenderedAudio exact = RenderMessages(messages, *FindSoundFonts(), 2000);
  const TRenderedAudio straight = RenderMessages(messages, *FindSoundFonts(), 2000, TOfflineMode::Straight);
  EXPECT_GT(SignalToErrorDb(straight, exact, NoteOnFrames(messages)), 60.0);
}

TEST(HitMix, ABusyPatternRendersToTheSameBitsEveryTime) {
  // Eight ringing tracks on every step at tempo 999, a hi-hat pair among
  // them: the convolution, the shared transforms and the cuts all take part.
  TDrumPattern pattern;
  const int notes[TrackCount] = {36, 38, 42, 46, 49, 51, 57, 75};
  for (int t = 0; t < TrackCount; ++t) {
    ChooseInstrument(pattern, t, *InstrumentOfNote(notes[t]));
    pattern.SetTrackParams(t, {64, 110, 20 + 12 * t, 127, 40, 0});
    for (int s = t % 2; s < StepCount; s += 1 + t % 2) pattern.SetStep(t, s, true);
  }
  const std::vector<TRecordedMessage> messages = ExportMessages(pattern, 999, 128);
  const TRenderedAudio first = RenderMessages(messages, *FindSoundFonts(), 2000);
  const TRenderedAudio second = RenderMessages(messages, *FindSoundFonts(), 2000);
  ASSERT_GT(first.Left.size(), 128U * 720);
  EXPECT_TRUE(first.Left == second.Left && first.Right == second.Right);
}

TEST(HitMix, AClosedHiHatCutsTheOpenOneWithinAFewMilliseconds) {
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, *InstrumentOfNote(46));
  ChooseInstrument(pattern, 1, *InstrumentOfNote(42));
  pattern.SetTrackParams(0, {64, 127, 64, 0, 0, 0});
  pattern.SetTrackParams(1, {64, 127, 64, 0, 0, 0});
  pattern.SetStep(0, 0, true);
  TDrumPattern both;
  both.SetContent(pattern.Content());
  both.SetStep(1, 2, true);  // 250 ms on at tempo 120
  TDrumPattern closedAlone;
  closedAlone.SetContent(both.Content());
  closedAlone.SetStep(0, 0, false);
  const auto render = [](const TDrumPattern& p) {
    return RenderMessages(ExportMessages(p, 120, 16), *FindSoundFonts(), 2000);
  };
  const TRenderedAudio open = render(pattern), mixed = render(both), closed = render(closedAlone);
  const auto cut = static_cast<std::size_t>(0.25 * Rate);
  double openAfter = 0, left = 0;
  // From 3 ms after the closed hi-hat, what sounds is the closed one alone.
  for (std::size_t i = cut + 144; i < cut + 4800 && i < mixed.Left.size(); ++i) {
    const double o = i < open.Left.size() ? open.Left[i] : 0.0;
    const double c = i < closed.Left.size() ? closed.Left[i] : 0.0;
    openAfter += o * o;
    left += (mixed.Left[i] - c) * (mixed.Left[i] - c);
  }
  ASSERT_GT(openAfter, 0.0);
  EXPECT_LT(left, openAfter * 1e-6);
}

TEST(HitMix, AHitSoundsTheSameWhateverWasRenderedBeforeIt) {
  // The synth that renders the hits one by one keeps nothing of the last
  // one: a tom after a kick, with every send at 127 so that both go through
  // the reverb, the chorus and the echo, is the tom alone.
  const auto render = [](bool kick, bool tom) {
    TDrumPattern pattern;
    ChooseInstrument(pattern, 0, *InstrumentOfNote(36));
    ChooseInstrument(pattern, 1, *InstrumentOfNote(45));
    pattern.SetTrackParams(0, {64, 127, 64, 127, 127, 127});
    pattern.SetTrackParams(1, {64, 127, 64, 127, 127, 127});
    pattern.SetStep(0, 0, kick);
    pattern.SetStep(1, 1, tom);
    return RenderMessages(ExportMessages(pattern, 120, 16), *FindSoundFonts(), 4000);
  };
  const TRenderedAudio both = render(true, true), kick = render(true, false), tom = render(false, true);
  const auto at = [](const std::vector<float>& v, std::size_t i) { return i < v.size() ? double{v[i]} : 0.0; };
  const auto onset = static_cast<std::size_t>(0.125 * Rate);
  double signal = 0, error = 0, firstSignal = 0, firstError = 0;
  for (std::size_t i = onset; i < std::max(both.Left.size(), tom.Left.size()); ++i) {
    const double left = at(both.Left, i) - at(kick.Left, i) - at(tom.Left, i);
    const double right = at(both.Right, i) - at(kick.Right, i) - at(tom.Right, i);
    const double s = at(tom.Left, i) * at(tom.Left, i) + at(tom.Right, i) * at(tom.Right, i);
    signal += s;
    error += left * left + right * right;
    if (i < onset + 64) {
      firstSignal += s;
      firstError += left * left + right * right;
    }
  }
  // Its first block as it is alone, and all of it 60 dB from it: what the
  // reverb's filters still hold of the kick lies below -90 dBFS.
  ASSERT_GT(firstSignal, 0.0);
  EXPECT_LT(firstError, firstSignal * 1e-9);
  EXPECT_LT(error, signal * 1e-6);
}

}  // namespace
}  // namespace pulsimo

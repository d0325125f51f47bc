// SPDX-License-Identifier: GPL-3.0-or-later
// Offline renders through the real synth and SoundFont, measured. Each session
// is built from the program's own hit encoder, so the synth is heard with the
// bytes the step tick sends. Bounds are loose: the SoundFont decides the sound.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "midi/drum_setup.h"
#include "midi/gs_messages.h"
#include "output/synth/gs_drum_synth.h"
#include "render/offline_render.h"

namespace pulsimo {
namespace {

constexpr int Rate = 48;                             // frames per millisecond
constexpr TDrumParams Dry = {64, 127, 64, 0, 0, 0};  // centred, full level, no sends
constexpr int StandardKit = 0;                       // "01  Standard"
constexpr int AnalogKit = 5;                         // "26  Analog"
constexpr int EthnicKit = 9;                         // "50  Ethnic": not in the SoundFonts
constexpr int SfxKit = 10;                           // "57  SFX"
constexpr int Snare = 38, CrashCymbal = 49, Cowbell = 56, Claves = 75;
constexpr int ClosedHiHat = 42, OpenHiHat = 46, OpenTriangle = 81;

const TSoundFontPaths& Fonts() {
  static const TSoundFontPaths fonts = [] {
    const auto found = FindSoundFonts();
    if (!found) throw std::runtime_error("fluid-soundfont-gm is not installed");
    return *found;
  }();
  return fonts;
}

// A timed message list, as the recorder of a session keeps it.
class TSession {
 public:
  TSession& At(int ms) {
    Now = AfterPlay(ms);
    return *this;
  }
  TSession& Hit(int note, const TDrumParams& params, int kit = StandardKit, int velocity = 100, int volume = 100) {
    TPatternSnapshot pattern;
    pattern.DrumKit = kit;
    pattern.Volume = volume;
    pattern.Tracks[0].Params = params;
    for (TShortMessage word : HitBurst(pattern, velocity, note, 0)) Sink.SendShort(Now, word);
    return *this;
  }
  TSession& Short(TShortMessage word) {
    Sink.SendShort(Now, word);
    return *this;
  }
  TSession& Long(std::span<const std::uint8_t> bytes) {
    Sink.Send(Now, bytes);
    return *this;
  }
  TRenderedAudio Render(int maxTailMs = 1500) const {
    return RenderMessages(Sink.Messages, Fonts(), maxTailMs, TOfflineMode::Straight);
  }

  TRecordingOutput Sink;
  TMessageTime Now = AfterPlay(0);
};

double Energy(const std::vector<float>& samples, int fromMs, int toMs) {
  double sum = 0;
  const std::size_t end = std::min<std::size_t>(samples.size(), static_cast<std::size_t>(toMs) * Rate);
  for (std::size_t i = static_cast<std::size_t>(fromMs) * Rate; i < end; ++i) sum += samples[i] * samples[i];
  return sum;
}

double Energy(const TRenderedAudio& audio, int fromMs, int toMs) {
  return Energy(audio.Left, fromMs, toMs) + Energy(audio.Right, fromMs, toMs);
}

// Energy of a - b over a window: the part of a that b does not explain.
double Residual(const TRenderedAudio& a, const TRenderedAudio& b, int fromMs, int toMs) {
  double sum = 0;
  for (std::size_t i = static_cast<std::size_t>(fromMs) * Rate; i < static_cast<std::size_t>(toMs) * Rate; ++i) {
    auto at = [i](const std::vector<float>& v) { return i < v.size() ? v[i] : 0.0F; };
    const double left = at(a.Left) - at(b.Left);
    const double right = at(a.Right) - at(b.Right);
    sum += left * left + right * right;
  }
  return sum;
}

// The strongest frequency of the left channel in a window, on a grid of 1/4 semitones.
double MainFrequency(const TRenderedAudio& audio, int fromMs, int toMs) {
  double best = 0, bestFrequency = 0;
  for (double f = 50; f < 8000; f *= std::pow(2.0, 1.0 / 48)) {
    double re = 0, im = 0;
    for (std::size_t i = static_cast<std::size_t>(fromMs) * Rate; i < static_cast<std::size_t>(toMs) * Rate; ++i) {
      const double phase = 2 * std::numbers::pi * f * static_cast<double>(i) / (Rate * 1000.0);
      re += audio.Left[i] * std::cos(phase);
      im += audio.Left[i] * std::sin(phase);
    }
    if (re * re + im * im > best) {
      best = re * re + im * im;
      bestFrequency = f;
    }
  }
  return bestFrequency;
}

TDrumParams With(TDrumParams params, int index, int value) {
  params[index] = value;
  return params;
}

TEST(GsDrumSynth, PanpotPlacesTheHitFromLeftToRight) {
  struct TCase {
    int Panpot;
    double MinRightOverLeft, MaxRightOverLeft;
  };
  for (const TCase& c : {TCase{1, 0.0, 0.33}, TCase{64, 0.8, 1.25}, TCase{127, 3.0, HUGE_VAL}}) {
    const TRenderedAudio audio = TSession().Hit(Snare, With(Dry, Panpot, c.Panpot)).Render();
    const double ratio = Energy(audio.Right, 0, 1000) / Energy(audio.Left, 0, 1000);
    EXPECT_GT(ratio, c.MinRightOverLeft) << "panpot " << c.Panpot;
    EXPECT_LT(ratio, c.MaxRightOverLeft) << "panpot " << c.Panpot;
  }
}

// A GS module pans a drum hard: at panpot 1 or 127 the far side all but
// vanishes, a stereo sample pair included, and the reverb's return keeps it
// well to its side. Balance in dB over the first 300 ms of the hit.
TEST(GsDrumSynth, PanpotIsTheDrumsOwnPositionAsOnAGsModule) {
  struct TCase {
    int Panpot, Reverb;
    double MinBalance, MaxBalance;  // 10 log10(left / right)
  };
  for (const TCase& c : {TCase{1, 0, 20, 1e9}, TCase{64, 0, -1.5, 1.5}, TCase{127, 0, -1e9, -20},
                         TCase{1, 127, 15, 1e9}, TCase{64, 127, -1.5, 1.5}, TCase{127, 127, -1e9, -15}}) {
    TDrumParams params = With(Dry, Panpot, c.Panpot);
    params[ReverbSend] = c.Reverb;
    const TRenderedAudio audio = TSession().Hit(Snare, params).Render();
    const double balance = 10 * std::log10(Energy(audio.Left, 0, 300) / Energy(audio.Right, 0, 300));
    EXPECT_GE(balance, c.MinBalance) << "panpot " << c.Panpot << ", reverb " << c.Reverb;
    EXPECT_LE(balance, c.MaxBalance) << "panpot " << c.Panpot << ", reverb " << c.Reverb;
  }
}

TEST(GsDrumSynth, PanpotZeroPlacesEachHitAtRandom) {
  TSession session;
  for (int hit = 0; hit < 12; ++hit) session.At(200 * hit).Hit(Claves, With(Dry, Panpot, 0));
  const TRenderedAudio audio = session.Render();
  int left = 0, right = 0;
  for (int hit = 0; hit < 12; ++hit) {
    const double ratio =
        Energy(audio.Right, 200 * hit, 200 * hit + 150) / Energy(audio.Left, 200 * hit, 200 * hit + 150);
    left += ratio < 0.8;
    right += ratio > 1.25;
  }
  EXPECT_GT(left, 0);
  EXPECT_GT(right, 0);
}

TEST(GsDrumSynth, LevelVolumeAndVelocityMakeTheHitMuchQuieter) {
  const double full = Energy(TSession().Hit(Snare, Dry, StandardKit, 127, 127).Render(), 0, 1000);
  struct TCase {
    const char* What;
    int Level, Velocity, Volume;
  };
  for (const TCase& c :
       {TCase{"TVA level 20", 20, 127, 127}, TCase{"velocity 20", 127, 20, 127}, TCase{"volume 20", 127, 127, 20}}) {
    const double quiet = Energy(
        TSession().Hit(Snare, With(Dry, TvaLevel, c.Level), StandardKit, c.Velocity, c.Volume).Render(), 0, 1000);
    EXPECT_LT(quiet, full * 0.01) << c.What;  // at least 20 dB down
    EXPECT_GT(quiet, 0.0) << c.What;          // but still sounding
  }
  EXPECT_EQ(Energy(TSession().Hit(Snare, With(Dry, TvaLevel, 0)).Render(), 0, 1000), 0.0);
}

// Unlike the per-note parameters, the part's volume reaches notes already ringing.
TEST(GsDrumSynth, AVolumeChangeActsOnARingingCymbal) {
  const TRenderedAudio steady = TSession().Hit(CrashCymbal, Dry).Render(1000);
  const TRenderedAudio lowered = TSession()
                                     .Hit(CrashCymbal, Dry)
                                     .At(200)
                                     .Short(ShortMessage(ControlChangeCh10, ChannelVolumeControl, 20))
                                     .Render(1000);
  EXPECT_EQ(Residual(lowered, steady, 0, 200), 0.0);
  EXPECT_LT(Energy(lowered, 300, 1000), Energy(steady, 300, 1000) * 0.01);
}

TEST(GsDrumSynth, PitchCoarseShiftsByWholeSemitones) {
  const double base = MainFrequency(TSession().Hit(Cowbell, Dry).Render(), 5, 60);
  ASSERT_GT(base, 200.0);
  for (const int coarse : {76, 52, 65}) {
    const double shifted = MainFrequency(TSession().Hit(Cowbell, With(Dry, PitchCoarse, coarse)).Render(), 5, 60);
    EXPECT_NEAR(shifted / base, std::pow(2.0, (coarse - 64) / 12.0), 0.03) << "pitch coarse " << coarse;
  }
}

TEST(GsDrumSynth, ReverbSendLeavesALongerTail) {
  const TRenderedAudio dry = TSession().Hit(Claves, Dry).Render(3000);
  const TRenderedAudio wet = TSession().Hit(Claves, With(Dry, ReverbSend, 127)).Render(3000);
  EXPECT_GT(Energy(wet, 300, 1000), 100 * Energy(dry, 300, 1000) + 1e-6);
  EXPECT_GT(wet.Left.size(), dry.Left.size() + 500u * Rate);
}

// At a GS module's depth: the part sends 40 of 127 and the effect returns
// at 64, so a full chorus send adds some 20 dB below the dry hit.
TEST(GsDrumSynth, ChorusSendAddsToTheSound) {
  const TRenderedAudio dry = TSession().Hit(Snare, Dry).Render();
  const TRenderedAudio chorus = TSession().Hit(Snare, With(Dry, ChorusSend, 127)).Render();
  const double added = Residual(chorus, dry, 0, 1000);
  EXPECT_GT(added, Energy(dry, 0, 1000) * 0.003);
  EXPECT_LT(added, Energy(dry, 0, 1000) * 0.1);
}

TEST(GsDrumSynth, DelaySendGivesOneEcho) {
  const TRenderedAudio dry = TSession().Hit(Claves, Dry).Render();
  const TRenderedAudio echo = TSession().Hit(Claves, With(Dry, DelaySend, 127)).Render();
  const double hit = Energy(echo, 0, 150);
  EXPECT_EQ(Energy(dry, 250, 500), 0.0);
  EXPECT_GT(Energy(echo, 250, 500), hit * 0.002);  // heard once, some 300 ms later, some 25 dB down
  EXPECT_LT(Energy(echo, 550, 1500), hit * 1e-6);  // and not again
}

// Mixing is linear: when a later hit leaves a ringing cymbal alone, the two
// together minus the later hit alone is the cymbal alone.
TEST(GsDrumSynth, ALaterHitWithOtherParametersLeavesARingingCymbalAlone) {
  const TDrumParams crash = With(Dry, Panpot, 1);
  const TDrumParams later = {76, 60, 127, 0, 0, 0};
  const TRenderedAudio cymbal = TSession().Hit(CrashCymbal, crash).Render(1000);
  for (const int note : {Snare, CrashCymbal}) {
    const TRenderedAudio both = TSession().Hit(CrashCymbal, crash).At(200).Hit(note, later).Render(1000);
    const TRenderedAudio laterAlone = TSession().At(200).Hit(note, later).Render(1000);
    TRenderedAudio cymbalFromBoth = both;
    for (std::size_t i = 0; i < both.Left.size(); ++i) {
      cymbalFromBoth.Left[i] -= i < laterAlone.Left.size() ? laterAlone.Left[i] : 0.0F;
      cymbalFromBoth.Right[i] -= i < laterAlone.Right.size() ? laterAlone.Right[i] : 0.0F;
    }
    EXPECT_LT(Residual(cymbalFromBoth, cymbal, 200, 1000), Energy(cymbal, 200, 1000) * 1e-4) << "later note " << note;
  }
}

// A drum channel plays a note struck again on the voices of the last: its
// pan, random or not, is the new hit's alone.
TEST(GsDrumSynth, ACymbalStruckAgainAtAnotherPanReleasesTheLastOne) {
  const TRenderedAudio alone = TSession().Hit(CrashCymbal, With(Dry, Panpot, 1)).Render(1000);
  const TRenderedAudio again =
      TSession().Hit(CrashCymbal, With(Dry, Panpot, 1)).At(200).Hit(CrashCymbal, With(Dry, Panpot, 127)).Render(1000);
  // Hard left, the first; hard right, the second: what stays on the left is
  // the first's release (left alone, it would be the first's whole ring).
  EXPECT_LT(Energy(again.Left, 600, 1000), Energy(alone.Left, 600, 1000) * 0.75);
  EXPECT_GT(Energy(again.Right, 600, 1000), Energy(alone.Left, 600, 1000) * 0.5);
}

TEST(GsDrumSynth, NoteOffEndsOnlySoundsThatWouldRingOn) {
  for (const int note : {CrashCymbal, OpenTriangle}) {
    const TRenderedAudio held = TSession().Hit(note, Dry).Render(3000);
    const TRenderedAudio released =
        TSession().Hit(note, Dry).At(100).Short(ShortMessage(NoteOnCh10, note, 0)).Render(3000);
    const double late = Energy(held, 1000, 3000);
    ASSERT_GT(late, 0.0) << "note " << note;
    if (note == CrashCymbal)
      EXPECT_EQ(Residual(released, held, 0, 3000), 0.0) << "a one-shot plays out";
    else
      EXPECT_LT(Energy(released, 1000, 3000), late * 0.5) << "a looped sound is released";
  }
}

TEST(GsDrumSynth, ClosedHiHatCutsTheOpenOne) {
  const TRenderedAudio open = TSession().Hit(OpenHiHat, Dry).Render(1000);
  const TRenderedAudio closed = TSession().At(100).Hit(ClosedHiHat, Dry).Render(1000);
  const TRenderedAudio both = TSession().Hit(OpenHiHat, Dry).At(100).Hit(ClosedHiHat, Dry).Render(1000);
  ASSERT_GT(Energy(open, 150, 600), 0.0);
  EXPECT_LT(Residual(both, closed, 150, 600), Energy(open, 150, 600) * 0.01);
}

TEST(GsDrumSynth, ARetriggeredOpenHiHatCutsItsPredecessor) {
  // What rings from 3 ms after the second hit on is the second hit alone.
  const TRenderedAudio second = TSession().At(100).Hit(OpenHiHat, Dry).Render(1000);
  const TRenderedAudio both = TSession().Hit(OpenHiHat, Dry).At(100).Hit(OpenHiHat, Dry).Render(1000);
  const TRenderedAudio first = TSession().Hit(OpenHiHat, Dry).Render(1000);
  ASSERT_GT(Energy(first, 103, 600), 0.0);
  EXPECT_LT(Residual(both, second, 103, 600), Energy(first, 103, 600) * 0.01);
}

TEST(GsDrumSynth, NoVoiceIsLeftAfterAllSoundOffAtFullPolyphony) {
  for (const int threads : {1, 4}) {
    TGsDrumSynth synth(Fonts(), TGsDrumSynth::SampleRate, threads);
    std::vector<float> left(1024), right(1024);
    // Far more voices than the synth's 128: cymbals that ring, on every step at tempo 999.
    for (int i = 0; i < 400; ++i) {
      TPatternSnapshot pattern;
      pattern.Tracks[0].Params = {64, 127, 64 + i % 50, 127, 127, 127};
      for (TShortMessage word : HitBurst(pattern, 100, 49 + i % 11, 0)) synth.SendShort(AfterPlay(0), word);
      synth.Render(left.data(), right.data(), 720);
    }
    ASSERT_GT(synth.ActiveVoiceCount(), 100);
    synth.SendShort(AfterPlay(0), AllSoundOff);
    synth.Render(left.data(), right.data(), 1024);
    EXPECT_EQ(synth.ActiveVoiceCount(), 0) << threads << " threads";
  }
}

TEST(GsDrumSynth, AllSoundOffSilencesARingingCymbal) {
  const TRenderedAudio audio = TSession().Hit(CrashCymbal, Dry).At(100).Short(AllSoundOff).Render();
  EXPECT_GT(Energy(audio, 0, 100), 0.0);
  EXPECT_LT(Energy(audio, 150, 1000), Energy(audio, 0, 100) * 1e-6);
}

TEST(GsDrumSynth, GsResetRestoresEveryNotesDefaultsAndTheStandardKit) {
  constexpr int note = 41;  // its default panpot leans left
  auto edited = [&](bool reset, std::span<const std::uint8_t> resetBytes) {
    TSession session;
    session.Short(ShortMessage(ProgramChangeCh10, KitProgram(AnalogKit)));
    for (int i = 0; i < DrumParamCount; ++i) {
      session.Short(ShortMessage(ControlChangeCh10, NrpnMsbControl, GsDrumParams[i].NrpnMsb));
      session.Short(ShortMessage(ControlChangeCh10, NrpnLsbControl, note));
      session.Short(ShortMessage(ControlChangeCh10, DataEntryMsbControl, i == Panpot ? 127 : 20));
    }
    session.Short(ShortMessage(ControlChangeCh10, ChannelVolumeControl, 30));
    if (reset) session.Long(resetBytes);
    return session.At(100).Short(ShortMessage(NoteOnCh10, note, 100)).Render(1000);
  };
  const TRenderedAudio defaults = TSession().At(100).Hit(note, DefaultDrumParams(note), StandardKit).Render(1000);
  const double energy = Energy(defaults, 0, 2000);

  EXPECT_LT(Residual(edited(true, GsReset), defaults, 0, 2000), energy * 1e-6);
  EXPECT_GT(Residual(edited(false, {}), defaults, 0, 2000), energy * 0.1);
  auto badChecksum = GsReset;
  badChecksum[9] ^= 1;
  EXPECT_GT(Residual(edited(true, badChecksum), defaults, 0, 2000), energy * 0.1) << "not a GS Reset";
}

TEST(GsDrumSynth, TheDrumSetupSoundsAsTheNrpnsDo) {
  // A song that starts from the drum setup sends no NRPN: the synth must
  // take the same values from the exclusive messages, the pitch as the note played.
  const TDrumParams cases[] = {{70, 90, 20, 100, 60, 50}, {52, 127, 127, 0, 0, 0}, {64, 40, 64, 127, 127, 127}};
  for (const TDrumParams& params : cases) {
    const TRenderedAudio byNrpn = TSession().Hit(Snare, params, AnalogKit).Render(1000);
    TPatternSnapshot pattern;
    pattern.DrumKit = AnalogKit;
    pattern.Tracks[0].Note = Snare;
    pattern.Tracks[0].Params = params;
    TSession bySetup;
    bySetup.Short(KitProgramChange(pattern));
    for (const TDrumSetupMessage& message : DrumSetupMessages(pattern)) bySetup.Long(message);
    bySetup.Short(ShortMessage(ControlChangeCh10, ChannelVolumeControl, 100))
        .Short(ShortMessage(NoteOnCh10, Snare, 100));
    const TRenderedAudio heard = bySetup.Render(1000);
    const double energy = Energy(byNrpn, 0, 2000);
    ASSERT_GT(energy, 0.0);
    EXPECT_LT(Residual(heard, byNrpn, 0, 2000), energy * 1e-6) << params[0] << " " << params[2];
  }
}

TEST(GsDrumSynth, TheKitChangesTheSoundAndAMissingKitPlaysTheStandardOne) {
  struct TCase {
    int Program, Note;
    bool SoundsOther;
  };
  const TCase cases[] = {
      {KitProgram(AnalogKit), Snare, true},
      {KitProgram(SfxKit), 52, !Fonts().Gs.empty()},  // without the GS SoundFont SFX is missing too
      {KitProgram(EthnicKit), Snare, false},
      {127, Snare, false},
  };
  for (const TCase& c : cases) {
    const TRenderedAudio standard = TSession().Short(ShortMessage(NoteOnCh10, c.Note, 100)).Render(1000);
    const TRenderedAudio kit = TSession()
                                   .Short(ShortMessage(ProgramChangeCh10, c.Program))
                                   .Short(ShortMessage(NoteOnCh10, c.Note, 100))
                                   .Render(1000);
    const double residual = Residual(kit, standard, 0, 2000);
    if (c.SoundsOther)
      EXPECT_GT(residual, Energy(standard, 0, 2000) * 0.3) << "program " << c.Program;
    else
      EXPECT_EQ(residual, 0.0) << "program " << c.Program;
  }
}

TEST(GsDrumSynth, OnlyChannelTenIsHeard) {
  TSession session;
  session.Short(ShortMessage(0x90, Snare, 100)).Short(ShortMessage(0x9A, Snare, 100));
  // An NRPN on another channel does not reach the drum notes.
  session.Short(ShortMessage(0xB0, NrpnMsbControl, 0x1A)).Short(ShortMessage(0xB0, NrpnLsbControl, Snare));
  session.Short(ShortMessage(0xB0, DataEntryMsbControl, 0));
  const TRenderedAudio silent = session.Render();
  EXPECT_EQ(Energy(silent, 0, 2000), 0.0);
  EXPECT_GT(Energy(session.At(0).Short(ShortMessage(NoteOnCh10, Snare, 100)).Render(), 0, 1000), 0.0);
}

}  // namespace
}  // namespace pulsimo

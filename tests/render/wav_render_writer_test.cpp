// SPDX-License-Identifier: GPL-3.0-or-later
// --format wav: a session heard through the built-in synth, with the last hit's tail.
#include "render/wav_render_writer.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "files/pattern_file.h"
#include "midi/gs_messages.h"
#include "render/offline_render.h"
#include "render/pattern_export.h"
#include "render/render_session.h"
#include "render/wav_file.h"
#include "tests/files/scratch_dir.h"

extern char** environ;

namespace pulsimo {
namespace {

constexpr int Claves = 75;

void ClavesOnStepOne(TDrumPattern& pattern) {
  ChooseInstrument(pattern, 0, Claves - InstrumentNote(0));
  pattern.SetStep(0, 0, true);
}

// Records what the session hands on, to render it the same way by hand.
struct TKeepingWriter : IRenderWriter {
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override {
    Messages.push_back(TRecordedMessage::Of(at, bytes));
  }
  void Finish() override {}
  std::vector<TRecordedMessage> Messages;
};

TEST(WavRenderWriter, RendersTheSessionAndLetsTheLastHitRingOut) {
  TDrumPattern pattern;  // tempo 120: a step is 125 ms
  ClavesOnStepOne(pattern);
  std::ostringstream wav;
  TWavRenderWriter writer(wav, *FindSoundFonts());
  RenderSession(pattern, 4, writer);  // the hit at 125 ms, All Sound Off at 500 ms

  TKeepingWriter kept;
  RenderSession(pattern, 4, kept);
  ASSERT_EQ(kept.Messages.back().Word, AllSoundOff);
  kept.Messages.pop_back();
  const TRenderedAudio audio = RenderMessages(kept.Messages, *FindSoundFonts());
  const std::vector<std::uint8_t> expected = Wav16Bytes(audio);

  const std::string bytes = wav.str();
  EXPECT_EQ(bytes, std::string(expected.begin(), expected.end()));
  EXPECT_GT(audio.Left.size(), 1500u * 48) << "the reverb tail goes on after All Sound Off's time";
}

TEST(WavRenderWriter, PulsimoRenderWritesTheWavFile) {
  // Removed whenever the test ends, a failed assertion included.
  const testing_files::TScratchDir scratch;
  const std::filesystem::path& folder = scratch.Path;
  TDrumPattern pattern;
  ClavesOnStepOne(pattern);
  SavePattern(pattern, folder / "claves.dat");

  std::vector<std::string> words = {PULSIMO_RENDER,
                                    "--ticks",
                                    "1",
                                    "--format",
                                    "wav",
                                    "-o",
                                    (folder / "claves.wav").string(),
                                    (folder / "claves.dat").string()};
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, PULSIMO_RENDER, nullptr, nullptr, argv.data(), environ), 0);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::ifstream in(folder / "claves.wav", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 44u + 48000u * 4);  // at least a second of sound
  EXPECT_EQ(bytes.substr(0, 4), "RIFF");
  EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
  EXPECT_EQ(bytes.substr(22, 2), std::string("\x02\x00", 2));          // stereo
  EXPECT_EQ(bytes.substr(24, 4), std::string("\x80\xBB\x00\x00", 4));  // 48000 Hz
  EXPECT_EQ(bytes.substr(34, 2), std::string("\x10\x00", 2));          // 16 bits
}

// The 16-bit samples of a WAV file's bytes, left and right in turn.
std::vector<std::int16_t> Samples(const std::string& wav) {
  std::vector<std::int16_t> samples((wav.size() - 44) / 2);
  std::memcpy(samples.data(), wav.data() + 44, samples.size() * 2);
  return samples;
}

TEST(WavExport, ALoopIsTheBarAsItSoundsPlayedRoundAndRound) {
  // A crash cymbal on the last step rings far past the bar's end, into the
  // bar after, where the next crash releases it.
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, 49 - InstrumentNote(0));
  pattern.SetStep(0, 15, true);
  ChooseInstrument(pattern, 1, Claves - InstrumentNote(0));
  pattern.SetStep(1, 0, true);
  pattern.SetTempo("300");  // a bar of 0.8 s: the tail rings on over more than one
  std::ostringstream played, looped;
  constexpr int Bars = 40;  // far past what rings into a bar
  ASSERT_TRUE(RenderPattern(pattern, Bars * 16, TRenderFormat::Wav, played, FindSoundFonts()));
  ASSERT_TRUE(RenderPattern(pattern, 16, TRenderFormat::Wav, looped, FindSoundFonts(), {.Loop = true}));
  const std::vector<std::int16_t> open = Samples(played.str()), loop = Samples(looped.str());
  const std::size_t bar = 2 * 38400;  // 0.8 s of stereo frames at 48 kHz
  ASSERT_EQ(loop.size(), bar) << "exactly one bar";
  ASSERT_GT(open.size(), Bars * bar);
  // The loop is a bar late in the bars played, so its end runs on into its start.
  int worst = 0;
  for (std::size_t i = 0; i < bar; ++i) worst = std::max(worst, std::abs(open[(Bars - 2) * bar + i] - loop[i]));
  EXPECT_LE(worst, 1) << "16-bit rounding at most";
  EXPECT_GT(std::abs(loop[2 * 100]), 0) << "the tail is heard at the start";
}

TEST(WavExport, ALoopsStartCutsTheTailsOfItsEndAsItsHitsWould) {
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, 46 - InstrumentNote(0));  // Open Hi-Hat
  pattern.SetStep(0, 15, true);
  ChooseInstrument(pattern, 1, 42 - InstrumentNote(0));  // Closed Hi-Hat
  pattern.SetStep(1, 0, true);
  // Dry, so that nothing of the open hi-hat rings on after its voices are cut.
  for (int t = 0; t < 2; ++t) pattern.SetTrackParams(t, {64, 127, 64, 0, 0, 0});
  pattern.SetTempo("300");
  std::ostringstream plain, looped;
  ASSERT_TRUE(RenderPattern(pattern, 16, TRenderFormat::Wav, plain, FindSoundFonts()));
  ASSERT_TRUE(RenderPattern(pattern, 16, TRenderFormat::Wav, looped, FindSoundFonts(), {.Loop = true}));
  const std::vector<std::int16_t> open = Samples(plain.str()), loop = Samples(looped.str());
  const std::size_t bar = 2 * 38400, lastStep = 2 * 36000;  // step 16 at 0.75 s
  ASSERT_EQ(loop.size(), bar);
  // From the cut on (at the next of the synth's blocks, counted from the open
  // hi-hat's start), the closed hi-hat alone, as in the bar played once.
  int worst = 0;
  for (std::size_t i = 2 * 64; i < lastStep; ++i) worst = std::max(worst, std::abs(open[i] - loop[i]));
  EXPECT_LE(worst, 1) << "the open hi-hat's tail is cut at the loop's start";
  // Without the cut, the open hi-hat's tail would sound there.
  std::ostringstream tail;
  pattern.SetStep(1, 0, false);
  ASSERT_TRUE(RenderPattern(pattern, 16, TRenderFormat::Wav, tail, FindSoundFonts(), {.Loop = true}));
  const std::vector<std::int16_t> uncut = Samples(tail.str());
  int before = 0;
  for (std::size_t i = 0; i < 2 * 64; ++i) before = std::max(before, std::abs(int{uncut[i]}));
  EXPECT_GT(before, 0);
}

TEST(WavExport, WithoutLoopTheFileEndsWithItsLastSoundAboveMinus90Dbfs) {
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, 49 - InstrumentNote(0));
  pattern.SetStep(0, 0, true);
  std::ostringstream wav;
  ASSERT_TRUE(RenderPattern(pattern, 16, TRenderFormat::Wav, wav, FindSoundFonts()));
  const std::vector<std::int16_t> samples = Samples(wav.str());
  std::size_t last = 0;  // the last frame above -90 dBFS: one 16-bit step is -90.3 dBFS
  for (std::size_t i = 0; i < samples.size(); ++i)
    if (std::abs(samples[i]) >= 2) last = i / 2;
  EXPECT_LE(samples.size() / 2 - last, 480U) << "within 10 ms";
}

}  // namespace
}  // namespace pulsimo

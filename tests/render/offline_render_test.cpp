// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/offline_render.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>

#include "midi/gs_messages.h"
#include "render/wav_file.h"

namespace pulsimo {
namespace {

// Renders short hand-made lists of timed drum hits to audio in memory and checks how long the
// result runs, how out-of-order times are treated and what the 16-bit WAV writer makes of the
// samples. The file tests write to the temporary folder, read everything back and delete the file
// before the first assertion, so a failed check leaves nothing behind. Header fields and samples
// are then decoded from the raw bytes and compared with a second render or with fixed values.
constexpr int Rate = 48;  // frames per millisecond

// Looked up on the first call and kept for the rest of the run. The tests need sound fonts that
// can be found.
const TSoundFontPaths& Fonts() {
  static const TSoundFontPaths fonts = *FindSoundFonts();
  return fonts;
}

TRecordedMessage NoteOn(std::int64_t timeMs, int note) {
  const std::uint8_t bytes[] = {NoteOnCh10, static_cast<std::uint8_t>(note), 100};
  return TRecordedMessage::Of(AfterPlay(timeMs), bytes);
}

// Goes from the highest byte down: 80 BB 00 00 gives 0xBB80, 48000. The cast matters where char is
// signed, as 0x80 would otherwise count as -128.
std::uint32_t Little(const std::vector<char>& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  for (int i = size - 1; i >= 0; --i) value = value * 256 + static_cast<std::uint8_t>(bytes[at + i]);
  return value;
}

// The process id keeps test runs at the same time from sharing a file.
std::filesystem::path TempFile(const char* name) {
  return std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + name);
}

TEST(OfflineRender, RunsOnUntilTheLastHitHasDiedAway) {
  // Claves last some 100 ms, their default reverb send some seconds more; a
  // crash cymbal rings longer than the longest tail allowed here.
  const TRenderedAudio claves = RenderMessages(std::vector{NoteOn(0, 75)}, Fonts());
  EXPECT_EQ(claves.SampleRate, 48000);
  EXPECT_GT(claves.Left.size(), 1000u * Rate);
  EXPECT_LT(claves.Left.size(), 8000u * Rate);
  EXPECT_EQ(claves.Left.size(), claves.Right.size());

  // The limit counts from the last message, not from the start: 500 ms + 1000 ms at 48 frames each
  // make 72,000 frames.
  const TRenderedAudio both = RenderMessages(std::vector{NoteOn(0, 75), NoteOn(500, 49)}, Fonts(), 1000);
  EXPECT_EQ(both.Left.size(), (500u + 1000u) * Rate) << "the cymbal's tail, cut at the longest tail allowed";
}

TEST(OfflineRender, TimesThatGoBackTakeEffectAtOnce) {
  const TRenderedAudio backwards =
      RenderMessages(std::vector{NoteOn(300, 75), NoteOn(100, 56), NoteOn(-5, 38)}, Fonts());
  // A time earlier than its predecessor's counts as 300 ms here, even the negative one. Both lists
  // keep the same order of notes, so the samples can be compared exactly.
  const TRenderedAudio together =
      RenderMessages(std::vector{NoteOn(300, 75), NoteOn(300, 56), NoteOn(300, 38)}, Fonts());
  EXPECT_EQ(backwards.Left, together.Left);
  EXPECT_EQ(backwards.Right, together.Right);
  EXPECT_TRUE(RenderMessages({}, Fonts()).Left.empty());
}

TEST(OfflineRender, WritesA16BitStereoWavOfTheRender) {
  const std::vector messages = {NoteOn(0, 75), NoteOn(100, 38)};
  const std::filesystem::path file = TempFile("render.wav");
  RenderWav(messages, Fonts(), file);
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);

  const TRenderedAudio audio = RenderMessages(messages, Fonts());
  const std::uint32_t dataBytes = static_cast<std::uint32_t>(audio.Left.size() * 4);
  ASSERT_EQ(bytes.size(), 44 + dataBytes);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(Little(bytes, 4, 4), 36 + dataBytes);
  EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
  EXPECT_EQ(Little(bytes, 16, 4), 16u);
  EXPECT_EQ(Little(bytes, 20, 2), 1u);  // PCM
  EXPECT_EQ(Little(bytes, 22, 2), 2u);
  EXPECT_EQ(Little(bytes, 24, 4), 48000u);
  EXPECT_EQ(Little(bytes, 28, 4), 48000u * 4);
  EXPECT_EQ(Little(bytes, 32, 2), 4u);
  EXPECT_EQ(Little(bytes, 34, 2), 16u);
  EXPECT_EQ(std::string(bytes.data() + 36, 4), "data");
  EXPECT_EQ(Little(bytes, 40, 4), dataBytes);
  // Frame by frame, left then right, at the rendered values.
  const std::size_t frame = 150 * Rate;
  // Frame 7200 lies 50 ms after the second hit. Its left sample is at byte 44 + 28,800 and its
  // right one two bytes on; the cast to 16 bits brings the sign back.
  EXPECT_EQ(static_cast<std::int16_t>(Little(bytes, 44 + 4 * frame, 2)), std::lround(audio.Left[frame] * 32767));
  EXPECT_EQ(static_cast<std::int16_t>(Little(bytes, 46 + 4 * frame, 2)), std::lround(audio.Right[frame] * 32767));
}

TEST(WavFile, ClipsAtFullScale) {
  const std::filesystem::path file = TempFile("clip.wav");
  WriteWav16(file, {48000, {2.0F, -2.0F, 0.5F}, {1.0F, -1.0F, 0.0F}});
  std::ifstream in(file, std::ios::binary);
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(file);
  ASSERT_EQ(bytes.size(), 44u + 12u);
  // Left and right alternate. Clipping is symmetric, at -32767 and not -32768, and 0.5 × 32767 =
  // 16383.5 rounds away from zero to 16384.
  const std::int16_t expected[] = {32767, 32767, -32767, -32767, 16384, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(static_cast<std::int16_t>(Little(bytes, 44 + 2 * i, 2)), expected[i]) << i;
}

TEST(WavFile, AFileThatCannotBeWrittenIsReportedByName) {
  // The folder is never created, so opening the file has to fail.
  const std::filesystem::path file = TempFile("missing-folder") / "out.wav";
  try {
    WriteWav16(file, {48000, {0.0F}, {0.0F}});
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find(file.string()), std::string::npos) << error.what();
  }
  EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
}  // namespace pulsimo

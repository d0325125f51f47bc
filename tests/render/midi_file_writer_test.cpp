// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/midi_file_writer.h"

#include <gtest/gtest.h>

#include <sstream>

#include "core/default_drum_params.h"
#include "midi/gs_messages.h"
#include "render/export_session.h"
#include "tests/render/smf_reader.h"

namespace pulsimo {
namespace {

using testing_tools::ReadSmf;
using Bytes = std::vector<std::uint8_t>;

// A pattern with every step of track 0 set, at a tempo.
void EveryStep(TDrumPattern& pattern, const std::string& tempo) {
  // Instrument 1 is the one whose note the grid test expects as 36 in the closing note-off.
  ChooseInstrument(pattern, 0, 1);
  for (int s = 0; s < StepCount; ++s) pattern.SetStep(0, s, true);
  pattern.SetTempo(tempo);
}

// The true in the layout puts the setup bar ahead of the pattern, so the first step lands one bar
// after tick 0. The text is taken while the writer still lives, so RenderExport itself has to
// finish the track: ReadSmf gives none without an end of track.
std::string Export(const TDrumPattern& pattern, std::int32_t tempo, std::int64_t bars) {
  std::ostringstream out;
  TMidiFileWriter writer(out, tempo);
  RenderExport(pattern, {tempo, bars * StepCount, true}, writer);
  return out.str();
}

TEST(MidiFileWriter, TempoTimeSignatureAndNameAtTheStart) {
  // A quarter lasts 60,000,000 / tempo microseconds, rounded, and the tempo event has three bytes
  // for it, at most 16,777,215. Tempo 4 still fits with 15,000,000; tempo 3 would need 20,000,000,
  // so the quarter is halved and the step doubled to 240 ticks: 240 / 480 × 10 s is still the 5 s
  // of a step.
  const struct {
    std::int32_t Tempo;
    std::uint32_t QuarterUs;
    std::uint8_t Log2Beat;  // the time signature's denominator: 2 a quarter, 1 a half, 0 a whole note
    std::uint32_t StepTicks;
  } cases[] = {{120, 500000, 2, 120}, {999, 60060, 2, 120},  {7, 8571429, 2, 120},
               {4, 15000000, 2, 120}, {3, 10000000, 1, 240}, {1, 15000000, 0, 480}};
  for (const auto& c : cases) {
    std::ostringstream out;
    TMidiFileWriter writer(out, c.Tempo);
    EXPECT_EQ(writer.StepTicks(), c.StepTicks) << c.Tempo;
    writer.Finish();
    const auto smf = ReadSmf(out.str());
    ASSERT_TRUE(smf) << c.Tempo;
    EXPECT_EQ(smf->Division, 480) << c.Tempo;
    EXPECT_EQ(smf->Tempo, c.QuarterUs) << c.Tempo;
    EXPECT_EQ(smf->TimeSignature, (Bytes{4, c.Log2Beat, 24, 8})) << c.Tempo;
    EXPECT_EQ(smf->TrackName, "Pulsimo") << c.Tempo;
  }
}

TEST(MidiFileWriter, EveryStepOnTheGridAfterTheSetupBarAndTheEndOnTheLastBarLine) {
  // Long exports show up drift. At 999 the quarter is rounded from 60060.06 to 60060 µs; over 1000
  // bars that adds up to 240 µs, nearly two ticks, if ticks were derived from elapsed time.
  for (const std::int32_t tempo : {120, 999, 7, 1}) {
    for (const std::int64_t bars : {1, 4, 1000}) {
      TDrumPattern pattern;
      EveryStep(pattern, std::to_string(tempo));
      const auto smf = ReadSmf(Export(pattern, tempo, bars));
      ASSERT_TRUE(smf) << tempo;
      const std::uint64_t step = tempo >= 4 ? 120 : tempo >= 2 ? 240 : 480;
      const std::uint64_t bar = 16 * step, end = bar * static_cast<std::uint64_t>(1 + bars);
      ASSERT_EQ(smf->Events.front().Bytes, Bytes(GsReset.begin(), GsReset.end()));
      EXPECT_EQ(smf->Events.front().Tick, 0U);
      std::uint64_t noteOns = 0;
      for (const auto& e : smf->Events) {
        // Note-offs carry the same status byte with velocity 0, so the velocity tells the hits
        // apart.
        if (e.Bytes.size() == 3 && e.Bytes[0] == NoteOnCh10 && e.Bytes[2] > 0) {
          ASSERT_EQ(e.Tick, bar + noteOns * step) << tempo << " bars " << bars << " note-on " << noteOns;
          ++noteOns;
        }
      }
      // The loop checks only the hits it meets; the count catches missing ones at the end.
      EXPECT_EQ(noteOns, static_cast<std::uint64_t>(bars) * 16);
      // The last hit is closed, and every sound stopped, on the last bar line.
      const auto& last = smf->Events.back();
      EXPECT_EQ(last.Bytes, (Bytes{0xB9, 0x78, 0x00})) << tempo;
      EXPECT_EQ(last.Tick, end) << tempo;
      const auto& noteOff = smf->Events[smf->Events.size() - 2];
      EXPECT_EQ(noteOff.Bytes, (Bytes{NoteOnCh10, 36, 0})) << tempo;
      EXPECT_EQ(noteOff.Tick, end) << tempo;
      EXPECT_EQ(smf->EndTick, end) << tempo;
    }
  }
}

TEST(MidiFileWriter, BridgesAGapLongerThanOneDeltaTime) {
  // At tempo 1 a step is 15 s: 560,000 steps are more than one delta time holds.
  std::ostringstream out;
  TMidiFileWriter writer(out, 1);
  const TExportLayout layout{1, 600000, false};
  writer.Send(layout.StepTime(0), Bytes{0xC9, 0x00});
  writer.Send(layout.StepTime(600000), Bytes{0xB9, 0x78, 0x00});
  writer.Finish();
  const auto smf = ReadSmf(out.str());
  ASSERT_TRUE(smf);
  // Whatever bridges the gap must not appear as a message; ReadSmf passes over text events.
  ASSERT_EQ(smf->Events.size(), 2U);
  EXPECT_EQ(smf->Events[1].Tick, 600000ULL * 480);
  EXPECT_THROW(writer.Send(layout.StepTime(5), Bytes{0xC9, 0x00}), std::logic_error);
}

}  // namespace
}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/midi_file_writer.h"

#include <sstream>

#include <gtest/gtest.h>

#include "midi/gs_messages.h"
#include "tests/render/smf_reader.h"

namespace pulsimo {
namespace {

using testing_tools::ReadSmf;
using testing_tools::TSmfEvent;
using Bytes = std::vector<std::uint8_t>;

std::string Write(std::uint32_t interval, const std::vector<TSmfEvent>& events) {
  std::ostringstream out;
  TMidiFileWriter writer(out, interval);
  for (const auto& e : events) writer.Send(AfterPlay(e.TimeMs), e.Bytes);
  writer.Finish();
  return out.str();
}

TEST(MidiFileWriter, RoundTripsTimesAndBytes) {
  const std::vector<TSmfEvent> events = {
      {0, Bytes(GsReset.begin(), GsReset.end())},
      {0, {0xC9, 0x38}},
      {125, {0xB9, 0x63, 0x18}},
      {125, {0x99, 0x24, 0x64}},
      {250, {0x99, 0x24, 0x00}},
      {20000, {0xB9, 0x78, 0x00}},  // a delta of more than one byte
  };
  for (std::uint32_t interval : {125U, 15U, 2142U, 15000U}) {
    const auto smf = ReadSmf(Write(interval, events));
    ASSERT_TRUE(smf) << interval;
    ASSERT_EQ(smf->Events.size(), events.size()) << interval;
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(smf->Events[i].TimeMs, events[i].TimeMs) << interval << "/" << i;
      EXPECT_EQ(smf->Events[i].Bytes, events[i].Bytes) << interval << "/" << i;
    }
  }
}

// A quarter note is four steps wherever the file's tempo and division can say so.
TEST(MidiFileWriter, DivisionAndTempo) {
  const struct {
    std::uint32_t interval;
    int division;
  } cases[] = {{125, 500}, {15, 60}, {154, 616}, {4194, 16776}, {4195, 500}, {15000, 500}, {0, 500}};
  for (const auto& c : cases) {
    const auto smf = ReadSmf(Write(c.interval, {}));
    ASSERT_TRUE(smf) << c.interval;
    EXPECT_EQ(smf->Division, c.division) << c.interval;
    EXPECT_EQ(smf->Tempo, c.division * 1000U) << c.interval;
    EXPECT_TRUE(smf->Events.empty());
  }
}

TEST(MidiFileWriter, BridgesAGapLongerThanOneDeltaTime) {
  const std::int64_t late = 3LL * 0x0FFFFFFF + 5;  // tempo 1 and many silent ticks reach this
  const auto smf = ReadSmf(Write(15000, {{0, {0xC9, 0x00}}, {late, {0xB9, 0x78, 0x00}}}));
  ASSERT_TRUE(smf);
  ASSERT_EQ(smf->Events.size(), 2U);
  EXPECT_EQ(smf->Events[1].TimeMs, late);

  std::ostringstream out;
  TMidiFileWriter writer(out, 125);
  writer.Send(AfterPlay(10), Bytes{0xC9, 0x00});
  EXPECT_THROW(writer.Send(AfterPlay(9), Bytes{0xC9, 0x00}), std::logic_error);
}

}  // namespace
}  // namespace pulsimo

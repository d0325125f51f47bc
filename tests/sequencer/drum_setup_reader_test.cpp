// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/drum_setup_reader.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "../fakes/fake_later_calls.h"
#include "core/drum_lists.h"
#include "midi/drum_setup_request.h"

namespace pulsimo {
namespace {

// A GS module behind the output and the input: it answers each request from
// its table, a case of its own for some addresses, a poll (5 ms) or more later.
class TFakeModule : public IMidiOutput {
 public:
  enum TCase { Answer, Silent, Late, BadChecksum, OtherDevice, Short, OtherAddress, Twice };
  TExclusiveInput In;
  std::map<std::pair<int, int>, int> Values;  // (param, note): value
  std::map<std::pair<int, int>, TCase> Cases;
  std::vector<std::vector<std::uint8_t>> Requests;
  std::vector<int> AskedAt;  // the poll each request came at
  int Polls = 0;

  void Send(TMessageTime, std::span<const std::uint8_t> bytes) override {
    Requests.emplace_back(bytes.begin(), bytes.end());
    AskedAt.push_back(Polls);
    const int param = ParamOf(bytes[6]), note = bytes[7];
    const auto key = std::make_pair(param, note);
    const int value = Values.count(key) ? Values[key] : 0;
    const TDrumSetupMessage dt1 = DrumSetupMessage(param, note, value);
    std::vector<std::uint8_t> answer(dt1.begin(), dt1.end());
    switch (Cases.count(key) ? Cases[key] : Answer) {
      case Answer: Queue(1, answer); break;
      case Silent: break;
      case Late: Queue(60, answer); break;  // 300 ms on: the next request's time
      case BadChecksum: answer[9] ^= 1, Queue(1, answer); break;
      case OtherDevice: answer[2] = 0x17, answer[9] = dt1[9], Queue(1, answer); break;
      case Short: Queue(1, {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, bytes[6], 0xF7}); break;
      case OtherAddress: {
        const TDrumSetupMessage other = DrumSetupMessage(param, note + 1, value);
        Queue(1, {other.begin(), other.end()});
        break;
      }
      case Twice: Queue(1, answer), Queue(2, answer); break;
    }
  }
  // The event loop: what is due reaches the input, then the calls due run.
  void Run(testing::TFakeLaterCalls& later) {
    while (!later.Waiting.empty()) {
      ++Polls;
      for (auto it = Due_.begin(); it != Due_.end();)
        if (it->first <= Polls) {
          In.Receive(it->second);
          it = Due_.erase(it);
        } else {
          ++it;
        }
      later.RunAll();
    }
  }

 private:
  static int ParamOf(std::uint8_t address) {
    for (int p = 0; p < DrumParamCount; ++p)
      if (GsDrumParams[static_cast<std::size_t>(p)].SetupAddress == address) return p;
    return -1;
  }
  void Queue(int polls, std::vector<std::uint8_t> message) { Due_.emplace_back(Polls + polls, std::move(message)); }
  std::vector<std::pair<int, std::vector<std::uint8_t>>> Due_;
};

TEST(DrumSetupReader, AsksEachValueAtTheModulesPaceAndTakesOnlyItsAnswers) {
  TFakeModule module;
  testing::TFakeLaterCalls later;
  TDrumSetupReader reader(module, later);
  for (int p = 0; p < DrumParamCount; ++p) {
    module.Values[{p, 36}] = 10 + p;
    module.Values[{p, 42}] = 90 + p;
  }
  module.Cases = {{{Panpot, 42}, TFakeModule::Silent},
                  {{ReverbSend, 42}, TFakeModule::Late},
                  {{ChorusSend, 42}, TFakeModule::BadChecksum},
                  {{DelaySend, 42}, TFakeModule::OtherDevice},
                  {{PitchCoarse, 42}, TFakeModule::Short},
                  {{TvaLevel, 36}, TFakeModule::OtherAddress},
                  {{Panpot, 36}, TFakeModule::Twice}};
  std::optional<TDrumSetupReading> read;
  // Something received before the first request answers nothing.
  module.In.SetAwaited(true);
  const TDrumSetupMessage stale = DrumSetupMessage(PitchCoarse, 36, 1);
  module.In.Receive(stale);
  ASSERT_TRUE(reader.Read({36, 42}, {&module.In}, [&](const TDrumSetupReading& r) { read = r; }));
  EXPECT_FALSE(reader.Read({36}, {&module.In}, [](const TDrumSetupReading&) {}));  // one at a time
  module.Run(later);
  ASSERT_TRUE(read);
  EXPECT_FALSE(reader.Reading());

  // Twelve requests, one at a time, each at least four polls (20 ms) after the one before.
  ASSERT_EQ(module.Requests.size(), 12U);
  const TDrumSetupRequest first = DrumSetupRequest(PitchCoarse, 36);
  EXPECT_EQ(module.Requests[0], std::vector<std::uint8_t>(first.begin(), first.end()));
  for (std::size_t i = 1; i < module.AskedAt.size(); ++i) EXPECT_GE(module.AskedAt[i] - module.AskedAt[i - 1], 4);
  ASSERT_EQ(read->Notes.size(), 2U);
  const auto& kick = read->Notes[0].Values;
  const auto& hat = read->Notes[1].Values;
  EXPECT_EQ(kick[PitchCoarse], 10);
  EXPECT_EQ(kick[TvaLevel], std::nullopt);  // answered for another note
  EXPECT_EQ(kick[Panpot], 12);              // answered twice: the second refused
  EXPECT_EQ(kick[DelaySend], 15);
  EXPECT_EQ(hat[TvaLevel], 91);
  for (int p : {PitchCoarse, Panpot, ReverbSend, ChorusSend, DelaySend})
    EXPECT_EQ(hat[static_cast<std::size_t>(p)], std::nullopt) << p;
  EXPECT_EQ(read->Values(), 6);
  // Refused: another address, the second answer, the late one (come in the next request's time), the bad sum, the
  // other device, the short one.
  EXPECT_EQ(read->Refused, 6);
  EXPECT_EQ(DrumSetupReadingText(*read),
            "Drum setup read from the module: 2 notes, 6 values; 6 values missing: note 36 level; note 42 pitch, pan, "
            "reverb, chorus, delay; 6 messages refused (not the answer asked for)");

  // Into the tracks of the notes: the play note back to the relative pitch.
  TPatternContent content;
  content.Tracks[0].Instrument = *InstrumentOfNote(36);
  content.Tracks[1].Instrument = *InstrumentOfNote(42);
  content.Tracks[2].Instrument = *InstrumentOfNote(36);
  EXPECT_EQ(NotesOnTracks(content), (std::vector<int>{36, 42}));
  const TPatternContent filled = WithDrumSetupRead(content, *read);
  EXPECT_EQ(filled.Tracks[0].Params, (TDrumParams{CoarseOfPlayNote(36, 10), 0, 12, 13, 14, 15}));
  EXPECT_EQ(filled.Tracks[2].Params, filled.Tracks[0].Params);
  EXPECT_EQ(filled.Tracks[1].Params, (TDrumParams{0, 91, 0, 0, 0, 0}));
}

TEST(DrumSetupReader, AModuleThatNeverAnswersIsToldAndNothingIsAwaitedAfter) {
  TFakeModule module;
  testing::TFakeLaterCalls later;
  TDrumSetupReader reader(module, later);
  for (int p = 0; p < DrumParamCount; ++p) module.Cases[{p, 38}] = TFakeModule::Silent;
  std::optional<TDrumSetupReading> read;
  reader.Read({38}, {&module.In}, [&](const TDrumSetupReading& r) { read = r; });
  module.Run(later);
  ASSERT_TRUE(read);
  // Each request waited its 200 ms (40 polls) before the next.
  EXPECT_GE(module.Polls, 6 * 40);
  EXPECT_EQ(DrumSetupReadingText(*read), "The module did not answer (no MIDI input connected to Pulsimo:in?)");
  const TDrumSetupMessage late = DrumSetupMessage(TvaLevel, 38, 1);
  module.In.Receive(late);
  TExclusiveInput::TMessage left;
  EXPECT_FALSE(module.In.Take(left));
}

}  // namespace
}  // namespace pulsimo

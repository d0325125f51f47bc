// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/changed_only_output.h"

#include <gtest/gtest.h>

#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "output/output_port.h"
#include "output/recording_output.h"
#include "tests/fakes/fake_output_service.h"

namespace pulsimo {
namespace {

// Checks the filter that drops short messages whose value the receiver already has. A pattern from
// Kick is turned into a burst, the burst goes word by word through the filter, and what comes out
// is compared with the full burst or with the few words expected. The filter remembers from one
// hit to the next, so the order of hits within a test matters. The last test repeats the check
// through a whole port, where opening another device and resetting must clear that memory.
TPatternSnapshot Kick(const TDrumParams& params = {64, 100, 64, 40, 0, 0}, int kit = 0, int volume = 100) {
  TPatternSnapshot s;
  s.Tracks[0].Params = params;
  s.DrumKit = kit;
  s.Volume = volume;
  return s;
}

// What went through, as short words.
class ChangedOnlyTest : public ::testing::Test {
 protected:
  // Clears the sink but not the filter, so the result is what this hit alone let through, given
  // all that was sent before it.
  std::vector<TShortMessage> Hit(const TPatternSnapshot& pattern, int note = 36) {
    sink.Messages.clear();
    for (TShortMessage word : HitBurst(pattern, 100, note, 0)) filter.SendShort(TMessageClock::now(), word);
    return sink.ShortWords();
  }
  static std::vector<TShortMessage> Full(const TPatternSnapshot& pattern, int note = 36) {
    const THitBurst burst = HitBurst(pattern, 100, note, 0);
    return {burst.begin(), burst.end()};
  }

  // The tests begin with the filter on; the one for the switched-off state turns it off again
  // itself.
  void SetUp() override { filter.SetEnabled(true); }

  // The sink has to stay above the filter: members are built in the order they are declared, and
  // the filter is built on the sink.
  TRecordingOutput sink;
  TChangedOnlyOutput filter{sink};
};

TEST_F(ChangedOnlyTest, ARepeatedHitIsItsNoteOnAloneAndAChangeIsThatValueAlone) {
  EXPECT_EQ(Hit(Kick()), Full(Kick()));
  EXPECT_EQ(Hit(Kick()), std::vector<TShortMessage>{0x642499});

  // One NRPN changed: its selection and value, nothing else.
  EXPECT_EQ(Hit(Kick({64, 100, 30, 40, 0, 0})), (std::vector<TShortMessage>{0x1C63B9, 0x2462B9, 0x1E06B9, 0x642499}));
  // The volume changed: the volume alone.
  EXPECT_EQ(Hit(Kick({64, 100, 30, 40, 0, 0}, 0, 90)), (std::vector<TShortMessage>{0x5A07B9, 0x642499}));
  // Another note has values of its own, never sent yet.
  const std::vector<TShortMessage> snare = Hit(Kick({64, 100, 30, 40, 0, 0}, 0, 90), 38);
  // Six NRPNs of three words each go for the new note, and the note-on. The kit and the volume
  // belong to the channel, so they are not sent again.
  EXPECT_EQ(snare.size(), 1U + 18U);
  EXPECT_EQ(snare.back(), 0x642699U);
}

TEST_F(ChangedOnlyTest, WhatForgetsBringsTheFullBurstBack) {
  const struct {
    const char* name;
    std::function<void(TChangedOnlyOutput&)> forget;
  } cases[] = {{"GS Reset", [](TChangedOnlyOutput& f) { f.Send(TMessageClock::now(), GsReset); }},
               {"a drum setup message",
                [](TChangedOnlyOutput& f) { f.Send(TMessageClock::now(), DrumSetupMessage(TvaLevel, 36, 100)); }},
               {"All Sound Off", [](TChangedOnlyOutput& f) { f.SendShort(TMessageClock::now(), AllSoundOff); }},
               {"Reset All Controllers", [](TChangedOnlyOutput& f) { f.SendShort(TMessageClock::now(), 0x79B9); }},
               {"Forget (Stop, a device switch)", [](TChangedOnlyOutput& f) { f.Forget(); }},
               {"switched off and on", [](TChangedOnlyOutput& f) {
                  f.SetEnabled(false);
                  f.SetEnabled(true);
                }}};
  for (const auto& c : cases) {
    Hit(Kick());
    // A single word here proves that the filter was holding messages back; without that, the full
    // burst after forgetting would show nothing.
    ASSERT_EQ(Hit(Kick()).size(), 1U) << c.name;
    c.forget(filter);
    // The message that made the filter forget may have reached the sink too, but Hit empties the
    // sink first, so it does not count.
    EXPECT_EQ(Hit(Kick()), Full(Kick())) << c.name;
  }
}

TEST_F(ChangedOnlyTest, AKitChangeSendsTheNewKitAndEveryValueForIt) {
  Hit(Kick());
  // The whole burst is expected, the unchanged volume included: a new kit makes every remembered
  // value doubtful, not only those of the note being hit.
  std::vector<TShortMessage> expected = Full(Kick({64, 100, 64, 40, 0, 0}, 3));
  EXPECT_EQ(Hit(Kick({64, 100, 64, 40, 0, 0}, 3)), expected);
  EXPECT_EQ(expected.front(), 0x10C9U);  // 17 Rock
  EXPECT_EQ(Hit(Kick({64, 100, 64, 40, 0, 0}, 3)).size(), 1U);
}

// XG's burst: all eleven values filtered, and a kit of another bank with the
// same program still goes (SFX 1 is bank 126, program 0, as Standard's is 127, 0).
TEST_F(ChangedOnlyTest, AnXgBurstIsFilteredInAllElevenValuesAndTheBankSelectsItsKit) {
  const auto xgHit = [&](int kit, const TXgExtras& extras) {
    sink.Messages.clear();
    for (TShortMessage word : XgHitBurst(kit, {64, 100, 64, 40, 0, 0}, extras, 100, 36, 100))
      filter.SendShort(TMessageClock::now(), word);
    return sink.ShortWords();
  };
  const TXgHitBurst full = XgHitBurst(0, {64, 100, 64, 40, 0, 0}, XgExtrasAsTheyStand, 100, 36, 100);
  EXPECT_EQ(xgHit(0, XgExtrasAsTheyStand), std::vector<TShortMessage>(full.begin(), full.end()));
  EXPECT_EQ(xgHit(0, XgExtrasAsTheyStand), std::vector<TShortMessage>{0x642499});
  // The cutoff changed: NRPN 14h alone.
  EXPECT_EQ(xgHit(0, {20, 64, 64, 64, 64}), (std::vector<TShortMessage>{0x1463B9, 0x2462B9, 0x1406B9, 0x642499}));
  // SFX 1: its bank select and the program change, then every value again.
  const std::vector<TShortMessage> sfx = xgHit(9, {20, 64, 64, 64, 64});
  ASSERT_GE(sfx.size(), 3U);
  EXPECT_EQ(sfx[0], 0x7E00B9U);
  EXPECT_EQ(sfx[1], 0x00C9U);
  // Of the burst's 38 words 37 go: bank MSB and program, eleven NRPNs of three words, then volume
  // and note-on.
  EXPECT_EQ(sfx.size(), 2U + 33U + 2U) << "the bank's LSB stays 0, so it does not go again";
  EXPECT_EQ(xgHit(9, {20, 64, 64, 64, 64}).size(), 1U);
}

TEST_F(ChangedOnlyTest, SwitchedOffEveryMessagePasses) {
  filter.SetEnabled(false);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(Hit(Kick()), Full(Kick()));
}

TEST_F(ChangedOnlyTest, AForgetInsideABurstNeverSplitsAnNrpnFromItsSelection) {
  Hit(Kick());
  const TPatternSnapshot panned = Kick({64, 100, 20, 40, 0, 0});
  const THitBurst burst = HitBurst(panned, 100, 36, 0);
  sink.Messages.clear();
  for (std::size_t i = 0; i < burst.size(); ++i) {
    // Word 0 is the program change and words 7 to 9 are the panpot's, so forgetting ahead of word
    // 8 falls inside that group of three. A value sent without its full selection would set
    // whichever parameter was selected last.
    if (i == 8) filter.Forget();  // after the panpot's selection, before its value
    filter.SendShort(TMessageClock::now(), burst[i]);
  }
  const std::vector<TShortMessage> sent = sink.ShortWords();
  ASSERT_GE(sent.size(), 3U);
  // Everything from the panpot on goes, each value behind its own selection.
  EXPECT_EQ(std::vector<TShortMessage>(sent.begin(), sent.begin() + 3),
            (std::vector<TShortMessage>{0x1C63B9, 0x2462B9, 0x1406B9}));
  // Panpot, reverb, chorus and delay go at three words each, then volume and note-on: 14 of 21.
  // The seven words before them were unchanged and were dropped before the filter forgot.
  EXPECT_EQ(sent.size(), 3U * 4 + 2);
}

TEST(ChangedOnlyPort, ADeviceSwitchAndAResetForgetWhatWasSent) {
  testing::TLog log;
  testing::TFakeOutputService service(log);
  service.Devices = {"A", "B"};
  TMidiPort port(service);
  port.SetChangedOnly(true);
  const auto hit = [&] {
    // Emptied before each burst, so anything the port sends while closing or resetting stays out
    // of the count.
    service.Sent.clear();
    for (TShortMessage word : HitBurst(Kick(), 100, 36, 0)) port.SendShort(TMessageClock::now(), word);
    return service.Sent.size();
  };
  ASSERT_TRUE(port.Open(0));
  EXPECT_EQ(hit(), 21U);
  EXPECT_EQ(hit(), 1U);
  port.Close();
  ASSERT_TRUE(port.Open(1));
  EXPECT_EQ(hit(), 21U);
  port.Reset();
  EXPECT_EQ(hit(), 21U);
  port.ForgetSent();
  EXPECT_EQ(hit(), 21U);
  // Ends on a repeated hit: one word shows that filtering is still on after the switch and the
  // reset, so the counts of 21 come from forgetting and not from a filter that was turned off.
  EXPECT_EQ(hit(), 1U);
}

}  // namespace
}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
// What the program does, without a window: Play and Stop hand the sending to
// the clock and back, a track and a key are heard, the exports render a copy,
// the device is chosen and switched, all on fakes of the platform.
#include "app/session.h"
#include "midi/gs_drum_params.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <thread>

#include "core/default_drum_params.h"
#include "files/pattern_file.h"
#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "tests/app/session_rig.h"

namespace pulsimo {
namespace {

using testing::TLog;

// The program's parts below the window, as the window program composes them.
class SessionTest : public ::testing::Test, public testing::TSessionRig {
 protected:
  SessionTest() { Output.Devices = {"A", std::string(SynthDeviceName)}; }

  void Start() {
    Session.Start();
    Log.clear();
  }
  // The device list's entry chosen by the user, then the switch it runs.
  void Choose(int entry) {
    List.Select(entry);
    Session.SwitchDevice();
  }
  std::size_t Opens() const {
    return std::count_if(Log.begin(), Log.end(), [](auto& e) { return e.rfind("open", 0) == 0; });
  }
  std::vector<std::uint8_t> Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
};

// The JACK transport as the test sets it.
class TFakeTransportSource : public ITransportSource {
 public:
  TTransportPosition ClockPosition() override { return Position; }
  TTransportPosition WindowPosition() override { return Position; }
  void StartTransport() override { ++Starts; }
  void StopTransport() override { ++Stops; }
  bool HoldsDevice() const override { return Holds; }
  TTransportPosition Position;
  int Starts = 0, Stops = 0;
  bool Holds = false;  // a JACK port is the device
};

TEST_F(SessionTest, FollowingTheTransportPlaysAndStopsWithItAndPlayStartsIt) {
  Start();
  History.Edit([](TDrumPattern& p) {
    ChooseInstrument(p, 0, 1);
    p.SetStep(0, 5, true);
  });
  TFakeTransportSource source;
  Session.UseTransportSource(&source);
  Session.SetFollowTransport(true);
  EXPECT_TRUE(Settings.FollowTransport());

  // No server: Play plays on its own grid.
  EXPECT_EQ(Session.WatchTransport(), std::nullopt);
  Session.Play();
  EXPECT_TRUE(Session.Playing());
  EXPECT_FALSE(Transport.Following());
  Session.Stop();

  // A server whose transport stands: Play starts it, and play waits for it to roll.
  source.Position.Known = true;
  source.Position.Rate = 48000;
  Session.Play();
  EXPECT_EQ(source.Starts, 1);
  EXPECT_FALSE(Session.Playing());
  EXPECT_EQ(Session.WatchTransport(), std::nullopt);

  source.Position.Rolling = true;
  source.Position.Bars = true;
  source.Position.BeatsPerMinute = 173;
  EXPECT_EQ(Session.WatchTransport(), "Playing with the JACK transport at the timebase master's 173 BPM");
  EXPECT_TRUE(Session.Playing());
  EXPECT_TRUE(Transport.Following());
  EXPECT_EQ(Log.back(), "clock follow");
  // The clock plays the step the transport puts next: a beat into the master's bar, the sixth.
  source.Position.BeatsIntoBar = 1;
  source.Position.CycleStartNs = static_cast<double>(TMessageClock::now().time_since_epoch().count());
  Clock.Fire();
  EXPECT_EQ(Session.SoundingStep(), 5);

  // The transport stands: play stops, closing what sounds.
  source.Position.Rolling = false;
  EXPECT_EQ(Session.WatchTransport(), std::nullopt);
  EXPECT_FALSE(Session.Playing());
  EXPECT_EQ(Output.Sent.back(), ShortMessage(NoteOnCh10, 36, 0));

  // Stop while following stops the transport too; a master's tempo past 999 is told once.
  source.Position.Rolling = true;
  source.Position.BeatsPerMinute = 2000;
  EXPECT_EQ(Session.WatchTransport(), "The JACK transport's tempo 2000 is outside 1 to 999: the steps follow 999");
  EXPECT_TRUE(Session.Playing());
  EXPECT_EQ(Session.WatchTransport(), std::nullopt);
  Session.Stop();
  EXPECT_EQ(source.Stops, 1);
  EXPECT_FALSE(Session.Playing());
  // The transport still rolls for a cycle after Stop: play does not start again.
  EXPECT_EQ(Session.WatchTransport(), std::nullopt);
  EXPECT_FALSE(Session.Playing());
  source.Position.Rolling = false;
  Session.WatchTransport();
  source.Position.Rolling = true;
  EXPECT_NE(Session.WatchTransport(), std::nullopt);
  EXPECT_TRUE(Session.Playing());
  // The server goes: play stops.
  source.Position.Known = false;
  Session.WatchTransport();
  EXPECT_FALSE(Session.Playing());
  EXPECT_FALSE(Transport.Following());

  // Off: nothing follows, whatever the transport does.
  Session.SetFollowTransport(false);
  EXPECT_FALSE(Transport.Following());
  EXPECT_EQ(Session.WatchTransport(), std::nullopt);
  EXPECT_FALSE(Session.Playing());
}

TEST_F(SessionTest, WhatWouldSendWhilePlayingIsRefusedAndRunsAgainOnceStopped) {
  Start();
  History.Edit([](TDrumPattern& p) {
    ChooseInstrument(p, 0, 1);
    p.SetStep(0, 0, true);
  });
  Session.Play();
  ASSERT_TRUE(Session.Playing());
  Clock.Fire();
  EXPECT_EQ(Output.Sent.back(), ShortMessage(NoteOnCh10, 36, 100));
  EXPECT_EQ(Session.SoundingStep(), 0);

  // Only the clock sends while playing: the switch, the list and the drum setup wait.
  List.Select(0);
  Session.SwitchDevice();
  Session.RefreshDevices();
  EXPECT_FALSE(Session.SendDrumSetup().Sent);
  EXPECT_EQ(Opens(), 0u);
  EXPECT_TRUE(SetupLater.Waiting.empty());

  Session.Stop();
  EXPECT_FALSE(Session.Playing());
  EXPECT_EQ(Session.SoundingStep(), std::nullopt);
  Session.SwitchDevice();
  EXPECT_EQ(Opens(), 1u);
  const TDrumSetupSent sent = Session.SendDrumSetup();
  EXPECT_TRUE(sent.Sent);
  EXPECT_EQ(sent.Messages, 6);
}

TEST_F(SessionTest, TheModulesDrumSetupGoesIntoTheTracksAsOneStepAndPlayStopsTheReading) {
  Start();
  std::vector<std::string> told;
  const auto tell = [&told](const std::string& text) { told.push_back(text); };
  EXPECT_EQ(Session.GetDrumSetup(tell), "No track has an instrument: there is no drum setup");
  History.Edit([](TDrumPattern& p) {
    ChooseInstrument(p, 0, 1);  // 36 Bass Drum 1, on two tracks
    ChooseInstrument(p, 3, 1);
  });
  const TPatternContent before = Pattern.Content();
  EXPECT_EQ(Session.GetDrumSetup(tell), std::nullopt);
  EXPECT_TRUE(Session.GettingDrumSetup());
  // The module answers each request as it comes, 20 ms (four polls) apart.
  for (int p = 0; p < DrumParamCount; ++p) {
    const TDrumSetupMessage answer = DrumSetupMessage(p, 36, 50 + p);
    Keys.Receive(answer);
    for (int poll = 0; poll < 4; ++poll) ReadLater.RunAll();
  }
  EXPECT_FALSE(Session.GettingDrumSetup());
  EXPECT_EQ(told, std::vector<std::string>{"Drum setup read from the module: 1 note, 6 values"});
  const TDrumParams read = {CoarseOfPlayNote(36, 50), 51, 52, 53, 54, 55};
  EXPECT_EQ(Pattern.Track(0).Params, read);
  EXPECT_EQ(Pattern.Track(3).Params, read);
  History.Undo();
  EXPECT_EQ(Pattern.Content(), before);

  // Play stops a reading: the clock alone sends from then on, and nothing is applied.
  EXPECT_EQ(Session.GetDrumSetup(tell), std::nullopt);
  Keys.Receive(DrumSetupMessage(PitchCoarse, 36, 70));
  ReadLater.RunAll();
  Session.Play();
  EXPECT_FALSE(Session.GettingDrumSetup());
  EXPECT_TRUE(ReadLater.Waiting.empty());
  EXPECT_EQ(told.back(), "The drum setup's reading stopped: nothing was applied");
  EXPECT_EQ(Pattern.Content(), before);
  EXPECT_EQ(Session.GetDrumSetup(tell), std::nullopt);  // refused while playing
  EXPECT_FALSE(Session.GettingDrumSetup());
  Session.Stop();
}

TEST_F(SessionTest, ATrackAndAKeyAreHeardAsTheTrackPlaysAndAKeyChoosesOnlyWhenAsked) {
  Start();
  History.Edit([](TDrumPattern& p) { ChooseInstrument(p, 2, 7); });  // 42 Closed Hi-Hat
  ASSERT_TRUE(Session.Hear(2));
  EXPECT_EQ(Output.Sent.size(), std::size_t{HitMessageCount});
  EXPECT_FALSE(Session.Hear(3)) << "no instrument, nothing heard";

  Output.Sent.clear();
  TKeyPlayed played = Session.Key({42, 90, true}, std::nullopt);
  EXPECT_EQ(played.Track, 2);
  EXPECT_EQ(played.Chosen, std::nullopt);
  EXPECT_EQ(Output.Sent.back(), ShortMessage(NoteOnCh10, 42, 90));
  Session.Key({42, 0, false}, std::nullopt);
  EXPECT_EQ(Output.Sent.back(), NoteOffMessage(42));

  // Asked to choose: track 5 takes the note's instrument, one step of undo.
  const bool couldUndo = History.CanUndo();
  played = Session.Key({38, 100, true}, 4);
  EXPECT_EQ(played.Chosen, 4);
  EXPECT_EQ(Pattern.NoteOf(4), 38);
  EXPECT_EQ(Pattern.Track(4).Params, DefaultDrumParams(38));
  History.Undo();
  EXPECT_EQ(Pattern.NoteOf(4), std::nullopt);
  EXPECT_EQ(History.CanUndo(), couldUndo);

  played = Session.Key({100, 100, true}, 4);
  EXPECT_TRUE(played.NotInList);
  EXPECT_EQ(Pattern.NoteOf(4), std::nullopt);
}

// A key on the JACK input sounds in its own cycle only while that is the
// whole truth: the JACK port is the device, every value goes whole, and no
// key is to choose. The window is then told it was heard, and sends nothing.
TEST_F(SessionTest, AKeySoundsWhereItIsReceivedOnlyWhileTheJackPortIsTheDeviceAndNothingIsToChoose) {
  TFakeTransportSource jack;
  Start();
  Session.UseTransportSource(&jack);
  std::array<TShortMessage, MaxHitMessageCount> room{};
  const auto receive = [&](std::vector<std::uint8_t> bytes) {
    const int words = Keys.Receive(bytes, room);
    Keys.Take([&](const TKeyEvent& key) { Session.Key(key, std::nullopt); });
    return words;
  };
  const auto pressAndRelease = [&] {
    const int press = receive({0x90, 42, 90});
    const int release = receive({0x80, 42, 0});
    return std::pair(press, release);
  };
  EXPECT_EQ(pressAndRelease(), std::pair(0, 0)) << "another device";
  jack.Holds = true;
  Session.WatchServers();
  Output.Sent.clear();
  EXPECT_EQ(pressAndRelease(), std::pair(HitMessageCount, 1));
  EXPECT_TRUE(Output.Sent.empty()) << "heard already: the window sends nothing";
  Session.SetChangedOnly(true);
  EXPECT_EQ(pressAndRelease(), std::pair(0, 0)) << "only changed values";
  Session.SetChangedOnly(false);
  Session.KeysMayChoose(true);
  EXPECT_EQ(pressAndRelease(), std::pair(0, 0)) << "a key may choose";
  Session.KeysMayChoose(false);
  EXPECT_EQ(receive({0x90, 42, 90}), HitMessageCount);
  jack.Holds = false;
  Session.SwitchDevice();
  EXPECT_EQ(receive({0x80, 42, 0}), 1) << "released where it was pressed";
}

// The module, remembered: the device is reset for it at once and at the
// next start, the hits are its own, and a save writes what it keeps.
TEST_F(SessionTest, TheModuleIsRememberedResetForAndHeardAndSavedWithItsValues) {
  Start();
  EXPECT_EQ(Session.Module(), TModuleProfile::Gs);
  History.Edit([](TDrumPattern& p) { ChooseInstrument(p, 2, 7); });
  ASSERT_TRUE(Session.SetModule(TModuleProfile::Xg));
  EXPECT_EQ(Log, (TLog{"XG System On"}));
  EXPECT_EQ(Settings.Module(), TModuleProfile::Xg);
  Output.Sent.clear();
  ASSERT_TRUE(Session.Hear(2));
  ASSERT_EQ(Output.Sent.size(), std::size_t{XgHitMessageCount});
  EXPECT_EQ(Output.Sent[0], 0x7F00B9U) << "the kit's bank select";
  Session.Play();
  EXPECT_FALSE(Session.SetModule(TModuleProfile::Gs)) << "refused while playing";
  Session.Stop();
  EXPECT_EQ(Session.Module(), TModuleProfile::Xg);

  // The next start opens the device with XG System On.
  TSessionRig next;
  next.Output.Devices = {"A"};
  next.Settings.SetModule(TModuleProfile::Xg);
  next.Session.Start();
  EXPECT_NE(
      std::find_if(next.Log.begin(), next.Log.end(), [](const std::string& e) { return e.ends_with("XG System On"); }),
      next.Log.end());
  EXPECT_EQ(
      std::find_if(next.Log.begin(), next.Log.end(), [](const std::string& e) { return e.ends_with("GS Reset"); }),
      next.Log.end());
  EXPECT_EQ(next.Pattern.Module(), TModuleProfile::Xg);
  EXPECT_NE(FormatPattern(next.Pattern).find("\r\nxg\r\n"), std::string::npos);
}

TEST_F(SessionTest, AKeyReleasedAfterTheInputWentOffStillSendsItsNoteOff) {
  Start();
  const auto receive = [&](std::vector<std::uint8_t> bytes) {
    Keys.Receive(bytes);
    Keys.Take([&](const TKeyEvent& key) { Session.Key(key, std::nullopt); });
  };
  receive({0x90, 42, 90});
  EXPECT_EQ(Output.Sent.back(), ShortMessage(NoteOnCh10, 42, 90));
  Session.SetMidiInput(false);
  receive({0x90, 38, 90});
  EXPECT_EQ(Output.Sent.back(), ShortMessage(NoteOnCh10, 42, 90)) << "off: a new key is not heard";
  receive({0x80, 42, 0});
  EXPECT_EQ(Output.Sent.back(), NoteOffMessage(42));
}

TEST_F(SessionTest, AnExportRendersThePatternAsItWasWhenAskedOnAnyThread) {
  Start();
  History.Edit([](TDrumPattern& p) {
    ChooseInstrument(p, 0, 1);
    p.SetStep(0, 0, true);
  });
  const TExportJob before = Session.Export(TRenderFormat::Midi, Folder / "before.mid", {.Bars = 2});
  const TExportJob setup = Session.Export(TRenderFormat::DrumSetup, Folder / "setup.syx", {});
  History.Edit([](TDrumPattern& p) {
    ChooseInstrument(p, 0, 3);
    p.SetTrackParam(0, TvaLevel, 5);
  });
  Session.Play();
  // Rendered on a thread of its own while the clock plays the edited pattern.
  std::thread([&] {
    EXPECT_TRUE(before.Run());
    EXPECT_TRUE(setup.Run());
  }).join();
  Clock.Fire(3);
  Session.Stop();

  TDrumPattern original;
  ChooseInstrument(original, 0, 1);
  original.SetStep(0, 0, true);
  ASSERT_TRUE(ExportPattern(original, 32, TRenderFormat::Midi, Folder / "expected.mid", std::nullopt));
  EXPECT_EQ(Read(Folder / "before.mid"), Read(Folder / "expected.mid"));
  EXPECT_EQ(Read(Folder / "setup.syx").size(), std::size_t{6 * 11});
}

TEST_F(SessionTest, ClosingDuringTheDrumSetupSendsTheRestAModulesGapApart) {
  Start();
  History.Edit([](TDrumPattern& p) { ChooseInstrument(p, 0, 1); });
  ASSERT_TRUE(Session.SendDrumSetup().Sent);  // the kit now, the six messages 20 ms apart
  const auto longs = [&] { return std::count(Log.begin(), Log.end(), "long"); };
  EXPECT_EQ(longs(), 0);
  const auto start = std::chrono::steady_clock::now();
  Session.Close();
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(5 * 20));
  EXPECT_EQ(longs(), 6);
  EXPECT_EQ(Log.back(), "close");
}

// The live clock steps on the exports' grid: step k at k × 15 s / tempo,
// the same moment to the microsecond however far it plays.
TEST_F(SessionTest, TheLiveClocksStepsFallWhereTheExportsDo) {
  Start();
  for (const char* tempo : {"97", "999", "120", "1"}) {
    History.Edit([&](TDrumPattern& p) { p.SetTempo(tempo); });
    Session.Play();
    ASSERT_TRUE(Clock.Running) << tempo;
    const std::optional<TExportLayout> layout = ExportLayoutFor(Pattern, TRenderFormat::Wav, 16);
    ASSERT_TRUE(layout);
    for (const std::int64_t k : {1, 2, 16, 1000, 100000, 10000000})
      EXPECT_EQ(std::chrono::duration_cast<std::chrono::microseconds>(Clock.Grid.At(k)),
                std::chrono::duration_cast<std::chrono::microseconds>(layout->StepTime(k).time_since_epoch()))
          << "tempo " << tempo << ", step " << k;
    Session.Stop();
  }
}

TEST_F(SessionTest, TheSynthIsTheDeviceWhenItIsChosenWhateverTheListShows) {
  Start();
  History.Edit([](TDrumPattern& p) {
    for (int t = 0; t < TrackCount; ++t) {
      ChooseInstrument(p, t, t);
      p.SetStep(t, 0, true);
    }
  });
  Choose(0);
  EXPECT_FALSE(Session.SynthIsTheDevice());
  // Eight bursts on one step outlast a step at tempo 120 on a cable: told once.
  ASSERT_TRUE(Session.SlowStepsNews());
  EXPECT_FALSE(Session.SlowStepsNews());
  Session.SetChangedOnly(true);
  EXPECT_FALSE(Session.SlowStepsNews()) << "changed values only: eight note-ons fit";
  Session.SetChangedOnly(false);
  EXPECT_TRUE(Session.SlowStepsNews()) << "the setting changed: told again";

  Choose(1);
  EXPECT_TRUE(Session.SynthIsTheDevice());
  Session.SetChangedOnly(true);
  Session.SetChangedOnly(false);
  EXPECT_FALSE(Session.SlowStepsNews()) << "the synth has no cable";
}

}  // namespace
}  // namespace pulsimo

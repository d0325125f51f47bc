// SPDX-License-Identifier: GPL-3.0-or-later
// Play following the JACK transport, on a server of the test's own with a
// timebase master of its own: step 1 on the master's bar lines to the frame,
// a relocation followed from the next bar line, nothing after the stop; and
// free play on a JACK device, each step on its moment's frame.
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include "core/default_drum_params.h"
#include "core/drum_pattern.h"
#include "output/jack/jack_output_service.h"
#include "output/output_port.h"
#include "sequencer/precise_step_clock.h"
#include "sequencer/transport.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/fakes/null_transport_view.h"
#include "tests/output/jack/jack_test_support.h"

namespace pulsimo {
namespace {

using namespace std::chrono_literals;

// A timebase master in 4/4 at a tempo of the test's choosing, bar 1 at
// transport frame 0; it keeps where the transport's frames lie on the server's.
class TTimebaseMaster {
 public:
  explicit TTimebaseMaster(double bpm) : Bpm(bpm) {
    Client = jack_client_open(("master-" + std::to_string(::getpid())).c_str(), JackNoStartServer, nullptr);
    if (!Client) return;
    Rate = jack_get_sample_rate(Client);
    jack_set_timebase_callback(Client, 0, &TTimebaseMaster::Timebase, this);
    jack_activate(Client);
  }
  ~TTimebaseMaster() {
    if (!Client) return;
    jack_transport_stop(Client);
    jack_release_timebase(Client);
    jack_client_close(Client);
  }
  double BarFrames() const { return 4 * Rate * 60 / Bpm; }
  // The server's frame of a transport frame, as of the last cycle that rolled.
  std::int64_t ServerFrame(double transportFrame) const { return Offset.load() + std::llround(transportFrame); }
  // Waits until the transport rolls from frame and the offset is known.
  bool RollFrom(jack_nframes_t frame) {
    Offset = Unknown;
    jack_transport_locate(Client, frame);
    jack_transport_start(Client);
    for (int i = 0; i < 300 && Offset.load() == Unknown; ++i) std::this_thread::sleep_for(10ms);
    return Offset.load() != Unknown;
  }

  jack_client_t* Client = nullptr;
  double Bpm;
  double Rate = 48000;
  static constexpr std::int64_t Unknown = INT64_MIN;
  std::atomic<std::int64_t> Offset{Unknown};

 private:
  // pos is the next cycle's position: its frame is where that cycle starts.
  static void Timebase(jack_transport_state_t state, jack_nframes_t frames, jack_position_t* pos, int, void* arg) {
    auto* self = static_cast<TTimebaseMaster*>(arg);
    const double framesPerBeat = self->Rate * 60 / self->Bpm;
    const double beats = pos->frame / framesPerBeat;
    const double bar = std::floor(beats / 4);
    const double inBar = beats - bar * 4;
    pos->valid = JackPositionBBT;
    pos->bar = static_cast<int32_t>(bar) + 1;
    pos->beat = static_cast<int32_t>(std::floor(inBar)) + 1;
    pos->tick = static_cast<int32_t>((inBar - std::floor(inBar)) * 1920);
    pos->bar_start_tick = 0;
    pos->beats_per_bar = 4;
    pos->beat_type = 4;
    pos->ticks_per_beat = 1920;
    pos->beats_per_minute = self->Bpm;
    if (state == JackTransportRolling)
      self->Offset = static_cast<std::int64_t>(jack_last_frame_time(self->Client)) + frames - pos->frame;
  }
};

class TransportFollowJackTest : public ::testing::TestWithParam<double> {
 protected:
  testing::TJackServer Server;
  testing::TRecorder Receiver{"follow-ear-" + std::to_string(::getpid())};
};

std::vector<std::uint32_t> NoteOns(const std::vector<testing::TReceivedEvent>& events) {
  std::vector<std::uint32_t> frames;
  for (const auto& e : events)
    if (e.Bytes.size() == 3 && e.Bytes[0] == 0x99 && e.Bytes[2] > 0) frames.push_back(e.Frame);
  return frames;
}

TEST_P(TransportFollowJackTest, StepOneFallsOnTheMastersBarLinesAndFollowsARelocation) {
  ASSERT_TRUE(Server.Running());
  ASSERT_TRUE(Receiver.Running());
  TTimebaseMaster master(GetParam());
  ASSERT_NE(master.Client, nullptr);

  TJackOutputService service;
  int device = -1;
  for (int i = 0; i < service.DeviceCount(); ++i)
    if (service.DeviceName(i) == Receiver.PortName()) device = i;
  ASSERT_GE(device, 0);
  TMidiPort port(service);
  ASSERT_TRUE(port.Open(device));
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, 1);
  pattern.SetStep(0, 0, true);  // step 1 only: one hit on each bar line
  pattern.SetTempo("97");       // the master's tempo wins
  TStepSequencer sequencer(pattern, port);
  TPreciseStepClock clock;
  testing::TNullTransportView view;
  testing::TFakeBoxes boxes;
  TTransport transport(pattern, sequencer, port.Sender(), clock, view, boxes);
  transport.Follow(&service);

  const double bar = master.BarFrames();
  // Rolling from the middle of bar 1: steps start at once, step 1 at bar 2.
  ASSERT_TRUE(master.RollFrom(static_cast<jack_nframes_t>(bar / 2)));
  transport.Play();
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(2.2 * bar / master.Rate * 1000)));
  const std::int64_t before = master.Offset.load();
  // Relocated to just before bar 10's line: step 1 comes on it.
  const double tenth = 9 * bar;
  ASSERT_TRUE(master.RollFrom(static_cast<jack_nframes_t>(tenth - bar / 8)));
  std::this_thread::sleep_for(std::chrono::milliseconds(static_cast<int>(0.6 * bar / master.Rate * 1000)));
  const std::int64_t after = master.Offset.load();  // settled since the relocation
  jack_transport_stop(master.Client);
  std::this_thread::sleep_for(300ms);
  transport.Stop();
  const auto heard = Receiver.Take();
  const std::vector<std::uint32_t> hits = NoteOns(heard);

  // Bars 2 and 3 on the first roll, bar 10 after the relocation.
  std::vector<std::int64_t> expected = {before + std::llround(bar), before + std::llround(2 * bar),
                                        after + std::llround(tenth)};
  ASSERT_EQ(hits.size(), expected.size()) << "one hit on each bar line, none after the stop";
  const bool clean = Receiver.Xruns() == 0;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const std::int64_t error = static_cast<std::int64_t>(hits[i]) - expected[i];
    std::printf("%.0f BPM, bar line %zu: step 1 %lld frames from it\n", GetParam(), i + 1, (long long)error);
    if (clean) {
      EXPECT_LE(std::abs(error), 1) << "bar line " << i << " at " << GetParam() << " BPM: " << error << " frames off";
    } else {
      EXPECT_LE(std::abs(error), 256) << "bar line " << i << " (the server overran)";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Tempos, TransportFollowJackTest, ::testing::Values(120.0, 173.0));

// Free play on a JACK device: the steps are handed over ahead, so step 1's
// note-on sounds on the frame of Play's moment plus one step, with nothing
// added (two periods would be 512 frames), and every step after it on its frame.
TEST(FreePlayOnJack, TheStepsSoundOnTheirMomentsFramesWithNothingAdded) {
  testing::TJackServer server;
  testing::TRecorder receiver{"frame-ear-" + std::to_string(::getpid())};
  ASSERT_TRUE(server.Running());
  ASSERT_TRUE(receiver.Running());
  jack_client_t* probe = jack_client_open("play-probe", JackNoStartServer, nullptr);
  ASSERT_NE(probe, nullptr);

  TJackOutputService service;
  int device = -1;
  for (int i = 0; i < service.DeviceCount(); ++i)
    if (service.DeviceName(i) == receiver.PortName()) device = i;
  ASSERT_GE(device, 0);
  TMidiPort port(service);
  ASSERT_TRUE(port.Open(device));
  TDrumPattern pattern;
  ChooseInstrument(pattern, 0, 1);
  for (int step = 0; step < StepCount; ++step) pattern.SetStep(0, step, true);
  pattern.SetTempo("999");
  TStepSequencer sequencer(pattern, port);
  TPreciseStepClock clock;
  testing::TNullTransportView view;
  testing::TFakeBoxes boxes;
  TTransport transport(pattern, sequencer, port.Sender(), clock, view, boxes);
  transport.PlayOnFrames(&service);
  receiver.Take();

  const double stepFrames = 48000.0 * 15 / 999;
  const jack_time_t before = jack_get_time();
  transport.Play();
  const jack_time_t after = jack_get_time();
  std::this_thread::sleep_for(300ms);
  transport.Stop();
  const std::vector<std::uint32_t> hits = NoteOns(receiver.Take());
  const bool clean = receiver.Xruns() == 0;
  const auto earliest = static_cast<double>(jack_time_to_frames(probe, before));
  const double latest = earliest + static_cast<double>(after - before) * 48000.0 / 1e6;
  jack_client_close(probe);
  ASSERT_GE(hits.size(), 10u);

  // Frames from Play's moment: in [earliest, latest] + a step, each step on;
  // the server's clock and the output's mapping of it may part by a few frames.
  const auto sincePlay = [&](std::uint32_t frame) {
    return static_cast<double>(static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(earliest)));
  };
  const double first = sincePlay(hits[0]) - stepFrames;
  std::printf("step 1: %.1f frames after Play's moment and a step (Play took %.1f frames)\n", first, latest - earliest);
  double worst = 0;
  for (std::size_t k = 1; k < hits.size(); ++k)
    worst = std::max(worst, std::abs(sincePlay(hits[k]) - sincePlay(hits[0]) - static_cast<double>(k) * stepFrames));
  std::printf("steps 2 to %zu: at most %.1f frames off step 1's grid\n", hits.size(), worst);
  if (clean) {
    EXPECT_GE(first, -4.0);
    EXPECT_LE(first, latest - earliest + 4.0);
    EXPECT_LE(worst, 1.5);
  } else {
    EXPECT_LE(std::abs(first), 256.0) << "the server overran";
  }
}

}  // namespace
}  // namespace pulsimo

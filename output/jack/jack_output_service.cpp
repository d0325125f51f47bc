// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/jack/jack_output_service.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>
#include <utility>

#include "core/translation.h"
#include "core/triple_buffer.h"
#include "input/key_input.h"
#include "midi/xg_messages.h"
#include "output/bounded_call.h"
#include "output/jack/jack_server_name.h"
#include "output/jack/quiet_jack.h"
#include "output/period_anchor.h"

namespace pulsimo {

// One joined client and everything JACK's threads touch. A client given up
// (its server gone or frozen) keeps its state for the rest of the run, since
// a frozen server may still call back into it when it wakes.
struct TJackOutputService::TState {
  explicit TState(std::size_t ringBytes) : Ring(ringBytes) {}

  jack_client_t* Client = nullptr;
  jack_port_t* Port = nullptr;
  jack_port_t* InPort = nullptr;  // none without keys to hand over
  TKeyInput* Keys = nullptr;
  TTimedMessageRing Ring;  // stamps: the jack_get_time() a message is meant for

  // Set by JACK's callbacks.
  std::atomic<bool> Gone{false};                 // the server went away
  std::atomic<jack_port_t*> Connected{nullptr};  // the device's port, while connected
  std::atomic<bool> ConnectionLost{false};       // that connection or port went away
  // Messages written to the ring (producer), carried into a cycle or dropped
  // there (process callback), and cycles run (process callback).
  std::atomic<std::uint64_t> Written{0};
  std::atomic<std::uint64_t> Carried{0};
  std::atomic<std::uint64_t> Dropped{0};
  std::atomic<std::uint64_t> Late{0};
  std::atomic<std::uint64_t> Xruns{0};
  std::atomic<std::uint64_t> InOverruns{0};
  std::atomic<std::uint64_t> Cycles{0};
  std::atomic<std::uint32_t> PeriodFrames{0};
  std::atomic<std::uint32_t> SampleRate{0};
  // One of this client's connections is the device: the steps come ahead of
  // their moments and go on their frames with no delay (else two periods).
  std::atomic<bool> Leading{false};
  // The built-in synth's audio while it plays through this client: its ports
  // (set before AudioPorts), written with silence while no render is set.
  jack_port_t* AudioLeft = nullptr;
  jack_port_t* AudioRight = nullptr;
  std::atomic<bool> AudioPorts{false};
  std::atomic<IAudioRender*> Audio{nullptr};
  // A message more than this late when its cycle comes is dropped (0: none is).
  std::atomic<std::int64_t> LateLimitNs{0};
  // The transport at each cycle's start, for the step clock and the window
  // (its moment on JACK's clock, in ns: the readers add ClockOffsetUs).
  TTripleBuffer<TTransportPosition> ClockTransport;
  TTripleBuffer<TTransportPosition> WindowTransport;
  // A timebase master's bar lines, frame-exact across cycles (process callback
  // only): its ticks are whole numbers, so each cycle's bar line lies up to a
  // tick late; the earliest of a steady roll's is kept.
  double BarLine = 0;
  bool BarLineKnown = false;
  double LastTransportFrame = 0, LastBpm = 0, LastBeatsPerBar = 0;
  // The server's frame clock counted on past its 32 bits (process callback only).
  std::uint64_t ServerFrames = 0;
  jack_nframes_t LastCycleFrames = 0;
  bool ServerFramesKnown = false;
  jack_nframes_t LastFrameTime = 0;  // process callback only
  bool Cycled = false;               // process callback only
  // The overruns the server told of, and JACK's frame time when the last
  // was told (the notification thread writes, the process callback reads).
  std::atomic<std::uint64_t> XrunNotices{0};
  std::atomic<jack_nframes_t> XrunNoticeFrame{0};
  // The last cycles, what each carried, and whether an overrun's loss was
  // counted for it; process callback only.
  struct TCycle {
    jack_nframes_t Start = 0;
    std::uint32_t Carried = 0;
    bool Counted = true;
  };
  std::array<TCycle, 16> Recent{};
  std::size_t RecentNext = 0;
  std::uint64_t NoticesTaken = 0;
  void CountOverrunLoss(jack_nframes_t frames);
  void PublishTransport(jack_nframes_t cycleFrames, jack_nframes_t frames, double latency);
  // Moments onto the cycles' frames; process callback only.
  TPeriodAnchor Anchor;
  // Keys sounded here, each waiting for its place among the cycle's other
  // messages; one left over from a cycle that ended inside another burst
  // goes first in the next, and no later. Process callback only.
  struct TKeyBurst {
    std::uint32_t Offset = 0;
    TModuleHitBurst Burst;
  };
  static constexpr std::size_t MaxKeysPerCycle = 16;
  std::array<TKeyBurst, MaxKeysPerCycle> KeyBursts{};
  std::size_t KeyBurstCount = 0;
  bool RingBurstOpen = false;  // the cycle's last message from the ring may have left a burst open
  bool WriteKeys(void* buffer, std::uint32_t before, std::uint32_t& lastOffset, std::uint32_t& carried);
  // How long each cycle's callback took, in microseconds (the last bucket: that or more).
  std::array<std::atomic<std::uint32_t>, 1024> CallbackUs{};
  // The steady clock's microseconds less JACK's, measured once at the join.
  std::int64_t ClockOffsetUs = 0;

  static int Process(jack_nframes_t frames, void* self);
  static void Shutdown(void* self);
  static int Xrun(void* self);
  static void PortConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* self);
  static void PortRegistration(jack_port_id_t port, int registered, void* self);
  static void Latency(jack_latency_callback_mode_t mode, void* self);
};

namespace {

constexpr std::chrono::milliseconds Bound(TJackOutputService::ServerCallBoundMs);

// The delay of every message while the port only carries what is sent to
// another device, in periods: one written late in its period still finds the
// cycle it is due in.
constexpr int LatencyPeriods = 2;
// The stamp of a message for now: it goes in the next cycle, first thing.
constexpr std::int64_t AtOnce = std::numeric_limits<std::int64_t>::min();
// What one cycle reads of the input port at most, and the keys it sounds.
constexpr jack_nframes_t MaxInputEventsPerCycle = 256;
// A message meant for no more than this before its send was made for now
// (an audition, a reset), not by a step that came late.
constexpr std::int64_t MadeNowUs = 1000;
// How much earlier than a period the steps come while leading: what the
// step clock's wake-up may take on a busy machine.
constexpr std::chrono::microseconds LeadMargin(3000);

// The steady clock against JACK's, from the closest of a few paired readings.
std::int64_t MeasureClockOffsetUs() {
  std::int64_t best = 0, gap = -1;
  for (int i = 0; i < 8; ++i) {
    const auto before = std::chrono::steady_clock::now();
    const jack_time_t jack = jack_get_time();
    const auto after = std::chrono::steady_clock::now();
    const std::int64_t width = std::chrono::duration_cast<std::chrono::nanoseconds>(after - before).count();
    if (gap >= 0 && width >= gap) continue;
    gap = width;
    const std::int64_t middle =
        std::chrono::duration_cast<std::chrono::microseconds>((before + (after - before) / 2).time_since_epoch())
            .count();
    best = middle - static_cast<std::int64_t>(jack);
  }
  return best;
}

}  // namespace

int TJackOutputService::CallsInFlight() { return BoundedCallsInFlight(); }

TJackOutputService::TJackOutputService(TJackOutputConfig config)
    : ClientName_(std::move(config.ClientName)), RingBytes_(config.RingBytes), Keys_(config.Keys) {}

TJackOutputService::~TJackOutputService() {
  Close();
  Leave();
}

bool TJackOutputService::Join() {
  if (State_ && State_->Gone.load(std::memory_order_acquire)) GiveUp();
  if (State_) return true;
  if (JackServerNameProblem()) return false;  // as if no server ran

  QuietJack();
  auto state = std::make_shared<TState>(RingBytes_);
  auto joined = std::make_shared<std::atomic<bool>>(false);
  const std::string name = ClientName_;
  TKeyInput* keys = Keys_;
  const bool returned = RunBounded(
      [state, joined, name, keys] {
        jack_status_t status{};
        jack_client_t* client = jack_client_open(name.c_str(), JackNoStartServer, &status);
        if (!client) return;
        jack_port_t* port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        if (!port) {
          jack_client_close(client);
          return;
        }
        if (keys) {
          state->InPort = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
          state->Keys = state->InPort ? keys : nullptr;
        }
        state->Client = client;
        state->Port = port;
        state->PeriodFrames.store(jack_get_buffer_size(client), std::memory_order_relaxed);
        state->SampleRate.store(jack_get_sample_rate(client), std::memory_order_relaxed);
        jack_set_process_callback(client, &TState::Process, state.get());
        jack_set_xrun_callback(client, &TState::Xrun, state.get());
        jack_set_port_connect_callback(client, &TState::PortConnect, state.get());
        jack_set_port_registration_callback(client, &TState::PortRegistration, state.get());
        jack_set_latency_callback(client, &TState::Latency, state.get());
        jack_on_shutdown(client, &TState::Shutdown, state.get());
        if (jack_activate(client) != 0) {
          jack_client_close(client);
          return;
        }
        joined->store(true, std::memory_order_release);
      },
      Bound);
  if (!returned) {
    // A server that does not answer: whatever the call makes of the client is given up.
    KeepForever(state);
    return false;
  }
  if (!joined->load(std::memory_order_acquire)) return false;
  state->ClockOffsetUs = MeasureClockOffsetUs();
  state->LateLimitNs.store(LateLimitNs_.load(std::memory_order_relaxed), std::memory_order_relaxed);
  State_ = std::move(state);
  Sending_.store(State_.get(), std::memory_order_release);
  return true;
}

// What a client counted, and the counts of the clients before it.
TOutputHealth TJackOutputService::Counts() const {
  TOutputHealth counts = Before_;
  if (State_) {
    counts.Dropped += State_->Dropped.load(std::memory_order_relaxed);
    counts.Late += State_->Late.load(std::memory_order_relaxed);
    counts.Xruns += State_->Xruns.load(std::memory_order_relaxed);
    counts.InOverruns += State_->InOverruns.load(std::memory_order_relaxed);
  }
  return counts;
}

// Lets go of the client, keeping what it counted.
void TJackOutputService::Drop() {
  Sending_.store(nullptr, std::memory_order_release);
  Before_ = Counts();
  State_.reset();
  Connected_.clear();
}

// Drops the client without a word to its server, which is gone or frozen.
void TJackOutputService::GiveUp() {
  if (Open_.exchange(false, std::memory_order_acq_rel)) LostOpen_ = true;
  if (!State_) return;
  KeepForever(State_);
  Drop();
}

void TJackOutputService::Leave() {
  Open_.store(false, std::memory_order_release);
  if (!State_) return;
  if (State_->Gone.load(std::memory_order_acquire)) {
    GiveUp();
    return;
  }
  Sending_.store(nullptr, std::memory_order_release);
  std::shared_ptr<TState> state = State_;
  const bool returned = RunBounded(
      [state] {
        jack_deactivate(state->Client);
        jack_client_close(state->Client);
      },
      Bound);
  if (!returned) {
    GiveUp();
    return;
  }
  Drop();
  Devices_.clear();
}

int TJackOutputService::DeviceCount() {
  Devices_.clear();
  List(Devices_);  // without a server the listing stays empty
  return static_cast<int>(Devices_.size());
}

bool TJackOutputService::List(std::vector<std::string>& devices) { return OthersPorts(JackPortIsInput, devices); }

bool TJackOutputService::OthersPorts(unsigned long direction, std::vector<std::string>& names) {
  if (!Join()) return false;
  std::shared_ptr<TState> state = State_;
  auto ports = std::make_shared<std::vector<std::string>>();
  const bool returned = RunBounded(
      [state, ports, direction] {
        if (const char** found = jack_get_ports(state->Client, nullptr, JACK_DEFAULT_MIDI_TYPE, direction)) {
          for (const char** p = found; *p; ++p) {
            jack_port_t* port = jack_port_by_name(state->Client, *p);
            if (port && jack_port_is_mine(state->Client, port)) continue;
            ports->emplace_back(*p);
          }
          jack_free(found);
        }
      },
      Bound);
  if (!returned) {
    GiveUp();
    return false;
  }
  names = *ports;
  return true;
}

std::optional<std::string> TJackOutputService::DeviceName(int id) {
  if (id < 0 || id >= static_cast<int>(Devices_.size())) return std::nullopt;
  return Devices_[static_cast<std::size_t>(id)];
}

TOpenResult TJackOutputService::Open(int id) {
  Close();
  const char* gone = _("the port is no longer there");
  if (id < 0 || id >= static_cast<int>(Devices_.size())) return NotOpened(gone);
  std::string device = Devices_[static_cast<std::size_t>(id)];
  // After the server went away, join it again and find the device by its
  // name; the caller's listing stays as it is.
  if (!State_ || State_->Gone.load(std::memory_order_acquire)) {
    std::vector<std::string> now;
    if (!List(now)) return NotOpened(_("the JACK server is not running"));
    if (std::find(now.begin(), now.end(), device) == now.end()) return NotOpened(gone);
  }
  std::shared_ptr<TState> state = State_;
  // The device's messages come ahead and go with no delay. Set before the
  // connection, whose change of the graph has the server ask every port's
  // latency again.
  state->Leading.store(true, std::memory_order_release);
  auto result = std::make_shared<std::atomic<int>>(-1);
  const bool returned = RunBounded(
      [state, result, device] {
        const int r = jack_connect(state->Client, jack_port_name(state->Port), device.c_str());
        // Connected already (by hand): the graph did not change.
        if (r == EEXIST) jack_recompute_total_latencies(state->Client);
        state->Connected.store(jack_port_by_name(state->Client, device.c_str()), std::memory_order_release);
        result->store(r, std::memory_order_release);
      },
      Bound);
  if (!returned) {
    GiveUp();
    return NotOpened(_("the JACK server does not answer"));
  }
  if (const int r = result->load(std::memory_order_acquire); r != 0 && r != EEXIST) {
    state->Connected.store(nullptr, std::memory_order_release);
    state->Leading.store(false, std::memory_order_release);
    return NotOpened(_("the JACK server refused the connection"));
  }
  state->ConnectionLost.store(false, std::memory_order_release);
  LostOpen_ = false;
  Connected_ = device;
  // The server puts a new connection into the graph at a cycle's start: two
  // cycles on, the first message sent goes through it, and the transport's
  // position published has the port's new delay.
  const std::uint64_t start = state->Cycles.load(std::memory_order_acquire);
  WaitWhileCycling([&] { return state->Cycles.load(std::memory_order_acquire) >= start + 2; });
  Open_.store(true, std::memory_order_release);
  return Opened();
}

void TJackOutputService::Close() {
  LostOpen_ = false;
  if (!Open_.exchange(false, std::memory_order_acq_rel)) return;
  WaitForDelivery();
  std::shared_ptr<TState> state = State_;
  if (state) state->Leading.store(false, std::memory_order_release);
  if (state && !state->Gone.load(std::memory_order_acquire)) {
    state->Connected.store(nullptr, std::memory_order_release);
    const std::string device = Connected_;
    if (!RunBounded([state, device] { jack_disconnect(state->Client, jack_port_name(state->Port), device.c_str()); },
                    Bound))
      GiveUp();
  }
  Connected_.clear();
}

template <class TDone>
void TJackOutputService::WaitWhileCycling(TDone done) {
  if (State_) WaitWhileCycling(*State_, done);
}

template <class TDone>
void TJackOutputService::WaitWhileCycling(const TState& state, TDone done) {
  using Clock = std::chrono::steady_clock;
  const std::uint32_t rate = state.SampleRate.load(std::memory_order_relaxed);
  const std::uint32_t frames = state.PeriodFrames.load(std::memory_order_relaxed);
  const auto period = std::chrono::microseconds(rate ? std::uint64_t{frames} * 1000000 / rate : 0);
  const auto stallLimit = 4 * period + std::chrono::milliseconds(50);

  std::uint64_t lastCycles = state.Cycles.load(std::memory_order_acquire);
  auto lastProgress = Clock::now();
  while (!state.Gone.load(std::memory_order_acquire) && !done()) {
    const std::uint64_t cycles = state.Cycles.load(std::memory_order_acquire);
    const auto now = Clock::now();
    if (cycles != lastCycles) {
      lastCycles = cycles;
      lastProgress = now;
    } else if (now - lastProgress > stallLimit) {
      return;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
}

// Every message written is carried into a cycle, and that cycle is followed
// by one more, so the receiver has had it.
void TJackOutputService::WaitForDelivery() {
  if (!State_) return;
  TState& state = *State_;
  const std::uint64_t target = state.Written.load(std::memory_order_acquire);
  std::uint64_t carriedBy = 0;
  WaitWhileCycling([&] {
    const std::uint64_t cycles = state.Cycles.load(std::memory_order_acquire);
    if (carriedBy == 0 && state.Carried.load(std::memory_order_acquire) >= target) carriedBy = cycles + 1;
    return carriedBy != 0 && cycles >= carriedBy + 1;
  });
}

void TJackOutputService::Send(TMessageTime at, std::span<const std::uint8_t> bytes) {
  TState* state = Sending_.load(std::memory_order_acquire);
  if (!state || state->Gone.load(std::memory_order_acquire) || bytes.empty()) return;
  // Meant for at, on JACK's clock.
  const std::int64_t atUs = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
  std::int64_t stamp = atUs - state->ClockOffsetUs;
  if (state->Leading.load(std::memory_order_relaxed)) {
    // With no delay of its own a message for now cannot find its frame: it
    // goes at once, where one meant for later waits for its frame.
    const std::int64_t nowUs =
        std::chrono::duration_cast<std::chrono::microseconds>(TMessageClock::now().time_since_epoch()).count();
    if (atUs <= nowUs && nowUs - atUs <= MadeNowUs) stamp = AtOnce;
  }
  if (state->Ring.TryPush(stamp, bytes))
    state->Written.fetch_add(1, std::memory_order_release);
  else
    state->Dropped.fetch_add(1, std::memory_order_relaxed);
}

void TJackOutputService::DropLaterThan(std::chrono::nanoseconds limit) {
  LateLimitNs_.store(limit.count(), std::memory_order_relaxed);
  if (TState* state = Sending_.load(std::memory_order_acquire))
    state->LateLimitNs.store(limit.count(), std::memory_order_relaxed);
}

TJackOutputService::TCallbackTimes TJackOutputService::CallbackTimes() const {
  TCallbackTimes times;
  if (!State_) return times;
  std::array<std::uint64_t, std::tuple_size_v<decltype(TState::CallbackUs)>> counts{};
  for (std::size_t us = 0; us < counts.size(); ++us) {
    counts[us] = State_->CallbackUs[us].load(std::memory_order_relaxed);
    times.Cycles += counts[us];
    if (counts[us] > 0) times.MaxUs = static_cast<double>(us);
  }
  std::uint64_t seen = 0;
  for (std::size_t us = 0; us < counts.size(); ++us) {
    seen += counts[us];
    if (2 * seen >= times.Cycles && times.Cycles > 0) {
      times.MedianUs = static_cast<double>(us);
      break;
    }
  }
  return times;
}

void TJackOutputService::ResetCallbackTimes() {
  if (State_)
    for (std::atomic<std::uint32_t>& count : State_->CallbackUs) count.store(0, std::memory_order_relaxed);
}

std::chrono::nanoseconds TJackOutputService::Lead() const {
  const TState* state = Sending_.load(std::memory_order_acquire);
  if (!state || !state->Leading.load(std::memory_order_relaxed)) return std::chrono::nanoseconds::zero();
  const std::uint32_t rate = state->SampleRate.load(std::memory_order_relaxed);
  if (rate == 0) return std::chrono::nanoseconds::zero();
  const std::uint64_t frames = state->PeriodFrames.load(std::memory_order_relaxed);
  return std::chrono::nanoseconds(frames * 1'000'000'000 / rate) + LeadMargin;
}

TOutputHealth TJackOutputService::Health() {
  TOutputHealth health = Counts();
  // An open device is lost with its server, its port or the connection to it.
  health.Lost =
      LostOpen_ ||
      (Open_.load(std::memory_order_acquire) && State_ &&
       (State_->Gone.load(std::memory_order_acquire) || State_->ConnectionLost.load(std::memory_order_acquire)));
  return health;
}

bool TJackOutputService::CarriesEverySend() const { return Sending_.load(std::memory_order_acquire) != nullptr; }

std::uint64_t TJackOutputService::DroppedCount() const { return Counts().Dropped; }

bool TJackOutputService::Rejoin() {
  if (State_ && !State_->Gone.load(std::memory_order_acquire)) return false;
  return Join();
}

bool TJackOutputService::ServerRealTime() const {
  return State_ && !State_->Gone.load(std::memory_order_acquire) && jack_is_realtime(State_->Client);
}

bool TJackOutputService::ServerGone() const { return State_ && State_->Gone.load(std::memory_order_acquire); }

std::string TJackOutputService::OutputPortName() const {
  return State_ && !State_->Gone.load(std::memory_order_acquire) ? jack_port_name(State_->Port) : std::string();
}

bool TJackOutputService::CyclesPass(const TState& state, std::uint64_t count) {
  const std::uint64_t start = state.Cycles.load(std::memory_order_acquire);
  const auto passed = [&] { return state.Cycles.load(std::memory_order_acquire) >= start + count; };
  WaitWhileCycling(state, passed);
  return passed();
}

std::optional<int> TJackOutputService::AudioRate() {
  if (!Join()) return std::nullopt;
  return static_cast<int>(State_->SampleRate.load(std::memory_order_relaxed));
}

bool TJackOutputService::StartAudio(IAudioRender& render) {
  StopAudio();
  AudioGoneWithName_ = false;
  if (!Join()) return false;
  std::shared_ptr<TState> state = State_;
  auto made = std::make_shared<std::atomic<bool>>(false);
  const bool returned = RunBounded(
      [state, made] {
        jack_port_t* left = jack_port_register(state->Client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_port_t* right = jack_port_register(state->Client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        if (!left || !right) {
          if (left) jack_port_unregister(state->Client, left);
          if (right) jack_port_unregister(state->Client, right);
          return;
        }
        state->AudioLeft = left;
        state->AudioRight = right;
        made->store(true, std::memory_order_release);
      },
      Bound);
  if (!returned) {
    GiveUp();
    return false;
  }
  if (!made->load(std::memory_order_acquire)) return false;
  state->Audio.store(&render, std::memory_order_release);
  state->AudioPorts.store(true, std::memory_order_release);
  AudioState_ = state;
  Render_ = &render;
  // Heard at once, as FluidSynth's own JACK output is: on the first two playback ports.
  RunBounded(
      [state] {
        const char** playback =
            jack_get_ports(state->Client, nullptr, JACK_DEFAULT_AUDIO_TYPE, JackPortIsPhysical | JackPortIsInput);
        if (!playback) return;
        if (playback[0]) jack_connect(state->Client, jack_port_name(state->AudioLeft), playback[0]);
        if (playback[0] && playback[1]) jack_connect(state->Client, jack_port_name(state->AudioRight), playback[1]);
        jack_free(playback);
      },
      Bound);
  return true;
}

bool TJackOutputService::StopAudio() {
  AudioGoneWithName_ = false;
  if (!AudioState_) return true;
  std::shared_ptr<TState> state = std::move(AudioState_);
  Render_ = nullptr;
  state->Audio.store(nullptr, std::memory_order_release);
  // A server that went away, or stops cycling, may have left the client's
  // thread inside the render: it is kept.
  if (state->Gone.load(std::memory_order_acquire) || !CyclesPass(*state, 2)) return false;
  // Silence for a cycle, then the ports go.
  CyclesPass(*state, 1);
  state->AudioPorts.store(false, std::memory_order_release);
  if (!CyclesPass(*state, 2)) return true;
  if (state != State_) return true;
  jack_port_t* left = std::exchange(state->AudioLeft, nullptr);
  jack_port_t* right = std::exchange(state->AudioRight, nullptr);
  if (!RunBounded(
          [state, left, right] {
            jack_port_unregister(state->Client, left);
            jack_port_unregister(state->Client, right);
          },
          Bound))
    GiveUp();
  return true;
}

bool TJackOutputService::AudioLost() const {
  return AudioGoneWithName_ || (AudioState_ && AudioState_->Gone.load(std::memory_order_acquire));
}

TTransportPosition TJackOutputService::ClockPosition() {
  TState* state = Sending_.load(std::memory_order_acquire);
  if (!state || state->Gone.load(std::memory_order_acquire)) return {};
  TTransportPosition p = state->ClockTransport.Read();
  p.CycleStartNs += static_cast<double>(state->ClockOffsetUs) * 1000.0;
  return p;
}

TTransportPosition TJackOutputService::WindowPosition() {
  // Asked often: a server not joined yet is joined by the listing's watch, not here.
  if (!State_ || State_->Gone.load(std::memory_order_acquire)) return {};
  TTransportPosition p = State_->WindowTransport.Read();
  p.CycleStartNs += static_cast<double>(State_->ClockOffsetUs) * 1000.0;
  return p;
}

void TJackOutputService::StartTransport() {
  if (!Join()) return;
  std::shared_ptr<TState> state = State_;
  if (!RunBounded([state] { jack_transport_start(state->Client); }, Bound)) GiveUp();
}

void TJackOutputService::StopTransport() {
  if (!State_ || State_->Gone.load(std::memory_order_acquire)) return;
  std::shared_ptr<TState> state = State_;
  if (!RunBounded([state] { jack_transport_stop(state->Client); }, Bound)) GiveUp();
}

bool TJackOutputService::HoldsDevice() const { return Open_.load(std::memory_order_acquire); }

void TJackOutputService::UseClientName(const std::string& name) {
  if (name == ClientName_) return;
  ClientName_ = name;
  if (!State_ || State_->Gone.load(std::memory_order_acquire)) return;  // the next join takes it
  // The synth's audio goes with the client.
  IAudioRender* audio = Render_;
  if (audio && !StopAudio()) return;
  // What the ports are connected to, by hand or by the program, goes with the new client.
  struct TConnections {
    std::vector<std::string> Out, In;
  };
  std::shared_ptr<TState> state = State_;
  auto connections = std::make_shared<TConnections>();
  const bool returned = RunBounded(
      [state, connections] {
        const auto read = [&](jack_port_t* port, std::vector<std::string>& names) {
          if (!port) return;
          if (const char** found = jack_port_get_all_connections(state->Client, port)) {
            for (const char** p = found; *p; ++p) names.emplace_back(*p);
            jack_free(found);
          }
        };
        read(state->Port, connections->Out);
        read(state->InPort, connections->In);
      },
      Bound);
  if (!returned) {
    GiveUp();
    return;
  }
  const bool wasOpen = Open_.load(std::memory_order_acquire);
  const std::string device = Connected_;
  Close();
  Leave();
  std::vector<std::string> devices;
  if (!List(devices)) {
    LostOpen_ = wasOpen;
    AudioGoneWithName_ = audio != nullptr;
    return;
  }
  state = State_;
  const TConnections was = *connections;
  RunBounded(
      [state, was, device] {
        for (const std::string& to : was.Out)
          if (to != device) jack_connect(state->Client, jack_port_name(state->Port), to.c_str());
        if (state->InPort)
          for (const std::string& from : was.In)
            jack_connect(state->Client, from.c_str(), jack_port_name(state->InPort));
      },
      Bound);
  if (audio) StartAudio(*audio);
  if (!wasOpen) return;
  Devices_ = devices;
  const auto at = std::find(Devices_.begin(), Devices_.end(), device);
  if (at == Devices_.end() || !Open(static_cast<int>(at - Devices_.begin()))) LostOpen_ = true;
}

std::vector<std::string> TJackOutputService::InputSources() {
  std::vector<std::string> sources;
  if (Keys_ && Join() && State_->InPort) OthersPorts(JackPortIsOutput, sources);
  return sources;
}

bool TJackOutputService::ConnectInput(const std::string& source) {
  if (!Keys_ || !Join() || !State_->InPort) return false;
  std::shared_ptr<TState> state = State_;
  auto result = std::make_shared<std::atomic<int>>(-1);
  const bool returned = RunBounded(
      [state, result, source] {
        result->store(jack_connect(state->Client, source.c_str(), jack_port_name(state->InPort)),
                      std::memory_order_release);
      },
      Bound);
  if (!returned) {
    GiveUp();
    return false;
  }
  const int r = result->load(std::memory_order_acquire);
  return r == 0 || r == EEXIST;
}

int TJackOutputService::TState::Process(jack_nframes_t frames, void* arg) {
  auto* self = static_cast<TState*>(arg);
  // Where this cycle starts on the frame clock, and the moment it began: the
  // server's own estimate, so that a moment maps to the frame the server's
  // clock gives it; the wake-up where the estimate lies more than a quarter
  // period before it (after a stall it lags for a while). Read before the synth
  // renders; the synth soon after, as it places what it was sent by the
  // moment it is called.
  const jack_nframes_t cycleFrames = jack_last_frame_time(self->Client);
  const jack_time_t entered = jack_get_time();
  jack_time_t began = entered;
  jack_nframes_t currentFrames = 0;
  jack_time_t currentUs = 0, nextUs = 0;
  float periodUs = 0;
  if (jack_get_cycle_times(self->Client, &currentFrames, &currentUs, &nextUs, &periodUs) == 0 &&
      currentFrames == cycleFrames && currentUs <= began && began - currentUs < periodUs / 4)
    began = currentUs;
  // The keys first, so that the synth rendering here hears them in this period.
  IAudioRender* render =
      self->AudioPorts.load(std::memory_order_acquire) ? self->Audio.load(std::memory_order_acquire) : nullptr;
  const bool keysHeldOver = self->KeyBurstCount > 0;
  for (std::size_t k = 0; k < self->KeyBurstCount; ++k) self->KeyBursts[k].Offset = 0;
  self->RingBurstOpen = false;
  if (self->Keys) {
    // A flood of input cannot hold the cycle: what is past the bound is left unread.
    void* in = jack_port_get_buffer(self->InPort, frames);
    const jack_nframes_t count = jack_midi_get_event_count(in);
    const jack_nframes_t read = std::min<jack_nframes_t>(count, MaxInputEventsPerCycle);
    if (read < count) self->Keys->CountUnread(count - read);
    for (jack_nframes_t i = 0; i < read; ++i) {
      jack_midi_event_t event;
      if (jack_midi_event_get(&event, in, i) != 0) continue;
      // A key sounded here goes out in this cycle at its own frame.
      TKeyBurst* slot = self->KeyBurstCount < self->KeyBursts.size() ? &self->KeyBursts[self->KeyBurstCount] : nullptr;
      const int words = self->Keys->Receive(
          {event.buffer, event.size}, slot ? std::span<TShortMessage>(slot->Burst.Words) : std::span<TShortMessage>());
      if (words > 0) {
        slot->Offset = event.time;
        slot->Burst.Count = words;
        ++self->KeyBurstCount;
        // The built-in synth, when it is the device, hears it at the same frame.
        if (render) render->HearNow(slot->Burst.Messages(), event.time);
      }
    }
  }
  if (self->AudioPorts.load(std::memory_order_acquire)) {
    auto* left = static_cast<float*>(jack_port_get_buffer(self->AudioLeft, frames));
    auto* right = static_cast<float*>(jack_port_get_buffer(self->AudioRight, frames));
    if (render) {
      render->RenderAudio(left, right, static_cast<int>(frames));
    } else {
      std::fill(left, left + frames, 0.0F);
      std::fill(right, right + frames, 0.0F);
    }
  }
  void* buffer = jack_port_get_buffer(self->Port, frames);
  jack_midi_clear_buffer(buffer);
  self->PeriodFrames.store(frames, std::memory_order_relaxed);

  // Cycles that never reached this client are overruns too.
  if (self->Cycled && cycleFrames - self->LastFrameTime > frames) self->Xruns.fetch_add(1, std::memory_order_relaxed);
  self->LastFrameTime = cycleFrames;
  self->Cycled = true;
  self->CountOverrunLoss(frames);
  const double framesPerUs = static_cast<double>(self->SampleRate.load(std::memory_order_relaxed)) / 1e6;
  self->Anchor.Period(static_cast<double>(cycleFrames), static_cast<double>(began), frames, framesPerUs);
  // Leading, every message goes on its moment's frame; else LatencyPeriods
  // periods after it.
  const double latency =
      self->Leading.load(std::memory_order_relaxed) ? 0.0 : static_cast<double>(LatencyPeriods * frames);

  std::uint32_t lastOffset = 0, carried = 0;
  bool wroteAny = false;
  // After a stall, what is later than a step is left out: no burst of the steps missed.
  const double lateLimit =
      static_cast<double>(self->LateLimitNs.load(std::memory_order_relaxed)) * framesPerUs / 1000.0;
  TTimedMessageRing::THead h;
  while (self->Ring.Next(h)) {
    // Its frame, as an offset into this cycle, rounded to the nearest.
    const double due = h.Stamp == AtOnce ? static_cast<double>(lastOffset)
                                         : self->Anchor.FrameOf(static_cast<double>(h.Stamp)) + latency -
                                               static_cast<double>(cycleFrames);
    if (due >= static_cast<double>(frames) - 0.5) break;  // a later cycle's
    if (lateLimit > 0 && due < -lateLimit) {
      self->Ring.Pop(h);
      self->Dropped.fetch_add(1, std::memory_order_relaxed);
      self->Carried.fetch_add(1, std::memory_order_release);
      continue;
    }
    std::uint32_t offset = due > 0 ? static_cast<std::uint32_t>(due + 0.5) : 0;
    const bool late = due < -0.5;
    if (offset < lastOffset) offset = lastOffset;
    // Keys before this message's frame go first, between whole bursts.
    if (self->KeyBurstCount > 0 && !self->WriteKeys(buffer, offset, lastOffset, carried)) break;

    jack_midi_data_t* place = jack_midi_event_reserve(buffer, offset, h.Size);
    if (!place) {
      if (wroteAny) {
        // The buffer is full: the rest go in the next cycle, late.
        break;
      }
      // Too big for an empty buffer: it can never be carried.
      self->Ring.Pop(h);
      self->Dropped.fetch_add(1, std::memory_order_relaxed);
      self->Carried.fetch_add(1, std::memory_order_release);
      continue;
    }
    self->Ring.Bytes(h, place);
    // A controller or a program change begins or goes on with a burst.
    self->RingBurstOpen = (place[0] & 0xE0) == 0xC0 || (place[0] & 0xF0) == 0xB0;
    self->Ring.Pop(h);
    self->Carried.fetch_add(1, std::memory_order_release);
    if (late) self->Late.fetch_add(1, std::memory_order_relaxed);
    ++carried;
    lastOffset = offset;
    wroteAny = true;
  }
  // The keys left: after the ring's messages, unless those stopped inside a
  // burst still being written (then first thing in the next cycle).
  if (self->KeyBurstCount > 0 && (!self->RingBurstOpen || keysHeldOver))
    self->WriteKeys(buffer, frames, lastOffset, carried);
  self->Recent[self->RecentNext] = {cycleFrames, carried, false};
  self->RecentNext = (self->RecentNext + 1) % self->Recent.size();
  self->PublishTransport(cycleFrames, frames, latency);
  const jack_time_t took = jack_get_time() - entered;
  self->CallbackUs[std::min<std::size_t>(took, self->CallbackUs.size() - 1)].fetch_add(1, std::memory_order_relaxed);
  self->Cycles.fetch_add(1, std::memory_order_release);
  return 0;
}

// Writes the waiting key bursts meant for frames before before, each whole;
// false when the buffer is full (the keys left are dropped and counted).
bool TJackOutputService::TState::WriteKeys(void* buffer, std::uint32_t before, std::uint32_t& lastOffset,
                                           std::uint32_t& carried) {
  std::size_t done = 0;
  bool room = true;
  for (; done < KeyBurstCount && KeyBursts[done].Offset < before; ++done) {
    TKeyBurst& key = KeyBursts[done];
    const std::uint32_t offset = std::max(key.Offset, lastOffset);
    int written = 0;
    for (const TShortMessage word : key.Burst.Messages()) {
      const TShortBytes bytes = BytesOf(word);
      jack_midi_data_t* place = jack_midi_event_reserve(buffer, offset, bytes.Size);
      if (!place) {
        room = false;
        break;
      }
      std::copy_n(bytes.Bytes.begin(), bytes.Size, place);
      ++carried;
      ++written;
    }
    if (!room) {
      std::uint64_t lost = static_cast<std::uint64_t>(key.Burst.Count - written);
      for (std::size_t k = done + 1; k < KeyBurstCount; ++k)
        lost += static_cast<std::uint64_t>(KeyBursts[k].Burst.Count);
      Dropped.fetch_add(lost, std::memory_order_relaxed);
      KeyBurstCount = 0;
      return false;
    }
    lastOffset = offset;
  }
  std::move(KeyBursts.begin() + static_cast<std::ptrdiff_t>(done),
            KeyBursts.begin() + static_cast<std::ptrdiff_t>(KeyBurstCount), KeyBursts.begin());
  KeyBurstCount -= done;
  return true;
}

void TJackOutputService::TState::PublishTransport(jack_nframes_t cycleFrames, jack_nframes_t frames, double latency) {
  jack_position_t position{};
  const jack_transport_state_t state = jack_transport_query(Client, &position);
  TTransportPosition p;
  p.Known = true;
  p.Rolling = state == JackTransportRolling;
  p.Cycle = Cycles.load(std::memory_order_relaxed);
  p.Frame = position.frame;
  p.Rate = SampleRate.load(std::memory_order_relaxed);
  p.CycleStartNs = Anchor.MomentOf(static_cast<double>(cycleFrames)) * 1000.0;
  p.LatencyFrames = latency;
  p.PeriodFrames = frames;
  ServerFrames =
      ServerFramesKnown ? ServerFrames + static_cast<jack_nframes_t>(cycleFrames - LastCycleFrames) : cycleFrames;
  ServerFramesKnown = true;
  LastCycleFrames = cycleFrames;
  p.ServerFrame = static_cast<double>(ServerFrames);
  if ((position.valid & JackPositionBBT) && position.beats_per_minute > 0 && position.ticks_per_beat > 0 &&
      position.beats_per_bar > 0) {
    p.Bars = true;
    p.BeatsPerMinute = position.beats_per_minute;
    p.BeatsPerBar = position.beats_per_bar;
    p.BeatType = position.beat_type;
    const double framesPerBeat = p.Rate * 60.0 / p.BeatsPerMinute;
    const double barFrames = framesPerBeat * p.BeatsPerBar;
    const double line = p.Frame - ((position.beat - 1) + position.tick / position.ticks_per_beat) * framesPerBeat;
    const bool steady = BarLineKnown && p.Rolling && p.Frame == LastTransportFrame + PeriodFrames.load() &&
                        p.BeatsPerMinute == LastBpm && p.BeatsPerBar == LastBeatsPerBar;
    double off = line - BarLine;
    off -= std::round(off / barFrames) * barFrames;
    if (!steady || std::abs(off) > framesPerBeat / position.ticks_per_beat + 1)
      BarLine = line;
    else if (off < 0)
      BarLine += off;
    BarLineKnown = true;
    LastBpm = p.BeatsPerMinute;
    LastBeatsPerBar = p.BeatsPerBar;
    p.BeatsIntoBar = (p.Frame - BarLine) / framesPerBeat;
    p.BeatsIntoBar -= std::floor(p.BeatsIntoBar / p.BeatsPerBar) * p.BeatsPerBar;
  } else {
    BarLineKnown = false;
  }
  LastTransportFrame = p.Frame;
  ClockTransport.Publish(p);
  WindowTransport.Publish(p);
}

// The server finds an overrun at the start of the cycle after the one that
// overran, and tells every client soon after: what our port carried in that
// cycle may or may not have reached the ports after ours: a sender cannot
// see whether the receiver ran in that cycle. Those messages are counted
// apart from the ones known lost, once.
void TJackOutputService::TState::CountOverrunLoss(jack_nframes_t frames) {
  const std::uint64_t notices = XrunNotices.load(std::memory_order_acquire);
  if (notices == NoticesTaken) return;
  NoticesTaken = notices;
  const jack_nframes_t told = XrunNoticeFrame.load(std::memory_order_relaxed);
  for (TCycle& cycle : Recent) {
    const jack_nframes_t since = told - cycle.Start;
    if (cycle.Counted || since < frames || since >= 2 * frames) continue;
    cycle.Counted = true;
    InOverruns.fetch_add(cycle.Carried, std::memory_order_relaxed);
  }
}

// The delay every message is given, told to the graph, so that a patchbay
// or a DAW can make up for it: none while leading.
void TJackOutputService::TState::Latency(jack_latency_callback_mode_t mode, void* arg) {
  auto* self = static_cast<TState*>(arg);
  if (mode != JackPlaybackLatency || !self->Port) return;
  const jack_nframes_t frames =
      self->Leading.load(std::memory_order_acquire) ? 0 : LatencyPeriods * jack_get_buffer_size(self->Client);
  jack_latency_range_t range{frames, frames};
  jack_port_set_latency_range(self->Port, JackPlaybackLatency, &range);
}

void TJackOutputService::TState::Shutdown(void* arg) {
  static_cast<TState*>(arg)->Gone.store(true, std::memory_order_release);
}

int TJackOutputService::TState::Xrun(void* arg) {
  auto* self = static_cast<TState*>(arg);
  self->Xruns.fetch_add(1, std::memory_order_relaxed);
  self->XrunNoticeFrame.store(jack_last_frame_time(self->Client), std::memory_order_relaxed);
  self->XrunNotices.fetch_add(1, std::memory_order_release);
  return 0;
}

void TJackOutputService::TState::PortConnect(jack_port_id_t a, jack_port_id_t b, int connect, void* arg) {
  auto* self = static_cast<TState*>(arg);
  if (connect) return;
  jack_port_t* device = self->Connected.load(std::memory_order_acquire);
  if (!device) return;
  jack_port_t* pa = jack_port_by_id(self->Client, a);
  jack_port_t* pb = jack_port_by_id(self->Client, b);
  if ((pa == self->Port && pb == device) || (pb == self->Port && pa == device))
    self->ConnectionLost.store(true, std::memory_order_release);
}

void TJackOutputService::TState::PortRegistration(jack_port_id_t port, int registered, void* arg) {
  auto* self = static_cast<TState*>(arg);
  if (registered) return;
  jack_port_t* device = self->Connected.load(std::memory_order_acquire);
  if (device && jack_port_by_id(self->Client, port) == device)
    self->ConnectionLost.store(true, std::memory_order_release);
}

}  // namespace pulsimo

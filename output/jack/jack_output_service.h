// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "output/audio_host.h"
#include "output/output_service.h"
#include "output/timed_message_ring.h"
#include "output/transport_position.h"

struct _jack_client;
struct _jack_port;

namespace pulsimo {

// JACK MIDI through libjack: one client with one MIDI output port. The
// devices are the other clients' MIDI input ports, named "client:port";
// opening one connects the output port to it. The port carries everything
// sent whether a device of its own is open or not, so it can be patched by
// hand (qjackctl, Carla, qpwgraph) while another output is chosen.
//
// Every send is stamped with the moment it is meant for (the step clock's grid
// point). While one of the server's ports is the device, the step clock
// hands the steps over a period and a margin ahead (Lead), and each goes on
// its moment's frame with nothing added: the port's playback latency range
// is [0, 0]. A message for now (an audition, a reset) goes first thing in the
// next cycle. While the port only carries what goes to another device, the
// messages come at their moments, and each is placed two periods after it,
// so one written late in a period still lands on its frame; that delay is
// the latency range then. Sends neither block nor allocate: they go through a lock-free
// ring to the process callback; when the ring is full a message is dropped
// and counted, as are messages that miss their cycle, the server's xruns and
// the messages carried in a cycle it reported as overrun.
// Close returns once the cycle carrying the last message sent has run.
//
// A server that goes away is noticed at once (its shutdown callback): the
// device counts as lost, sends do nothing, and the dead client is dropped.
// The next listing or open joins the server again. No call into libjack that
// waits for the server can hold the caller longer than a short bound: a
// frozen server's client is given up. It never starts a server, and libjack's
// messages are silenced.
//
// Threads: DeviceCount, DeviceName, Open, Close, Health and the destructor on
// the user-interface thread. The sends on one thread at a time (the step
// clock's, or the user-interface thread while no tick can run): the ring has
// one producer. The process callback on JACK's thread is the ring's consumer;
// JACK's notification thread only sets flags and counters. Both reach only
// the client's TState, which outlives any client given up. The synth's
// audio (StartAudio, StopAudio) is handed to the process callback through an
// atomic pointer, and taken back only once cycles have run without it.
class TKeyInput;

struct TJackOutputConfig {
  std::string ClientName = "Pulsimo";
  std::size_t RingBytes = 1 << 16;  // what the sends may have on their way at once
  // Where the client's MIDI input port "in" hands the keys it receives (read
  // in the process callback); none: the client has no input port.
  TKeyInput* Keys = nullptr;
};

class TJackOutputService : public IMidiOutputService, public IAudioHost, public ITransportSource {
 public:
  explicit TJackOutputService(TJackOutputConfig config = {});
  ~TJackOutputService() override;
  TJackOutputService(const TJackOutputService&) = delete;
  TJackOutputService& operator=(const TJackOutputService&) = delete;

  // Joins the JACK server on the first call (and again after it went away),
  // then lists the MIDI input ports.
  int DeviceCount() override;
  std::optional<std::string> DeviceName(int id) override;
  TOpenResult Open(int id) override;
  void Close() override;
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override;
  // Dropped in the process callback, counted as lost: after a stall no burst.
  void DropLaterThan(std::chrono::nanoseconds limit) override;
  // While a device is open: a period and a margin.
  std::chrono::nanoseconds Lead() const override;
  TOutputHealth Health() override;
  bool CarriesEverySend() const override;
  bool Rejoin() override;

  // Messages lost: the ring was full, they fit no JACK buffer, or a cycle
  // the server reported as overrun carried them.
  std::uint64_t DroppedCount() const;
  // How long the process callback took in each cycle of the joined client,
  // in whole microseconds (the last bucket holds 1023 and more).
  struct TCallbackTimes {
    std::uint64_t Cycles = 0;
    double MedianUs = 0, MaxUs = 0;
  };
  TCallbackTimes CallbackTimes() const;
  void ResetCallbackTimes();
  // Whether the JACK server went away since the client joined it.
  bool ServerGone() const;
  // Whether the joined server runs its cycles with real-time scheduling (jackd -R).
  bool ServerRealTime() const;
  // The full name of the output port, empty without a server.
  std::string OutputPortName() const;

  // The input port's side: the other clients' MIDI outputs, and connecting
  // one to "in" (joining the server first). Without an input port, or a
  // server, there are none and nothing connects.
  std::vector<std::string> InputSources();
  bool ConnectInput(const std::string& source);

  // The built-in synth's audio through this client's ports "left" and
  // "right", rendered in its own process callback, so that the program
  // stays one client in the graph.
  std::optional<int> AudioRate() override;
  bool StartAudio(IAudioRender& render) override;
  bool StopAudio() override;
  bool AudioLost() const override;

  // The JACK transport, read at each cycle's start by the process callback.
  TTransportPosition ClockPosition() override;
  TTransportPosition WindowPosition() override;
  void StartTransport() override;
  void StopTransport() override;
  bool HoldsDevice() const override;

  // Goes on as a client of another name (a session manager's new client ID):
  // a joined client leaves and joins again under it, its output connected
  // again to the device that was open and its input to the sources that were
  // connected. While no tick can send, as Open.
  void UseClientName(const std::string& name);
  const std::string& ClientName() const { return ClientName_; }

  // How long a call that waits for the server may take before its client is given up.
  static constexpr int ServerCallBoundMs = 1000;
  // Calls into libjack still running, given up or not (tests wait for them
  // after a frozen server wakes, so a late one meets no later client).
  static int CallsInFlight();

 private:
  struct TState;
  bool Join();
  // The other clients' MIDI inputs; false without a server.
  bool List(std::vector<std::string>& devices);
  // The other clients' MIDI ports of one direction (JackPortIsInput or JackPortIsOutput).
  bool OthersPorts(unsigned long direction, std::vector<std::string>& names);
  void Leave();
  void GiveUp();
  void Drop();
  TOutputHealth Counts() const;
  // Polls until done() holds; gives up when the server goes away or its
  // cycles stop coming.
  template <class TDone>
  void WaitWhileCycling(TDone done);
  template <class TDone>
  void WaitWhileCycling(const TState& state, TDone done);
  // Whether count cycles of the state's client ran, waiting while it cycles.
  bool CyclesPass(const TState& state, std::uint64_t count);
  void WaitForDelivery();

  std::string ClientName_;
  const std::size_t RingBytes_;
  TKeyInput* const Keys_;
  // The joined client, or none. Replaced on the user-interface thread only;
  // the sends read it through the atomic pointer.
  std::shared_ptr<TState> State_;
  std::atomic<TState*> Sending_{nullptr};
  // User-interface thread only.
  std::vector<std::string> Devices_;
  std::string Connected_;
  // Written on the user-interface thread; read by the sends.
  std::atomic<bool> Open_{false};
  // What DropLaterThan set, for every client joined; any thread.
  std::atomic<std::int64_t> LateLimitNs_{0};
  // What earlier clients counted, so Health covers the whole run, and whether
  // the device was open when its client was given up. User-interface thread only.
  TOutputHealth Before_;
  bool LostOpen_ = false;
  // The synth's audio: the client it plays through, its render, and whether
  // a rename found no server to take it on. User-interface thread only.
  std::shared_ptr<TState> AudioState_;
  IAudioRender* Render_ = nullptr;
  bool AudioGoneWithName_ = false;
};

}  // namespace pulsimo

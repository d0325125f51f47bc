#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "backends/spsc_byte_ring.h"
#include "midi/midi_output_service.h"

struct _jack_client;
struct _jack_port;

namespace pulsimo {

// JACK MIDI through libjack: one client with one MIDI output port. The
// devices are the other clients' MIDI input ports, named "client:port";
// opening one connects the output port to it.
//
// Every send is stamped with the time it is made and placed in the JACK
// cycle at that time plus one period, so messages keep their spacing to the
// frame. Sends neither block nor allocate: they go through a lock-free ring
// to the process callback; when the ring is full a message is dropped and
// counted. Close returns once the cycle carrying the last message sent has
// run. When the server goes away the service holds no device and sends do
// nothing. It never starts a server, and libjack's messages are silenced.
//
// Threads: DeviceCount, DeviceName, Open, Close and the destructor on the
// user-interface thread. The sends on one thread at a time (the step clock's,
// or the user-interface thread while no tick can run): the ring has one
// producer. The process callback on JACK's thread is the ring's consumer.
// JACK's shutdown callback only sets Gone_.
class TJackOutputService : public IMidiOutputService {
 public:
  explicit TJackOutputService(std::string clientName = "Pulsimo", std::size_t ringBytes = 1 << 16);
  ~TJackOutputService() override;
  TJackOutputService(const TJackOutputService&) = delete;
  TJackOutputService& operator=(const TJackOutputService&) = delete;

  // Joins the JACK server on the first call (and again after it went away),
  // then lists the MIDI input ports.
  int DeviceCount() override;
  std::optional<std::string> DeviceName(int id) override;
  bool Open(int id) override;
  void Close() override;
  void SendShort(TShortMessage word) override;
  void SendLong(std::span<const std::uint8_t> bytes) override;

  // Messages dropped because the ring was full or they fit no JACK buffer.
  std::uint64_t DroppedCount() const { return Dropped_.load(std::memory_order_relaxed); }
  // Whether the JACK server went away since the client joined it.
  bool ServerGone() const { return Gone_.load(std::memory_order_acquire); }
  // The full name of the output port, empty without a server.
  std::string OutputPortName() const;

 private:
  bool Join();
  void Leave();
  void Push(const std::uint8_t* bytes, std::size_t size);
  // Polls until done() holds; gives up when the server goes away or its
  // cycles stop coming.
  template <class TDone>
  void WaitWhileCycling(TDone done);
  void WaitForDelivery();
  static int Process(std::uint32_t frames, void* self);
  static void Shutdown(void* self);

  const std::string ClientName_;
  // Set and cleared on the user-interface thread, while JACK's threads for
  // the client are not running (before activation, after close).
  _jack_client* Client_ = nullptr;
  _jack_port* Port_ = nullptr;
  // User-interface thread only.
  std::vector<std::string> Devices_;
  std::string Connected_;

  // Written on the user-interface thread; read by the sends.
  std::atomic<bool> Open_{false};
  // Set by JACK's shutdown callback; cleared on the user-interface thread after Leave.
  std::atomic<bool> Gone_{false};

  TSpscByteRing Ring_;
  // Messages written to the ring (producer), carried into a cycle or dropped
  // there (process callback), and cycles run (process callback).
  std::atomic<std::uint64_t> Written_{0};
  std::atomic<std::uint64_t> Carried_{0};
  std::atomic<std::uint64_t> Dropped_{0};
  std::atomic<std::uint64_t> Cycles_{0};
  std::atomic<std::uint32_t> PeriodFrames_{0};
  std::atomic<std::uint32_t> SampleRate_{0};
};

}  // namespace pulsimo

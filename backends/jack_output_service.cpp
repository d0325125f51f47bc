/*
 * Carries MIDI messages from the sending thread to JACK's process callback through a byte ring of
 * time-stamped records. Push writes a record and Process turns its stamp into a frame offset
 * within a cycle. DeviceCount joins the server and lists the ports that Open later picks by index,
 * so it has to run before Open. The counters Written_, Carried_ and Cycles_ let the user-interface
 * thread follow the callback's progress without a lock, which is how Open and Close know when to
 * return.
 */
#include "backends/jack_output_service.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "quiet/quiet_libraries.h"

namespace pulsimo {

namespace {

// What the ring holds before each message's bytes.
struct TRecordHeader {
  jack_time_t StampUs;  // jack_get_time() when the message was sent
  std::uint32_t Size;
};
// The sum of the fields, not sizeof(TRecordHeader), which padding can make larger (8 + 4 = 12
// bytes against 16). Push and Process therefore copy field by field and must keep the same order.
constexpr std::size_t HeaderSize = sizeof(jack_time_t) + sizeof(std::uint32_t);

}  // namespace

TJackOutputService::TJackOutputService(std::string clientName, std::size_t ringBytes)
    : ClientName_(std::move(clientName)), Ring_(ringBytes) {}

TJackOutputService::~TJackOutputService() {
  // Close needs the client still active to deliver the last messages, so it comes before Leave.
  Close();
  Leave();
}

bool TJackOutputService::Join() {
  // The shutdown callback leaves the dead client in place; it is closed here, on the
  // user-interface thread, before a new one is opened.
  if (Client_ && Gone_.load(std::memory_order_acquire)) Leave();
  if (Client_) return true;

  QuietJack();
  jack_status_t status{};
  jack_client_t* client = jack_client_open(ClientName_.c_str(), JackNoStartServer, &status);
  if (!client) return false;
  jack_port_t* port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  if (!port) {
    jack_client_close(client);
    return false;
  }
  // Process reads both pointers without synchronisation, so they are set before jack_activate lets
  // it run.
  Client_ = client;
  Port_ = port;
  Gone_.store(false, std::memory_order_release);
  PeriodFrames_.store(jack_get_buffer_size(client), std::memory_order_relaxed);
  SampleRate_.store(jack_get_sample_rate(client), std::memory_order_relaxed);
  jack_set_process_callback(client, &TJackOutputService::Process, this);
  jack_on_shutdown(client, &TJackOutputService::Shutdown, this);
  if (jack_activate(client) != 0) {
    Leave();
    return false;
  }
  return true;
}

void TJackOutputService::Leave() {
  Open_.store(false, std::memory_order_release);
  if (!Client_) return;
  // After the server went away the client is only closed, not deactivated.
  if (!Gone_.load(std::memory_order_acquire)) jack_deactivate(Client_);
  // Once the client is closed Process no longer runs, so this thread may clear the pointers and
  // act as the ring's consumer below.
  jack_client_close(Client_);
  Client_ = nullptr;
  Port_ = nullptr;
  Connected_.clear();
  Devices_.clear();
  // Whatever the old client left in the ring goes nowhere now.
  while (std::size_t n = Ring_.Readable()) Ring_.Skip(n);
}

int TJackOutputService::DeviceCount() {
  if (!Join()) {
    Devices_.clear();
    return 0;
  }
  Devices_.clear();
  // JACK returns null when no port matches, otherwise a null-terminated array that the caller
  // frees; the names are copied out first.
  if (const char** ports = jack_get_ports(Client_, nullptr, JACK_DEFAULT_MIDI_TYPE, JackPortIsInput)) {
    for (const char** p = ports; *p; ++p) {
      jack_port_t* port = jack_port_by_name(Client_, *p);
      if (port && jack_port_is_mine(Client_, port)) continue;
      Devices_.emplace_back(*p);
    }
    jack_free(ports);
  }
  return static_cast<int>(Devices_.size());
}

std::optional<std::string> TJackOutputService::DeviceName(int id) {
  if (id < 0 || id >= static_cast<int>(Devices_.size())) return std::nullopt;
  return Devices_[static_cast<std::size_t>(id)];
}

bool TJackOutputService::Open(int id) {
  Close();
  if (!Client_ || Gone_.load(std::memory_order_acquire) || id < 0 || id >= static_cast<int>(Devices_.size()))
    return false;
  const std::string& device = Devices_[static_cast<std::size_t>(id)];
  const int result = jack_connect(Client_, jack_port_name(Port_), device.c_str());
  // EEXIST means the two ports are already connected, which serves as well.
  if (result != 0 && result != EEXIST) return false;
  Connected_ = device;
  // The server puts a new connection into the graph at a cycle's start: two
  // cycles on, the first message sent goes through it.
  const std::uint64_t start = Cycles_.load(std::memory_order_acquire);
  WaitWhileCycling([&] { return Cycles_.load(std::memory_order_acquire) >= start + 2; });
  Open_.store(true, std::memory_order_release);
  return true;
}

void TJackOutputService::Close() {
  // Clearing Open_ first turns new sends away, so the count WaitForDelivery aims for stands still.
  // A second Close does nothing.
  if (!Open_.exchange(false, std::memory_order_acq_rel)) return;
  WaitForDelivery();
  if (Client_ && !Gone_.load(std::memory_order_acquire))
    jack_disconnect(Client_, jack_port_name(Port_), Connected_.c_str());
  Connected_.clear();
}

template <class TDone>
void TJackOutputService::WaitWhileCycling(TDone done) {
  using Clock = std::chrono::steady_clock;
  const std::uint32_t rate = SampleRate_.load(std::memory_order_relaxed);
  const std::uint32_t frames = PeriodFrames_.load(std::memory_order_relaxed);
  // 256 frames at 48000 Hz give 5333 us and a stall limit of about 71 ms. The product is taken in
  // 64 bits because 8192 frames would already overflow 32. An unknown rate leaves just the 50 ms.
  const auto period = std::chrono::microseconds(rate ? std::uint64_t{frames} * 1000000 / rate : 0);
  const auto stallLimit = 4 * period + std::chrono::milliseconds(50);

  std::uint64_t lastCycles = Cycles_.load(std::memory_order_acquire);
  auto lastProgress = Clock::now();
  while (!Gone_.load(std::memory_order_acquire) && !done()) {
    const std::uint64_t cycles = Cycles_.load(std::memory_order_acquire);
    const auto now = Clock::now();
    // Each new cycle restarts the limit, so it measures silence from the server and not the length
    // of the whole wait.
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
  const std::uint64_t target = Written_.load(std::memory_order_acquire);
  std::uint64_t carriedBy = 0;
  WaitWhileCycling([&] {
    const std::uint64_t cycles = Cycles_.load(std::memory_order_acquire);
    // Carried_ rises inside Process before that cycle is counted, so the carrying cycle may still
    // be running. If Cycles_ reads 10 here, the carrier is taken as 11 and the wait ends at 12.
    if (carriedBy == 0 && Carried_.load(std::memory_order_acquire) >= target) carriedBy = cycles + 1;
    return carriedBy != 0 && cycles >= carriedBy + 1;
  });
}

void TJackOutputService::Push(const std::uint8_t* bytes, std::size_t size) {
  if (!Open_.load(std::memory_order_acquire) || Gone_.load(std::memory_order_acquire) || size == 0) return;
  TRecordHeader h{jack_get_time(), static_cast<std::uint32_t>(size)};
  std::uint8_t header[HeaderSize];
  std::memcpy(header, &h.StampUs, sizeof h.StampUs);
  std::memcpy(header + sizeof h.StampUs, &h.Size, sizeof h.Size);
  // Header and bytes go in with one call because Process takes a readable header to mean that the
  // whole message is there.
  if (Ring_.TryWrite(header, HeaderSize, bytes, size))
    Written_.fetch_add(1, std::memory_order_release);
  else
    Dropped_.fetch_add(1, std::memory_order_relaxed);
}

void TJackOutputService::SendShort(TShortMessage word) {
  const std::uint8_t bytes[3] = {StatusOf(word), Data1Of(word), Data2Of(word)};
  Push(bytes, static_cast<std::size_t>(ShortMessageLength(word)));
}

void TJackOutputService::SendLong(std::span<const std::uint8_t> bytes) { Push(bytes.data(), bytes.size()); }

std::string TJackOutputService::OutputPortName() const {
  return Port_ && !Gone_.load(std::memory_order_acquire) ? jack_port_name(Port_) : std::string();
}

int TJackOutputService::Process(std::uint32_t frames, void* arg) {
  auto* self = static_cast<TJackOutputService*>(arg);
  void* buffer = jack_port_get_buffer(self->Port_, frames);
  // JACK does not empty the buffer between cycles, so this is done even when there is nothing to
  // send.
  jack_midi_clear_buffer(buffer);
  self->PeriodFrames_.store(frames, std::memory_order_relaxed);

  jack_nframes_t cycleFrames = 0;
  jack_time_t cycleStart = 0, nextCycle = 0;
  float periodUs = 0;
  if (jack_get_cycle_times(self->Client_, &cycleFrames, &cycleStart, &nextCycle, &periodUs) != 0 ||
      nextCycle <= cycleStart) {
    // Without usable times the cycle is taken to start now and last 1 us. That avoids a division
    // by zero below, and messages stamped earlier land at offset 0.
    cycleStart = jack_get_time();
    nextCycle = cycleStart + 1;
  }
  const double framesPerUs = static_cast<double>(frames) / static_cast<double>(nextCycle - cycleStart);

  std::uint32_t lastOffset = 0;
  bool wroteAny = false;
  std::uint8_t header[HeaderSize];
  while (self->Ring_.Peek(header, HeaderSize)) {
    TRecordHeader h{};
    std::memcpy(&h.StampUs, header, sizeof h.StampUs);
    std::memcpy(&h.Size, header + sizeof h.StampUs, sizeof h.Size);

    // Due one period after it was sent: in this cycle at frames + (sent - start).
    const double due =
        static_cast<double>(frames) +
        (static_cast<double>(h.StampUs) - static_cast<double>(cycleStart)) * framesPerUs;
    // With 256 frames in 5333 us, a message sent 1000 us before the cycle's start is due at
    // 207.99, so at frame 207. One sent 6000 us before is overdue and goes to frame 0; one sent
    // after the start stays in the ring.
    if (due >= static_cast<double>(frames)) break;  // a later cycle's
    std::uint32_t offset = due > 0 ? static_cast<std::uint32_t>(due) : 0;
    // JACK refuses an event that lies before the previous one in the buffer; equal offsets are
    // accepted.
    if (offset < lastOffset) offset = lastOffset;

    jack_midi_data_t* place = jack_midi_event_reserve(buffer, offset, h.Size);
    if (!place) {
      if (wroteAny) break;  // the buffer is full: the rest go in the next cycle
      // Too big for an empty buffer: it can never be carried.
      self->Ring_.Skip(HeaderSize + h.Size);
      self->Dropped_.fetch_add(1, std::memory_order_relaxed);
      // A dropped message counts as carried too, otherwise WaitForDelivery would go on waiting for
      // it.
      self->Carried_.fetch_add(1, std::memory_order_release);
      continue;
    }
    self->Ring_.Peek(place, h.Size, HeaderSize);
    // The record is given up only after its bytes are copied, as the sender may then reuse the
    // space.
    self->Ring_.Skip(HeaderSize + h.Size);
    self->Carried_.fetch_add(1, std::memory_order_release);
    lastOffset = offset;
    wroteAny = true;
  }
  // Counted last, so whoever sees the new number knows this cycle's buffer is filled.
  self->Cycles_.fetch_add(1, std::memory_order_release);
  return 0;
}

// Runs on a JACK thread, so it just sets flags: sends stop, a running wait ends, and the next Join
// or the destructor closes the client.
void TJackOutputService::Shutdown(void* arg) {
  auto* self = static_cast<TJackOutputService*>(arg);
  self->Open_.store(false, std::memory_order_release);
  self->Gone_.store(true, std::memory_order_release);
}

}  // namespace pulsimo

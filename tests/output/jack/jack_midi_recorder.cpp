// SPDX-License-Identifier: GPL-3.0-or-later
// A JACK client that records every MIDI event reaching its input port "in",
// with the frame time at which it arrived. Used by the JACK tests and the
// benchmark as the receiving end.
//
//   jack_midi_recorder CLIENT-NAME
// Prints "ready" once its port exists. Then, for each "dump" line on its
// standard input, prints the events recorded since the last dump, one
// "FRAME HEX-BYTES" line each, and "end XRUNS" with the number of cycles the
// server reported as overrun so far. Ends at "quit" or end of input.

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "output/jack/quiet_jack.h"

namespace {

struct TEvent {
  jack_nframes_t Frame;
  std::uint32_t Size;
  unsigned char Bytes[32];
};

constexpr std::size_t Capacity = 1 << 16;
TEvent Events[Capacity];
std::atomic<std::size_t> Count{0};
std::atomic<unsigned> Xruns{0};
jack_client_t* Client = nullptr;
jack_port_t* Input = nullptr;

int Process(jack_nframes_t frames, void*) {
  void* buffer = jack_port_get_buffer(Input, frames);
  const jack_nframes_t start = jack_last_frame_time(Client);
  const std::uint32_t n = jack_midi_get_event_count(buffer);
  std::size_t count = Count.load(std::memory_order_relaxed);
  for (std::uint32_t i = 0; i < n && count < Capacity; ++i) {
    jack_midi_event_t e;
    if (jack_midi_event_get(&e, buffer, i) != 0) continue;
    TEvent& slot = Events[count++];
    slot.Frame = start + e.time;
    slot.Size = static_cast<std::uint32_t>(e.size < sizeof slot.Bytes ? e.size : sizeof slot.Bytes);
    std::memcpy(slot.Bytes, e.buffer, slot.Size);
  }
  Count.store(count, std::memory_order_release);
  return 0;
}

int OnXrun(void*) {
  Xruns.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  pulsimo::QuietJack();
  Client = jack_client_open(argv[1], static_cast<jack_options_t>(JackNoStartServer | JackUseExactName), nullptr);
  if (!Client) return 1;
  Input = jack_port_register(Client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  if (!Input || jack_set_process_callback(Client, Process, nullptr) != 0 ||
      jack_set_xrun_callback(Client, OnXrun, nullptr) != 0 || jack_activate(Client) != 0)
    return 1;
  std::printf("ready %u %u\n", jack_get_sample_rate(Client), jack_get_buffer_size(Client));
  std::fflush(stdout);

  std::size_t shown = 0;
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strncmp(line, "quit", 4) == 0) break;
    if (std::strncmp(line, "dump", 4) != 0) continue;
    const std::size_t count = Count.load(std::memory_order_acquire);
    for (; shown < count; ++shown) {
      std::printf("%u ", Events[shown].Frame);
      for (std::uint32_t k = 0; k < Events[shown].Size; ++k) std::printf("%02X", Events[shown].Bytes[k]);
      std::printf("\n");
    }
    std::printf("end %u\n", Xruns.load(std::memory_order_relaxed));
    std::fflush(stdout);
  }
  jack_client_close(Client);
  return 0;
}

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace pulsimo {

class TKeyInput;

// The ALSA sequencer's side of the MIDI input: the writable port "in" of the
// client "Pulsimo", there for any patchbay (aconnect, qjackctl) to connect a
// keyboard to, read by RtMidi's thread and handed to keys. Where there is
// no ALSA sequencer it has no port and no sources, prints nothing and costs
// no time.
//
// Threads: every member on the user-interface thread; the port is read on
// RtMidi's own thread, which only calls keys.Receive.
class TAlsaKeyInput {
 public:
  explicit TAlsaKeyInput(TKeyInput& keys);
  ~TAlsaKeyInput();
  TAlsaKeyInput(const TAlsaKeyInput&) = delete;
  TAlsaKeyInput& operator=(const TAlsaKeyInput&) = delete;

  bool Present() const;
  // The sequencer's readable ports, "client name:port name" as the output
  // devices are named; connecting one makes it the port's only source.
  std::vector<std::string> Sources();
  bool Connect(const std::string& source);

 private:
  struct TState;
  std::unique_ptr<TState> State_;
};

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/alsa/alsa_key_input.h"

#include <RtMidi.h>

#include <optional>

#include "input/key_input.h"
#include "output/alsa/alsa_port_name.h"
#include "output/alsa/alsa_sequencer.h"

namespace pulsimo {

// RtMidi holds this object's address as its callback data, so it must not move. It lives behind a
// unique_ptr, and handing that over to State_ leaves the address as it was.
struct TAlsaKeyInput::TState {
  explicit TState(TKeyInput& keys) : Keys(keys) {}

  // Runs on RtMidi's thread. Keys gets a view of RtMidi's own buffer, not a copy.
  static void Received(double, std::vector<unsigned char>* message, void* self) {
    if (message) static_cast<TState*>(self)->Keys.Receive({message->data(), message->size()});
  }
  // With an error callback set, RtMidi reports errors here instead of printing or throwing them.
  static void Failed(RtMidiError::Type, const std::string&, void*) {}

  // The port: virtual while nothing is connected, else subscribed to its source.
  bool Open(std::optional<unsigned> source) {
    try {
      TQuietStandardError quiet;
      if (In->isPortOpen()) In->closePort();
      if (source)
        In->openPort(*source, "in");
      else
        In->openVirtualPort("in");
      // A failed openPort may not throw, as the error callback takes the error, so the port is
      // asked. isPortOpen does not count virtual ports, hence the exception for no source.
      return In->isPortOpen() || !source;
    } catch (const RtMidiError&) {
      return false;
    }
  }

  TKeyInput& Keys;
  std::unique_ptr<RtMidiIn> In;
};

TAlsaKeyInput::TAlsaKeyInput(TKeyInput& keys) {
  if (!AlsaSequencerPresent()) return;
  auto state = std::make_unique<TState>(keys);
  try {
    TQuietStandardError quiet;
    state->In = std::make_unique<RtMidiIn>(RtMidi::LINUX_ALSA, "Pulsimo", 1024);
    state->In->setErrorCallback(&TState::Failed, state.get());
    // System exclusive, clock and active sensing are never even queued.
    // Exclusive messages too: a module's answers come as those.
    state->In->ignoreTypes(false, true, true);
    // Set before the port is opened, so that messages go straight to Received and do not wait in
    // RtMidi's queue.
    state->In->setCallback(&TState::Received, state.get());
  } catch (const RtMidiError&) {
    return;
  }
  // State_ is set only once all the steps have worked; the early returns leave it null, which is
  // what Present and the other members test.
  if (state->Open(std::nullopt)) State_ = std::move(state);
}

TAlsaKeyInput::~TAlsaKeyInput() {
  if (State_ && State_->In) {
    try {
      State_->In->cancelCallback();
      State_->In->closePort();
    } catch (const RtMidiError&) {
    }
  }
}

bool TAlsaKeyInput::Present() const { return State_ != nullptr; }

std::vector<std::string> TAlsaKeyInput::Sources() {
  std::vector<std::string> sources;
  if (!State_) return sources;
  try {
    const unsigned count = State_->In->getPortCount();
    for (unsigned i = 0; i < count; ++i) {
      const std::string name = StableAlsaPortName(State_->In->getPortName(i));
      // Leaves out ports of the client's own name; rfind from position 0 matches only at the
      // start.
      if (!name.empty() && name.rfind("Pulsimo:", 0) != 0) sources.push_back(name);
    }
  } catch (const RtMidiError&) {
  }
  return sources;
}

// Port numbers can change as devices come and go, so the name is looked up afresh. The first match
// wins; with no match the present connection is left alone.
bool TAlsaKeyInput::Connect(const std::string& source) {
  if (!State_) return false;
  try {
    const unsigned count = State_->In->getPortCount();
    for (unsigned i = 0; i < count; ++i)
      if (StableAlsaPortName(State_->In->getPortName(i)) == source) return State_->Open(i);
  } catch (const RtMidiError&) {
  }
  return false;
}

}  // namespace pulsimo

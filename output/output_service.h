// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "midi/reset_messages.h"
#include "output/midi_output.h"

namespace pulsimo {

// How an output has fared since it was made.
struct TOutputHealth {
  bool Lost = false;          // the open device went away (its server or its port)
  std::uint64_t Dropped = 0;  // messages known not to have gone out (a full queue or buffer, a stall)
  std::uint64_t Late = 0;     // messages that missed the moment they were meant for
  std::uint64_t Xruns = 0;    // cycles the audio server reported as overrun or unfinished
  // Messages that went out in a cycle the server reported as overrun: a
  // receiver after the program's port may or may not have heard them.
  std::uint64_t InOverruns = 0;
  bool operator==(const TOutputHealth&) const = default;
};

// What an Open came to: opened, or the reason it did not, in the system's
// words as far as it gives them (empty when it gave none).
struct TOpenResult {
  bool Opened = false;
  std::string Problem;
  explicit operator bool() const { return Opened; }
};
inline TOpenResult Opened() { return {true, {}}; }
inline TOpenResult NotOpened(std::string problem) { return {false, std::move(problem)}; }

// What the system's MIDI output service offers the port: numbered devices that
// can be named and opened, one open device at a time, and sends to it.
//
// Threads: everything but the sends runs on the user-interface thread. The
// sends also run on the step clock's thread; there they must neither block nor
// allocate. The port never opens or closes while a tick can send.
class IMidiOutputService : public IMidiOutput {
 public:
  virtual ~IMidiOutputService() = default;
  virtual int DeviceCount() = 0;
  // A device's name, or none when the device cannot be asked.
  virtual std::optional<std::string> DeviceName(int id) = 0;
  // Opens device id; when it cannot be opened, nothing is open and the result says why.
  virtual TOpenResult Open(int id) = 0;
  // Closes the open device, delivering what was sent to it. Nothing open: does nothing.
  virtual void Close() = 0;
  // Send goes to the open device; nothing open: does nothing.
  // Silences every note on every channel of the open device, now. Where the
  // system has no reset of its own, the reset messages do it.
  virtual void Reset() {
    const TMessageTime now = TMessageClock::now();
    for (TShortMessage word : ResetMessages) SendShort(now, word);
  }
  // On the user-interface thread. Outputs that cannot lose or drop anything say so.
  virtual TOutputHealth Health() { return {}; }
  // Whether the output has a port of the program's own that others may
  // connect to by hand, which carries every send whichever device is open.
  virtual bool CarriesEverySend() const { return false; }
  // Joins again a server that went away, or was not there, once it is there,
  // so that the program's own ports are back; true when one joined now. On
  // the user-interface thread; costs a short call where no server runs.
  virtual bool Rejoin() { return false; }
};

}  // namespace pulsimo

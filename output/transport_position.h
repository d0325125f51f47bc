// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

namespace pulsimo {

// The JACK transport as one cycle of the program's client read it, with
// what it takes to send a message meant for a transport frame: the moment of
// the cycle's start on the steady clock and the delay the client gives
// every message. While rolling, transport frame f sounds when a message
// stamped CycleStartNs + (f - Frame - LatencyFrames) / Rate s is sent.
struct TTransportPosition {
  bool Known = false;  // a cycle has run on a server
  bool Rolling = false;
  std::uint64_t Cycle = 0;  // the client's count of cycles
  double Frame = 0;         // the transport's frame at the cycle's start
  double Rate = 48000;      // frames a second
  double CycleStartNs = 0;  // steady clock, since its epoch
  double LatencyFrames = 0;
  double PeriodFrames = 0;  // the server's period
  // The cycle's start on the server's own frame clock, counted on past 32
  // bits: server frame s sounds when a message stamped
  // CycleStartNs + (s - ServerFrame - LatencyFrames) / Rate s is sent.
  double ServerFrame = 0;
  // A timebase master's bars and tempo; the rest only when Bars.
  bool Bars = false;
  double BeatsIntoBar = 0;  // from the bar line at or before Frame
  double BeatsPerMinute = 120;
  double BeatsPerBar = 4;
  double BeatType = 4;
};

// Where the JACK transport is, read by the threads that follow it, each its
// own copy; and the transport started and stopped.
class ITransportSource {
 public:
  virtual ~ITransportSource() = default;
  // The newest position, for the step clock's thread only: no lock, no allocation, no wait.
  virtual TTransportPosition ClockPosition() = 0;
  // The newest position, for the user-interface thread only; unknown while no server is joined.
  virtual TTransportPosition WindowPosition() = 0;
  // The user-interface thread's Play and Stop while following.
  virtual void StartTransport() = 0;
  virtual void StopTransport() = 0;
  // Whether the device open is one of this server's ports (user-interface thread).
  virtual bool HoldsDevice() const = 0;
};

}  // namespace pulsimo

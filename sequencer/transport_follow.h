// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "output/midi_output.h"
#include "output/transport_position.h"
#include "sequencer/step_clock.h"
#include "sequencer/step_grid.h"

namespace pulsimo {

// The tempo the steps follow: a timebase master's, held to the pattern's
// range 1..999 (Held: it was outside), else the pattern's own.
struct TFollowedTempo {
  double BeatsPerMinute = 120;
  bool Held = false;
};
TFollowedTempo FollowedTempo(const TTransportPosition& position, std::int32_t ownTempo);

// The first step whose moment comes after after, where the rolling
// transport puts it; none while it stands. With a timebase master the steps
// are sixteenths of its beat at its tempo, step 1 on each of its bar lines (a
// bar longer than sixteen steps plays the pattern again within it, a shorter
// one cuts it); without one they are sixteenths at ownTempo from the
// transport's frame 0. Every moment is worked out from the transport's frames,
// so a relocation, an overrun or a stall moves no step off its frame.
std::optional<TScheduledStep> NextFollowedStep(const TTransportPosition& position, TMessageTime after,
                                               std::int32_t ownTempo);

// Free play on the server's frames (a JACK device): step count k (1, 2, ...)
// at startFrame + k steps of grid on the server's frame clock, playing the
// pattern's step (firstStep + k - 1) mod 16; the first past the step last
// played, counted (0 before the first). Worked out from the frames, so an
// overrun or a stall of the server moves no later step off its frame. None
// before a cycle has run, and while the server runs none (a stall): the
// steps wait for its frames, at now.
std::optional<TScheduledStep> NextFrameStep(const TTransportPosition& position, std::int64_t lastCount,
                                            double startFrame, const TStepGrid& grid, int firstStep, TMessageTime now);

// The server frame a message sent at at sounds on: where a frame grid started then begins.
double FrameOfMoment(const TTransportPosition& position, TMessageTime at);

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <optional>

#include "core/drum_pattern.h"
#include "core/spsc_byte_ring.h"
#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "output/midi_output.h"

namespace pulsimo {

// One hit heard on demand: the burst a step tick sends for a track, and the
// note-off that follows it a step interval later.
struct TAudition {
  TModuleHitBurst Burst{};  // none: the note-off alone
  TShortMessage NoteOff = 0;
  std::chrono::nanoseconds NoteOffAfter{};
};

// The audition of a track as the tick would send it from this snapshot
// (kit, the module's parameters, volume, note at the track's velocity), muted or not;
// none for a track without an instrument or a velocity.
std::optional<TAudition> AuditionOf(const TPatternSnapshot& pattern, int track, std::chrono::nanoseconds noteOffAfter);

// A key played: the note as the first track that holds it plays it, at the
// key's velocity, or with the note's default parameters when no track holds
// it; its note-off waits for the key's release.
struct TKeyAudition {
  TAudition Audition;
  std::optional<int> Track;  // the track whose parameters it has
};
// track, when given and it holds the note, is the one it is heard as.
TKeyAudition KeyPressAudition(const TPatternSnapshot& pattern, int note, int velocity,
                              std::optional<int> track = std::nullopt);
// The key's release: the note-off alone, at once.
TAudition KeyReleaseAudition(int note);

// Hits heard on demand, outside the steps. They are sent by whichever thread
// sends the pattern's messages at the time, between its ticks, so the output
// keeps one writer and no audition lands inside a tick's burst.
//
// Threads: Post on the user-interface thread only. Serve on the sending
// thread of the moment: the step clock's, between ticks, while it runs, else
// the user-interface thread; starting and stopping the clock hands the lane
// over. Auditions_ is the lock-free ring between the two; NoteOffs_ belongs
// to the sending thread of the moment.
class TAuditionLane {
 public:
  // False, and nothing queued, when the lane is full.
  bool Post(const TAudition& audition);
  // Sends what was posted, at now, then the note-offs due by now. Returns
  // when the next note-off is due; none when none is waiting.
  std::optional<TMessageTime> Serve(IMidiOutput& output, TMessageTime now);

  static constexpr int MaxWaitingNoteOffs = 64;

 private:
  struct TNoteOff {
    TShortMessage Word = 0;
    TMessageTime Due{};
  };

  TSpscByteRing Auditions_{64 * sizeof(TAudition)};
  std::array<TNoteOff, MaxWaitingNoteOffs> NoteOffs_{};
  int Waiting_ = 0;
};

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/audition_lane.h"

#include <algorithm>
#include <type_traits>

#include "core/default_drum_params.h"

namespace pulsimo {

// Builds single hits from a pattern snapshot or a key, and carries them through the ring from Post
// to Serve. Serve sends each burst at once and keeps its note-off in a small unsorted table until
// it is due. The note-off word identifies an entry there, so a key's release finds what its press
// left.
static_assert(std::is_trivially_copyable_v<TAudition>, "an audition crosses the ring as bytes");

std::optional<TAudition> AuditionOf(const TPatternSnapshot& pattern, int track, std::chrono::nanoseconds noteOffAfter) {
  if (track < 0 || track >= TrackCount) return std::nullopt;
  const TTrackSnapshot& t = pattern.Tracks[track];
  // The mute state is not looked at; only a missing note or velocity makes a track silent here.
  if (!t.Note || !t.Velocity) return std::nullopt;
  return TAudition{ModuleHitBurst(pattern, *t.Velocity, *t.Note, track), NoteOffMessage(*t.Note), noteOffAfter};
}

TKeyAudition KeyPressAudition(const TPatternSnapshot& pattern, int note, int velocity, std::optional<int> track) {
  // Held until released: a key's note-off is its own.
  constexpr auto Held = std::chrono::hours(24);
  // A track that is out of range or holds another note is passed over, and the search below
  // decides instead.
  if (track && *track >= 0 && *track < TrackCount && pattern.Tracks[*track].Note == note)
    return {{ModuleHitBurst(pattern, velocity, note, *track), NoteOffMessage(note), Held}, track};
  for (int t = 0; t < TrackCount; ++t)
    if (pattern.Tracks[t].Note == note)
      return {{ModuleHitBurst(pattern, velocity, note, t), NoteOffMessage(note), Held}, t};
  return {{ModuleHitBurst(pattern, DefaultDrumParams(note), XgExtrasAsTheyStand, velocity, note), NoteOffMessage(note),
           Held},
          std::nullopt};
}

// With no delay, this replaces the entry the press left 24 hours ahead, and the same Serve call
// sends it.
TAudition KeyReleaseAudition(int note) { return {{}, NoteOffMessage(note), {}}; }

bool TAuditionLane::Post(const TAudition& audition) { return Auditions_.TryWrite(&audition, sizeof audition); }

std::optional<TMessageTime> TAuditionLane::Serve(IMidiOutput& output, TMessageTime now) {
  TAudition audition;
  while (Auditions_.Peek(&audition, sizeof audition)) {
    Auditions_.Skip(sizeof audition);
    for (TShortMessage word : audition.Burst.Messages()) output.SendShort(now, word);
    const TMessageTime due = now + audition.NoteOffAfter;
    // A note heard again keeps sounding its full length: its earlier note-off moves.
    TNoteOff* slot = std::find_if(NoteOffs_.begin(), NoteOffs_.begin() + Waiting_,
                                  [&](const TNoteOff& n) { return n.Word == audition.NoteOff; });
    // A hit lasting 100 ms, heard at 0 and again at 60, ends at 160 and not at 100, because its
    // one entry is overwritten.
    if (slot == NoteOffs_.begin() + Waiting_) {
      if (Waiting_ == MaxWaitingNoteOffs) {
        // No room: the one due first goes now.
        TNoteOff* first = std::min_element(NoteOffs_.begin(), NoteOffs_.end(),
                                           [](const TNoteOff& a, const TNoteOff& b) { return a.Due < b.Due; });
        // This note is cut short so that its note-off is not lost. The last entry then fills the
        // gap, which frees the last place for the new one.
        output.SendShort(now, first->Word);
        *first = NoteOffs_[--Waiting_];
      }
      slot = &NoteOffs_[Waiting_++];
    }
    *slot = {audition.NoteOff, due};
  }
  std::optional<TMessageTime> next;
  for (int i = 0; i < Waiting_;) {
    if (NoteOffs_[i].Due <= now) {
      output.SendShort(NoteOffs_[i].Due, NoteOffs_[i].Word);
      // The last entry moves into this place, so i stays where it is and that entry is checked
      // next.
      NoteOffs_[i] = NoteOffs_[--Waiting_];
      continue;
    }
    // Only entries that stay are compared, so the result is the earliest time at which Serve is
    // needed again.
    if (!next || NoteOffs_[i].Due < *next) next = NoteOffs_[i].Due;
    ++i;
  }
  return next;
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/key_hits.h"

#include <algorithm>

#include "sequencer/audition_lane.h"

namespace pulsimo {

int TKeyHits::Play(const TKeyEvent& key, std::span<TShortMessage> out) {
  if (key.Note > 127 || out.empty()) return 0;
  if (!key.On) {
    if (!Sounding_[key.Note]) return 0;
    Sounding_[key.Note] = false;
    out[0] = NoteOffMessage(key.Note);
    return 1;
  }
  if (!Active() || out.size() < static_cast<std::size_t>(MaxHitMessageCount)) return 0;
  const TKeyAudition audition = KeyPressAudition(Pattern_.KeysSnapshot(), key.Note, key.Velocity);
  // Handed on at once: a JACK client joined again reads on a thread of its own.
  Pattern_.HandOnKeysSnapshot();
  const std::span<const TShortMessage> burst = audition.Audition.Burst.Messages();
  std::copy(burst.begin(), burst.end(), out.begin());
  Sounding_[key.Note] = true;
  return static_cast<int>(burst.size());
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/song_drum_setup.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "core/translation.h"
#include "midi/drum_setup.h"
#include "midi/gs_messages.h"

namespace pulsimo {

namespace {

using TKind = TMidiFileEvent::TKind;

struct TPlace {
  std::uint64_t Tick;
  std::size_t Track, Index;
  bool operator<(const TPlace& o) const { return std::tie(Tick, Track, Index) < std::tie(o.Tick, o.Track, o.Index); }
};

bool IsNoteOn(const TMidiFileEvent& e) {
  return e.Kind == TKind::Channel && e.Bytes.size() == 3 && (e.Bytes[0] & 0xF0) == 0x90 && e.Bytes[2] > 0;
}

bool IsDrumControl(const TMidiFileEvent& e, int control) {
  return e.Kind == TKind::Channel && e.Bytes.size() == 3 && e.Bytes[0] == ControlChangeCh10 && e.Bytes[1] == control;
}

bool IsMeta(const TMidiFileEvent& e, std::uint8_t type, std::size_t size) {
  return e.Kind == TKind::Meta && e.Bytes.size() == size && e.Bytes[1] == type;
}

}  // namespace

std::optional<TSongDrumSetup> PutDrumSetupIntoSong(const TMidiFile& song, std::span<const TDrumSetupMessage> setup,
                                                   std::string* why) {
  // Every event in the order a player sends them.
  std::vector<TPlace> order;
  for (std::size_t t = 0; t < song.Tracks.size(); ++t)
    for (std::size_t i = 0; i < song.Tracks[t].size(); ++i) order.push_back({song.Tracks[t][i].Tick, t, i});
  std::sort(order.begin(), order.end());
  const auto event = [&song](const TPlace& p) -> const TMidiFileEvent& { return song.Tracks[p.Track][p.Index]; };
  const auto first = std::find_if(order.begin(), order.end(), [&](const TPlace& p) { return IsNoteOn(event(p)); });
  if (first == order.end()) {
    if (why) *why = _("No note in the song");
    return std::nullopt;
  }
  const std::uint64_t firstNote = first->Tick;

  // Before the first note: the old drum setup goes; the tempo and metre then, and where a drum event stood.
  std::vector<std::vector<bool>> gone(song.Tracks.size());
  for (std::size_t t = 0; t < song.Tracks.size(); ++t) gone[t].assign(song.Tracks[t].size(), false);
  TSongDrumSetup done;
  std::uint32_t tempo = 500000;  // a quarter note's microseconds until a tempo says otherwise
  std::uint64_t bar = std::max<std::uint64_t>(1, 4 * static_cast<std::uint64_t>(song.Division));
  std::optional<TPlace> oldSetup;
  std::optional<std::size_t> drumTrack;
  std::vector<TPlace> selecting;  // the NRPN number's controls awaiting their data
  bool drumNrpn = false;
  for (auto it = order.begin(); it != first; ++it) {
    const TMidiFileEvent& e = event(*it);
    // A tempo of no time a beat says nothing: the one before stands.
    if (IsMeta(e, 0x51, 5))
      if (const std::uint32_t t = std::uint32_t{e.Bytes[2]} << 16 | std::uint32_t{e.Bytes[3]} << 8 | e.Bytes[4]; t > 0)
        tempo = t;
    if (IsMeta(e, 0x58, 6) && e.Bytes[3] < 8)
      bar = std::max<std::uint64_t>(1, e.Bytes[2] * 4 * static_cast<std::uint64_t>(song.Division) >> e.Bytes[3]);
    if (e.Kind == TKind::Channel && (e.Bytes[0] & 0x0F) == 9 && !drumTrack) drumTrack = it->Track;
    bool drop = false;
    if (e.Kind == TKind::SystemExclusive && ReadDrumSetupMessage(e.Bytes)) {
      drop = true;
    } else if (IsDrumControl(e, NrpnMsbControl)) {
      drumNrpn = DrumParamOfNrpn(e.Bytes[2]).has_value();
      selecting.assign(drumNrpn ? 1 : 0, *it);
    } else if (IsDrumControl(e, NrpnLsbControl) || IsDrumControl(e, 101) || IsDrumControl(e, 100)) {
      if (e.Bytes[1] != NrpnLsbControl) drumNrpn = false;  // an RPN now
      if (drumNrpn) selecting.push_back(*it);
    } else if (drumNrpn && (IsDrumControl(e, DataEntryMsbControl) || IsDrumControl(e, 38))) {
      drop = true;
      for (const TPlace& p : selecting) gone[p.Track][p.Index] = true, ++done.Removed;
      selecting.clear();
    }
    if (drop) {
      gone[it->Track][it->Index] = true;
      ++done.Removed;
      if (!oldSetup) oldSetup = *it;
    }
  }

  const std::uint64_t spacing = std::max<std::uint64_t>(
      1, (static_cast<std::uint64_t>(DrumSetupSpacing.count()) * 1000 * static_cast<std::uint64_t>(song.Division) +
          tempo - 1) /
             tempo);
  const std::uint64_t length = spacing * (setup.size() + 1);
  // Where the old setup stood, when the new one ends there before the first note; else whole bars at the first note.
  std::uint64_t start = firstNote + spacing, shift = 0;
  std::size_t into = drumTrack.value_or(first->Track);
  if (oldSetup && oldSetup->Tick + length <= firstNote) {
    start = oldSetup->Tick;
    into = oldSetup->Track;
  } else {
    done.BarsInserted = static_cast<int>((length + bar - 1) / bar);
    shift = static_cast<std::uint64_t>(done.BarsInserted) * bar;
  }

  done.Song = song;
  std::vector<bool> shifted;
  for (std::size_t t = 0; t < song.Tracks.size(); ++t) {
    std::vector<TMidiFileEvent>& events = done.Song.Tracks[t];
    events.clear();
    for (std::size_t i = 0; i < song.Tracks[t].size(); ++i) {
      if (gone[t][i]) continue;
      TMidiFileEvent e = song.Tracks[t][i];
      // From the first note on, everything moves by the bars put in front of it.
      if (shift > 0 && !(TPlace{e.Tick, t, i} < *first)) e.Tick += shift;
      events.push_back(std::move(e));
    }
  }
  std::vector<TMidiFileEvent>& track = done.Song.Tracks[into];
  for (std::size_t m = 0; m < setup.size(); ++m) {
    TMidiFileEvent e{start + m * spacing, TKind::SystemExclusive, {setup[m].begin(), setup[m].end()}};
    // After what stands at its tick already, before anything later.
    const auto at = std::upper_bound(track.begin(), track.end(), e.Tick,
                                     [](std::uint64_t tick, const TMidiFileEvent& x) { return tick < x.Tick; });
    track.insert(at, std::move(e));
  }
  return done;
}

std::string SongDrumSetupText(const TSongDrumSetup& done, int messages, const std::string& file) {
  std::string text = Format(_("Drum setup put into %1: %2 messages"), {file, std::to_string(messages)});
  if (done.Removed > 0) text += Format(_(", in place of %1 of its own"), {std::to_string(done.Removed)});
  if (done.BarsInserted == 1)
    text += _(", in 1 bar put in front of its first note");
  else if (done.BarsInserted > 1)
    text += Format(_(", in %1 bars put in front of its first note"), {std::to_string(done.BarsInserted)});
  return text;
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/drum_part_import.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <tuple>

#include "core/drum_lists.h"
#include "core/translation.h"
#include "midi/gs_drum_part.h"

namespace pulsimo {

namespace {

// Makes a pattern from a song's drum channel in three passes over one merged list of events. The
// first counts the hits of each note and finds the tempo; the counts decide which notes become
// tracks. The second replays the other messages through a TGsDrumPart to catch each note's values
// at its first hit, and the third sets the steps of one bar. The later passes rely on the track
// order fixed after the first. DrumPartImportText then words the counts and flags kept in the
// result.
constexpr std::uint8_t DrumChannel = 9;  // channel 10
constexpr int MinTempo = 1, MaxTempo = 999;

// Event points into the song's own track lists, so the song must outlive the merged list and stay
// unchanged.
struct TTimed {
  std::uint64_t Tick;
  std::size_t Track, Index;
  const TMidiFileEvent* Event;
};

// Every track's events in the order a player sends them: by tick, then track, then place.
std::vector<TTimed> Merged(const TMidiFile& file) {
  std::vector<TTimed> all;
  for (std::size_t t = 0; t < file.Tracks.size(); ++t)
    for (std::size_t i = 0; i < file.Tracks[t].size(); ++i)
      all.push_back({file.Tracks[t][i].Tick, t, i, &file.Tracks[t][i]});
  // Index settles ties within a track, since std::sort alone may reorder equals. A setup message
  // standing just before a hit on the same tick must stay before it.
  std::sort(all.begin(), all.end(), [](const TTimed& a, const TTimed& b) {
    return std::tie(a.Tick, a.Track, a.Index) < std::tie(b.Tick, b.Track, b.Index);
  });
  return all;
}

bool IsDrumHit(const TMidiFileEvent& e) {
  return e.Kind == TMidiFileEvent::TKind::Channel && e.Bytes.size() == 3 && e.Bytes[0] == (0x90 | DrumChannel) &&
         e.Bytes[2] > 0;
}

}  // namespace

std::optional<TDrumPartImport> ImportDrumPart(const TMidiFile& file, std::string* why) {
  const std::vector<TTimed> events = Merged(file);
  TDrumPartImport import;

  // The notes struck, how often, and the first tempo.
  std::array<int, 128> hits{};
  std::optional<std::uint32_t> tempo;
  for (const TTimed& t : events) {
    const TMidiFileEvent& e = *t.Event;
    if (IsDrumHit(e)) ++hits[e.Bytes[1]];
    // The three data bytes are microseconds per quarter note, high byte first: 07 A1 20 is 500000,
    // which becomes tempo 120 below.
    if (!tempo && e.Kind == TMidiFileEvent::TKind::Meta && e.Bytes.size() == 5 && e.Bytes[1] == 0x51)
      tempo = std::uint32_t{e.Bytes[2]} << 16 | std::uint32_t{e.Bytes[3]} << 8 | e.Bytes[4];
  }
  std::vector<int> taken;  // the notes of the list, most used first (the lower note first among equals)
  for (int note = 0; note < 128; ++note) {
    if (hits[static_cast<std::size_t>(note)] == 0) continue;
    ++import.NotesInPart;
    if (InstrumentOfNote(note))
      taken.push_back(note);
    else
      import.NotInList.push_back(note);
  }
  if (taken.empty()) {
    if (why) *why = _("No drum note on channel 10");
    return std::nullopt;
  }
  // The list was filled in rising note order, so a stable sort by count alone leaves the lower
  // note first among equals.
  std::stable_sort(taken.begin(), taken.end(), [&hits](int a, int b) {
    return hits[static_cast<std::size_t>(a)] > hits[static_cast<std::size_t>(b)];
  });
  // Cut while the most used notes stand first; after the sort by note it would drop the highest
  // notes instead.
  if (taken.size() > static_cast<std::size_t>(TrackCount)) taken.resize(TrackCount);
  // Then in note order, as a drum map lists them: the kick first.
  std::sort(taken.begin(), taken.end());
  import.NotesTaken = static_cast<int>(taken.size());
  // A note's place in the sorted list is its track number, so the list must not change from here
  // on. Notes struck but not taken give -1.
  const auto trackOf = [&taken](int note) {
    const auto it = std::find(taken.begin(), taken.end(), note);
    return it == taken.end() ? -1 : static_cast<int>(it - taken.begin());
  };

  // Each taken note's values as the drum part had them at its first hit.
  TGsDrumPart part;
  std::array<bool, TrackCount> valued{};
  std::optional<int> program;
  std::optional<std::uint64_t> firstHit;
  for (const TTimed& t : events) {
    const TMidiFileEvent& e = *t.Event;
    if (e.Kind == TMidiFileEvent::TKind::Meta || e.Kind == TMidiFileEvent::TKind::Escape) continue;
    const int track = IsDrumHit(e) ? trackOf(e.Bytes[1]) : -1;
    if (track >= 0 && !valued[static_cast<std::size_t>(track)]) {
      valued[static_cast<std::size_t>(track)] = true;
      import.Content.Tracks[static_cast<std::size_t>(track)].Params = part.Params(e.Bytes[1]);
      if (!program) program = part.Program();
      if (!firstHit) firstHit = e.Tick;
    }
    // Fed after the hit has been looked at, so a track gets what earlier messages set and later
    // changes do not reach it.
    part.Take(e.Bytes);
  }
  import.Program = program.value_or(0);
  // Stays -1 when no kit has the program; the pattern then gets kit 0 and KitMissing is set.
  int kit = -1;
  for (int k = 0; k < KitCount; ++k)
    if (KitProgram(k) == import.Program) kit = k;
  import.KitMissing = kit < 0;
  import.Content.DrumKit = std::max(kit, 0);

  // A tempo of zero would divide by zero and leaves the default of 120. TempoInFile keeps the
  // value before clamping, so the text can tell when it was out of range.
  if (tempo && *tempo > 0) import.TempoInFile = static_cast<int>(std::lround(60'000'000.0 / *tempo));
  import.Content.Tempo = std::to_string(std::clamp(import.TempoInFile, MinTempo, MaxTempo));

  // The bar of the first hit, its hits on the nearest 16th.
  const std::uint64_t quarter = std::max<std::uint64_t>(1, static_cast<std::uint64_t>(file.Division));
  const std::uint64_t bar = 4 * quarter;
  // A first hit exists here, since each taken note was counted from a hit in this same list. With
  // 480 ticks to the quarter a bar is 1920, so a first hit at tick 4000 gives a bar start of 3840
  // and bar 3.
  const std::uint64_t barStart = *firstHit / bar * bar;
  import.Bar = static_cast<int>(std::min<std::uint64_t>(*firstHit / bar, 1'000'000'000)) + 1;
  std::array<int, TrackCount> loudest{};
  for (const TTimed& t : events) {
    const TMidiFileEvent& e = *t.Event;
    if (!IsDrumHit(e) || e.Tick < barStart || e.Tick >= barStart + bar) continue;
    const int track = trackOf(e.Bytes[1]);
    if (track < 0) continue;
    // The nearest 16th, ties to the later one; one past the bar's end is the next bar's.
    const std::uint64_t at = (e.Tick - barStart) * 4;
    // Multiplying the offset by 4 instead of dividing the quarter keeps this exact for divisions
    // that 4 does not divide. With a quarter of 480, offset 130 gives 520 and step 1, off the
    // grid; offset 60 gives 240, a tie that goes to step 1.
    const std::uint64_t step = (at + quarter / 2) / quarter;
    if (at % quarter != 0) ++import.OffGrid;
    if (step >= static_cast<std::uint64_t>(StepCount)) continue;
    TDrumTrack& into = import.Content.Tracks[static_cast<std::size_t>(track)];
    into.Steps[static_cast<std::size_t>(step)] = true;
    // Hits that fall on the same step merge into one, and a track has a single velocity, so the
    // loudest stands for them all.
    loudest[static_cast<std::size_t>(track)] = std::max<int>(loudest[static_cast<std::size_t>(track)], e.Bytes[2]);
  }
  for (int t = 0; t < import.NotesTaken; ++t) {
    TDrumTrack& track = import.Content.Tracks[static_cast<std::size_t>(t)];
    // Has a value for each taken note, because only notes found in the instrument list were put in
    // taken.
    track.Instrument = *InstrumentOfNote(taken[static_cast<std::size_t>(t)]);
    // A note heard only in later bars keeps the velocity a new track has.
    if (loudest[static_cast<std::size_t>(t)] > 0) track.Velocity = std::to_string(loudest[static_cast<std::size_t>(t)]);
  }
  return import;
}

std::string DrumPartImportText(const TDrumPartImport& import) {
  std::string text = import.NotesInPart == 1
                         ? std::string(_("1 note in the drum part"))
                         : Format(_("%1 notes in the drum part"), {std::to_string(import.NotesInPart)});
  // Compares with the notes that could have been taken: of 12 struck with 3 not in the list, 9
  // remain, so 8 taken is worth telling.
  if (import.NotesTaken < import.NotesInPart - static_cast<int>(import.NotInList.size()))
    text += Format(_("; the %1 most used taken"), {std::to_string(import.NotesTaken)});
  if (!import.NotInList.empty()) {
    std::string notes;
    for (const int note : import.NotInList) notes += (notes.empty() ? "" : ", ") + std::to_string(note);
    text += Format(_("; not in the instrument list: %1"), {notes});
  }
  text += Format(_("; bar %1 taken"), {std::to_string(import.Bar)});
  if (import.OffGrid == 1)
    text += _("; 1 off the 16th grid moved to the nearest");
  else if (import.OffGrid > 1)
    text += Format(_("; %1 off the 16th grid moved to the nearest"), {std::to_string(import.OffGrid)});
  if (import.KitMissing)
    text += Format(_("; kit program %1 is none of the list: the standard kit"), {std::to_string(import.Program + 1)});
  if (import.TempoInFile < MinTempo || import.TempoInFile > MaxTempo)
    text += Format(_("; tempo %1 is out of 1 to 999: %2"), {std::to_string(import.TempoInFile), import.Content.Tempo});
  return text;
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/drum_setup_import.h"

#include <algorithm>
#include <set>

#include "core/drum_lists.h"
#include "core/translation.h"
#include "midi/gs_drum_params.h"

namespace pulsimo {

// Splits a byte stream into pieces, applies those that read as drum setup writes to a copy of a
// pattern, and words the outcome. The pieces cover the input without gaps and point into the
// caller's bytes. They are applied in stream order, so a later write to the same note and
// parameter wins.
std::vector<std::span<const std::uint8_t>> SystemExclusiveMessages(std::span<const std::uint8_t> bytes) {
  std::vector<std::span<const std::uint8_t>> messages;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = i + 1;
    if (bytes[i] == 0xF0) {
      // To its F7; a status byte before it (another F0 included) cuts it short.
      while (end < bytes.size() && bytes[end] < 0x80) ++end;
      // The F7 belongs to its message; another status byte starts the next piece. F0 41 F0 42 F7
      // gives F0 41 and then F0 42 F7.
      if (end < bytes.size() && bytes[end] == 0xF7) ++end;
    } else {
      while (end < bytes.size() && bytes[end] != 0xF0) ++end;
    }
    messages.push_back(bytes.subspan(i, end - i));
    i = end;
  }
  return messages;
}

// Writes to each track that holds the note, so two tracks sharing it both change. Returns how many
// did; 0 means the note is on no track.
int SetDrumSetupValue(TPatternContent& content, int note, int param, int value) {
  int tracks = 0;
  for (TDrumTrack& track : content.Tracks) {
    if (track.Instrument < 0 || InstrumentNote(track.Instrument) != note) continue;
    // The message carries a play note where the track keeps a coarse pitch, so it is turned back
    // here, the reverse of DrumSetupMessages.
    track.Params[static_cast<std::size_t>(param)] = param == PitchCoarse ? CoarseOfPlayNote(note, value) : value;
    ++tracks;
  }
  return tracks;
}

TDrumSetupImport ImportDrumSetup(const TPatternContent& base, std::span<const std::uint8_t> bytes) {
  TDrumSetupImport import;
  import.Content = base;
  // Sets, so a note counts once however many of its parameters are written, and the missing ones
  // come out in order.
  std::set<int> notesTaken, notesMissing;
  for (const std::span<const std::uint8_t> message : SystemExclusiveMessages(bytes)) {
    const std::optional<TDrumSetupWrite> write = ReadDrumSetupMessage(message);
    if (!write) {
      ++import.OtherMessages;
      continue;
    }
    ++import.SetupMessages;
    const int tracks = SetDrumSetupValue(import.Content, write->Note, write->Param, write->Value);
    import.Values += tracks;
    (tracks > 0 ? notesTaken : notesMissing).insert(write->Note);
  }
  import.Notes = static_cast<int>(notesTaken.size());
  import.NotesNotOnATrack.assign(notesMissing.begin(), notesMissing.end());
  return import;
}

std::string DrumSetupImportText(const TDrumSetupImport& import, const std::string& file) {
  if (import.SetupMessages == 0) return {};
  const std::string notes =
      import.Notes == 1 ? std::string(_("1 note")) : Format(_("%1 notes"), {std::to_string(import.Notes)});
  const std::string values =
      import.Values == 1 ? std::string(_("1 value")) : Format(_("%1 values"), {std::to_string(import.Values)});
  std::string text = Format(_("Drum setup read from %1: %2, %3"), {file, notes, values});
  if (!import.NotesNotOnATrack.empty()) {
    std::string missing;
    for (const int note : import.NotesNotOnATrack) missing += (missing.empty() ? "" : ", ") + std::to_string(note);
    text += Format(_("; not on a track: %1"), {missing});
  }
  if (import.OtherMessages == 1)
    text += _("; 1 other message left out");
  else if (import.OtherMessages > 1)
    text += Format(_("; %1 other messages left out"), {std::to_string(import.OtherMessages)});
  return text;
}

const char* NoDrumSetupText() { return _("No GS drum setup message in it"); }

}  // namespace pulsimo

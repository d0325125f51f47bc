// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/pattern_reader.h"

#include <algorithm>
#include <cctype>

#include <vector>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "core/whole_number.h"
#include "files/comma_text.h"

namespace pulsimo {

namespace {

// Turns the text of a pattern file into checked content, then puts that content into a pattern.
// ReadPatternText reads the head line itself and hands each track line to ReadTrackLine; the first
// one found wrong ends the reading, so a caller gets whole content or none. ApplyPatternContent is
// a separate step that checks nothing again, so a refused file has changed nothing in the pattern.
constexpr int PatternLineCount = 1 + TrackCount;
constexpr std::size_t ShortTrackFieldCount = 3 + StepCount;                         // 19: no parameters
constexpr std::size_t FullTrackFieldCount = ShortTrackFieldCount + DrumParamCount;  // 25
constexpr std::size_t XgTrackFieldCount = FullTrackFieldCount + XgExtraCount;       // 30

// Reads mute, instrument, velocity and steps, then lets the instrument and the field count decide
// where the parameters come from.
std::optional<TTrackFileContent> ReadTrackLine(std::string_view line) {
  const std::vector<std::string> f = SplitCommaText(line);
  if (f.size() < ShortTrackFieldCount) return std::nullopt;

  TTrackFileContent track;
  // Compared letter by letter: lower case here, "True" for the steps below. Other text counts as
  // false and does not refuse the line.
  track.Muted = f[0] == "true";

  if (f[1].starts_with('n')) {
    // A note the numbered entries lack, as two digits: "n27". Older versions refuse the line.
    const std::string& field = f[1];
    // The size is tested first, so both digits exist when they are looked at.
    const bool twoDigits = field.size() == 3 && std::isdigit(static_cast<unsigned char>(field[1])) &&
                           std::isdigit(static_cast<unsigned char>(field[2]));
    // For "n27" this is 2 * 10 + '7' - '0' = 27, the note to look up.
    const std::optional<int> index =
        twoDigits ? InstrumentOfNote((field[1] - '0') * 10 + field[2] - '0') : std::nullopt;
    if (!index) return std::nullopt;
    track.Instrument = *index;
  } else {
    // Any other number stays what it always was: no instrument.
    const auto instrument = ParseWholeNumber(f[1]);
    if (!instrument) return std::nullopt;
    track.Instrument = (*instrument >= 0 && *instrument < NumberedInstrumentCount) ? *instrument : -1;
  }

  if (!f[2].empty()) {
    const auto velocity = WholeNumberIn(f[2], 0, 127);
    if (!velocity) return std::nullopt;
    track.Velocity = std::to_string(*velocity);
  }

  for (int s = 0; s < StepCount; ++s) track.Steps[s] = f[3 + s] == "True";

  // Tested before the field count: without an instrument the parameter fields are not read, so
  // wrong ones there do not refuse the line.
  if (track.Instrument < 0) {
    track.ParamsFrom = TTrackFileContent::TParams::Keep;
  } else if (f.size() == ShortTrackFieldCount) {
    track.ParamsFrom = TTrackFileContent::TParams::Defaults;
  } else {
    // 20 to 24 fields are a parameter list cut short, and refuse the line.
    if (f.size() < FullTrackFieldCount) return std::nullopt;
    for (int i = 0; i < DrumParamCount; ++i) {
      const auto value = WholeNumberIn(f[ShortTrackFieldCount + i], 0, 127);
      if (!value) return std::nullopt;
      track.Params[i] = *value;
    }
    track.ParamsFrom = TTrackFileContent::TParams::File;
    // Fields after the 25th were always let be: they are the five XG values
    // only when all five are there as data bytes.
    if (f.size() >= XgTrackFieldCount) {
      // Filled apart from the track, so that a list with one wrong value leaves Xg empty and not
      // half set.
      TXgExtras xg{};
      bool whole = true;
      for (int i = 0; i < XgExtraCount && whole; ++i) {
        const auto value = WholeNumberIn(f[FullTrackFieldCount + i], 0, 127);
        whole = value.has_value();
        if (whole) xg[i] = *value;
      }
      if (whole) track.Xg = xg;
    }
  }
  return track;
}

}  // namespace

std::optional<TPatternFileContent> ReadPatternText(std::string_view bytes, int* badLine) {
  const std::vector<std::string_view> lines = SplitLines(bytes);
  const auto bad = [badLine](std::size_t line) -> std::optional<TPatternFileContent> {
    if (badLine) *badLine = static_cast<int>(line);
    return std::nullopt;
  };
  // A short file is blamed on its last line: with 5 lines badLine gets 5, with none it gets 1.
  if (lines.size() < PatternLineCount) return bad(std::max<std::size_t>(lines.size(), 1));

  TPatternFileContent content;
  const std::vector<std::string> head = SplitCommaText(lines[0]);
  if (head.size() < 2) return bad(1);
  const auto tempo = WholeNumberIn(head[0], 1, 999);
  const auto kit = WholeNumberIn(head[1], 0, KitCount - 1);
  if (!tempo || !kit) return bad(1);
  content.Tempo = std::to_string(*tempo);
  content.DrumKit = *kit;

  for (int t = 0; t < TrackCount; ++t) {
    auto track = ReadTrackLine(lines[1 + t]);
    if (!track) return bad(static_cast<std::size_t>(t) + 2);
    content.Tracks[t] = std::move(*track);
  }
  // Older versions stop at the ninth line.
  if (lines.size() > PatternLineCount) {
    const std::vector<std::string> profile = SplitCommaText(lines[PatternLineCount]);
    if (!profile.empty() && profile[0] == "xg") content.Module = TModuleProfile::Xg;
  }
  return content;
}

// The module in the content is not applied here; a caller has to take it from there.
void ApplyPatternContent(TDrumPattern& pattern, const TPatternFileContent& content) {
  pattern.SetTempo(content.Tempo);
  pattern.SetDrumKit(content.DrumKit);
  for (int t = 0; t < TrackCount; ++t) {
    const TTrackFileContent& track = content.Tracks[t];
    pattern.SetMuted(t, track.Muted);
    pattern.SetInstrument(t, track.Instrument);
    pattern.SetVelocity(t, track.Velocity);
    for (int s = 0; s < StepCount; ++s) pattern.SetStep(t, s, track.Steps[s]);
    // A track's instrument from the file has the file's XG values, or them as they stand.
    if (track.ParamsFrom != TTrackFileContent::TParams::Keep) {
      // Without XG values in the file the track gets the neutral set, so none stay from the
      // pattern held before.
      const TXgExtras xg = track.Xg.value_or(XgExtrasAsTheyStand);
      if (pattern.Track(t).Xg != xg) pattern.SetTrackXg(t, xg);
    }
    switch (track.ParamsFrom) {
      case TTrackFileContent::TParams::Keep: break;
      // Gets only the pattern and the track number, so SetInstrument must have run before.
      case TTrackFileContent::TParams::Defaults: ApplyInstrumentDefaults(pattern, t); break;
      case TTrackFileContent::TParams::File:
        for (int i = 0; i < DrumParamCount; ++i) pattern.SetTrackParam(t, i, track.Params[i]);
        break;
    }
  }
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/drum_pattern.h"

namespace pulsimo {

// What one track line of a pattern file gives, checked and ready to apply.
struct TTrackFileContent {
  enum class TParams {
    Keep,      // no instrument: the track keeps its parameters
    Defaults,  // 19 fields: the instrument's defaults
    File,      // the six values from the file
  };

  bool Muted = false;
  int Instrument = -1;   // -1 or an index into InstrumentEntries
  std::string Velocity;  // empty, or the decimal text of 0..127
  std::array<bool, StepCount> Steps{};
  TParams ParamsFrom = TParams::Keep;
  TDrumParams Params{};  // only with TParams::File
  // Fields 26 to 30: the five XG values, in NRPN order; none when the line has
  // only the six (with TParams::Defaults and File they stand as they are).
  std::optional<TXgExtras> Xg;
};

// A whole pattern file, checked. Numbers are held as the program's own decimal text.
struct TPatternFileContent {
  std::string Tempo;  // decimal text of 1..999
  int DrumKit = 0;    // 0..10
  std::array<TTrackFileContent, TrackCount> Tracks;
  // Line 10: "xg" for a pattern written for an XG module; GS without it.
  TModuleProfile Module = TModuleProfile::Gs;
};

// Reads a pattern file's bytes by the line, field and number rules. None when
// a line or field the format needs is missing, a number field is not a whole
// number, or a value lies outside what the program can hold: a tempo outside
// 1..999, a kit outside 0..10, a velocity neither empty nor 0..127, a read
// parameter outside 0..127. An instrument outside 0..46 means no instrument;
// fields after the 25th are the five XG values when all five are 0..127,
// and are let be otherwise.
// badLine, when given, gets the number (from 1) of the first line found wrong.
std::optional<TPatternFileContent> ReadPatternText(std::string_view bytes, int* badLine = nullptr);

// Applies checked content through the model's operations, in the reader's
// order: tempo, kit, then track by track mute, instrument, velocity, steps,
// parameters.
void ApplyPatternContent(TDrumPattern& pattern, const TPatternFileContent& content);

}  // namespace pulsimo

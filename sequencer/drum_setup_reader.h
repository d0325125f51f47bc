// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/drum_pattern.h"
#include "input/exclusive_input.h"
#include "output/midi_output.h"
#include "sequencer/later_calls.h"

namespace pulsimo {

// What a module answered for each note asked: the six values of its drum setup, as it gives them.
struct TDrumSetupReading {
  struct TNote {
    int Note = 0;
    std::array<std::optional<int>, DrumParamCount> Values;  // none: missing
  };
  std::vector<TNote> Notes;
  int Refused = 0;  // messages received that were no answer to what was asked (counted, never applied)
  int Values() const;
  int Missing() const;
};

// Reads a GS module's drum setup: for each note, a data request (RQ1) of
// each of its six parameters, one at a time, at the module's pace (20 ms
// apart at least, each answered within 200 ms or counted missing), the
// answers taken from the MIDI inputs; a message that is not the answer asked
// for is refused and counted. Runs from the event loop; the window goes on.
//
// Threads: the user-interface thread only, and only while no tick sends
// (Cancel before the step clock starts).
class TDrumSetupReader {
 public:
  static constexpr std::chrono::milliseconds Spacing{20};
  static constexpr std::chrono::milliseconds AnswerWithin{200};
  static constexpr std::chrono::milliseconds PollEvery{5};

  TDrumSetupReader(IMidiOutput& output, ILaterCalls& later) : Output_(output), Later_(later) {}
  ~TDrumSetupReader() { Cancel(); }
  TDrumSetupReader(const TDrumSetupReader&) = delete;
  TDrumSetupReader& operator=(const TDrumSetupReader&) = delete;

  // Asks every note's values, then done(what came back). False when a reading runs already.
  bool Read(std::vector<int> notes, std::vector<TExclusiveInput*> inputs,
            std::function<void(const TDrumSetupReading&)> done);
  bool Reading() const { return Done_ != nullptr; }
  // Stops asking; done is not called.
  void Cancel();

 private:
  void Ask();
  void Poll();
  void Await(bool on);

  IMidiOutput& Output_;
  ILaterCalls& Later_;
  // User-interface thread.
  std::vector<TExclusiveInput*> Inputs_;
  std::function<void(const TDrumSetupReading&)> Done_;
  TDrumSetupReading Reading_;
  std::size_t Next_ = 0;  // the request asked now: note Next_ / 6, parameter Next_ % 6
  int Polls_ = 0;         // since it was asked
  bool Answered_ = false;
};

// What came back, for the status bar and standard error: "Drum setup read
// from the module: 8 notes, 48 values", what is missing, what was refused,
// or that the module did not answer.
std::string DrumSetupReadingText(const TDrumSetupReading& reading);

// The values read set into every track of the notes they are for (the play
// note back to the relative pitch); the rest of the pattern as it was.
TPatternContent WithDrumSetupRead(const TPatternContent& content, const TDrumSetupReading& reading);

// The notes a pattern's tracks hold, each once, in track order.
std::vector<int> NotesOnTracks(const TPatternContent& content);

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/drum_setup_reader.h"

#include <algorithm>

#include "core/drum_lists.h"
#include "core/translation.h"
#include "midi/drum_setup_import.h"
#include "midi/drum_setup_request.h"

namespace pulsimo {

// Reads drum setup values from a module one request at a time, without blocking the event loop.
// Read clears the inputs and starts Ask, which sends a request and schedules Poll; Poll collects
// messages and reschedules itself until it can move Next_ on and call Ask again. When Next_ has
// passed the last parameter of the last note, the reading goes to the callback. The functions at
// the end turn a reading into a status text, merge it into a pattern, and list the notes to ask
// for.
int TDrumSetupReading::Values() const {
  int n = 0;
  for (const TNote& note : Notes)
    n += static_cast<int>(std::count_if(note.Values.begin(), note.Values.end(), [](auto& v) { return v.has_value(); }));
  return n;
}

// Derived rather than stored: 8 notes make 48 values, so 45 received leave 3 missing.
int TDrumSetupReading::Missing() const { return static_cast<int>(Notes.size()) * DrumParamCount - Values(); }

bool TDrumSetupReader::Read(std::vector<int> notes, std::vector<TExclusiveInput*> inputs,
                            std::function<void(const TDrumSetupReading&)> done) {
  // A running reading is left untouched, its callback and inputs included.
  if (Reading()) return false;
  Reading_ = {};
  for (const int note : notes) Reading_.Notes.push_back({note, {}});
  // The inputs are borrowed, so they must outlive the reading or its Cancel, which still calls
  // them.
  Inputs_ = std::move(inputs);
  Done_ = std::move(done);
  Next_ = 0;
  // What came before the first request answers none of them.
  Await(true);
  TExclusiveInput::TMessage stale;
  for (TExclusiveInput* input : Inputs_)
    while (input->Take(stale)) {
    }
  // With no notes there is nothing to ask, and done is called from in here, before Read returns.
  Ask();
  return true;
}

void TDrumSetupReader::Cancel() {
  // The scheduled Poll holds this object's pointer, so it must be dropped before the object goes.
  // Other calls waiting in the same ILaterCalls are dropped too.
  Later_.CancelAll();
  // Inputs_ keeps its pointers after a reading ends, so they are used only while one is running.
  if (Done_) Await(false);
  Done_ = nullptr;
}

void TDrumSetupReader::Await(bool on) {
  for (TExclusiveInput* input : Inputs_) input->SetAwaited(on);
}

void TDrumSetupReader::Ask() {
  if (Next_ >= Reading_.Notes.size() * DrumParamCount) {
    Await(false);
    // Done_ is emptied before the call, so the callback sees Reading() as false and may start
    // another Read. That resets Reading_, which the callback's argument refers to, so the result
    // must be used or copied first.
    const auto done = std::move(Done_);
    Done_ = nullptr;
    done(Reading_);
    return;
  }
  // Next_ counts through all parameters of one note before the next: 13 is parameter 1 of the
  // third note.
  const int note = Reading_.Notes[Next_ / DrumParamCount].Note;
  const TDrumSetupRequest request = DrumSetupRequest(static_cast<int>(Next_ % DrumParamCount), note);
  Output_.Send(TMessageClock::now(), request);
  Polls_ = 0;
  Answered_ = false;
  Later_.CallAfter(PollEvery, [this] { Poll(); });
}

void TDrumSetupReader::Poll() {
  ++Polls_;
  TDrumSetupReading::TNote& asked = Reading_.Notes[Next_ / DrumParamCount];
  const int param = static_cast<int>(Next_ % DrumParamCount);
  TExclusiveInput::TMessage message;
  for (TExclusiveInput* input : Inputs_)
    while (input->Take(message)) {
      // A message longer than was kept is longer than any answer.
      const bool whole = message.Size <= message.Bytes.size();
      const TAnswer answer = CheckDrumSetupAnswer(message.Kept(), param, asked.Note);
      // Only the first matching answer is stored; a repeat of it counts as refused, as does a
      // message that was cut off.
      if (whole && answer.Check == TAnswerCheck::Answer && !Answered_) {
        asked.Values[static_cast<std::size_t>(param)] = answer.Value;
        Answered_ = true;
      } else {
        ++Reading_.Refused;
      }
    }
  // The next request once this one is answered and the module's gap has passed, or its time is up.
  const auto waited = PollEvery * Polls_;
  // Time is counted in polls of 5 ms. An answer at the first poll still waits for the fourth, 20
  // ms; one at the seventh moves on at once; none at all gives up at the fortieth, 200 ms, and the
  // value stays empty.
  if ((Answered_ && waited >= Spacing) || waited >= AnswerWithin) {
    ++Next_;
    Ask();
    // Ask has scheduled its own Poll, so going on to the call below would leave two running.
    return;
  }
  Later_.CallAfter(PollEvery, [this] { Poll(); });
}

namespace {

const char* ParamName(int param) {
  switch (param) {
    case PitchCoarse: return _("pitch");
    case TvaLevel: return _("level");
    case Panpot: return _("pan");
    case ReverbSend: return _("reverb");
    case ChorusSend: return _("chorus");
    default: return _("delay");
  }
}

}  // namespace

std::string DrumSetupReadingText(const TDrumSetupReading& reading) {
  std::string text;
  if (reading.Values() == 0) {
    text = _("The module did not answer (no MIDI input connected to Pulsimo:in?)");
  } else {
    // Counts notes with at least one value, which can be fewer than were asked.
    int notes = 0;
    for (const auto& note : reading.Notes)
      notes += std::any_of(note.Values.begin(), note.Values.end(), [](auto& v) { return v.has_value(); }) ? 1 : 0;
    const int values = reading.Values();
    text = Format(_("Drum setup read from the module: %1, %2"),
                  {notes == 1 ? std::string(_("1 note")) : Format(_("%1 notes"), {std::to_string(notes)}),
                   values == 1 ? std::string(_("1 value")) : Format(_("%1 values"), {std::to_string(values)})});
    if (reading.Missing() > 0) {
      std::string missing;
      for (const auto& note : reading.Notes) {
        std::string names;
        for (int p = 0; p < DrumParamCount; ++p)
          if (!note.Values[static_cast<std::size_t>(p)])
            names += (names.empty() ? "" : ", ") + std::string(ParamName(p));
        // Complete notes are left out; one lacking two values reads like "note 36 pan, delay".
        if (!names.empty())
          missing += (missing.empty() ? "" : "; ") + Format(_("note %1 %2"), {std::to_string(note.Note), names});
      }
      text += reading.Missing() == 1
                  ? Format(_("; 1 value missing: %1"), {missing})
                  : Format(_("; %1 values missing: %2"), {std::to_string(reading.Missing()), missing});
    }
  }
  // Added even when no value came, which shows that something did arrive.
  if (reading.Refused == 1)
    text += _("; 1 message refused (not the answer asked for)");
  else if (reading.Refused > 1)
    text += Format(_("; %1 messages refused (not the answer asked for)"), {std::to_string(reading.Refused)});
  return text;
}

TPatternContent WithDrumSetupRead(const TPatternContent& content, const TDrumSetupReading& reading) {
  TPatternContent out = content;
  // A value that was not received leaves the pattern's own in place.
  for (const auto& note : reading.Notes)
    for (int p = 0; p < DrumParamCount; ++p)
      if (const auto& value = note.Values[static_cast<std::size_t>(p)]) SetDrumSetupValue(out, note.Note, p, *value);
  return out;
}

std::vector<int> NotesOnTracks(const TPatternContent& content) {
  std::vector<int> notes;
  // A negative Instrument marks a track without one. Tracks on notes 36, 38 and 36 give 36, 38, so
  // no note is requested twice.
  for (const TDrumTrack& track : content.Tracks)
    if (track.Instrument >= 0 && std::find(notes.begin(), notes.end(), InstrumentNote(track.Instrument)) == notes.end())
      notes.push_back(InstrumentNote(track.Instrument));
  return notes;
}

}  // namespace pulsimo

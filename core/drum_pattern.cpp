// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/drum_pattern.h"

#include <algorithm>

#include "core/drum_lists.h"
#include "core/whole_number.h"

namespace pulsimo {

// The default velocity text has to be parsed here, since Snapshot takes the number from
// HitVelocity_ and not from the text. Publishing gives both readers this state before the first
// edit.
TDrumPattern::TDrumPattern() {
  for (int t = 0; t < TrackCount; ++t) HitVelocity_[t] = ParseWholeNumber(Tracks_[t].Velocity);
  Publish();
}

void TDrumPattern::ToggleStep(int track, int step) {
  Tracks_[track].Steps[step] = !Tracks_[track].Steps[step];
  Publish();
  Notify({TPatternField::Step, track, step});
}

void TDrumPattern::SetStep(int track, int step, bool flag) {
  Tracks_[track].Steps[step] = flag;
  Publish();
  Notify({TPatternField::Step, track, step});
}

void TDrumPattern::ToggleMute(int track) {
  Tracks_[track].Muted = !Tracks_[track].Muted;
  Publish();
  Notify({TPatternField::Muted, track});
}

void TDrumPattern::SetMuted(int track, bool flag) {
  Tracks_[track].Muted = flag;
  Publish();
  Notify({TPatternField::Muted, track});
}

// Turns an index outside the list into -1, which keeps InstrumentNote from throwing in NoteOf and
// Snapshot. Like StoreVelocity it does not publish, so a caller can store several values and
// publish once.
void TDrumPattern::StoreInstrument(int track, int index) {
  Tracks_[track].Instrument = (index >= 0 && index < InstrumentCount) ? index : -1;
}

// Text and parsed number must change together; parsing here spares every later Snapshot the work.
void TDrumPattern::StoreVelocity(int track, const std::string& text) {
  Tracks_[track].Velocity = text;
  HitVelocity_[track] = ParseWholeNumber(text);
}

// Both values are stored before the single Publish, so no snapshot pairs the new note with the old
// parameters.
void TDrumPattern::SetInstrumentAndParams(int track, int index, const TDrumParams& params) {
  StoreInstrument(track, index);
  Tracks_[track].Params = params;
  Tracks_[track].Xg = XgExtrasAsTheyStand;
  Publish();
  Notify({TPatternField::Instrument, track});
  Notify({TPatternField::Params, track});
}

void TDrumPattern::SetInstrument(int track, int index) {
  StoreInstrument(track, index);
  Publish();
  Notify({TPatternField::Instrument, track});
}

void TDrumPattern::SetVelocity(int track, const std::string& text) {
  StoreVelocity(track, text);
  Publish();
  Notify({TPatternField::Velocity, track});
}

void TDrumPattern::SetTrackParam(int track, int index, std::int32_t value) {
  Tracks_[track].Params[index] = value;
  Publish();
  Notify({TPatternField::Params, track});
}

void TDrumPattern::SetTrackParams(int track, const TDrumParams& params) {
  Tracks_[track].Params = params;
  Publish();
  Notify({TPatternField::Params, track});
}

void TDrumPattern::SetTrackXg(int track, const TXgExtras& extras) {
  Tracks_[track].Xg = extras;
  Publish();
  Notify({TPatternField::Params, track});
}

std::int32_t TDrumPattern::GetTrackParam(int track, int index) const { return Tracks_[track].Params[index]; }

// The tempo is not in the snapshot: it reaches the transport only through the tempo listener,
// which runs before the controls are told.
void TDrumPattern::SetTempo(const std::string& text) {
  if (text == Tempo_) return;
  Tempo_ = text;
  Publish();
  NotifyTempoChanged();
  Notify({TPatternField::Tempo});
}

void TDrumPattern::SetDrumKit(int index) {
  DrumKit_ = index;
  Publish();
  Notify({TPatternField::DrumKit});
}

void TDrumPattern::SetVolume(int value) {
  Volume_ = value;
  Publish();
  Notify({TPatternField::Volume});
}

// Each track's Params and Xg, the volume, the module and a running preview stay as they were.
void TDrumPattern::Clear() {
  bool tempoChanged = false;
  for (auto& track : Tracks_) track.Steps.fill(false);
  for (int t = 0; t < TrackCount; ++t) {
    StoreInstrument(t, -1);
    StoreVelocity(t, "100");
    Tracks_[t].Muted = false;
  }
  // Compared before the old text is overwritten, and told only after Publish, when the whole
  // pattern is cleared.
  tempoChanged = Tempo_ != "120";
  Tempo_ = "120";
  DrumKit_ = 0;
  Publish();
  if (tempoChanged) NotifyTempoChanged();
  Notify({TPatternField::All});
}

TPatternContent TDrumPattern::Content() const { return {Tracks_, Tempo_, DrumKit_}; }

void TDrumPattern::SetContent(const TPatternContent& content) {
  bool tempoChanged = false;
  Tracks_ = content.Tracks;
  for (int t = 0; t < TrackCount; ++t) {
    // The copied tracks go through the Store methods again to bound the instrument index and to
    // bring HitVelocity_ in line with the new text.
    StoreInstrument(t, Tracks_[t].Instrument);
    StoreVelocity(t, Tracks_[t].Velocity);
  }
  tempoChanged = Tempo_ != content.Tempo;
  Tempo_ = content.Tempo;
  DrumKit_ = content.DrumKit;
  Publish();
  if (tempoChanged) NotifyTempoChanged();
  Notify({TPatternField::All});
}

std::optional<int> TDrumPattern::NoteOf(int track) const {
  const int index = Tracks_[track].Instrument;
  if (index < 0) return std::nullopt;
  return InstrumentNote(index);
}

// Every edit ends its storing with this call and notifies afterwards. One snapshot goes to both
// buffers, so the two readers are given the same state.
void TDrumPattern::Publish() {
  const TPatternSnapshot snapshot = Snapshot();
  Published_.Publish(snapshot);
  PublishedForKeys_.Publish(snapshot);
}

// Replaces a preview on another track, which then sounds with its own values again. Listeners are
// not told, because the content has not changed.
void TDrumPattern::Preview(int track, const TDrumParams& params) {
  Preview_ = TPreview{track, params, std::nullopt};
  Publish();
}

void TDrumPattern::Preview(int track, const TDrumParams& params, const TXgExtras& xg) {
  Preview_ = TPreview{track, params, xg};
  Publish();
}

void TDrumPattern::SetModule(TModuleProfile module) {
  if (module == Module_) return;
  Module_ = module;
  Publish();
  Notify({TPatternField::All});
}

void TDrumPattern::EndPreview() {
  if (!Preview_) return;
  Preview_.reset();
  Publish();
}

TPatternSnapshot TDrumPattern::Snapshot() const {
  TPatternSnapshot s;
  for (int t = 0; t < TrackCount; ++t) {
    const TDrumTrack& track = Tracks_[t];
    TTrackSnapshot& out = s.Tracks[t];
    // Step s becomes bit s, so steps 0 and 4 alone give 1 + 16 = 17; the 16 steps just fill the 16
    // bits.
    for (int step = 0; step < StepCount; ++step) out.Steps |= static_cast<std::uint16_t>(track.Steps[step]) << step;
    out.Muted = track.Muted;
    if (track.Instrument >= 0) out.Note = InstrumentNote(track.Instrument);
    out.Velocity = HitVelocity_[t];
    const bool tried = Preview_ && Preview_->Track == t;
    out.Params = tried ? Preview_->Params : track.Params;
    // A preview without XG values leaves the track's own in force, even while its six parameters
    // are replaced.
    out.Xg = tried && Preview_->Xg ? *Preview_->Xg : track.Xg;
  }
  s.DrumKit = DrumKit_;
  s.Volume = Volume_;
  s.Module = Module_;
  return s;
}

void TDrumPattern::SetTempoListener(std::function<void()> listener) { TempoListener_ = std::move(listener); }

// Ids count up from 1 and are not reused, so an old id cannot remove a later listener.
int TDrumPattern::Subscribe(TChangeListener listener) const {
  Listeners_.emplace_back(NextListenerId_, std::move(listener));
  return NextListenerId_++;
}

void TDrumPattern::Unsubscribe(int id) const {
  std::erase_if(Listeners_, [id](const auto& entry) { return entry.first == id; });
}

// Walks the live list, so a listener must not subscribe or unsubscribe during the call: changing
// the vector would invalidate the loop's iterators.
void TDrumPattern::Notify(const TPatternChange& change) const {
  for (const auto& entry : Listeners_) entry.second(change);
}

// Calling an empty std::function throws, so a pattern without a transport is skipped here.
void TDrumPattern::NotifyTempoChanged() {
  if (TempoListener_) TempoListener_();
}

}  // namespace pulsimo

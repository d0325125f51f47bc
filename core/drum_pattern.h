// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/thread_role.h"
#include "core/triple_buffer.h"

namespace pulsimo {

inline constexpr int TrackCount = 8;
inline constexpr int StepCount = 16;
inline constexpr int DrumParamCount = 6;

// Indexes of a track's six GS drum-instrument parameters, in the order they are
// sent, shown, saved and tabled.
enum TDrumParamIndex : int { PitchCoarse, TvaLevel, Panpot, ReverbSend, ChorusSend, DelaySend };
using TDrumParams = std::array<std::int32_t, DrumParamCount>;

// The module a pattern is written for: a Roland GS module, or a Yamaha XG one.
enum class TModuleProfile { Gs, Xg };

// The five drum-instrument parameters an XG module has beyond the six: offsets
// from the instrument's own (64: as it stands), saved after the six.
inline constexpr int XgExtraCount = 5;
enum TXgExtraIndex : int { FilterCutoff, FilterResonance, EgAttack, EgDecay, PitchFine };
using TXgExtras = std::array<std::int32_t, XgExtraCount>;
inline constexpr TXgExtras XgExtrasAsTheyStand = {64, 64, 64, 64, 64};

struct TDrumTrack {
  std::array<bool, StepCount> Steps{};
  bool Muted = false;
  int Instrument = -1;           // -1: no instrument; else an index into InstrumentEntries
  std::string Velocity = "100";  // as the velocity box shows it; may be empty
  TDrumParams Params{};
  TXgExtras Xg = XgExtrasAsTheyStand;  // heard and saved only for an XG module
  bool operator==(const TDrumTrack&) const = default;
};

// What a step tick reads of one track: whole values, no text, no allocation.
struct TTrackSnapshot {
  std::uint16_t Steps = 0;  // bit s set = step s (0..15) set
  bool Muted = false;
  std::optional<int> Note;               // none without an instrument
  std::optional<std::int32_t> Velocity;  // none when the text is empty or not a whole number
  TDrumParams Params{};
  TXgExtras Xg = XgExtrasAsTheyStand;

  bool Step(int step) const { return (Steps >> step) & 1U; }
};

// What the user edits and a pattern file holds: the tracks, the tempo and the
// kit (the volume is neither saved nor undone).
struct TPatternContent {
  std::array<TDrumTrack, TrackCount> Tracks{};
  std::string Tempo = "120";
  int DrumKit = 0;
  bool operator==(const TPatternContent&) const = default;
};

struct TPatternSnapshot {
  std::array<TTrackSnapshot, TrackCount> Tracks{};
  int DrumKit = 0;
  int Volume = 100;
  TModuleProfile Module = TModuleProfile::Gs;
};

// What changed, for controls that show the pattern. Track and Step are -1 where
// they do not apply; All follows Clear and anything else that changes much at once.
enum class TPatternField { Step, Muted, Instrument, Velocity, Params, Tempo, DrumKit, Volume, All };
struct TPatternChange {
  TPatternField What;
  int Track = -1;
  int Step = -1;
};

// The one pattern that is edited and played.
//
// Threads: the user-interface thread is the only writer and the only reader
// of the fields (the accessors below). Each edit publishes a whole snapshot
// of what the step tick uses, and the tick reads the newest one on its own
// thread through PlayingSnapshot() without waiting for anyone: a real-time
// tick never waits behind the window, and never sees half an edit. Listeners
// run on the writer's thread, once the snapshot is published.
class TDrumPattern {
 public:
  using TChangeListener = std::function<void(const TPatternChange&)>;

  TDrumPattern();
  TDrumPattern(const TDrumPattern&) = delete;
  TDrumPattern& operator=(const TDrumPattern&) = delete;

  void ToggleStep(int track, int step);
  void SetStep(int track, int step, bool flag);
  void ToggleMute(int track);
  void SetMuted(int track, bool flag);
  // A new instrument's values: its six, and the five XG values as they stand.
  void SetInstrumentAndParams(int track, int index, const TDrumParams& params);
  void SetInstrument(int track, int index);
  void SetVelocity(int track, const std::string& text);
  void SetTrackParam(int track, int index, std::int32_t value);
  void SetTrackParams(int track, const TDrumParams& params);
  void SetTrackXg(int track, const TXgExtras& extras);
  std::int32_t GetTrackParam(int track, int index) const;
  void SetTempo(const std::string& text);
  void SetDrumKit(int index);
  void SetVolume(int value);
  // The module the pattern is heard on and written for (the program's
  // setting): neither saved as content nor undone.
  void SetModule(TModuleProfile module);
  TModuleProfile Module() const { return Module_; }
  void Clear();
  // The whole content at once, as an undo or a redo puts it back.
  TPatternContent Content() const;
  void SetContent(const TPatternContent& content);

  std::optional<int> NoteOf(int track) const;

  // Parameters heard in place of a track's own while the user tries them:
  // in the snapshot the tick plays and an audition sends, never in the
  // content, so nothing is stored, saved or undone. One track at a time.
  void Preview(int track, const TDrumParams& params);
  // With the five XG values tried too.
  void Preview(int track, const TDrumParams& params, const TXgExtras& xg);
  void EndPreview();

  // Reads for the writer's own thread.
  const TDrumTrack& Track(int track) const { return Tracks_[track]; }
  const std::string& Tempo() const { return Tempo_; }
  int DrumKit() const { return DrumKit_; }
  int Volume() const { return Volume_; }

  // The writer's thread: what the step tick would use now.
  TPatternSnapshot Snapshot() const;
  // The one reading thread (the step tick's): the newest published snapshot;
  // never waits, never allocates. The thread that reads it holds the reading
  // role until it is handed on.
  const TPatternSnapshot& PlayingSnapshot() const {
    PlayingReader_.Take();
    return Published_.Read();
  }
  // The thread that read the playing snapshot reads it no more (its clock
  // was stopped and joined): the next reader may be another.
  void HandOnPlayingSnapshot() const { PlayingReader_.Free(); }
  // The same for the one thread that sounds keys where they are received
  // (JACK's process callback), a copy of its own: the tick's reader and this
  // one never share a buffer.
  const TPatternSnapshot& KeysSnapshot() const {
    KeysReader_.Take();
    return PublishedForKeys_.Read();
  }
  void HandOnKeysSnapshot() const { KeysReader_.Free(); }

  // The transport's tempo change; runs when SetTempo (or Clear) stores a different text.
  void SetTempoListener(std::function<void()> listener);
  // Controls' change notification. Returns an id for Unsubscribe.
  int Subscribe(TChangeListener listener) const;
  void Unsubscribe(int id) const;

 private:
  void StoreInstrument(int track, int index);
  void StoreVelocity(int track, const std::string& text);
  void Notify(const TPatternChange& change) const;
  void NotifyTempoChanged();
  void Publish();

  // Writer's thread only.
  std::array<TDrumTrack, TrackCount> Tracks_;
  std::array<std::optional<std::int32_t>, TrackCount> HitVelocity_;  // Velocity read as a number
  std::string Tempo_ = "120";
  int DrumKit_ = 0;
  int Volume_ = 100;
  TModuleProfile Module_ = TModuleProfile::Gs;
  struct TPreview {
    int Track = 0;
    TDrumParams Params{};
    std::optional<TXgExtras> Xg;  // none: the track's own
  };
  std::optional<TPreview> Preview_;
  std::function<void()> TempoListener_;
  // Who shows the pattern is no part of it: a reader may subscribe.
  mutable std::vector<std::pair<int, TChangeListener>> Listeners_;
  mutable int NextListenerId_ = 1;

  // Written by the writer's thread (Publish), read by the step tick's.
  mutable TTripleBuffer<TPatternSnapshot> Published_;
  mutable TThreadRole PlayingReader_{"reader of the playing snapshot"};
  // Written by the writer's thread, read by the one that sounds keys.
  mutable TTripleBuffer<TPatternSnapshot> PublishedForKeys_;
  mutable TThreadRole KeysReader_{"reader of the keys' snapshot"};
};

}  // namespace pulsimo

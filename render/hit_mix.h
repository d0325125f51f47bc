// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "core/drum_pattern.h"
#include "midi/gs_drum_part.h"
#include "output/synth/gs_drum_synth.h"
#include "render/impulse_convolution.h"

namespace pulsimo {

// A session rendered hit by hit, so that every hit starts on the exact frame
// of its moment: the synth can only start a note on its 64-frame blocks, so
// each distinct hit (kit, note, velocity, volume, its values but the pan,
// where its note-off falls, and where a hit of the same note and values, at
// any pan, struck while its voices sound releases them, as the synth does) is
// rendered once on its own from a block's start, kept, and mixed in at its
// frame. The synth plays a drum mono at its pan, and
// the reverb and chorus take it before the pan: a hit is kept as its dry
// sound and echo hard left, which is that mono sound, and its effects' returns,
// and mixed at the pair of gains the synth gives its pan (a random pan drawn
// for each hit, as the synth does). A hit of an exclusive group (a closed
// hi-hat after an open one) cuts the voices of those ringing, as All Sound
// Off and GS Reset cut all: what their echo and reverb hold rings on. It sounds as the synth playing the session
// straight through, but for what only a shared synth does: no voice is stolen, a volume change applies from the next
// hit on, and each hit's reverb and chorus start afresh. A hit that recurs while it still rings goes through one
// convolution of its sound with its moments, where adding copies of a long ring would cost its length each time.
//
// Threads: one thread at a time, the offline renderer's.
class THitMix {
 public:
  using TSink = std::function<void(const float* left, const float* right, int frames)>;

  // Throws std::runtime_error when the synth cannot start.
  THitMix(const TSoundFontPaths& fonts, TSink sink);
  ~THitMix();
  THitMix(const THitMix&) = delete;
  THitMix& operator=(const THitMix&) = delete;

  // The message takes effect at frame (since Play); frames never go back.
  void Send(std::int64_t frame, std::span<const std::uint8_t> bytes);
  // Everything mixed and handed on, the last hit rung out (at most maxFrames after the last message).
  void Finish(std::int64_t maxFrames);
  // The kit program last asked for that the SoundFonts lack, or -1.
  int MissingKitAsked() const { return MissingAsked_; }
  // How many sounds the synth has rendered for the cache.
  std::size_t SoundsRendered() const { return SoundsRendered_; }

 private:
  struct TKey {
    int Program, Note, Velocity, Volume;
    TDrumParams Params;          // the panpot at RenderPan: the hit's own is its gains
    std::int64_t GateBlocks;     // -1: no note-off
    std::int64_t ReleaseBlocks;  // -1: not struck again while it sounds
    std::int64_t CutBlocks;      // -1: not cut
    TXgExtras Xg = XgExtrasAsTheyStand;
    auto operator<=>(const TKey&) const = default;
  };
  // What the synth gives a hit's channels: a later hit with the same releases it.
  struct TSettings {
    int Kit = -1, Note = -1;
    TDrumParams Params{};  // the panpot at RenderPan: the pan is not the channels'
    TXgExtras Xg = XgExtrasAsTheyStand;
    auto operator<=>(const TSettings&) const = default;
  };
  struct TAudio {
    std::vector<float> Panned;                     // the dry sound and its echo, before the pan
    std::vector<float> EffectsLeft, EffectsRight;  // the reverb's and chorus's returns; empty when silent
    std::int64_t VoiceFrames = 0;                  // how long its voices sound
    std::size_t Frames() const { return Panned.size(); }
    std::size_t Floats() const { return Panned.size() + EffectsLeft.size() + EffectsRight.size(); }
  };
  struct TCached {
    std::shared_ptr<const TAudio> Audio;
    int Hits = 0;  // placed so far
    std::int64_t LastOnset = 0;
    // Its sounds in the convolution, once it rings on there: at a pan, the
    // panned part and the effects in one; played at many pans, the panned
    // part, at each hit's gains, and the effects apart.
    std::vector<std::pair<int, int>> Combined;  // panpot, sound
    int Sound = -1, EffectsSound = -1;
    int CombinedSound(int panpot) const;
  };
  struct TGains {
    float Left = 1.0F, Right = 0.0F;
  };
  struct THit {
    std::int64_t Onset = 0;
    TKey Key;
    TSettings Settings;
    std::int64_t Restruck = INT64_MAX;   // the frame a hit of its settings came while it sounded
    std::int64_t VoicesEnd = INT64_MAX;  // where its voices end, uncut and unreleased
    int Pan = 64;
    bool RandomPan = false;
    TGains Gains;                         // of its pan
    std::int64_t Cut = INT64_MAX;         // the frame a cut came, if one did
    std::shared_ptr<const TAudio> Audio;  // none while its note-off is awaited
    std::int64_t Mixed = 0;               // its frames before this are in the mix
    std::int64_t End() const;             // its last frame + 1
  };

  void Apply(std::int64_t frame, std::span<const std::uint8_t> bytes);
  void NoteOn(std::int64_t frame, int note, int velocity);
  void NoteOff(std::int64_t frame, int note);
  // Cuts from frame the hits sounding then of an exclusive group (0: all).
  void Cut(std::int64_t frame, int group);
  // A hit of these settings comes at frame: the last one still sounding is released.
  void Restrike(std::int64_t frame, const TSettings& settings);
  // Places the hits that can no longer be struck again while they sound.
  void PlaceDecided();
  TCached& CachedOf(const TKey& key);
  // The synth's gains for a panpot, learnt from the synth itself at its first use.
  TGains GainsOf(int panpot);
  void LearnPanGains();
  bool StrikeForGains(int note, int panpot);
  bool SoundsInConvolution(const TCached& cached) const;
  bool Convolvable(const THit& hit, const TCached& cached) const;
  void Convolve(const THit& hit, TCached& cached);
  // Mixes a hit whose note-off came into what is to be handed on.
  void Place(THit& hit);
  // Mixes an uncut hit up to MixedAhead_.
  void MixAhead(THit& hit);
  // The mix holds the frames up to end.
  void MakeRoom(std::int64_t end);
  // Adds the hit's audio from..to times factor.
  void AddPlain(const THit& hit, std::int64_t from, std::int64_t to, float factor);
  // The convolution's blocks that end by frame to, into the mix.
  void Convolve(std::int64_t to);
  // Hands on the frames before frame, as far as no hit still awaits its note-off.
  void EmitTo(std::int64_t frame);

  TGsDrumSynth Synth_;  // renders one hit at a time
  TSink Sink_;
  std::map<TKey, TCached> Cache_;
  std::size_t CachedFloats_ = 0;
  std::size_t SoundsRendered_ = 0;
  std::array<TGains, 128> PanGains_{};
  bool PanGainsKnown_ = false;
  std::vector<float> GainsLeft_, GainsRight_;
  TImpulseConvolution Convolution_;
  std::vector<float> BlockLeft_, BlockRight_;  // one of its blocks

  TGsDrumPart Part_;  // what the messages have set so far
  int MissingAsked_ = -1;

  std::vector<THit> Waiting_;  // for their note-off, by onset
  std::list<THit> Pending_;    // for a hit that may release them, by onset
  // The one of them a hit of these settings would release.
  std::map<TSettings, std::list<THit>::iterator> Struckable_;
  std::int64_t NextDecision_ = INT64_MAX;  // when the first of them can no longer be released
  bool PendingCut_ = false;                // one of them was cut
  std::vector<THit> Placed_;               // mixed in and still sounding: a cut may come
  std::int64_t Now_ = 0;                   // the latest message's frame
  std::int64_t SoundEnd_ = 0;              // where the last of the placed hits ends
  std::int64_t MixedAhead_ = 0;            // the hits mixed as the mix goes on are mixed up to here
  std::int64_t NextPrune_ = 0;             // when Placed_ next loses the hits that ended
  // The mix of the frames from Emitted_ on, from Head_ in these.
  std::int64_t Emitted_ = 0;
  std::size_t Head_ = 0;
  std::vector<float> MixLeft_, MixRight_;
};

}  // namespace pulsimo

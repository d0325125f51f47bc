// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <functional>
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
// each distinct hit (kit, note, velocity, volume, its six values, where its
// note-off falls) is rendered once on its own from a block's start, kept, and
// mixed in at its frame. A hit of an exclusive group (a closed hi-hat after
// an open one) cuts those ringing within 64 frames, as All Sound Off and GS
// Reset cut all. It sounds as the synth playing the session straight
// through, but for what only a shared synth does: no voice is stolen, a
// volume change applies from the next hit on, and each hit's reverb and
// chorus start afresh. A hit that recurs while it still rings goes through
// one convolution of its sound with its moments, where adding copies of a
// long ring would cost its length each time.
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

  // Frames a cut takes to silence a hit.
  static constexpr int CutFrames = 64;

 private:
  struct TKey {
    int Program, Note, Velocity, Volume;
    TDrumParams Params;       // the panpot resolved, never random
    std::int64_t GateBlocks;  // -1: no note-off
    auto operator<=>(const TKey&) const = default;
  };
  struct TAudio {
    std::vector<float> Left, Right;
  };
  struct TCached {
    std::shared_ptr<const TAudio> Audio;
    int Hits = 0;  // placed so far
    std::int64_t LastOnset = 0;
    int Sound = -1;  // its number in the convolution, once it rings on there
  };
  struct THit {
    std::int64_t Onset = 0;
    TKey Key;
    std::int64_t Cut = INT64_MAX;         // the frame a cut starts, if one came before its note-off
    std::shared_ptr<const TAudio> Audio;  // none while its note-off is awaited
    std::int64_t Mixed = 0;               // its frames before this are in the mix
    std::int64_t NaturalEnd() const;      // its last frame + 1, uncut
    std::int64_t End() const;             // the same, cut or not
  };

  void Apply(std::int64_t frame, std::span<const std::uint8_t> bytes);
  void NoteOn(std::int64_t frame, int note, int velocity);
  void NoteOff(std::int64_t frame, int note);
  // Cuts from frame the hits sounding then of an exclusive group (0: all).
  void Cut(std::int64_t frame, int group);
  TCached& CachedOf(const TKey& key);
  bool Convolvable(const THit& hit, const TCached& cached) const;
  // Mixes a hit whose note-off came into what is to be handed on.
  void Place(THit& hit);
  // Mixes an uncut hit up to MixedAhead_.
  void MixAhead(THit& hit);
  // The mix holds the frames up to end.
  void MakeRoom(std::int64_t end);
  // Adds the hit's audio from..to (uncut) times factor; its fade after its cut.
  void AddPlain(const THit& hit, std::int64_t from, std::int64_t to, float factor);
  void AddFade(const THit& hit);
  // The convolution's blocks that end by frame to, into the mix.
  void Convolve(std::int64_t to);
  // Hands on the frames before frame, as far as no hit still awaits its note-off.
  void EmitTo(std::int64_t frame);

  TGsDrumSynth Synth_;  // renders one hit at a time
  TSink Sink_;
  std::map<TKey, TCached> Cache_;
  std::size_t CachedFrames_ = 0;
  TImpulseConvolution Convolution_;
  std::vector<float> BlockLeft_, BlockRight_;  // one of its blocks

  TGsDrumPart Part_;  // what the messages have set so far
  int MissingAsked_ = -1;

  std::vector<THit> Waiting_;    // for their note-off, by onset
  std::vector<THit> Placed_;     // mixed in and still sounding: a cut may come
  std::int64_t Now_ = 0;         // the latest message's frame
  std::int64_t SoundEnd_ = 0;    // where the last of the placed hits ends
  std::int64_t MixedAhead_ = 0;  // the hits mixed as the mix goes on are mixed up to here
  std::int64_t NextPrune_ = 0;   // when Placed_ next loses the hits that ended
  // The mix of the frames from Emitted_ on, from Head_ in these.
  std::int64_t Emitted_ = 0;
  std::size_t Head_ = 0;
  std::vector<float> MixLeft_, MixRight_;
};

}  // namespace pulsimo

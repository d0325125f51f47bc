// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pulsimo {

// Sounds played at many frames, mono ones each at a gain per channel (a
// hit's pan), mixed as the convolution of each sound with its moments, block by block in the frequency domain
// (uniformly partitioned overlap-add). Adding a copy of a sound costs its length; this costs the same per frame however
// densely a sound recurs, which pays once a long sound (a hit with its reverb's ring) starts a few times per block.
// Exact to the float's rounding, which spreads over the blocks a sound plays
// in, never before the block of its moment.
//
// Threads: one thread at a time.
class TImpulseConvolution {
 public:
  // Blocks of blockFrames, a power of two.
  explicit TImpulseConvolution(int blockFrames);
  ~TImpulseConvolution();
  TImpulseConvolution(const TImpulseConvolution&) = delete;
  TImpulseConvolution& operator=(const TImpulseConvolution&) = delete;

  int BlockFrames() const { return Block_; }
  // A stereo sound to be played, at one gain for both channels; its number for Play.
  int AddSound(const float* left, const float* right, std::size_t frames);
  // A mono sound, heard in each channel at the gains it is played with.
  int AddSound(const float* mono, std::size_t frames);
  // Lets go of a sound that no longer sounds (not Sounding).
  void RemoveSound(int sound);
  bool Sounding(int sound) const;
  // What the sounds take, in bytes, and what a sound of so many frames would.
  std::size_t Bytes() const { return Bytes_; }
  std::size_t BytesFor(std::size_t frames) const;

  // The sound starts at frame, which lies at or after Done(), at these gains
  // (equal ones for a stereo sound).
  void Play(int sound, std::int64_t frame, float gainLeft = 1.0F, float gainRight = 1.0F);
  // The frames before this are complete in what RenderBlock added.
  std::int64_t Done() const { return Done_; }
  // Whether anything still sounds from Done() on.
  bool Busy() const;
  // Adds the frames Done() .. Done() + BlockFrames() into left and right.
  void RenderBlock(float* left, float* right);
  // While nothing sounds: the next block starts at frame (a block's start, ahead of Done()).
  void SkipTo(std::int64_t frame);

 private:
  struct TFloats {
    void operator()(float* p) const;
  };
  using TBuffer = std::unique_ptr<float[], TFloats>;
  static TBuffer Allocate(std::size_t floats);

  struct TMoment {
    std::int64_t Frame;
    float GainLeft, GainRight;
    auto operator<=>(const TMoment&) const = default;
  };
  struct TSound {
    int Parts = 0;        // partitions of a block each
    TBuffer Left, Right;  // each partition's spectrum, scaled for the inverse transform; a mono one has no Right
    // The spectra of the last Parts blocks of moments, a ring, for each channel
    // of a mono sound; one for both where a block's moments have equal gains,
    // and always for a stereo sound.
    TBuffer InputLeft, InputRight;
    std::vector<std::int64_t> InputBlock;  // the block each holds, or -1
    std::vector<char> InputShared;         // whether its right train is its left one
    std::vector<TMoment> Due;              // moments not yet taken into a block, unordered
    std::int64_t LastBlock = -1;           // the block of the latest moment taken in
    bool Mono = false;
    bool InUse = false;
  };

  std::size_t Bins() const { return static_cast<std::size_t>(Block_) + 1; }
  std::size_t PartsOf(std::size_t frames) const;
  std::size_t BytesOfParts(std::size_t parts) const;
  TSound& NewSound(std::size_t frames, bool mono);
  void TransformParts(const float* from, float* to, std::size_t parts, std::size_t frames);
  bool SoundBusy(const TSound& s) const;
  // Takes the sound's moments that fall in the block at Done() into its ring;
  // taken counts the distinct sets of moments transformed in this block.
  void TakeMoments(TSound& s, std::size_t& taken);
  void Transform(const float* time, float* spectrum);

  const int Block_;
  std::int64_t Done_ = 0;
  std::vector<TSound> Sounds_;
  std::size_t Bytes_ = 0;
  // Scratch: two blocks of time, one spectrum per channel, the overlap carried on.
  TBuffer Time_, SpectrumLeft_, SpectrumRight_, Scratch_, OverlapLeft_, OverlapRight_;
  bool OverlapPending_ = false;  // the last block's overlap is still to be added
  struct TTaken {
    std::vector<TMoment> Moments;
    const float* Left = nullptr;
    const float* Right = nullptr;
  };
  std::vector<TTaken> Taken_;  // the block's transforms of moments, the last one a scratch
  struct TPlans;
  std::unique_ptr<TPlans> Plans_;
};

}  // namespace pulsimo

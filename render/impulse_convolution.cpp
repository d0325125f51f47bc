// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/impulse_convolution.h"

#include <fftw3.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <stdexcept>
#include <tuple>
#include <utility>

namespace pulsimo {

namespace {

// FFTW's planner is not safe on two threads at once; running a plan is.
std::mutex PlannerMutex;

// A spectrum's floats, rounded up so that each one in a row stays as aligned as the first.
std::size_t Stride(std::size_t bins) { return (2 * bins + 15) / 16 * 16; }

// acc += x times h, for both channels at once, bin by bin (interleaved complex).
// Most of the mix's work: with the wider vectors where the processor has them
// (not under ThreadSanitizer, whose runtime is not up yet when the choice is made).
#if defined(__x86_64__) && !defined(__clang__) && !defined(__SANITIZE_THREAD__)
__attribute__((target_clones("arch=x86-64-v3", "default")))
#endif
void MultiplyAdd(const float* __restrict xLeft, const float* __restrict xRight, const float* __restrict left,
                 const float* __restrict right, float* __restrict accLeft, float* __restrict accRight,
                 std::size_t bins) {
  // Each bin is a pair of floats, real part at k and imaginary part at k + 1, so the step is two
  // and each pair of lines is one complex product, (a + bi)(c + di) = (ac - bd) + (ad + bc)i.
  for (std::size_t k = 0; k < 2 * bins; k += 2) {
    const float lr = xLeft[k], li = xLeft[k + 1], rr = xRight[k], ri = xRight[k + 1];
    accLeft[k] += lr * left[k] - li * left[k + 1];
    accLeft[k + 1] += lr * left[k + 1] + li * left[k];
    accRight[k] += rr * right[k] - ri * right[k + 1];
    accRight[k + 1] += rr * right[k + 1] + ri * right[k];
  }
}

}  // namespace

// Destroying a plan counts as planner work in FFTW, so it takes the same mutex. Either plan may
// still be null, when the constructor threw after making only one.
struct TImpulseConvolution::TPlans {
  fftwf_plan Forward = nullptr, Inverse = nullptr;
  ~TPlans() {
    const std::lock_guard lock(PlannerMutex);
    if (Forward) fftwf_destroy_plan(Forward);
    if (Inverse) fftwf_destroy_plan(Inverse);
  }
};

void TImpulseConvolution::TFloats::operator()(float* p) const { fftwf_free(p); }

// FFTW's own allocator gives the alignment that the plans, made on one pair of arrays and run on
// others, require of every array. The zeroing lets a fresh overlap or spectrum be used without a
// first clearing.
TImpulseConvolution::TBuffer TImpulseConvolution::Allocate(std::size_t floats) {
  auto* p = static_cast<float*>(fftwf_malloc(floats * sizeof(float)));
  if (!p) throw std::bad_alloc();
  std::memset(p, 0, floats * sizeof(float));
  return TBuffer(p);
}

// The transform spans two blocks because a block of moments convolved with a block of sound is
// nearly two blocks long; in a single block its end would wrap round onto its start. With 64-frame
// blocks that is 128 points, 65 bins, 130 floats, and a stride of 144.
TImpulseConvolution::TImpulseConvolution(int blockFrames) : Block_(blockFrames), Plans_(std::make_unique<TPlans>()) {
  const auto b = static_cast<std::size_t>(Block_);
  Time_ = Allocate(2 * b);
  SpectrumLeft_ = Allocate(Stride(Bins()));
  SpectrumRight_ = Allocate(Stride(Bins()));
  Scratch_ = Allocate(Stride(Bins()));
  OverlapLeft_ = Allocate(b);
  OverlapRight_ = Allocate(b);
  // Estimated, not measured, plans: measuring may pick another algorithm on
  // another run, and the same session must render to the same bits.
  const std::lock_guard lock(PlannerMutex);
  Plans_->Forward =
      fftwf_plan_dft_r2c_1d(2 * Block_, Time_.get(), reinterpret_cast<fftwf_complex*>(Scratch_.get()), FFTW_ESTIMATE);
  // The inverse may overwrite its spectrum, which costs nothing here: RenderBlock clears the sums
  // before it uses them again.
  Plans_->Inverse = fftwf_plan_dft_c2r_1d(2 * Block_, reinterpret_cast<fftwf_complex*>(Scratch_.get()), Time_.get(),
                                          FFTW_ESTIMATE | FFTW_DESTROY_INPUT);
  // A throw releases this lock before the members are destroyed, so ~TPlans can take the mutex in
  // its turn.
  if (!Plans_->Forward || !Plans_->Inverse) throw std::runtime_error("cannot plan the transforms for the mix");
}

TImpulseConvolution::~TImpulseConvolution() = default;

void TImpulseConvolution::Transform(const float* time, float* spectrum) {
  fftwf_execute_dft_r2c(Plans_->Forward, const_cast<float*>(time), reinterpret_cast<fftwf_complex*>(spectrum));
}

// A sound's number is its index in Sounds_, so a freed slot is reused and none is erased, which
// would renumber the rest. The reference returned holds only until the next sound is added, as the
// vector may move.
TImpulseConvolution::TSound& TImpulseConvolution::NewSound(std::size_t frames, bool mono) {
  const std::size_t stride = Stride(Bins());
  auto found = std::find_if(Sounds_.begin(), Sounds_.end(), [](const TSound& s) { return !s.InUse; });
  if (found == Sounds_.end()) found = Sounds_.emplace(Sounds_.end());
  TSound& s = *found;
  s = TSound{};
  s.InUse = true;
  s.Mono = mono;
  s.Parts = static_cast<int>(PartsOf(frames));
  const auto parts = static_cast<std::size_t>(s.Parts);
  s.Left = Allocate(parts * stride);
  if (!mono) s.Right = Allocate(parts * stride);
  s.InputLeft = Allocate(parts * stride);
  if (mono) s.InputRight = Allocate(parts * stride);
  // No block is numbered -1, so an unfilled slot never matches the block RenderBlock looks for.
  s.InputBlock.assign(parts, -1);
  s.InputShared.assign(parts, 0);
  Bytes_ += BytesFor(frames);
  return s;
}

void TImpulseConvolution::TransformParts(const float* from, float* to, std::size_t parts, std::size_t frames) {
  // Each partition's spectrum, with the inverse transform's scale folded in.
  const auto b = static_cast<std::size_t>(Block_);
  const std::size_t stride = Stride(Bins());
  // FFTW leaves a forward and inverse pair multiplied by the transform's length. Dividing here
  // does it once per sound; the moments' spectra must then stay unscaled.
  const float scale = 1.0F / static_cast<float>(2 * b);
  for (std::size_t p = 0; p < parts; ++p) {
    std::fill_n(Time_.get(), 2 * b, 0.0F);
    // The inner min keeps the unsigned subtraction from wrapping. With 64-frame blocks and 100
    // frames, partition 0 takes 64 and partition 1 takes 36, the rest staying zero; an empty sound
    // gets one silent partition.
    const std::size_t n = std::min(b, frames - std::min(frames, p * b));
    for (std::size_t i = 0; i < n; ++i) Time_[i] = from[p * b + i] * scale;
    Transform(Time_.get(), to + p * stride);
  }
}

int TImpulseConvolution::AddSound(const float* left, const float* right, std::size_t frames) {
  TSound& s = NewSound(frames, false);
  TransformParts(left, s.Left.get(), static_cast<std::size_t>(s.Parts), frames);
  TransformParts(right, s.Right.get(), static_cast<std::size_t>(s.Parts), frames);
  return static_cast<int>(&s - Sounds_.data());
}

int TImpulseConvolution::AddSound(const float* mono, std::size_t frames) {
  TSound& s = NewSound(frames, true);
  TransformParts(mono, s.Left.get(), static_cast<std::size_t>(s.Parts), frames);
  return static_cast<int>(&s - Sounds_.data());
}

// The bytes are counted off before the reset, which forgets Parts. The reset also frees the
// spectra and drops moments still due.
void TImpulseConvolution::RemoveSound(int sound) {
  TSound& s = Sounds_.at(static_cast<std::size_t>(sound));
  Bytes_ -= BytesOfParts(static_cast<std::size_t>(s.Parts));
  s = TSound{};
}

std::size_t TImpulseConvolution::PartsOf(std::size_t frames) const {
  const auto b = static_cast<std::size_t>(Block_);
  // At least one partition, since the ring's slots are found modulo Parts.
  return std::max<std::size_t>(1, (frames + b - 1) / b);
}

std::size_t TImpulseConvolution::BytesFor(std::size_t frames) const { return BytesOfParts(PartsOf(frames)); }

std::size_t TImpulseConvolution::BytesOfParts(std::size_t parts) const {
  // A stereo sound's two channels of partitions and its ring of moments'
  // spectra, or a mono sound's one channel and its two rings.
  return 3 * parts * Stride(Bins()) * sizeof(float);
}

bool TImpulseConvolution::SoundBusy(const TSound& s) const {
  // With LastBlock 10 and 3 partitions the sound is needed for blocks 10, 11 and 12. What spills
  // into block 13 is already in the overlap buffers as plain samples, so the sound may be removed
  // by then; Busy counts that spill separately.
  return s.InUse && (!s.Due.empty() || (s.LastBlock >= 0 && Done_ / Block_ < s.LastBlock + s.Parts));
}

bool TImpulseConvolution::Sounding(int sound) const { return SoundBusy(Sounds_.at(static_cast<std::size_t>(sound))); }

bool TImpulseConvolution::Busy() const {
  return OverlapPending_ ||
         std::any_of(Sounds_.begin(), Sounds_.end(), [this](const TSound& s) { return SoundBusy(s); });
}

void TImpulseConvolution::Play(int sound, std::int64_t frame, float gainLeft, float gainRight) {
  if (frame < Done_) throw std::logic_error("a moment before the block being mixed");
  TSound& s = Sounds_.at(static_cast<std::size_t>(sound));
  // A stereo sound has one ring of moments, used for both channels, so it has nowhere to keep a
  // second gain.
  if (!s.Mono && gainLeft != gainRight) throw std::logic_error("a stereo sound at two gains");
  s.Due.push_back({frame, gainLeft, gainRight});
}

void TImpulseConvolution::SkipTo(std::int64_t frame) {
  // Done_ stays a multiple of Block_, so the frame is rounded down: 200 becomes 192 with 64-frame
  // blocks. While anything sounds the call does nothing, because the rings and the overlap are
  // tied to the current block number.
  if (frame > Done_ && !Busy()) Done_ = frame / Block_ * Block_;
}

void TImpulseConvolution::TakeMoments(TSound& s, std::size_t& taken) {
  // The block's moments, as a spectrum of their own for each channel (one
  // where every gain pair is equal); sounds struck at the same moments and
  // gains (tracks on the same steps) share the transforms.
  const std::int64_t n = Done_ / Block_, end = Done_ + Block_;
  // The slot's former content is at least Parts blocks old, so no partition reaches it any more.
  const auto slot = static_cast<std::size_t>(n % s.Parts);
  std::vector<TMoment>& moments = Taken_[taken].Moments;
  moments.clear();
  for (auto it = s.Due.begin(); it != s.Due.end();) {
    if (it->Frame >= end) {
      ++it;
      continue;
    }
    // The last moment fills the gap and the iterator stays put, so the one moved in is examined
    // too.
    moments.push_back(*it);
    *it = s.Due.back();
    s.Due.pop_back();
  }
  // The slot keeps its older block number, by which RenderBlock knows to pass over it.
  if (moments.empty()) return;
  // Due has no order, so sorting is what lets two sounds with the same moments compare equal.
  std::sort(moments.begin(), moments.end());
  const std::size_t stride = Stride(Bins());
  float* left = s.InputLeft.get() + slot * stride;
  float* right = s.InputRight.get() + slot * stride;
  const bool shared =
      std::all_of(moments.begin(), moments.end(), [](const TMoment& m) { return m.GainLeft == m.GainRight; });
  const auto done = Taken_.begin() + static_cast<std::ptrdiff_t>(taken);
  // Only the entries before taken belong to this block; the one at taken is the list just filled,
  // which would match itself.
  if (const auto same = std::find_if(Taken_.begin(), done, [&](const TTaken& t) { return t.Moments == moments; });
      same != done) {
    std::copy_n(same->Left, 2 * Bins(), left);
    if (!shared) std::copy_n(same->Right, 2 * Bins(), right);
  } else {
    const auto train = [&](float TMoment::*gain, float* spectrum) {
      std::fill_n(Time_.get(), 2 * static_cast<std::size_t>(Block_), 0.0F);
      // Each moment is an impulse as high as its gain: with Done_ at 128, a moment at frame 130
      // with gain 0.5 adds 0.5 to Time_[2]. Moments on the same frame add up, and the second block
      // stays zero as padding.
      for (const TMoment& m : moments) Time_[static_cast<std::size_t>(m.Frame - Done_)] += m.*gain;
      Transform(Time_.get(), spectrum);
    };
    train(&TMoment::GainLeft, left);
    if (!shared) train(&TMoment::GainRight, right);
    Taken_[taken].Left = left;
    Taken_[taken].Right = shared ? left : right;
    // Advancing taken keeps this entry for later sounds; otherwise the next sound overwrites it.
    // Growing the vector may move it, so the moments reference is not used after this.
    if (++taken == Taken_.size()) Taken_.emplace_back();
  }
  s.InputBlock[slot] = n;
  s.InputShared[slot] = shared;
  s.LastBlock = n;
}

void TImpulseConvolution::RenderBlock(float* left, float* right) {
  const std::int64_t n = Done_ / Block_, end = Done_ + Block_;
  const auto b = static_cast<std::size_t>(Block_);
  const std::size_t stride = Stride(Bins());
  bool any = false;
  std::size_t taken = 0;  // the distinct sets of moments transformed in this block
  if (Taken_.empty()) Taken_.emplace_back();
  for (TSound& s : Sounds_) {
    if (!s.InUse) continue;
    // Taken before the test below, since a new moment can start a sound that had rung out.
    TakeMoments(s, taken);
    if (s.LastBlock < 0 || n >= s.LastBlock + s.Parts) continue;
    if (!any) {
      std::fill_n(SpectrumLeft_.get(), stride, 0.0F);
      std::fill_n(SpectrumRight_.get(), stride, 0.0F);
    }
    any = true;
    // The blocks of moments that reach this block, each through its partition.
    for (int p = 0; p < s.Parts && n - p >= 0; ++p) {
      const auto at = static_cast<std::size_t>((n - p) % s.Parts);
      // Moments p blocks old meet partition p. For block 10 and 3 partitions, p = 0, 1, 2 looks in
      // slots 1, 0, 2 for blocks 10, 9, 8; another number there means that block had no moments.
      if (s.InputBlock[at] != n - p) continue;
      const auto part = static_cast<std::size_t>(p) * stride;
      const float* trainLeft = s.InputLeft.get() + at * stride;
      const float* trainRight = s.InputShared[at] ? trainLeft : s.InputRight.get() + at * stride;
      const float* soundLeft = s.Left.get() + part;
      const float* soundRight = s.Mono ? soundLeft : s.Right.get() + part;
      MultiplyAdd(trainLeft, trainRight, soundLeft, soundRight, SpectrumLeft_.get(), SpectrumRight_.get(), Bins());
    }
  }
  // The previous block's second half is added before the loop below overwrites it, and even when
  // no sound is left to mix.
  if (OverlapPending_)
    for (std::size_t i = 0; i < b; ++i) {
      left[i] += OverlapLeft_[i];
      right[i] += OverlapRight_[i];
    }
  OverlapPending_ = any;
  if (any)
    for (auto [spectrum, out, overlap] : {std::tuple{SpectrumLeft_.get(), left, OverlapLeft_.get()},
                                          std::tuple{SpectrumRight_.get(), right, OverlapRight_.get()}}) {
      // Both channels' sums go through one inverse each, however many sounds were added. Time_ is
      // shared, so a channel is read out in full before the next is transformed.
      fftwf_execute_dft_c2r(Plans_->Inverse, reinterpret_cast<fftwf_complex*>(spectrum), Time_.get());
      for (std::size_t i = 0; i < b; ++i) out[i] += Time_[i];
      std::copy_n(Time_.get() + b, b, overlap);
    }
  Done_ = end;
}

}  // namespace pulsimo

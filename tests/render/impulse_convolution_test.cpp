// SPDX-License-Identifier: GPL-3.0-or-later
// The convolution of sounds with their moments against adding each copy
// plainly, with a small block so that every case crosses blocks.
#include "render/impulse_convolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace pulsimo {
namespace {

constexpr int Block = 64;

struct TSoundCase {
  std::size_t Frames;
  std::vector<std::int64_t> Moments;  // ascending
  bool Mono = false;
  bool Panned = false;  // each moment at gains of its own; otherwise at 1
};

// A moment's gains: equal for some (always for a stereo sound), so that blocks of both kinds occur.
std::pair<float, float> GainsOf(const TSoundCase& c, std::size_t k) {
  if (!c.Panned) return {1.0F, 1.0F};
  if (k % 3 == 0 || !c.Mono) return {0.7F, 0.7F};
  return {0.2F + 0.1F * static_cast<float>(k), 1.0F - 0.05F * static_cast<float>(k)};
}

std::vector<float> Wave(std::size_t frames, float rate, float phase) {
  std::vector<float> wave(frames);
  for (std::size_t i = 0; i < frames; ++i)
    wave[i] = std::sin(rate * static_cast<float>(i) + phase) * std::exp(-static_cast<float>(i) / 300.0F);
  return wave;
}

TEST(ImpulseConvolution, MixesAsTheCopiesAddedPlainly) {
  // One frame; shorter than a block; exactly two blocks; many blocks with
  // moments in one block, on block edges, and after a silence; another sound
  // at the same moments as an earlier one; mono sounds and moments at gains
  // of their own (a hit's pan), one at the moments and gains of another.
  const std::vector<TSoundCase> cases = {
      {1, {0, 5, 64, 65}},
      {40, {3, 10, 11, 200}},
      {128, {63, 64, 127, 128, 129}},
      {700, {0, 1, 2, 640, 641, 2000, 2001, 2047}},
      {300, {3, 10, 11, 200}},
      {500, {0, 3, 64, 70, 71, 1000, 1500}, true, true},
      {90, {0, 3, 64, 70, 71, 1000, 1500}, false, true},
      {200, {5, 6, 7, 300, 301}, true, false},
  };
  const std::int64_t length = 3000;
  std::vector<float> plainLeft(length, 0.0F), plainRight(length, 0.0F);
  TImpulseConvolution convolution(Block);
  std::vector<std::vector<float>> lefts, rights;
  std::vector<int> sounds;
  for (std::size_t c = 0; c < cases.size(); ++c) {
    lefts.push_back(Wave(cases[c].Frames, 0.3F + 0.1F * static_cast<float>(c), 0.5F));
    rights.push_back(Wave(cases[c].Frames, 0.7F, 0.1F * static_cast<float>(c)));
    if (cases[c].Mono) rights[c] = lefts[c];
    sounds.push_back(cases[c].Mono ? convolution.AddSound(lefts[c].data(), cases[c].Frames)
                                   : convolution.AddSound(lefts[c].data(), rights[c].data(), cases[c].Frames));
    for (std::size_t k = 0; k < cases[c].Moments.size(); ++k) {
      const std::int64_t m = cases[c].Moments[k];
      const auto [gainLeft, gainRight] = GainsOf(cases[c], k);
      for (std::size_t i = 0; i < cases[c].Frames && m + static_cast<std::int64_t>(i) < length; ++i) {
        plainLeft[static_cast<std::size_t>(m) + i] += lefts[c][i] * gainLeft;
        plainRight[static_cast<std::size_t>(m) + i] += rights[c][i] * gainRight;
      }
    }
  }
  const auto play = [&](std::size_t c, std::size_t k) {
    const auto [gainLeft, gainRight] = GainsOf(cases[c], k);
    convolution.Play(sounds[c], cases[c].Moments[k], gainLeft, gainRight);
  };
  // The moments are told a block ahead of the block they fall in, as a mix learns them.
  std::vector<float> left(length + Block, 0.0F), right(length + Block, 0.0F);
  while (convolution.Done() < length) {
    const std::int64_t ahead = convolution.Done() + 2 * Block;
    for (std::size_t c = 0; c < cases.size(); ++c)
      for (std::size_t k = 0; k < cases[c].Moments.size(); ++k)
        if (cases[c].Moments[k] >= ahead - Block && cases[c].Moments[k] < ahead) play(c, k);
    if (convolution.Done() == 0)
      for (std::size_t c = 0; c < cases.size(); ++c)
        for (std::size_t k = 0; k < cases[c].Moments.size(); ++k)
          if (cases[c].Moments[k] < Block) play(c, k);
    const auto at = static_cast<std::size_t>(convolution.Done());
    convolution.RenderBlock(left.data() + at, right.data() + at);
  }
  EXPECT_FALSE(convolution.Busy());
  for (std::int64_t t = 0; t < length; ++t) {
    const auto i = static_cast<std::size_t>(t);
    ASSERT_NEAR(left[i], plainLeft[i], 1e-5) << t;
    ASSERT_NEAR(right[i], plainRight[i], 1e-5) << t;
  }
}

TEST(ImpulseConvolution, ASoundLetGoIsNotHeardAndItsPlaceIsTakenAgain) {
  TImpulseConvolution convolution(Block);
  const std::vector<float> one(100, 1.0F), two(10, 2.0F);
  const int first = convolution.AddSound(one.data(), one.data(), one.size());
  const std::size_t bytes = convolution.Bytes();
  EXPECT_GT(bytes, 0U);
  convolution.Play(first, 10);
  EXPECT_TRUE(convolution.Sounding(first));
  std::vector<float> left(4 * Block, 0.0F), right(4 * Block, 0.0F);
  for (int b = 0; b < 4; ++b) convolution.RenderBlock(left.data() + b * Block, right.data() + b * Block);
  EXPECT_FALSE(convolution.Sounding(first));
  EXPECT_NEAR(left[109], 1.0F, 1e-5);
  EXPECT_NEAR(left[110], 0.0F, 1e-5);

  // Nothing sounds: the next block may start anywhere ahead, and a new sound takes the old one's place.
  EXPECT_FALSE(convolution.Busy());
  convolution.RemoveSound(first);
  EXPECT_EQ(convolution.Bytes(), 0U);
  convolution.SkipTo(100 * Block + 5);
  EXPECT_EQ(convolution.Done(), 100 * Block);
  const int second = convolution.AddSound(two.data(), two.data(), two.size());
  EXPECT_EQ(second, first);
  convolution.Play(second, 100 * Block + 3);
  std::fill(left.begin(), left.end(), 0.0F);
  convolution.RenderBlock(left.data(), right.data());
  EXPECT_NEAR(left[2], 0.0F, 1e-5);
  EXPECT_NEAR(left[3], 2.0F, 1e-5);
  EXPECT_NEAR(left[12], 2.0F, 1e-5);
  EXPECT_NEAR(left[13], 0.0F, 1e-5);
}

TEST(ImpulseConvolution, AMomentBeforeTheBlockBeingMixedOrAStereoSoundAtTwoGainsIsRefused) {
  TImpulseConvolution convolution(Block);
  const std::vector<float> sound(10, 1.0F);
  const int s = convolution.AddSound(sound.data(), sound.data(), sound.size());
  std::vector<float> left(Block), right(Block);
  convolution.RenderBlock(left.data(), right.data());
  EXPECT_THROW(convolution.Play(s, Block - 1), std::logic_error);
  EXPECT_THROW(convolution.Play(s, Block, 1.0F, 0.5F), std::logic_error);
}

}  // namespace
}  // namespace pulsimo

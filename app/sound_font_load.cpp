// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/sound_font_load.h"

#include <atomic>
#include <exception>
#include <thread>

namespace pulsimo {

struct TSoundFontLoad::TRun {
  std::unique_ptr<TGsDrumSynth> Synth;
  std::string Problem;
  std::atomic<bool> Finished{false};  // set last, with release
};

TSoundFontLoad::TSoundFontLoad(const TSoundFontPaths& fonts) : Run_(std::make_shared<TRun>()) {
  std::thread([run = Run_, fonts] {
    try {
      run->Synth = std::make_unique<TGsDrumSynth>(fonts);
    } catch (const std::exception& e) {
      run->Problem = e.what();
    }
    run->Finished.store(true, std::memory_order_release);
  }).detach();  // it owns what it uses, so it may outlive whoever gave up waiting
}

bool TSoundFontLoad::Finished() const { return Run_->Finished.load(std::memory_order_acquire); }

std::unique_ptr<TGsDrumSynth> TSoundFontLoad::TakeSynth() { return Finished() ? std::move(Run_->Synth) : nullptr; }

std::string TSoundFontLoad::Problem() const { return Finished() ? Run_->Problem : std::string(); }

}  // namespace pulsimo

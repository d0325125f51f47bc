// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace pulsimo {

// One writer hands whole values to one reader without either ever waiting:
// the writer fills a buffer of its own and swaps it into the middle; the
// reader swaps the middle with its own buffer when a newer value is there.
// The reader always sees the newest value published, and never a mix.
//
// Threads: Publish on the writer's thread only, Read on the reader's thread
// only (one at a time on each side). T must be copyable without allocating
// for the reader's side to allocate nothing (it only swaps indexes).
template <class T>
class TTripleBuffer {
 public:
  explicit TTripleBuffer(const T& initial = T{}) : Buffers_{initial, initial, initial} {}
  TTripleBuffer(const TTripleBuffer&) = delete;
  TTripleBuffer& operator=(const TTripleBuffer&) = delete;

  void Publish(const T& value) {
    Buffers_[Back_] = value;
    Back_ = Middle_.exchange(static_cast<std::uint8_t>(Back_ | Fresh), std::memory_order_acq_rel) & IndexMask;
  }

  const T& Read() {
    if (Middle_.load(std::memory_order_acquire) & Fresh)
      Front_ = Middle_.exchange(Front_, std::memory_order_acq_rel) & IndexMask;
    return Buffers_[Front_];
  }

 private:
  static constexpr std::uint8_t IndexMask = 3;
  static constexpr std::uint8_t Fresh = 4;  // the middle holds a value the reader has not taken

  std::array<T, 3> Buffers_;
  std::uint8_t Back_ = 0;                // the writer's
  std::atomic<std::uint8_t> Middle_{1};  // index, and Fresh
  std::uint8_t Front_ = 2;               // the reader's
};

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace pulsimo {

// A lock-free ring of bytes between one producer thread and one consumer
// thread. Neither side blocks or allocates after construction. A record is
// written whole or not at all, so the consumer never sees half of one.
//
// Threads: TryWrite on the producer's thread only; Readable, Peek and Skip
// on the consumer's thread only. Head_ is written by the producer, Tail_ by
// the consumer; each publishes with release and reads the other with acquire.
class TSpscByteRing {
 public:
  // capacity is rounded up to a power of two.
  explicit TSpscByteRing(std::size_t capacity) : Capacity_(RoundUp(capacity)), Data_(new std::uint8_t[Capacity_]) {}

  std::size_t Capacity() const { return Capacity_; }

  // Appends a then b as one record; false, writing nothing, when they do not fit.
  bool TryWrite(const void* a, std::size_t an, const void* b = nullptr, std::size_t bn = 0) {
    const std::size_t head = Head_.load(std::memory_order_relaxed);
    const std::size_t tail = Tail_.load(std::memory_order_acquire);
    if (Capacity_ - (head - tail) < an + bn) return false;
    Copy(head, a, an);
    Copy(head + an, b, bn);
    Head_.store(head + an + bn, std::memory_order_release);
    return true;
  }

  std::size_t Readable() const { return Head_.load(std::memory_order_acquire) - Tail_.load(std::memory_order_relaxed); }

  // Copies n bytes from offset bytes past the read position; false when fewer are there.
  bool Peek(void* out, std::size_t n, std::size_t offset = 0) const {
    if (Readable() < offset + n) return false;
    const std::size_t from = Tail_.load(std::memory_order_relaxed) + offset;
    auto* dst = static_cast<std::uint8_t*>(out);
    const std::size_t at = from & (Capacity_ - 1);
    const std::size_t first = n < Capacity_ - at ? n : Capacity_ - at;
    std::memcpy(dst, Data_.get() + at, first);
    std::memcpy(dst + first, Data_.get(), n - first);
    return true;
  }

  void Skip(std::size_t n) { Tail_.store(Tail_.load(std::memory_order_relaxed) + n, std::memory_order_release); }

 private:
  static std::size_t RoundUp(std::size_t n) {
    std::size_t c = 16;
    while (c < n) c *= 2;
    return c;
  }

  void Copy(std::size_t to, const void* src, std::size_t n) {
    if (n == 0) return;
    const std::size_t at = to & (Capacity_ - 1);
    const std::size_t first = n < Capacity_ - at ? n : Capacity_ - at;
    std::memcpy(Data_.get() + at, src, first);
    std::memcpy(Data_.get(), static_cast<const std::uint8_t*>(src) + first, n - first);
  }

  const std::size_t Capacity_;
  const std::unique_ptr<std::uint8_t[]> Data_;
  alignas(64) std::atomic<std::size_t> Head_{0};
  alignas(64) std::atomic<std::size_t> Tail_{0};
};

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/spsc_byte_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <thread>

namespace pulsimo {
namespace {

// One thread writes numbered records of varying length into a small ring
// while another reads them: every record arrives once, whole and in order.
TEST(SpscByteRingConcurrency, RecordsArriveWholeAndInOrder) {
  TSpscByteRing ring(256);
  std::atomic<bool> stop{false};
  constexpr std::uint32_t Count = 100000;
  std::thread producer([&] {
    std::uint8_t body[40];
    // The number advances only after a successful write, so a record refused by a full ring is
    // tried again unchanged.
    for (std::uint32_t i = 0; i < Count && !stop.load();) {
      // Lengths run from 1 to 37 and start over: i = 36 gives 37, i = 37 gives 1. They always fit
      // the 40-byte body.
      const std::uint8_t length = static_cast<std::uint8_t>(1 + i % 37);
      for (int k = 0; k < length; ++k) body[k] = static_cast<std::uint8_t>(i + k);
      std::uint8_t header[5];
      std::memcpy(header, &i, 4);
      header[4] = length;
      if (ring.TryWrite(header, 5, body, length))
        ++i;
      else
        std::this_thread::yield();
    }
  });

  std::uint32_t expected = 0;
  bool intact = true;
  while (expected < Count && intact) {
    std::uint8_t header[5];
    if (!ring.Peek(header, 5)) {
      std::this_thread::yield();
      continue;
    }
    std::uint32_t number;
    std::memcpy(&number, header, 4);
    std::uint8_t body[40];
    // The order matters: the length is checked before Peek uses it to fill body. The offset 5
    // passes over the header, which is still in the ring.
    intact = number == expected && header[4] == 1 + number % 37 && ring.Peek(body, header[4], 5);
    for (int k = 0; intact && k < header[4]; ++k) intact = body[k] == static_cast<std::uint8_t>(number + k);
    // Peek removes nothing, so header and body leave the ring together here.
    ring.Skip(5u + header[4]);
    ++expected;
  }
  // After a bad record the producer may still be retrying against a full ring, and join would wait
  // forever without this.
  stop = true;
  producer.join();
  EXPECT_TRUE(intact) << "record " << expected - 1;
  EXPECT_EQ(ring.Readable(), 0u);
}

}  // namespace
}  // namespace pulsimo

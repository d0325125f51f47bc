// SPDX-License-Identifier: GPL-3.0-or-later
#include "input/key_input.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

namespace pulsimo {
namespace {

// Checks how raw MIDI bytes become key events and how those events reach the window from the
// thread that receives them. Receive takes one message and queues it if it is a key; the wake
// descriptor then turns readable, and Take hands the queued events to a callback in order. A
// player, when set, may sound a key already inside Receive, which marks the event. The last test
// runs Receive and Take on two threads at once.
struct TCase {
  const char* What;
  std::vector<std::uint8_t> Bytes;
  std::optional<TKeyEvent> Key;
};

TEST(KeyEventOf, OnlyWholeNoteMessagesOfAnyChannelAreKeys) {
  // The low four bits of the status byte are the channel, so 0x90 to 0x9F are all note-ons. A
  // note-on of velocity 0 is a release, and a note-off's own velocity is dropped: 64 comes out as
  // 0. A key message must be exactly three bytes, with both data bytes below 0x80.
  const TCase cases[] = {
      {"note-on, channel 1", {0x90, 42, 100}, TKeyEvent{42, 100, true}},
      {"note-on, channel 16", {0x9F, 36, 1}, TKeyEvent{36, 1, true}},
      {"note-on of velocity 0", {0x95, 42, 0}, TKeyEvent{42, 0, false}},
      {"note-off", {0x80, 42, 64}, TKeyEvent{42, 0, false}},
      {"controller", {0xB0, 7, 100}, std::nullopt},
      {"program change", {0xC9, 3}, std::nullopt},
      {"pitch bend", {0xE0, 0, 64}, std::nullopt},
      {"clock", {0xF8}, std::nullopt},
      {"start", {0xFA}, std::nullopt},
      {"stop", {0xFC}, std::nullopt},
      {"continue", {0xFB}, std::nullopt},
      {"system exclusive", {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7}, std::nullopt},
      {"running status: data alone", {42, 100}, std::nullopt},
      {"cut short", {0x90, 42}, std::nullopt},
      {"too long", {0x90, 42, 100, 7}, std::nullopt},
      {"a data byte with its top bit", {0x90, 0xAA, 100}, std::nullopt},
      {"nothing", {}, std::nullopt},
  };
  for (const TCase& c : cases) EXPECT_EQ(KeyEventOf(c.Bytes), c.Key) << c.What;
}

bool Readable(int fd) {
  // A timeout of 0 makes poll return at once: 1 when there is something to read, 0 when not.
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, 0) == 1;
}

TEST(KeyInput, HandsOverKeysInOrderWakesOnceAndLeavesOutTheRest) {
  TKeyInput keys;
  ASSERT_GE(keys.WakeFd(), 0);
  EXPECT_FALSE(Readable(keys.WakeFd()));
  const std::uint8_t clock[] = {0xF8}, press[] = {0x99, 42, 90}, release[] = {0x89, 42, 0}, cc[] = {0xB0, 1, 2};
  keys.Receive(clock);
  keys.Receive(cc);
  EXPECT_FALSE(Readable(keys.WakeFd())) << "what is no key wakes nobody";
  keys.Receive(press);
  keys.Receive(release);
  EXPECT_TRUE(Readable(keys.WakeFd()));
  std::vector<TKeyEvent> taken;
  keys.Take([&](const TKeyEvent& k) { taken.push_back(k); });
  EXPECT_EQ(taken, (std::vector<TKeyEvent>{{42, 90, true}, {42, 0, false}}));
  // One Take clears the wake for both events; a descriptor left readable would keep the window's
  // loop spinning.
  EXPECT_FALSE(Readable(keys.WakeFd()));

  keys.SetEnabled(false);
  keys.Receive(press);
  // The earlier press of note 42 has already had its release, so none is owed here and this one is
  // left out as well.
  keys.Receive(release);
  EXPECT_FALSE(Readable(keys.WakeFd())) << "off: nothing is heard";
}

TEST(KeyInput, AKeyPressedBeforeTheInputWentOffStillHandsOverItsReleaseOnce) {
  TKeyInput keys;
  const std::uint8_t press[] = {0x90, 42, 90}, release[] = {0x80, 42, 0}, other[] = {0x80, 36, 0};
  keys.Receive(press);
  keys.SetEnabled(false);
  keys.Receive(other);    // never pressed: left out
  keys.Receive(release);  // its press was heard: its release is too
  keys.Receive(release);  // once
  std::vector<TKeyEvent> taken;
  keys.Take([&](const TKeyEvent& k) { taken.push_back(k); });
  // Had the release been lost with the input off, whoever took the press would hold the key down
  // for good.
  EXPECT_EQ(taken, (std::vector<TKeyEvent>{{42, 90, true}, {42, 0, false}}));
}

// A player given room sounds the key where it is received; the window is
// told the key was heard. Without room, or a player, the window plays it.
TEST(KeyInput, APlayerSoundsKeysWhereTheyAreReceivedAndTheWindowIsToldSo) {
  struct TPlayer : IKeyPlayer {
    // Returns how many messages it wrote. It writes out[0] without looking at the size, so it
    // relies on being called only when there is room.
    int Play(const TKeyEvent& key, std::span<TShortMessage> out) override {
      if (key.Note == 60) return 0;  // this one it leaves to the window
      out[0] = key.Note;
      return 1;
    }
  } player;
  TKeyInput input;
  TShortMessage room[4] = {};
  input.SetPlayer(&player);
  EXPECT_EQ(input.Receive(std::vector<std::uint8_t>{0x90, 42, 100}, room), 1);
  EXPECT_EQ(room[0], 42u);
  EXPECT_EQ(input.Receive(std::vector<std::uint8_t>{0x90, 60, 100}, room), 0);
  EXPECT_EQ(input.Receive(std::vector<std::uint8_t>{0x90, 43, 100}), 0);       // no room
  EXPECT_EQ(input.Receive(std::vector<std::uint8_t>{0xB0, 7, 100}, room), 0);  // no key
  input.SetPlayer(nullptr);
  EXPECT_EQ(input.Receive(std::vector<std::uint8_t>{0x80, 42, 0}, room), 0);
  std::vector<TKeyEvent> taken;
  input.Take([&](const TKeyEvent& key) { taken.push_back(key); });
  // The fourth field says whether the player has sounded the key. It is true for note 42 alone;
  // the window still has to play 60 and 43.
  EXPECT_EQ(taken, (std::vector<TKeyEvent>{
                       {42, 100, true, true}, {60, 100, true, false}, {43, 100, true, false}, {42, 0, false, false}}));
}

TEST(KeyInput, AFloodFromTheReadersThreadNeverBlocksAndWhatFindsItFullIsCounted) {
  TKeyInput keys;
  constexpr int Sent = 20000;
  std::atomic<bool> done{false};
  std::thread reader([&] {
    for (int i = 0; i < Sent; ++i) {
      const std::uint8_t note[] = {0x90, static_cast<std::uint8_t>(i % 128), 100};
      // Controller messages are no keys, so they must show up neither among the events taken nor
      // among those dropped.
      const std::uint8_t noise[] = {0xB0, 1, static_cast<std::uint8_t>(i % 128)};
      keys.Receive(note);
      keys.Receive(noise);
    }
    done = true;
  });
  std::uint64_t taken = 0;
  while (!done) {
    keys.Take([&](const TKeyEvent&) { ++taken; });
    std::this_thread::yield();
  }
  reader.join();
  // Events may have come in after the loop's last Take and before it saw done, so the queue is
  // emptied once more after the join.
  keys.Take([&](const TKeyEvent&) { ++taken; });
  // How many are dropped depends on the threads' timing; only the sum is fixed.
  EXPECT_EQ(taken + keys.Dropped(), static_cast<std::uint64_t>(Sent));
}

}  // namespace
}  // namespace pulsimo

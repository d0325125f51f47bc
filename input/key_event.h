// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace pulsimo {

// A key pressed or released on a MIDI keyboard, on any channel.
struct TKeyEvent {
  std::uint8_t Note = 0;
  std::uint8_t Velocity = 0;  // of a press; 0 for a release
  bool On = false;
  bool Heard = false;  // already sounded where it was received; the window only shows it
  bool operator==(const TKeyEvent&) const = default;
};

// What one received message means to the program: a note-on with a velocity
// is a press, a note-on with velocity 0 or a note-off a release; anything
// else (controllers, clock, Start/Stop, system exclusive, a message cut
// short or running on from an earlier status) means nothing.
std::optional<TKeyEvent> KeyEventOf(std::span<const std::uint8_t> message);

}  // namespace pulsimo

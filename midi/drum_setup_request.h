// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "midi/gs_drum_params.h"

namespace pulsimo {

inline constexpr std::uint8_t DataRequestCommand = 0x11;  // RQ1

// The data request (RQ1) for one byte of a note's drum setup parameter in
// drum map 1, to the module's default device ID: F0 41 10 42 11 41 0k nn 00
// 00 01 sum F7.
using TDrumSetupRequest = std::array<std::uint8_t, 13>;
TDrumSetupRequest DrumSetupRequest(int param, int note);

// What a message received means to a request: its answer, or why it is none.
enum class TAnswerCheck {
  Answer,        // the DT1 of the very byte asked, whole and summed right
  BadChecksum,   // that DT1, but its sum is wrong
  OtherDevice,   // from another device ID than the one asked
  OtherAddress,  // a DT1 for another address
  BadLength,     // a drum setup DT1 with more or fewer bytes than one value
  NotAnAnswer,   // no GS DT1 at all
};
struct TAnswer {
  TAnswerCheck Check = TAnswerCheck::NotAnAnswer;
  int Value = 0;  // with Answer: as the drum setup gives it (pitch as the play note)
};
TAnswer CheckDrumSetupAnswer(std::span<const std::uint8_t> message, int param, int note);

}  // namespace pulsimo

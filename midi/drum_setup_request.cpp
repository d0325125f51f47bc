// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/drum_setup_request.h"

namespace pulsimo {

// Lays the request out in wire order. param indexes GsDrumParams unchecked, so it must be 0 to
// DrumParamCount - 1.
TDrumSetupRequest DrumSetupRequest(int param, int note) {
  TDrumSetupRequest m = {0xF0,
                         RolandId,
                         GsDeviceId,
                         GsModelId,
                         DataRequestCommand,
                         DrumSetupBlock,
                         GsDrumParams[static_cast<std::size_t>(param)].SetupAddress,
                         static_cast<std::uint8_t>(note & 0x7F),
                         0x00,
                         0x00,
                         0x01,
                         0,
                         0xF7};
  // Covers address and size, bytes 5 to 10, so it is worked out once they are filled: param 0,
  // note 36 sums to 65 + 1 + 36 + 0 + 0 + 1 = 103, giving 25.
  m[11] = RolandChecksum(std::span(m).subspan(5, 6));
  return m;
}

TAnswer CheckDrumSetupAnswer(std::span<const std::uint8_t> m, int param, int note) {
  // F0 41 dev 42 12 41 0k nn vv sum F7
  if (m.size() < 6 || m[0] != 0xF0 || m[1] != RolandId || m[3] != GsModelId || m[4] != DataSetCommand ||
      m.back() != 0xF7)
    return {};
  if (m[2] != GsDeviceId) return {TAnswerCheck::OtherDevice};
  // The first check lets six bytes through, so the length is settled before bytes 6 to 8 are read.
  if (m.size() != DrumSetupMessageSize) return {TAnswerCheck::BadLength};
  if (m[5] != DrumSetupBlock || m[6] != GsDrumParams[static_cast<std::size_t>(param)].SetupAddress || m[7] != note)
    return {TAnswerCheck::OtherAddress};
  // Taken over the sum byte too, a right message adds up to a multiple of 128, which leaves 0.
  if (m[8] > 0x7F || RolandChecksum(m.subspan(5, 5)) != 0) return {TAnswerCheck::BadChecksum};
  return {TAnswerCheck::Answer, m[8]};
}

}  // namespace pulsimo

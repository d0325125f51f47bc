// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/gs_drum_params.h"

#include "midi/short_message.h"

namespace pulsimo {

std::uint8_t RolandChecksum(std::span<const std::uint8_t> addressAndData) {
  unsigned sum = 0;
  for (std::uint8_t byte : addressAndData) sum += byte;
  // The outer remainder turns 128 into 0 when the sum is already a multiple of 128, as 128 is no
  // data byte. Bytes 65, 2, 36 and 100 add up to 203, which leaves 75, so the checksum is 53.
  return static_cast<std::uint8_t>((128 - sum % 128) % 128);
}

// param must be an index into GsDrumParams; at throws std::out_of_range for any other.
TDrumSetupMessage DrumSetupMessage(int param, int note, int value) {
  TDrumSetupMessage m = {0xF0,
                         RolandId,
                         GsDeviceId,
                         GsModelId,
                         DataSetCommand,
                         DrumSetupBlock,
                         GsDrumParams.at(static_cast<std::size_t>(param)).SetupAddress,
                         DataByte(note),
                         DataByte(value),
                         0,
                         0xF7};
  // Covers bytes 5 to 8: block, parameter address, note and value. It must come after they are
  // filled in.
  m[9] = RolandChecksum(std::span<const std::uint8_t>(m).subspan(5, 4));
  return m;
}

std::optional<TDrumSetupWrite> ReadDrumSetupMessage(std::span<const std::uint8_t> bytes) {
  if (bytes.size() != DrumSetupMessageSize || bytes[0] != 0xF0 || bytes[1] != RolandId || bytes[3] != GsModelId ||
      bytes[4] != DataSetCommand || bytes[5] != DrumSetupBlock || bytes[10] != 0xF7)
    return std::nullopt;
  // Here the span takes in the checksum byte too, so a correct message sums to a multiple of 128
  // and gives 0: 203 + 53 = 256.
  if (RolandChecksum(bytes.subspan(5, 5)) != 0) return std::nullopt;
  for (int p = 0; p < DrumParamCount; ++p)
    if (GsDrumParams[static_cast<std::size_t>(p)].SetupAddress == bytes[6] && bytes[7] < 128 && bytes[8] < 128)
      return TDrumSetupWrite{p, bytes[7], bytes[8]};
  return std::nullopt;
}

int ExclusiveGroup(int note) {
  switch (note) {
    case 42:
    case 44:
    case 46: return 1;  // hi-hats
    case 71:
    case 72: return 2;  // whistles
    case 73:
    case 74: return 3;  // guiros
    case 78:
    case 79: return 4;  // cuicas
    case 80:
    case 81: return 5;  // triangles
    case 86:
    case 87: return 6;  // surdos
    default: return 0;
  }
}

std::optional<int> DrumParamOfNrpn(int msb) {
  // An msb of -1, which TGsDrumPart holds while nothing is selected, matches no entry.
  for (int p = 0; p < DrumParamCount; ++p)
    if (GsDrumParams[static_cast<std::size_t>(p)].NrpnMsb == msb) return p;
  return std::nullopt;
}

}  // namespace pulsimo

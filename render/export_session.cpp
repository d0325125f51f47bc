// SPDX-License-Identifier: GPL-3.0-or-later
#include "render/export_session.h"

#include <algorithm>

#include "core/whole_number.h"
#include "midi/drum_setup.h"
#include "midi/gs_messages.h"
#include "midi/xg_messages.h"
#include "output/changed_only_output.h"
#include "render/midi_file_writer.h"
#include "sequencer/step_grid.h"
#include "sequencer/step_sequencer.h"

namespace pulsimo {

TMessageTime TExportLayout::StepTime(std::int64_t k) const {
  // On the grid the live clock steps on.
  return TMessageTime(TStepGrid::Sixteenths(Tempo).At(k + std::int64_t{SetupBars} * StepCount));
}

std::optional<std::int32_t> ExportTempo(const TDrumPattern& pattern) {
  const std::optional<std::int32_t> tempo = ParseWholeNumber(pattern.Tempo());
  if (!tempo || *tempo < 1 || *tempo > MaxExportTempo) return std::nullopt;
  return tempo;
}

namespace {

// A song that starts from the drum setup plays the hits as they are: no
// NRPN, and no kit chosen again, which a module may take as the kit set up
// afresh. The setup's own program change goes by Setup.
class TSetupKept : public IMidiOutput {
 public:
  explicit TSetupKept(IMidiOutput& next) : Next_(next) {}
  void Send(TMessageTime at, std::span<const std::uint8_t> bytes) override {
    if (bytes.size() == 2 && bytes[0] == ProgramChangeCh10) return;
    if (bytes.size() == 3 && bytes[0] == ControlChangeCh10 &&
        (bytes[1] == NrpnMsbControl || bytes[1] == NrpnLsbControl || bytes[1] == DataEntryMsbControl || bytes[1] == 0 ||
         bytes[1] == 32))  // an XG kit's bank select
      return;
    Next_.Send(at, bytes);
  }
  IMidiOutput& Setup() { return Next_; }

 private:
  IMidiOutput& Next_;
};

// The drum setup lies on the MIDI file's ticks, so each gap stays what a
// module needs once the file has rounded it: tick n falls at n x 125 ms / tempo
// (480 ticks a quarter note), a gap is whole ticks, one at least.
constexpr std::int64_t TickNsAtOneBpm = 60'000'000'000 / TMidiFileWriter::TicksPerQuarter;
std::int64_t TicksFor(std::chrono::nanoseconds span, std::int32_t tempo) {
  return std::max<std::int64_t>(1, (span.count() * tempo + TickNsAtOneBpm - 1) / TickNsAtOneBpm);
}
// The tick of setup message i: 0 the kit, then the drum setup.
std::int64_t SetupTick(std::int32_t tempo, std::size_t i) {
  return TicksFor(AfterGsResetWait, tempo) + TicksFor(DrumSetupSpacing, tempo) * static_cast<std::int64_t>(i);
}
TMessageTime AtTick(std::int64_t tick, std::int32_t tempo) {
  return TMessageTime(std::chrono::nanoseconds(tick * TickNsAtOneBpm / tempo));
}

}  // namespace

int SetupBarsFor(std::int32_t tempo, std::size_t setupMessages) {
  if (setupMessages == 0) return 1;
  // The last message has its gap before the pattern too.
  const std::int64_t needed = SetupTick(tempo, setupMessages + 1);
  const std::int64_t bar = 4 * TMidiFileWriter::TicksPerQuarter;
  return static_cast<int>(std::max<std::int64_t>(1, (needed + bar - 1) / bar));
}

bool RenderExport(const TDrumPattern& pattern, const TExportLayout& layout, IRenderWriter& writer,
                  const TRenderProgress& progress, const TExportSends& sends) {
  TChangedOnlyOutput changedOnly(writer);  // as the port passes it on
  changedOnly.SetEnabled(sends.ChangedOnly);
  TSetupKept setupKept(changedOnly);
  IMidiOutput& output = sends.DrumSetup ? static_cast<IMidiOutput&>(setupKept) : changedOnly;
  TStepSequencer sequencer(pattern, output);
  output.Send(AfterPlay(0), ModuleReset(pattern.Module()));
  if (sends.DrumSetup) {
    // The kit first: a module sets a kit up afresh when it is chosen.
    const TPatternSnapshot snapshot = pattern.Snapshot();
    for (const TShortMessage kit : ModuleKitMessages(snapshot))
      setupKept.Setup().SendShort(AtTick(SetupTick(layout.Tempo, 0), layout.Tempo), kit);
    std::size_t i = 0;
    for (const TSysEx& message : ModuleDrumSetupMessages(snapshot))
      setupKept.Setup().Send(AtTick(SetupTick(layout.Tempo, ++i), layout.Tempo), message);
  }
  sequencer.Rewind();
  for (std::int64_t k = 0; k < layout.Steps; ++k) {
    if (k == 0)
      sequencer.FirstStepOfExport(layout.StepTime(k));
    else
      sequencer.StepTick(layout.StepTime(k));
    if (progress && !progress(k + 1, layout.Steps)) return false;
  }
  // The last bar ends here: what still sounds is closed, as at Stop.
  sequencer.Release(layout.End());
  output.SendShort(layout.End(), AllSoundOff);
  writer.Finish();
  return true;
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/drum_setup_get.h"

#include <chrono>
#include <functional>
#include <iostream>
#include <map>
#include <thread>
#include <vector>

#include "core/translation.h"
#include "files/file_writer.h"
#include "files/pattern_file.h"
#include "output/system_output.h"
#include "sequencer/drum_setup_reader.h"
#include "tools/console_boxes.h"
#include "tools/live_play.h"

namespace pulsimo {

namespace {

// Later calls made by a loop of this thread, each once its time has come.
class TLoopLaterCalls : public ILaterCalls {
 public:
  void CallAfter(std::chrono::nanoseconds after, std::function<void()> call) override {
    // The key is the due time, so begin() is the call due first; calls due at the same instant
    // keep the order they were added in.
    Calls_.emplace(std::chrono::steady_clock::now() + after, std::move(call));
  }
  void CancelAll() override { Calls_.clear(); }
  // Until no call waits.
  void Run() {
    // A call may add further calls, so emptiness is checked anew after each one; a chain of calls
    // keeps the loop going until its last link adds none.
    while (!Calls_.empty()) {
      const auto next = Calls_.begin();
      std::this_thread::sleep_until(next->first);
      // Taken out of the map before it runs: the call may itself use CallAfter or CancelAll, and
      // clearing the map must not destroy the function being executed.
      const std::function<void()> call = std::move(next->second);
      Calls_.erase(next);
      call();
    }
  }

 private:
  std::multimap<std::chrono::steady_clock::time_point, std::function<void()>> Calls_;
};

}  // namespace

int RunGetDrumSetup(const TGetDrumSetupOptions& options, std::ostream& err) {
  TConsoleBoxes boxes(err);
  TDrumPattern pattern;
  if (!OpenPattern(pattern, options.PatternFile, boxes)) return 1;
  const std::vector<int> notes = NotesOnTracks(pattern.Content());
  if (notes.empty()) {
    boxes.ShowMessage(_("No track has an instrument: there is no drum setup"));
    return 1;
  }

  TSystemOutput system = MakeSystemOutput({.PreloadSynth = false, .SynthFonts = {}, .KeyInput = true});
  TMidiPort port(*system.Service);
  // No reset: it would lose what is to be read.
  if (!OpenNamedDevice(port, options.Device, boxes)) return 1;
  // Each port with keys is listened to, whether or not a source is named.
  std::vector<TExclusiveInput*> inputs;
  bool connected = !options.Source;
  for (const TKeyPort& keys : system.KeyPorts) {
    if (keys.Keys) inputs.push_back(&keys.Keys->Exclusive());
    const std::string prefix = keys.System + ":";
    // The source must begin with the port's system and a colon: "JACK:client:port" matches the
    // system "JACK", and Connect gets "client:port".
    if (options.Source && options.Source->rfind(prefix, 0) == 0 && keys.Connect)
      connected = keys.Connect(options.Source->substr(prefix.size()));
  }
  if (!connected) {
    port.Close();
    boxes.ShowMessage(Format(_("Cannot connect %1 to Pulsimo:in"), {*options.Source}));
    return 1;
  }

  TLoopLaterCalls later;
  TDrumSetupReader reader(port, later);
  std::optional<TDrumSetupReading> read;
  reader.Read(notes, inputs, [&read](const TDrumSetupReading& r) { read = r; });
  // The waiting calls run here, on this thread, so the port, the inputs and the locals captured by
  // reference must live until it returns.
  later.Run();
  port.Close();
  err << DrumSetupReadingText(*read) << '\n';
  // With no value read, nothing is written, so an existing output file stays as it was.
  if (read->Values() == 0) return 1;
  pattern.SetContent(WithDrumSetupRead(pattern.Content(), *read));
  const std::string text = FormatPattern(pattern);
  if (options.Output) {
    ReplaceFileContents(*options.Output, text);
  } else {
    std::cout << text;
    // Flushed before the check, since a failed write of buffered text may show only then.
    std::cout.flush();
    if (!std::cout) return 1;
  }
  return 0;
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <filesystem>

#include "app/session.h"
#include "ui/main_window/form1_controls.h"

namespace pulsimo {

// The exports of the File menu (a MIDI file, a WAV, the drum setup as a
// .syx file) and Tools > Send drum setup. Each export is a file dialog named
// after the pattern, then its choices, then the file written whole from a
// copy of the pattern as it was.
class TExportActions {
 public:
  TExportActions(TForm1Controls& window, TSession& session) : Window_(window), Session_(session) {}

  void ExportMidiClick();
  // Rendered on a thread of its own behind a progress dialog that can cancel it.
  void ExportWavClick();
  void ExportDrumSetupClick();
  // A song chosen, then the copy to write with the pattern's drum setup in front of its first note.
  void ExportDrumSetupIntoSongClick();
  void SendDrumSetupClick();
  // The module's values into the tracks; the status bar says what came back.
  void GetDrumSetupClick();

 private:
  // What a MIDI file or a WAV holds, in the status bar: "Exported groove.wav: 4 bars, 13.6 s".
  void TellExported(const std::filesystem::path& file, int bars);
  // The export dialog for a file of one kind; empty when cancelled.
  // named: the name it offers, without the suffix; the pattern's by default.
  std::filesystem::path AskExportFile(const QString& title, const QString& filter, const QString& suffix,
                                      const QString& named = {});

  TForm1Controls& Window_;
  TSession& Session_;
};

}  // namespace pulsimo

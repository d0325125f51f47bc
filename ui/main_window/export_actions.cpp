// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/export_actions.h"

#include <QCoreApplication>
#include <optional>

#include <stdexcept>

#include "app/song_drum_setup_export.h"
#include "core/whole_number.h"

#include "ui/main_window/export_bars.h"
#include "ui/main_window/export_progress.h"
#include "ui/main_window/file_dialogs.h"

namespace pulsimo {

namespace {
// Carries out the export commands and the two that exchange drum settings with a module. The four
// exports share one file dialog, reached through AskExportFile, and stop without writing once a
// dialog is cancelled. After that the session does the work and the outcome goes to the status bar
// through Window_.Tell. Nothing is kept here between calls; the pattern, its file and the playing
// state are read from the session each time.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TForm1)
};
}  // namespace

// The one dialog serves every export, so title, filter and suffix are set again on each call; a
// value left out would linger from the export before.
std::filesystem::path TExportActions::AskExportFile(const QString& title, const QString& filter, const QString& suffix,
                                                    const QString& named) {
  QFileDialog& dialog = *Window_.ExportDialog;
  dialog.setWindowTitle(title);
  dialog.setNameFilter(filter);
  dialog.setDefaultSuffix(suffix);
  TDocument& document = Session_.Document();
  StartIn(dialog, document);
  // Named after the pattern.
  const auto& file = document.File();
  // The offered name is the caller's, else the pattern file's stem, else "Untitled". A pattern
  // groove.txt exported with suffix "mid" is offered as groove.mid.
  dialog.selectFile((!named.isEmpty() ? named : file ? FromPath(file->stem()) : TTexts::tr("Untitled")) + "." + suffix);
  return ChosenFile(dialog, document);
}

void TExportActions::ExportMidiClick() {
  const QString title = TTexts::tr("Export MIDI file");
  const std::filesystem::path file = AskExportFile(title, TTexts::tr("MIDI files (*.mid)"), "mid");
  if (file.empty()) return;
  // A cancelled choice is an empty optional, so Run is not reached and no success is told.
  if (const std::optional<TExportChoice> choice = AskExportChoice(Window_.Window, title, false))
    if (Session_.Export(TRenderFormat::Midi, file, *choice).Run()) TellExported(file, choice->Bars);
}

void TExportActions::TellExported(const std::filesystem::path& file, int bars) {
  // The bars' length at the pattern's tempo, as the export lays them out.
  const std::optional<std::int64_t> tempo = ParseWholeNumber(Session_.Pattern().Tempo());
  // Four beats a bar at 60 / tempo seconds each: 4 bars at 120 give 4 * 4 * 60 / 120 = 8.0 s. A
  // tempo that does not parse, or is zero or less, gives 0 instead of a division by zero.
  const double seconds = tempo && *tempo > 0 ? bars * 4 * 60.0 / static_cast<double>(*tempo) : 0;
  const QString name = FromPath(file.filename()), length = QString::number(seconds, 'f', 1);
  // The one-bar text has no placeholder for the count, so its %2 is the length, where the other
  // text has the length as %3.
  Window_.Tell(bars == 1 ? TTexts::tr("Exported %1: 1 bar, %2 s").arg(name, length)
                         : TTexts::tr("Exported %1: %2 bars, %3 s").arg(name).arg(bars).arg(length));
}

void TExportActions::ExportWavClick() {
  const QString title = TTexts::tr("Export WAV");
  const std::filesystem::path file = AskExportFile(title, TTexts::tr("WAV files (*.wav)"), "wav");
  if (file.empty()) return;
  const std::optional<TExportChoice> choice = AskExportChoice(Window_.Window, title, true);
  if (!choice) return;
  std::string notice;
  // False covers both a cancelled and a failed export. The failure has already been shown by the
  // call, so nothing more is said here.
  if (!RunExportWithProgress(Window_.Window, Session_.Export(TRenderFormat::Wav, file, *choice), Session_.Boxes(),
                             notice))
    return;
  TellExported(file, choice->Bars);
  // What it should know of the mix (samples clipped, a kit missing) tells over that.
  if (!notice.empty()) Window_.Tell(QString::fromStdString(notice).replace('\n', "; "));
}

void TExportActions::ExportDrumSetupClick() {
  // Asked before the dialog opens, so that nobody picks a file name for a setup that does not
  // exist.
  if (!Session_.HasDrumSetup()) {
    Window_.Tell(TTexts::tr("No track has an instrument: there is no drum setup"));
    return;
  }
  const std::filesystem::path file =
      AskExportFile(TTexts::tr("Export drum setup"), TTexts::tr("GS system exclusive files (*.syx)"), "syx");
  // The empty choice stands for the defaults: no bars or format are asked for with this kind of
  // file.
  if (!file.empty() && Session_.Export(TRenderFormat::DrumSetup, file, {}).Run())
    Window_.Tell(TTexts::tr("Exported %1: the drum setup").arg(FromPath(file.filename())));
}

void TExportActions::ExportDrumSetupIntoSongClick() {
  if (!Session_.HasDrumSetup()) {
    Window_.Tell(TTexts::tr("No track has an instrument: there is no drum setup"));
    return;
  }
  QFileDialog& songs = *Window_.SongDialog;
  StartIn(songs, Session_.Document());
  const std::filesystem::path song = ChosenFile(songs, Session_.Document());
  if (song.empty()) return;
  // The copy offered beside the song, named after it and the pattern.
  const auto& pattern = Session_.Document().File();
  // Song tune.mid and pattern groove give "tune - groove"; AskExportFile then adds ".mid".
  const QString named = FromPath(song.stem()) + " - " + (pattern ? FromPath(pattern->stem()) : TTexts::tr("Untitled"));
  const std::filesystem::path file =
      AskExportFile(TTexts::tr("Export drum setup into a MIDI file"), TTexts::tr("MIDI files (*.mid)"), "mid", named);
  if (file.empty()) return;
  // Only a std::runtime_error becomes a message here; other exceptions pass on to the caller.
  try {
    Window_.Tell(QString::fromStdString(ExportDrumSetupIntoSong(Session_.Pattern().Snapshot(), song, file)));
  } catch (const std::runtime_error& e) {
    Session_.Boxes().ShowMessage(e.what());
  }
}

void TExportActions::GetDrumSetupClick() {
  // A second click while a reading is under way is ignored, as is one during playback.
  if (Session_.Playing() || Session_.GettingDrumSetup()) return;
  // Told before the request, since an answer returned at once must replace this text and not be
  // overwritten by it.
  Window_.Tell(TTexts::tr("Reading the drum setup from the module..."));
  // The callback captures this, so this object must still exist whenever the session calls it.
  const std::optional<std::string> now =
      Session_.GetDrumSetup([this](const std::string& read) { Window_.Tell(QString::fromStdString(read)); });
  if (now) Window_.Tell(QString::fromStdString(*now));
}

void TExportActions::SendDrumSetupClick() {
  if (Session_.Playing()) return;
  const TDrumSetupSent sent = Session_.SendDrumSetup();
  // Unlike the exports, this finds out from the result, after the call, that there was no setup to
  // send.
  if (!sent.Sent) {
    Window_.Tell(TTexts::tr("No track has an instrument: there is no drum setup"));
    return;
  }
  Window_.Tell(TTexts::tr("Drum setup sent: the kit and %1 messages, %2 ms apart")
                   .arg(sent.Messages)
                   .arg(static_cast<int>(sent.Gap.count())));
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>

#include "app/session.h"
#include "ui/main_window/form1_controls.h"

namespace pulsimo {

// The File and Edit menus: the pattern as a document (new, open, save, the
// recent files, a file dropped on the window), undo and redo, and the
// window's title; a pattern with unsaved changes is asked about before it is
// set aside.
class TFileActions {
 public:
  TFileActions(TForm1Controls& window, TSession& session);
  ~TFileActions();
  TFileActions(const TFileActions&) = delete;
  TFileActions& operator=(const TFileActions&) = delete;

  void NewClick();
  void OpenClick();
  // Opens a pattern file as Open does once its dialog gave the file.
  void OpenFile(const std::filesystem::path& file);
  // A file of the recent files; one no longer there goes from the list.
  void OpenRecent(const std::filesystem::path& file);
  // An example pattern, as a new pattern of its own.
  void OpenExample(const std::filesystem::path& file);
  // File > Import drum part from a MIDI file..., and the import once its dialog gave the file.
  void ImportDrumPartClick();
  void ImportDrumPart(const std::filesystem::path& file);
  // A file dropped on the window, once the drop is over.
  void Dropped(const std::filesystem::path& file);
  // Save writes the pattern's own file at once; only a new pattern asks for a name.
  void SaveClick();
  void SaveAsClick();
  void ClearClick();
  void UndoClick() { Session_.History().Undo(); }
  void RedoClick() { Session_.History().Redo(); }

  // Asks about unsaved changes (Save, Discard, Cancel); true when the pattern may be replaced.
  bool MaySetPatternAside();

 private:
  // Save's dialog and the save; true once saved.
  bool SaveToChosenFile();
  void SaveTo(const std::filesystem::path& file);
  void ShowHistory();
  void ShowRecentFiles();
  void ShowExamples();

  TForm1Controls& Window_;
  TSession& Session_;
  TDocument& Document_;
};

}  // namespace pulsimo

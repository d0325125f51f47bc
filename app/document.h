// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/edit_history.h"
#include "core/message_boxes.h"
#include "files/program_settings.h"

namespace pulsimo {

// The pattern as a document: the file it was last opened from or saved to,
// whether it still holds what that file holds, the recent files and the
// folder the file dialogs start in. Every change goes through the history,
// so New, Open and Clear are steps of undo.
//
// Threads: the user-interface thread only.
class TDocument {
 public:
  // examples: the folder of the example patterns installed with the program.
  TDocument(TEditHistory& history, TProgramSettings& settings, IMessageBoxes& boxes, std::filesystem::path examples)
      : History_(history), Settings_(settings), Boxes_(boxes), Examples_(std::move(examples)) {}

  // The pattern's file; none for a new pattern.
  const std::optional<std::filesystem::path>& File() const { return File_; }
  bool Modified() const { return History_.Modified(); }

  // A new pattern: empty, or the basic kit when the settings say so.
  void New();
  void Clear();
  // Reads the file into the pattern; a failure is shown, and what was read
  // stays applied as far as it went. True when the whole file was read: it is
  // then the pattern's file.
  bool Open(const std::filesystem::path& file);
  // Whether the file holds system exclusive messages (a .syx) rather than a pattern.
  static bool IsDrumSetupFile(const std::filesystem::path& file);
  // Sets the values of the tracks whose notes the file's GS drum setup
  // messages name, as one step of undo; the pattern's file stays its own.
  // Returns what was read, for the status bar; none when the file gives no
  // drum setup, which is then shown, and the pattern is as it was.
  std::optional<std::string> OpenDrumSetup(const std::filesystem::path& file);
  // A song's drum part as a new pattern of its own (saving it asks for a
  // name), as one step of undo. Returns what was taken and what left, for the
  // status bar; none when the file gives no drum part, which is then shown,
  // and the pattern is as it was.
  std::optional<std::string> ImportDrumPart(const std::filesystem::path& file);
  // Whether a file of the recent files is no longer there; then it is told,
  // and goes from the list.
  bool ForgetIfGone(const std::filesystem::path& file);
  // The example patterns, by name; and one opened as a new pattern of its
  // own, so that saving it asks for a name (false: it could not be read).
  std::vector<std::filesystem::path> Examples() const;
  bool OpenExample(const std::filesystem::path& file);
  // Writes the pattern to file, which becomes its file. Throws std::runtime_error
  // with the message to show when it cannot be written.
  void SaveTo(const std::filesystem::path& file);

  // The recent files, newest first.
  std::vector<std::string> RecentFiles() const { return Settings_.RecentFiles(); }
  // Where a file dialog starts: the pattern's folder, else the last one
  // used, else the examples' folder; empty: anywhere.
  std::filesystem::path StartFolder() const;
  void RememberFolder(const std::filesystem::path& folder) { Settings_.SetLastFolder(folder.string()); }

 private:
  // The file opened or saved goes to the top of the recent files.
  void Remember(const std::filesystem::path& file);

  TEditHistory& History_;
  TProgramSettings& Settings_;
  IMessageBoxes& Boxes_;
  const std::filesystem::path Examples_;
  std::optional<std::filesystem::path> File_;
};

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/document.h"

#include <algorithm>
#include <cerrno>

#include "core/default_drum_params.h"
#include "core/system_reason.h"
#include "files/midi_file_read.h"
#include "files/pattern_file.h"
#include "midi/drum_part_import.h"

namespace pulsimo {

// Moves patterns between files and the edit history, and keeps the recent files and the last
// folder up to date. Content changes run inside History_.Edit; File_ names the file a save may go
// back to, and is empty for a pattern without one. Where a load or save marks the pattern saved,
// MarkSaved comes after the change, so the mark falls on the state just loaded or written.
void TDocument::New() {
  const bool basicKit = Settings_.StartWithBasicKit();
  History_.Edit([&](TDrumPattern& p) { p.SetContent(NewPatternContent(basicKit)); });
  File_.reset();
  History_.MarkSaved();
}

void TDocument::Clear() {
  History_.Edit([](TDrumPattern& p) { p.Clear(); });
}

bool TDocument::Open(const std::filesystem::path& file) {
  bool opened = false;
  History_.Edit([&](TDrumPattern& p) { opened = OpenPattern(p, file, Boxes_); });
  // After a failed read, File_, the saved mark and the recent files stay as they were.
  if (!opened) return false;
  File_ = file;
  History_.MarkSaved();
  Remember(file);
  return true;
}

bool TDocument::IsDrumSetupFile(const std::filesystem::path& file) {
  return MidiFileKindOf(file) == TMidiFileKind::SystemExclusive;
}

std::optional<std::string> TDocument::OpenDrumSetup(const std::filesystem::path& file) {
  std::string why;
  // Read before any edit, so a file without a setup makes no step of undo. The current content
  // goes in because the result replaces the whole content.
  const std::optional<TDrumSetupImport> import = ReadDrumSetupFile(file, History_.Pattern().Content(), &why);
  if (!import) {
    Boxes_.ShowMessage(CannotOpenFileText(file, why));
    return std::nullopt;
  }
  History_.Edit([&](TDrumPattern& p) { p.SetContent(import->Content); });
  return DrumSetupImportText(*import, file.filename().string());
}

std::optional<std::string> TDocument::ImportDrumPart(const std::filesystem::path& file) {
  std::string why;
  std::optional<TDrumPartImport> import;
  // Either stage can fail, and both write their reason to why. The pulsimo:: is needed: the member
  // of the same name hides the free function.
  if (const std::optional<TMidiFile> song = ReadSongFile(file, &why)) import = pulsimo::ImportDrumPart(*song, &why);
  if (!import) {
    Boxes_.ShowMessage(CannotOpenFileText(file, why));
    return std::nullopt;
  }
  File_.reset();
  History_.Edit([&](TDrumPattern& p) { p.SetContent(import->Content); });
  return DrumPartImportText(*import);
}

bool TDocument::ForgetIfGone(const std::filesystem::path& file) {
  std::error_code ec;
  // A path that is merely missing leaves ec clear, so ENOENT supplies the reason below.
  if (std::filesystem::exists(file, ec)) return false;
  // Why it is not there: gone, or a loop of links, say.
  Boxes_.ShowMessage(CannotOpenFileText(file, SystemReasonText(ec ? ec.value() : ENOENT)));
  std::vector<std::string> files = Settings_.RecentFiles();
  // Matches the exact text, so file must be spelled as the list has it.
  std::erase(files, file.string());
  Settings_.SetRecentFiles(files);
  return true;
}

void TDocument::SaveTo(const std::filesystem::path& file) {
  // First, because it throws on failure: File_, the saved mark and the recent files then stay
  // unchanged.
  SavePattern(History_.Pattern(), file);
  File_ = file;
  History_.MarkSaved();
  Remember(file);
}

void TDocument::Remember(const std::filesystem::path& file) {
  std::error_code ec;
  const std::filesystem::path absolute = std::filesystem::absolute(file, ec);
  const std::filesystem::path& named = ec ? file : absolute;
  // One spelling for each file keeps the list free of doubles: /kits/a/../b.dat becomes
  // /kits/b.dat. If no absolute path can be made, the path is used as given.
  const std::string name = named.lexically_normal().string();
  std::vector<std::string> files = Settings_.RecentFiles();
  std::erase(files, name);
  files.insert(files.begin(), name);
  Settings_.SetRecentFiles(files);
  Settings_.SetLastFolder(named.parent_path().string());
}

std::filesystem::path TDocument::StartFolder() const {
  // A bare file name has no parent and falls through to the last folder.
  if (File_ && File_->has_parent_path()) return File_->parent_path();
  if (const std::string last = Settings_.LastFolder(); !last.empty()) return last;
  std::error_code ec;
  return std::filesystem::is_directory(Examples_, ec) ? Examples_ : std::filesystem::path();
}

std::vector<std::filesystem::path> TDocument::Examples() const {
  std::vector<std::filesystem::path> files;
  std::error_code ec;
  // The ec forms do not throw: a folder that cannot be read gives an empty list, and an error
  // midway ends the walk with what was found.
  for (auto it = std::filesystem::directory_iterator(Examples_, ec); !ec && it != std::filesystem::directory_iterator();
       it.increment(ec))
    if (it->path().extension() == ".dat") files.push_back(it->path());
  std::sort(files.begin(), files.end());
  return files;
}

// Unlike Open, this does not call Remember, so examples stay out of the recent files and leave the
// last folder alone.
bool TDocument::OpenExample(const std::filesystem::path& file) {
  bool opened = false;
  History_.Edit([&](TDrumPattern& p) { opened = OpenPattern(p, file, Boxes_); });
  if (!opened) return false;
  File_.reset();  // the example stays as installed: a save asks for a name of the user's
  History_.MarkSaved();
  return true;
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/program_settings.h"

#include <stdexcept>

#include "core/translation.h"

#include "files/file_writer.h"
#include "files/folder_lock.h"

namespace pulsimo {

namespace {

// The names the settings have always been kept under.
constexpr const char* DeviceSection = "dev";
constexpr const char* DeviceIndexKey = "num";
constexpr const char* DeviceNameKey = "gakki";
constexpr const char* SynthSection = "synth";
constexpr const char* SoundFontKey = "soundfont";
constexpr const char* WindowSection = "window";
constexpr const char* AuditionKey = "audition_on_choice";
constexpr const char* BasicKitKey = "basic_kit";
constexpr const char* ChangedOnlyKey = "changed_only";
constexpr const char* FollowTransportKey = "follow_transport";
constexpr const char* ModuleKey = "module";
constexpr const char* LastFolderKey = "last_folder";
constexpr const char* RecentSection = "recent";
constexpr const char* InputSection = "input";
constexpr const char* InputOnKey = "enabled";
constexpr const char* InputSourceKey = "source";

// Counts from 1 in the file: index 0 is "file1", index 7 is "file8".
std::string RecentKey(int i) { return "file" + std::to_string(i + 1); }

// A value is one line of the file.
bool FitsOneLine(std::string_view value) { return value.find_first_of("\r\n") == std::string_view::npos; }

}  // namespace

void TProgramSettings::Load() {
  std::error_code ec;
  // An error while looking is not taken for a missing file, so it does not count as a first run.
  FirstRun_ = !std::filesystem::exists(File_, ec) && !ec;
  Document_ = TSettingsFile::Load(File_, &Refused_);
}

std::optional<std::string> TProgramSettings::ReadProblem() const {
  if (Refused_.empty()) return std::nullopt;
  return Format(_("The settings file \"%1\" cannot be read: %2. The settings are not saved this time."),
                {File_.string(), Refused_});
}

// Records a change twice: in Document_, so that the getters give it at once, and in Changes_,
// which Save replays on the file. No value means that the key is removed.
void TProgramSettings::Change(std::string_view section, std::string_view key, std::optional<std::string> value) {
  if (value && !FitsOneLine(*value)) return;  // a key is one line of the file: such a value is not kept
  if (value)
    Document_.WriteString(section, key, *value);
  else
    Document_.Remove(section, key);
  for (TChange& c : Changes_)
    if (c.Section == section && c.Key == key) {
      // A key has one entry, which takes the latest value; setting a flag on and off again leaves
      // a single "0" to write.
      c.Value = std::move(value);
      return;
    }
  Changes_.push_back({std::string(section), std::string(key), std::move(value)});
}

// Merges instead of writing Document_: the file is read again and only the entries of Changes_ are
// put on top. If another program has changed "module" since Load and this one changed only
// "last_folder", both choices end up in the file.
void TProgramSettings::Save() {
  if (!Refused_.empty()) return;  // what could not be read is kept as it is
  std::error_code ec;
  if (File_.has_parent_path()) std::filesystem::create_directories(File_.parent_path(), ec);
  if (ec) throw std::runtime_error(CannotSaveFileText(File_, SystemReasonText(ec.value())));
  // Taken after the folder is made, since the lock is on that folder, and held to the end of the
  // function, so that reading, merging and writing are one step for programs that take the same
  // lock. A bare file name has no parent path, hence ".".
  const TFolderLock lock(File_.has_parent_path() ? File_.parent_path() : std::filesystem::path("."));
  std::string refused;
  TSettingsFile now = TSettingsFile::Load(File_, &refused);
  // Thrown before anything is written; going on would put an empty document with just this run's
  // changes in the file's place.
  if (!refused.empty()) throw std::runtime_error(CannotSaveFileText(File_, refused));
  for (const TChange& c : Changes_)
    if (c.Value)
      now.WriteString(c.Section, c.Key, *c.Value);
    else
      now.Remove(c.Section, c.Key);
  now.Save(File_);
  // Reached only when the write succeeded. From here the getters also give what other programs had
  // written. Changes_ is kept, so a later Save puts this run's choices on top once more.
  Document_ = std::move(now);
}

void TProgramSettings::MoveTo(const std::filesystem::path& file) {
  // Comes first so that Document_ holds the old file's present settings merged with this run's
  // changes. After a refused read it returns without writing, and Document_ is then the defaults
  // plus those changes.
  Save();
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  if (ec) throw std::runtime_error(CannotSaveFileText(file, SystemReasonText(ec.value())));
  {
    const TFolderLock lock(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
    // Writes the whole document, not a merge: settings already in the new file are replaced.
    Document_.Save(file);
  }
  // The members change only after the last step that can throw, so a failure leaves this object on
  // its old file. The new file already holds the changes, so the list starts empty, and the old
  // file's refusal no longer stops Save.
  File_ = file;
  Changes_.clear();
  Refused_.clear();
}

TProgramSettings::TDevice TProgramSettings::Device() const {
  const TDevice defaults;
  return {Document_.ReadInteger(DeviceSection, DeviceIndexKey, defaults.Index),
          Document_.ReadString(DeviceSection, DeviceNameKey, defaults.Name)};
}

void TProgramSettings::SetDevice(std::int32_t index, std::string_view name) {
  Change(DeviceSection, DeviceIndexKey, std::to_string(index));
  Change(DeviceSection, DeviceNameKey, std::string(name));
}

std::string TProgramSettings::SoundFont() const { return Document_.ReadString(SynthSection, SoundFontKey, ""); }

void TProgramSettings::SetSoundFont(std::string_view file) { Change(SynthSection, SoundFontKey, std::string(file)); }

// Removes the key instead of storing an empty text; the removal is kept in Changes_, so Save also
// takes the key out of the file.
void TProgramSettings::ForgetSoundFont() { Change(SynthSection, SoundFontKey, std::nullopt); }

// Any whole number but 0 is on, so "2" counts as on; a missing key or a value that is no whole
// number gives the default.
bool TProgramSettings::Flag(std::string_view key, bool byDefault) const {
  return Document_.ReadInteger(WindowSection, key, byDefault ? 1 : 0) != 0;
}

bool TProgramSettings::AuditionOnChoice() const { return Flag(AuditionKey, true); }

void TProgramSettings::SetAuditionOnChoice(bool on) { Change(WindowSection, AuditionKey, on ? "1" : "0"); }

bool TProgramSettings::StartWithBasicKit() const { return Flag(BasicKitKey, false); }

void TProgramSettings::SetStartWithBasicKit(bool on) { Change(WindowSection, BasicKitKey, on ? "1" : "0"); }

bool TProgramSettings::ChangedOnly() const { return Flag(ChangedOnlyKey, false); }

void TProgramSettings::SetChangedOnly(bool on) { Change(WindowSection, ChangedOnlyKey, on ? "1" : "0"); }

bool TProgramSettings::FollowTransport() const { return Flag(FollowTransportKey, false); }

void TProgramSettings::SetFollowTransport(bool on) { Change(WindowSection, FollowTransportKey, on ? "1" : "0"); }

TModuleProfile TProgramSettings::Module() const {
  // Only the exact text "xg" selects XG; a missing key or any other text gives GS.
  return Document_.ReadString(WindowSection, ModuleKey, "gs") == "xg" ? TModuleProfile::Xg : TModuleProfile::Gs;
}

void TProgramSettings::SetModule(TModuleProfile module) {
  Change(WindowSection, ModuleKey, module == TModuleProfile::Xg ? "xg" : "gs");
}

std::vector<std::string> TProgramSettings::RecentFiles() const {
  std::vector<std::string> files;
  for (int i = 0; i < MaxRecentFiles; ++i) {
    // Empty slots are skipped, so the list has no gaps even when the file's numbering has.
    std::string file = Document_.ReadString(RecentSection, RecentKey(i), "");
    if (!file.empty()) files.push_back(std::move(file));
  }
  return files;
}

void TProgramSettings::SetRecentFiles(const std::vector<std::string>& files) {
  int i = 0;
  // The index moves on only for a path that is kept. FitsOneLine is asked here too, because Change
  // would drop such a path silently and its slot would keep the old one.
  for (const std::string& file : files)
    if (i < MaxRecentFiles && !file.empty() && FitsOneLine(file)) Change(RecentSection, RecentKey(i++), file);
  // Clears the slots left over from a longer list: with 3 paths kept, "file4" to "file8" are
  // removed.
  for (; i < MaxRecentFiles; ++i) Change(RecentSection, RecentKey(i), std::nullopt);
}

std::string TProgramSettings::LastFolder() const { return Document_.ReadString(WindowSection, LastFolderKey, ""); }

void TProgramSettings::SetLastFolder(std::string_view folder) {
  Change(WindowSection, LastFolderKey, std::string(folder));
}

// Read directly, since Flag looks only in the window section; on when the key is missing.
bool TProgramSettings::MidiInput() const { return Document_.ReadInteger(InputSection, InputOnKey, 1) != 0; }

void TProgramSettings::SetMidiInput(bool on) { Change(InputSection, InputOnKey, on ? "1" : "0"); }

std::string TProgramSettings::InputSource() const { return Document_.ReadString(InputSection, InputSourceKey, ""); }

void TProgramSettings::SetInputSource(std::string_view source) {
  Change(InputSection, InputSourceKey, std::string(source));
}

}  // namespace pulsimo

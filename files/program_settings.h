// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/drum_pattern.h"
#include "files/settings_file.h"

namespace pulsimo {

// The program's settings: its one file, the keys in it and their defaults.
// Read once at start-up (Load), changed by whoever owns a setting, and
// written back at close (Save): only the keys this program changed go into
// the file as it is at that moment, under a lock on its folder, so two
// programs that share the file keep each other's choices, and every section
// and key the program does not know is kept as it was.
//
// Threads: the user-interface thread only.
class TProgramSettings {
 public:
  explicit TProgramSettings(std::filesystem::path file) : File_(std::move(file)) {}

  const std::filesystem::path& File() const { return File_; }
  // Reads the file; one that does not exist or cannot be read gives the
  // defaults. One that cannot be read is never replaced: this run saves no
  // settings, and ReadProblem says so.
  void Load();
  // Writes this program's changes into the file as it is now, creating its
  // folder first; a failure leaves the old file whole and throws
  // std::runtime_error naming the file and the system's reason. Nothing is
  // written when the file could not be read at start-up.
  void Save();
  // Saves, then goes on in another file (a session manager's new session):
  // it gets every setting as it is now, written whole at once, and takes this
  // run's changes from then on. Throws as Save does; on a failure the
  // settings stay in their file.
  void MoveTo(const std::filesystem::path& file);
  // Why the file could not be read at start-up, and that the settings will
  // not be saved this time; none when it was read (or did not exist).
  std::optional<std::string> ReadProblem() const;
  // Whether there was no settings file at start-up: the program's first run.
  bool FirstRun() const { return FirstRun_; }

  // The device list's entry chosen, by index and by name (index 0, "none" by default).
  struct TDevice {
    std::int32_t Index = 0;
    std::string Name = "none";
  };
  TDevice Device() const;
  void SetDevice(std::int32_t index, std::string_view name);

  // The SoundFont the user chose for the built-in synth; empty: the installed ones.
  std::string SoundFont() const;
  void SetSoundFont(std::string_view file);
  // Back to the installed ones: the key goes from the file.
  void ForgetSoundFont();

  // Whether choosing an instrument or a kit while stopped plays it once (on by default).
  bool AuditionOnChoice() const;
  void SetAuditionOnChoice(bool on);
  // Whether a new pattern starts with a basic kit on tracks 1-4 (off by default).
  bool StartWithBasicKit() const;
  void SetStartWithBasicKit(bool on);
  // Whether a hit sends only the values the device was not last sent (off by default).
  bool ChangedOnly() const;
  void SetChangedOnly(bool on);
  // Whether play starts, stops and steps with the JACK transport (off by default).
  bool FollowTransport() const;
  void SetFollowTransport(bool on);
  // The module the program speaks to: "gs" (the default) or "xg".
  TModuleProfile Module() const;
  void SetModule(TModuleProfile module);

  // Whether keys received on "Pulsimo:in" are heard (on by default), and the
  // source connected to it at start-up ("JACK:client:port", "ALSA:client:port"; empty: none).
  bool MidiInput() const;
  void SetMidiInput(bool on);
  std::string InputSource() const;
  void SetInputSource(std::string_view source);

  // The pattern files opened or saved last, the newest first, at most MaxRecentFiles.
  static constexpr int MaxRecentFiles = 8;
  std::vector<std::string> RecentFiles() const;
  void SetRecentFiles(const std::vector<std::string>& files);
  // The folder a file dialog last went to; empty at first.
  std::string LastFolder() const;
  void SetLastFolder(std::string_view folder);

 private:
  struct TChange {
    std::string Section, Key;
    std::optional<std::string> Value;  // none: removed
  };
  void Change(std::string_view section, std::string_view key, std::optional<std::string> value);
  bool Flag(std::string_view key, bool byDefault) const;

  std::filesystem::path File_;
  TSettingsFile Document_;
  std::string Refused_;  // why the file could not be read at start-up
  bool FirstRun_ = false;
  std::vector<TChange> Changes_;  // since start-up, the latest of each key
};

}  // namespace pulsimo

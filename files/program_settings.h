// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "files/settings_file.h"

namespace pulsimo {

// The program's settings: its one file, the keys in it and their defaults.
// Read once at start-up (Load), changed by whoever owns a setting, and
// written back whole at close (Save); every section and key the program does
// not know is kept as it was.
//
// Threads: the user-interface thread only.
class TProgramSettings {
 public:
  explicit TProgramSettings(std::filesystem::path file) : File_(std::move(file)) {}

  const std::filesystem::path& File() const { return File_; }
  // Reads the file; one that does not exist or cannot be read gives the defaults.
  void Load();
  // Replaces the file whole, creating its folder first; a failure leaves the
  // old file whole and throws std::runtime_error naming the file and the
  // system's reason. A change or a Save before any Load reads the file first,
  // so what it holds is kept.
  void Save();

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

 private:
  void LoadOnce();

  std::filesystem::path File_;
  TSettingsFile Document_;
  bool Loaded_ = false;
};

}  // namespace pulsimo

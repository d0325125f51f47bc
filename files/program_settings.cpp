// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/program_settings.h"

namespace pulsimo {

namespace {

// The names the settings have always been kept under.
constexpr const char* DeviceSection = "dev";
constexpr const char* DeviceIndexKey = "num";
constexpr const char* DeviceNameKey = "gakki";
constexpr const char* SynthSection = "synth";
constexpr const char* SoundFontKey = "soundfont";

}  // namespace

void TProgramSettings::Load() {
  Document_ = TSettingsFile::Load(File_);
  Loaded_ = true;
}

void TProgramSettings::LoadOnce() {
  if (!Loaded_) Load();
}

void TProgramSettings::Save() {
  LoadOnce();
  Document_.Save(File_);
}

TProgramSettings::TDevice TProgramSettings::Device() const {
  const TDevice defaults;
  return {Document_.ReadInteger(DeviceSection, DeviceIndexKey, defaults.Index),
          Document_.ReadString(DeviceSection, DeviceNameKey, defaults.Name)};
}

void TProgramSettings::SetDevice(std::int32_t index, std::string_view name) {
  LoadOnce();
  Document_.WriteInteger(DeviceSection, DeviceIndexKey, index);
  Document_.WriteString(DeviceSection, DeviceNameKey, name);
}

std::string TProgramSettings::SoundFont() const { return Document_.ReadString(SynthSection, SoundFontKey, ""); }

void TProgramSettings::SetSoundFont(std::string_view file) {
  LoadOnce();
  Document_.WriteString(SynthSection, SoundFontKey, file);
}

}  // namespace pulsimo

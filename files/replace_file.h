#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace pulsimo {

// "ファイル「<file>」を保存できません: <reason>"
std::string CannotSaveFileText(const std::filesystem::path& file, std::string_view reason);

// The system's reason for an errno value, in Japanese for the failures a save
// meets; others in the system's own words.
std::string SystemReasonText(int error);

// Replaces a file's whole content so that it is never seen half written: the
// bytes go to a new file beside it, which is flushed to disk and then renamed
// over it. A symbolic link is followed, and stays. An existing file that may
// not be written is refused, as a plain write would be. On failure throws
// std::runtime_error with CannotSaveFileText and the system's reason; the old
// file is then untouched and no new file is left behind.
void ReplaceFileContents(const std::filesystem::path& file, std::string_view bytes);

}  // namespace pulsimo

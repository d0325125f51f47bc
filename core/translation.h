// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

namespace pulsimo {

// The program's texts are written in English and translated through gettext's
// catalogue "pulsimo" (translations/<language>.po). The window uses the same
// language for its Qt texts, so one screen never mixes two.

inline constexpr const char* TextDomain = "pulsimo";

// The user's language's text for an English text; the English one when the
// catalogue has none or none is bound.
const char* _(const char* english);

// A translated text with %1..%9 replaced by the arguments, in the order the
// translation puts them.
std::string Format(std::string_view text, std::initializer_list<std::string_view> args);

// How the translated texts come: as UTF-8 (the window, which hands them to
// Qt), or in the character set of the user's locale (a terminal's tool).
enum class TTextEncoding { Utf8, Locale };

// Takes the user's locale for messages and binds the catalogue found under
// folder (laid out as <folder>/<language>/LC_MESSAGES/pulsimo.mo). Call once,
// before any thread that shows text starts.
void UseTranslations(const std::filesystem::path& folder, TTextEncoding encoding = TTextEncoding::Utf8);

// The running program's data folder, installed or in the build tree: share/
// beside the folder of its executable. Its catalogues are in share/locale.
std::filesystem::path ProgramShareFolder();

// The language of the catalogue in use ("ja"), or "" when the texts are the
// English ones.
std::string CatalogueLanguage();

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/translation.h"

#include <libintl.h>

#include <clocale>

namespace pulsimo {

const char* _(const char* english) { return dgettext(TextDomain, english); }

std::string Format(std::string_view text, std::initializer_list<std::string_view> args) {
  std::string out;
  out.reserve(text.size() + 32);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9') {
      const std::size_t n = static_cast<std::size_t>(text[i + 1] - '1');
      if (n < args.size()) {
        out += *(args.begin() + n);
        ++i;
        continue;
      }
    }
    out += text[i];
  }
  return out;
}

void UseTranslations(const std::filesystem::path& folder, TTextEncoding encoding) {
  // Messages and characters only: numbers are read and written the same in every locale.
  std::setlocale(LC_MESSAGES, "");
  std::setlocale(LC_CTYPE, "");
  bindtextdomain(TextDomain, folder.c_str());
  // Otherwise gettext converts to the locale's own character set (EUC-JP, say).
  if (encoding == TTextEncoding::Utf8) bind_textdomain_codeset(TextDomain, "UTF-8");
}

std::filesystem::path ProgramShareFolder() {
  std::error_code error;
  const std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", error);
  return executable.parent_path().parent_path() / "share";
}

std::string CatalogueLanguage() {
  // The catalogue's header is the translation of the empty text.
  const std::string_view header = dgettext(TextDomain, "");
  constexpr std::string_view Key = "\nLanguage: ";
  const std::string text = "\n" + std::string(header);
  const std::size_t at = text.find(Key);
  if (at == std::string::npos) return {};
  const std::size_t start = at + Key.size();
  const std::size_t end = text.find_first_of("\n \t", start);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace pulsimo

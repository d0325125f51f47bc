// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/startup/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>

#include "core/translation.h"
#include "core/version_text.h"
#include "ui/startup/window_translations.h"

namespace pulsimo {

namespace {

// The command line's texts, translated with the window's.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TCommandLine)
};

void Print(std::FILE* to, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), to);
}

// Whether a display is named as Qt would look for one: a platform in
// QT_QPA_PLATFORM, or a Wayland or X11 display.
bool DisplayNamed() {
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

}  // namespace

std::filesystem::path RawArgument(int argc, char** argv, const QString& decoded) {
  for (int i = 1; i < argc; ++i)
    if (QString::fromLocal8Bit(argv[i]) == decoded) return std::filesystem::path(argv[i]);
  return std::filesystem::path(QFile::encodeName(decoded).toStdString());
}

TCommandLine ReadCommandLine(int argc, char** argv) {
  // A core application of its own, gone before the window's exists: it
  // needs no display, and Qt's own texts come translated.
  int count = argc;
  QCoreApplication app(count, argv);
  TWindowTranslations translations(app, ProgramShareFolder());

  QCommandLineParser parser;
  parser.setApplicationDescription(
      TTexts::tr("Auditions the drum sounds of a GS MIDI sound module with a looping one-bar pattern."));
  // Options of the program's own, not Qt's, so that their texts are translated with the rest.
  const QCommandLineOption help({"h", "help"}, TTexts::tr("Shows this help."));
  const QCommandLineOption version({"v", "version"}, TTexts::tr("Shows the version and the licence."));
  parser.addOption(help);
  parser.addOption(version);
  parser.addPositionalArgument(TTexts::tr("pattern"), TTexts::tr("A pattern file (.dat) to open at start-up."),
                               TTexts::tr("[pattern.dat]"));

  TCommandLine line;
  const auto end = [&](int status, std::FILE* to, const QString& text) {
    Print(to, text);
    line.ExitStatus = status;
    return line;
  };
  const auto refuse = [&](const QString& why) {
    return end(2, stderr, "pulsimo: " + why + "\n" + TTexts::tr("Try 'pulsimo --help' for more information.") + "\n");
  };
  if (!parser.parse(app.arguments())) return refuse(parser.errorText());
  if (parser.isSet(help)) return end(0, stdout, parser.helpText());
  if (parser.isSet(version)) return end(0, stdout, QString::fromStdString(VersionText("pulsimo")));
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) return refuse(TTexts::tr("Give one pattern file only."));
  if (!files.isEmpty()) line.Pattern = RawArgument(argc, argv, files.first());

  if (!DisplayNamed())
    return end(1, stderr,
               "pulsimo: " +
                   TTexts::tr("No display to show the window on (neither WAYLAND_DISPLAY nor DISPLAY is set).") + "\n");
  return line;
}

}  // namespace pulsimo

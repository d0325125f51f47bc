// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/command_line.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <cstdlib>

#include "core/translation.h"
#include "core/version_text.h"
#include "ui/window_translations.h"

namespace pulsimo {

namespace {

// Writes the text as UTF-8, by its length and not up to a zero byte; callers bring their own line
// ends.
void Print(std::FILE* to, const QString& text) {
  const QByteArray bytes = text.toUtf8();
  std::fwrite(bytes.data(), 1, static_cast<std::size_t>(bytes.size()), to);
}

}  // namespace

// A variable that is set but empty counts as not set. QT_QPA_PLATFORM alone is enough, since a
// platform such as offscreen needs no display.
bool DisplayNamed() {
  for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"})
    if (const char* value = std::getenv(name); value && *value) return true;
  return false;
}

// A set ExitStatus tells the caller to end: 2 for refused arguments, 0 after the help or version
// text, 1 without a display. Help and version return before the display test, so they work on a
// bare console too.
TCommandLine ReadCommandLine(int argc, char** argv) {
  // A core application of its own, gone before the window's exists: it
  // needs no display, and Qt's own texts come translated.
  int count = argc;
  // Qt keeps a reference to count, not a copy, so count must live as long as app does.
  QCoreApplication app(count, argv);
  TWindowTranslations translations(app, ProgramShareFolder());

  QCommandLineParser parser;
  parser.setApplicationDescription(QCoreApplication::translate("pulsimo::TCommandLine", "Auditions the drum sounds of a GS MIDI sound module with a looping "
                                             "one-bar pattern."));
  const QCommandLineOption help = parser.addHelpOption();
  const QCommandLineOption version = parser.addVersionOption();
  parser.addPositionalArgument(QCoreApplication::translate("pulsimo::TCommandLine", "pattern"), QCoreApplication::translate("pulsimo::TCommandLine", "A pattern file (.dat) to open at start-up."),
                               QCoreApplication::translate("pulsimo::TCommandLine", "[pattern.dat]"));

  TCommandLine line;
  const auto refuse = [&](const QString& why) {
    Print(stderr, "pulsimo: " + why + "\n" +
                      QCoreApplication::translate("pulsimo::TCommandLine", "Try 'pulsimo --help' for more information.") + "\n");
    line.ExitStatus = 2;
    return line;
  };
  // parse, not process: process would print its own error text and exit the program from inside
  // Qt.
  if (!parser.parse(app.arguments())) return refuse(parser.errorText());
  if (parser.isSet(help)) {
    Print(stdout, parser.helpText());
    line.ExitStatus = 0;
    return line;
  }
  if (parser.isSet(version)) {
    Print(stdout, QString::fromStdString(VersionText("pulsimo")));
    line.ExitStatus = 0;
    return line;
  }
  const QStringList files = parser.positionalArguments();
  if (files.size() > 1) return refuse(QCoreApplication::translate("pulsimo::TCommandLine", "Give one pattern file only."));
  // The name goes back to the file system's own encoding, so that names outside ASCII open the
  // file that was meant.
  if (!files.isEmpty()) line.Pattern = std::filesystem::path(QFile::encodeName(files.first()).toStdString());

  if (!DisplayNamed()) {
    Print(stderr, "pulsimo: " + QCoreApplication::translate("pulsimo::TCommandLine", "No display to show the window on (neither WAYLAND_DISPLAY nor DISPLAY "
                                          "is set).") + "\n");
    line.ExitStatus = 1;
  }
  return line;
}

}  // namespace pulsimo

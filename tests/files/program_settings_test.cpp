// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/program_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/files/scratch_dir.h"

namespace pulsimo {
namespace {

using testing_files::ReadBytes;
using testing_files::TScratchDir;
using testing_files::WriteBytes;

// Checks how TProgramSettings keeps the program's choices in an INI file, each test working in a
// scratch folder of its own. Most tests change values through the setters, call Save, and then
// load the file into a new object, so that what they see must have come from disk. Others compare
// the bytes of the file, to show that foreign sections survive and that a refused save leaves the
// old file in place. Several objects may share one file, so saving has to merge an object's own
// changes into what the file holds by then.
TEST(ProgramSettings, DefaultsWithoutAFileAndEachSettingUnderItsOwnKey) {
  TScratchDir dir;
  TProgramSettings settings(dir / "pulsimo.ini");
  settings.Load();
  EXPECT_EQ(settings.Device().Index, 0);
  EXPECT_EQ(settings.Device().Name, "none");
  EXPECT_EQ(settings.SoundFont(), "");

  settings.SetDevice(2, "Pulsimo Synth");
  settings.SetSoundFont("/x/y.sf2");
  settings.Save();
  // Compares exact bytes, so the key names, the order of the sections, the CR LF ends and the
  // blank line after each section are all fixed here.
  EXPECT_EQ(ReadBytes(dir / "pulsimo.ini"),
            "[dev]\r\nnum=2\r\ngakki=Pulsimo Synth\r\n\r\n[synth]\r\nsoundfont=/x/y.sf2\r\n\r\n");

  TProgramSettings again(dir / "pulsimo.ini");
  again.Load();
  EXPECT_EQ(again.Device().Index, 2);
  EXPECT_EQ(again.Device().Name, "Pulsimo Synth");
  EXPECT_EQ(again.SoundFont(), "/x/y.sf2");
}

TEST(ProgramSettings, TheWindowsSwitchesRecentFilesAndInputComeBackAndNoValueSpansLines) {
  TScratchDir dir;
  TProgramSettings settings(dir / "pulsimo.ini");
  settings.Load();
  EXPECT_TRUE(settings.AuditionOnChoice());
  EXPECT_FALSE(settings.StartWithBasicKit());
  EXPECT_TRUE(settings.MidiInput());
  EXPECT_TRUE(settings.RecentFiles().empty());
  settings.SetAuditionOnChoice(false);
  settings.SetStartWithBasicKit(true);
  settings.SetMidiInput(false);
  settings.SetInputSource("JACK:keyboard:out");
  settings.SetLastFolder("/songs");
  std::vector<std::string> files;
  for (int i = 0; i < 10; ++i) files.push_back("/songs/" + std::to_string(i) + ".dat");
  files.insert(files.begin() + 1, "/songs/two\nlines.dat");  // left out, without a gap
  settings.SetRecentFiles(files);
  settings.SetLastFolder("/a\r\nb");  // not kept: the one before stays
  // A value with a line break would spill into a line of its own in the file. No SoundFont was set
  // before, so the result is empty.
  settings.SetSoundFont("/x\ny.sf2");
  settings.Save();

  TProgramSettings again(dir / "pulsimo.ini");
  again.Load();
  EXPECT_FALSE(again.AuditionOnChoice());
  EXPECT_TRUE(again.StartWithBasicKit());
  EXPECT_FALSE(again.MidiInput());
  EXPECT_EQ(again.InputSource(), "JACK:keyboard:out");
  EXPECT_EQ(again.LastFolder(), "/songs");
  EXPECT_EQ(again.SoundFont(), "");
  const std::vector<std::string> recent = again.RecentFiles();
  // The entry with the line break is dropped before the limit applies. Eleven names go in and 0 to
  // 7 come back; counting it first would have ended the list at 6.
  ASSERT_EQ(recent.size(), static_cast<std::size_t>(TProgramSettings::MaxRecentFiles));
  EXPECT_EQ(recent[0], "/songs/0.dat");
  EXPECT_EQ(recent[1], "/songs/1.dat");
  EXPECT_EQ(recent.back(), "/songs/7.dat");
}

TEST(ProgramSettings, WhatTheProgramDoesNotKnowIsKeptEvenWhenNothingWasRead) {
  TScratchDir dir;
  WriteBytes(dir / "pulsimo.ini", "[other]\r\nkeep=this\r\n[dev]\r\nnum=1\r\ngakki=B\r\n");
  TProgramSettings settings(dir / "pulsimo.ini");  // never loaded: a change reads the file first
  settings.SetSoundFont("/a.sf2");
  settings.Save();
  // The existing lines come back unchanged and in their order, and the new section goes to the
  // end.
  EXPECT_EQ(ReadBytes(dir / "pulsimo.ini"),
            "[other]\r\nkeep=this\r\n[dev]\r\nnum=1\r\ngakki=B\r\n[synth]\r\nsoundfont=/a.sf2\r\n\r\n");
}

TEST(ProgramSettings, TwoProgramsOnOneFileKeepEachOthersChoices) {
  TScratchDir dir;
  TProgramSettings first(dir / "pulsimo.ini"), second(dir / "pulsimo.ini");
  first.Load();
  second.Load();
  second.SetSoundFont("/chosen.sf2");
  second.Save();
  // This object loaded the file before the other one saved, so its own view of the SoundFont is
  // out of date. Its Save must write the device without putting that old view back.
  first.SetDevice(1, "B");
  first.Save();  // closes last: the other's SoundFont stays
  TProgramSettings next(dir / "pulsimo.ini");
  next.Load();
  EXPECT_EQ(next.SoundFont(), "/chosen.sf2");
  EXPECT_EQ(next.Device().Name, "B");

  // Forgetting a key removes it from the file, and only that key.
  first.ForgetSoundFont();
  first.Save();
  // Loading again into the same object must also clear the SoundFont it held from the first load.
  next.Load();
  EXPECT_EQ(next.SoundFont(), "");
  EXPECT_EQ(next.Device().Name, "B");
}

TEST(ProgramSettings, WritersAtTheSameTimeLoseNothing) {
  TScratchDir dir;
  const std::filesystem::path file = dir / "pulsimo.ini";
  constexpr int Rounds = 200;
  // Each thread writes its own key in its own section. If Save read the file and wrote it back
  // without keeping the other writer out, one of the two changes could be lost.
  std::thread sound([&] {
    for (int i = 0; i < Rounds; ++i) {
      TProgramSettings s(file);
      s.Load();
      s.SetSoundFont("/font" + std::to_string(i) + ".sf2");
      s.Save();
    }
  });
  for (int i = 0; i < Rounds; ++i) {
    TProgramSettings s(file);
    s.Load();
    s.SetDevice(i, "Device " + std::to_string(i));
    s.Save();
  }
  // Waits for the other writer, so that the values of round 199 from both loops are in the file
  // before it is read.
  sound.join();
  TProgramSettings last(file);
  last.Load();
  EXPECT_EQ(last.SoundFont(), "/font" + std::to_string(Rounds - 1) + ".sf2");
  EXPECT_EQ(last.Device().Name, "Device " + std::to_string(Rounds - 1));
}

TEST(ProgramSettings, WhatItWritesItReadsBack) {
  TScratchDir dir;
  const std::filesystem::path file = dir / "pulsimo.ini";
  // 60 KB of sections without blank lines: saving adds one after each.
  std::string text = "[dev]\r\nnum=1\r\ngakki=B\r\n";
  for (int i = 0; text.size() < 60000; ++i) text += "[s" + std::to_string(i) + "]\r\nk=v\r\n";
  WriteBytes(file, text);
  TProgramSettings settings(file);
  settings.Load();
  settings.SetSoundFont("/a.sf2");
  settings.Save();
  TProgramSettings again(file);
  again.Load();
  EXPECT_EQ(again.Device().Name, "B");
  EXPECT_EQ(again.SoundFont(), "/a.sf2");

  // A document that would pass the limit is refused, and the old file stays.
  const std::string before = ReadBytes(file);
  // The value alone is as long as the limit, so with its key and the other sections the document
  // must exceed it. The setter accepts it; the refusal comes from Save.
  settings.SetSoundFont(std::string(SettingsSizeLimit, 'x'));
  EXPECT_THROW(settings.Save(), std::runtime_error);
  EXPECT_EQ(ReadBytes(file), before);
}

TEST(ProgramSettings, LinesEndedByCarriageReturnsAloneAreRead) {
  TScratchDir dir;
  // The line ends are single CR bytes, and a reader that split at LF alone would see one long
  // line.
  WriteBytes(dir / "pulsimo.ini", "[dev]\rnum=2\rgakki=C\r[synth]\rsoundfont=/s.sf2\r");
  TProgramSettings settings(dir / "pulsimo.ini");
  settings.Load();
  EXPECT_EQ(settings.Device().Index, 2);
  EXPECT_EQ(settings.Device().Name, "C");
  EXPECT_EQ(settings.SoundFont(), "/s.sf2");
}

TEST(ProgramSettings, AFolderThatCannotBeMadeIsNamedWithItsReason) {
  TScratchDir dir;
  WriteBytes(dir / "file", "x");
  // "file" is a regular file, so the folder "pulsimo" cannot be made below it. The setter stands
  // outside the try block and must get by without a readable file.
  TProgramSettings settings(dir / "file" / "pulsimo" / "pulsimo.ini");
  settings.SetSoundFont("/a.sf2");
  try {
    settings.Save();
    FAIL() << "saved";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("A part of the path is not a folder"), std::string::npos) << e.what();
  }
}

}  // namespace
}  // namespace pulsimo

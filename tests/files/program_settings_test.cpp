// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/program_settings.h"

#include <gtest/gtest.h>

#include "tests/files/scratch_dir.h"

namespace pulsimo {
namespace {

using testing_files::ReadBytes;
using testing_files::TScratchDir;
using testing_files::WriteBytes;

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
  EXPECT_EQ(ReadBytes(dir / "pulsimo.ini"),
            "[dev]\r\nnum=2\r\ngakki=Pulsimo Synth\r\n\r\n[synth]\r\nsoundfont=/x/y.sf2\r\n\r\n");

  TProgramSettings again(dir / "pulsimo.ini");
  again.Load();
  EXPECT_EQ(again.Device().Index, 2);
  EXPECT_EQ(again.Device().Name, "Pulsimo Synth");
  EXPECT_EQ(again.SoundFont(), "/x/y.sf2");
}

TEST(ProgramSettings, WhatTheProgramDoesNotKnowIsKeptEvenWhenNothingWasRead) {
  TScratchDir dir;
  WriteBytes(dir / "pulsimo.ini", "[other]\r\nkeep=this\r\n[dev]\r\nnum=1\r\ngakki=B\r\n");
  TProgramSettings settings(dir / "pulsimo.ini");  // never loaded: a change reads the file first
  settings.SetSoundFont("/a.sf2");
  settings.Save();
  EXPECT_EQ(ReadBytes(dir / "pulsimo.ini"),
            "[other]\r\nkeep=this\r\n\r\n[dev]\r\nnum=1\r\ngakki=B\r\n\r\n[synth]\r\nsoundfont=/a.sf2\r\n\r\n");
}

}  // namespace
}  // namespace pulsimo

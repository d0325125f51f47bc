// SPDX-License-Identifier: GPL-3.0-or-later
// The texts in the language of the locale the test runs under (PULSIMO_TEST_LANGUAGE):
// Japanese as the program has always said them, English otherwise.

#include <cerrno>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "core/translation.h"
#include "core/whole_number.h"
#include "device_choice/device_choice.h"
#include "files/file_writer.h"
#include "files/pattern_file.h"
#include "sequencer/step_interval.h"

namespace pulsimo {
namespace {

// Checks the program's messages in the language of the running locale, with PULSIMO_TEST_LANGUAGE
// saying which one to expect. The suite's setup points the translations at the build tree once,
// before the first fixture test, and the tests rely on that shared state. The Format tests need no
// fixture, because they pass their own patterns.
class TranslationTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { UseTranslations(std::filesystem::path(PULSIMO_BUILD_SHARE) / "locale"); }
  static bool Japanese() { return std::string(std::getenv("PULSIMO_TEST_LANGUAGE")) == "ja"; }
};

TEST_F(TranslationTest, TheLocaleChoosesTheCatalogue) { EXPECT_EQ(CatalogueLanguage(), Japanese() ? "ja" : ""); }

TEST_F(TranslationTest, TheProgramsTextsInEachLanguage) {
  const struct {
    std::string Shown, English, Japanese;
  } texts[] = {
      {NoMidiSourceText(), "There is no MIDI sound source, so this program cannot be used",
       "ＭＩＤＩ音源がないのでこのソフトは利用できません"},
      {CannotOpenDeviceText(), "Cannot open the MIDI device", "ＭＩＤＩデバイスが開けません"},
      {SwitchingStatusText(), "Switching the sound source", "音源切り替え中"},
      {InitialisingStatusText(), "Initialising the sound source", "音源初期化中"},
      {SwitchedStatusText(), "Sound source switched", "音源切り替え完了"},
      {CannotOpenFileText(), "Cannot open the file", "ファイルを開けません"},
      {ZeroDivisionText(), "Floating point division by zero", "0 による浮動小数点数除算"},
      {NotAWholeNumberText("12x"), "'12x' is not a valid integer value", "'12x' は整数ではありません"},
      {CannotSaveFileText("/a/b.dat", SystemReasonText(ENOSPC)),
       "Cannot save the file \"/a/b.dat\": There is not enough space on the disk",
       "ファイル「/a/b.dat」を保存できません: ディスクに十分な空き領域がありません"},
      {OutputTroubleText({false, 3, 1, 2}), "Output: messages lost 3, late 1, overruns 2",
       "出力: 失われたメッセージ 3 個、遅れたメッセージ 1 個、オーバーラン 2 回"},
      // What went out in an overrun cycle may have been heard: told apart from what was lost.
      {OutputTroubleText({false, 0, 0, 1, 21}),
       "Output: messages lost 0, late 0, overruns 1; 21 in cycles the server overran",
       "出力: 失われたメッセージ 0 個、遅れたメッセージ 0 個、オーバーラン 1 "
       "回、サーバーがオーバーランしたサイクルのメッセージ 21 個"},
  };
  for (const auto& t : texts) EXPECT_EQ(t.Shown, Japanese() ? t.Japanese : t.English);
}

TEST(Format, PutsTheArgumentsWhereTheTranslationWantsThem) {
  // Placeholders count from 1: %2 takes "b" although it comes first.
  EXPECT_EQ(Format("%2 of %1", {"a", "b"}), "b of a");
  EXPECT_EQ(Format("%1%1", {"x"}), "xx");
  // What has no argument stays as written.
  EXPECT_EQ(Format("100% and %3, %", {"a"}), "100% and %3, %");
  // Inserted text is not searched again: an argument reading %2 comes out as it is.
  EXPECT_EQ(Format("%1", {"%2"}), "%2");
}

}  // namespace
}  // namespace pulsimo

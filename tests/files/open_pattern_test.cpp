// SPDX-License-Identifier: GPL-3.0-or-later
#include <sys/stat.h>

#include <cerrno>
#include <functional>

#include <gtest/gtest.h>

#include "core/default_drum_params.h"
#include "core/drum_lists.h"
#include "core/system_reason.h"
#include "files/comma_text.h"
#include "files/pattern_file.h"
#include "files/pattern_reader.h"
#include "files/read_file.h"
#include "tests/files/scratch_dir.h"

namespace pulsimo {
namespace {

using testing_files::ReadBytes;
using TRecordingBoxes = testing::TFakeBoxes;
using testing_files::TScratchDir;
using testing_files::WriteBytes;
using Fields = std::vector<std::string>;

// Builds pattern files as text, opens them into a prepared TDrumPattern and checks what the
// pattern, its listeners and the message box then hold. Tests that vary fields take BaseFile,
// change a field through Field, and turn the lines into bytes with Text; the fixture's Open writes
// those bytes to a scratch file and reads them back through OpenPattern. FormatPattern serves as
// the snapshot for comparing whole patterns, but it leaves out the volume, which is checked on its
// own. The fixture's messages and recorded changes pile up from one open to the next, so loops
// over cases clear or prepare what their checks depend on.
Fields TrackFields(const std::string& mute, const std::string& instrument, const std::string& velocity,
                   std::initializer_list<int> steps, const Fields& params) {
  Fields f = {mute, instrument, velocity};
  for (int s = 0; s < StepCount; ++s) f.push_back("False");
  for (int s : steps) f[3 + s] = "True";
  f.insert(f.end(), params.begin(), params.end());
  return f;
}

// A pattern file as fields, so that a test can change one of them.
struct TFileText {
  // The separator goes between fields and the ending after every line, the last included. A line
  // with no fields becomes a bare line ending, which is how the case of an empty line among the
  // tracks is made.
  std::string Text(const std::string& separator = ",", const std::string& ending = "\r\n") const {
    std::string text;
    for (const Fields& line : Lines) {
      for (std::size_t i = 0; i < line.size(); ++i) text += (i ? separator : "") + line[i];
      text += ending;
    }
    return text;
  }
  std::string& Field(int line, int field) { return Lines[line - 1][field - 1]; }  // as numbered in the file

  std::vector<Fields> Lines;
};

// Differs in every field from the pattern PreparePattern makes.
TFileText BaseFile() {
  const Fields zeros(6, "0");
  // Tracks 3 and 6 have no instrument. Track 6 still carries six nines, so a reader that took
  // parameters without an instrument would show up in the change list. The last line stops after
  // its steps and depends on the defaults.
  return {{
      {"90", "3"},
      TrackFields("false", "1", "100", {0, 4, 8, 12}, {"1", "2", "3", "4", "5", "6"}),
      TrackFields("true", "3", "", {15}, {"64", "99", "64", "127", "0", "0"}),
      TrackFields("false", "46", "127", {1}, {"10", "20", "30", "40", "50", "60"}),
      TrackFields("false", "-1", "100", {}, zeros),
      TrackFields("true", "20", "0", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, zeros),
      TrackFields("false", "7", "64", {3}, {"0", "127", "0", "127", "0", "127"}),
      TrackFields("false", "-1", "55", {2}, Fields(6, "9")),
      TrackFields("false", "7", "1", {7}, {}),  // 19 fields: the instrument's defaults
  }};
}

// Gives each track values that can be told apart: instrument 30 + t and a first parameter of t, so
// track 3 ends with {3, 11, 22, 33, 44, 55}. A check can then tell a value left alone from one the
// file set.
void PreparePattern(TDrumPattern& p) {
  p.Clear();
  for (int t = 0; t < TrackCount; ++t) {
    // Comes before SetTrackParams because choosing an instrument also loads its default
    // parameters, which would overwrite the ones set here.
    ChooseInstrument(p, t, 30 + t);
    p.SetTrackParams(t, {t, 11, 22, 33, 44, 55});
    p.SetVelocity(t, "77");
    // Mutes the even tracks. Track 0 is therefore muted while BaseFile says false, which lets a
    // test see that opening also unmutes.
    p.SetMuted(t, t % 2 == 0);
    p.SetStep(t, 5, true);
    p.SetStep(t, 14, true);
  }
  p.SetTempo("150");
  p.SetDrumKit(5);
  // The volume is not part of the file, so 33 must survive every open, whether the file is
  // accepted or refused.
  p.SetVolume(33);
}

class OpenPatternTest : public ::testing::Test {
 protected:
  // The listeners are attached after the pattern is prepared, so the counters start at zero. A
  // later PreparePattern in a test body does reach them and adds to the changes.
  void SetUp() override {
    PreparePattern(pattern);
    before = FormatPattern(pattern);
    pattern.SetTempoListener([this] {
      ++tempoChanges;
      // Notes how many changes subscribers had heard of when the tempo listener ran. Zero means
      // that the tempo listener came before the first of them.
      changesAtTempoChange = changes.size();
    });
    pattern.Subscribe([this](const TPatternChange& c) { changes.push_back(c); });
  }

  // Overwrites the same scratch file each time and returns what OpenPattern returns. It resets
  // neither the pattern nor the messages; that is up to the caller.
  bool Open(std::string_view bytes) {
    WriteBytes(file, bytes);
    return OpenPattern(pattern, file, boxes);
  }

  // A refused file: the message once, naming the file and why (the reason
  // checked when given), and the pattern exactly as it was.
  void ExpectRefused(const std::string& what, const std::filesystem::path& of = {}, const std::string& reason = {}) {
    // An empty path stands for the fixture's own file. Tests that call OpenPattern on another path
    // must pass it, since the message names the path that was opened.
    const std::filesystem::path named = of.empty() ? file : of;
    // Guards the Messages[0] accesses below. A failed ASSERT leaves this helper but not the test
    // that called it, so the caller's loop goes on to its next case.
    ASSERT_EQ(boxes.Messages.size(), 1u) << what;
    const std::string prefix = "Cannot open the file\n" + named.string() + ": ";
    EXPECT_EQ(boxes.Messages[0].substr(0, prefix.size()), prefix) << what;
    // Even when the caller gives no reason, some text must follow the path.
    EXPECT_GT(boxes.Messages[0].size(), prefix.size()) << what;
    if (!reason.empty()) EXPECT_EQ(boxes.Messages[0].substr(prefix.size()), reason) << what;
    EXPECT_EQ(FormatPattern(pattern), before) << what;
    EXPECT_EQ(pattern.Volume(), 33) << what;
    // Nothing may have been recorded since SetUp, so this helper works only before the test's
    // first successful open or repeated PreparePattern.
    EXPECT_TRUE(changes.empty()) << what;
    EXPECT_EQ(tempoChanges, 0) << what;
  }

  // Declared before file, whose initializer uses it; members are initialized in the order they are
  // declared.
  TScratchDir dir;
  std::filesystem::path file = dir / "pattern.dat";
  TDrumPattern pattern;
  std::string before;
  TRecordingBoxes boxes;
  std::vector<TPatternChange> changes;
  int tempoChanges = 0;
  std::size_t changesAtTempoChange = 0;
};

TEST(FormatPattern, WritesTheInitialPatternAndASnareTrack) {
  TDrumPattern p;
  // A fresh track is unmuted, has no instrument (-1), velocity 100, sixteen steps off and six
  // parameters of 0.
  std::string initialTrack = "false,-1,100";
  for (int s = 0; s < StepCount; ++s) initialTrack += ",False";
  initialTrack += ",0,0,0,0,0,0\r\n";
  std::string expected = "120,0\r\n";
  for (int t = 0; t < TrackCount; ++t) expected += initialTrack;
  EXPECT_EQ(FormatPattern(p), expected);

  // Choosing instrument 3 also fills in its parameters 64,99,64,127,0,0, which the expected line
  // below ends with.
  ChooseInstrument(p, 1, 3);
  p.SetStep(1, 4, true);
  p.SetStep(1, 12, true);
  p.SetVelocity(2, "");
  p.SetMuted(3, true);
  // Formatting does no range check: -5 is written as it stands.
  p.SetTrackParam(3, 0, -5);
  const std::string text = FormatPattern(p);
  // The leading line end ties the match to the start of a line. Steps 4 and 12 are the fifth and
  // thirteenth of the sixteen, and the two commas in a row on the next line are track 2's empty
  // velocity.
  EXPECT_NE(text.find("\r\nfalse,3,100,False,False,False,False,True,False,False,False,False,False,False,False,"
                      "True,False,False,False,64,99,64,127,0,0\r\nfalse,-1,,False,"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\r\ntrue,-1,100,False,"), std::string::npos);
  EXPECT_NE(text.find(",False,-5,0,0,0,0,0\r\n"), std::string::npos);
}

TEST_F(OpenPatternTest, EveryNumberedInstrumentKeepsItsNoteAndTheOthersTravelAsNotes) {
  // The numbers files have always held: 0 to 46, notes 35 to 81, read as before.
  for (int number = 0; number < NumberedInstrumentCount; ++number) {
    TFileText f = BaseFile();
    f.Field(2, 2) = std::to_string(number);
    ASSERT_TRUE(Open(f.Text())) << number;
    // Numbers map to notes by a fixed offset of 35: 0 is note 35 and 46 is note 81. Changing it
    // would give existing files other sounds.
    EXPECT_EQ(pattern.NoteOf(0), 35 + number);
    // These are the parameters written in the file, not the defaults of the instrument just read.
    EXPECT_EQ(pattern.Track(0).Params, (TDrumParams{1, 2, 3, 4, 5, 6}));
    EXPECT_NE(FormatPattern(pattern).find("false," + std::to_string(number) + ",100,"), std::string::npos);
  }
  // Every other GS note is written and read back as "n" and the note.
  for (int note : {27, 28, 34, 82, 86, 87}) {
    // Puts the velocity back to 77 after the opens above set it to 100; the search for ",n27,77,"
    // below relies on it.
    PreparePattern(pattern);
    // The dereference needs a note that has an instrument. The list takes both ends of the range,
    // 27 and 87, and the neighbours of the numbered notes, 34 and 82.
    ChooseInstrument(pattern, 0, *InstrumentOfNote(note));
    const std::string text = FormatPattern(pattern);
    EXPECT_NE(text.find(",n" + std::to_string(note) + ",77,"), std::string::npos) << text;
    // Starts from a fresh pattern, so the note and parameters checked below cannot be left over
    // from the one that was saved.
    TDrumPattern opened;
    SavePattern(pattern, file);
    ASSERT_TRUE(OpenPattern(opened, file, boxes)) << note;
    EXPECT_EQ(opened.NoteOf(0), note);
    EXPECT_EQ(opened.Track(0).Params, DefaultDrumParams(note));
  }
  EXPECT_TRUE(boxes.Messages.empty());
}

TEST_F(OpenPatternTest, RoundTripOfARichPattern) {
  TDrumPattern rich;
  rich.SetTempo("95");
  rich.SetDrumKit(10);
  ChooseInstrument(rich, 0, 1);
  // Set after ChooseInstrument so that 0 and 127, the ends of the accepted range, replace that
  // instrument's defaults.
  rich.SetTrackParam(0, PitchCoarse, 0);
  rich.SetTrackParam(0, DelaySend, 127);
  rich.SetVelocity(0, "");
  rich.SetMuted(0, true);
  for (int s : {0, 4, 8, 12}) rich.SetStep(0, s, true);
  ChooseInstrument(rich, 1, 46);
  rich.SetVelocity(1, "0");
  rich.SetStep(1, 15, true);
  rich.SetInstrumentAndParams(2, 0, {127, 0, 1, 2, 3, 4});
  for (int s = 0; s < StepCount; ++s) rich.SetStep(2, s, true);
  rich.SetVelocity(2, "127");
  // Track 3 has no instrument, yet its mute, velocity and step must still survive the round trip.
  rich.SetMuted(3, true);
  rich.SetVelocity(3, "5");
  rich.SetStep(3, 7, true);
  rich.SetInstrument(5, 20);  // an instrument with parameters never set: all 0
  ChooseInstrument(rich, 7, 23);

  SavePattern(rich, file);
  EXPECT_EQ(ReadBytes(file), FormatPattern(rich));

  TDrumPattern opened;
  // The source pattern's volume is never set here, so finding 33 afterwards shows that opening did
  // not touch it.
  opened.SetVolume(33);
  ASSERT_TRUE(OpenPattern(opened, file, boxes));
  EXPECT_TRUE(boxes.Messages.empty());
  EXPECT_EQ(opened.Tempo(), "95");
  EXPECT_EQ(opened.DrumKit(), 10);
  EXPECT_EQ(opened.Volume(), 33);
  for (int t = 0; t < TrackCount; ++t) {
    EXPECT_EQ(opened.Track(t).Muted, rich.Track(t).Muted) << t;
    EXPECT_EQ(opened.Track(t).Instrument, rich.Track(t).Instrument) << t;
    EXPECT_EQ(opened.Track(t).Velocity, rich.Track(t).Velocity) << t;
    EXPECT_EQ(opened.Track(t).Steps, rich.Track(t).Steps) << t;
    // Also holds for tracks without an instrument. Their parameters are not read from the file,
    // but both patterns started with zeros there.
    EXPECT_EQ(opened.Track(t).Params, rich.Track(t).Params) << t;
  }
}

TEST_F(OpenPatternTest, AppliesThroughTheModelTempoFirst) {
  ASSERT_TRUE(Open(BaseFile().Text()));
  EXPECT_TRUE(boxes.Messages.empty());
  EXPECT_EQ(tempoChanges, 1);
  EXPECT_EQ(changesAtTempoChange, 0U) << "the tempo listener hears first";

  // The expected notifications in order, with track -1 for changes that belong to the whole
  // pattern. They come to 185: 2 for tempo and kit, 8 times 19 for mute, instrument, velocity and
  // steps, and 31 for parameters.
  std::vector<std::pair<TPatternField, int>> expected = {{TPatternField::Tempo, -1}, {TPatternField::DrumKit, -1}};
  // Six parameters read from the file arrive as six changes, a track without an instrument has
  // none, and defaults are set together as a single change, as on track 7.
  const int paramChanges[TrackCount] = {6, 6, 6, 0, 6, 6, 0, 1};
  for (int t = 0; t < TrackCount; ++t) {
    for (auto what : {TPatternField::Muted, TPatternField::Instrument, TPatternField::Velocity})
      expected.push_back({what, t});
    // Every step is announced, even one that keeps its value: steps 1 to 3 of track 0 are off both
    // before and after.
    for (int s = 0; s < StepCount; ++s) expected.push_back({TPatternField::Step, t});
    for (int i = 0; i < paramChanges[t]; ++i) expected.push_back({TPatternField::Params, t});
  }
  std::vector<std::pair<TPatternField, int>> got;
  for (const auto& c : changes) got.push_back({c.What, c.Track});
  EXPECT_EQ(got, expected);

  // What the file says, and what it leaves alone.
  EXPECT_EQ(pattern.Tempo(), "90");
  EXPECT_EQ(pattern.DrumKit(), 3);
  EXPECT_EQ(pattern.Volume(), 33);
  const TDrumTrack& t1 = pattern.Track(1);
  EXPECT_TRUE(t1.Muted);
  EXPECT_EQ(t1.Instrument, 3);
  EXPECT_EQ(t1.Velocity, "");
  EXPECT_EQ(t1.Params, (TDrumParams{64, 99, 64, 127, 0, 0}));
  EXPECT_FALSE(pattern.Track(0).Muted) << "a track the file does not mute is unmuted";
  EXPECT_EQ(pattern.Track(3).Instrument, -1);
  EXPECT_EQ(pattern.Track(3).Params, (TDrumParams{3, 11, 22, 33, 44, 55})) << "no instrument keeps its parameters";
  // DefaultDrumParams takes a note, not an instrument number: instrument 7 is note 35 + 7 = 42.
  EXPECT_EQ(pattern.Track(7).Params, DefaultDrumParams(42)) << "19 fields take the defaults";
  for (int s = 0; s < StepCount; ++s) EXPECT_EQ(pattern.Track(0).Steps[s], s % 4 == 0) << s;

  // The same tempo again is no tempo change.
  ASSERT_TRUE(Open(BaseFile().Text()));
  EXPECT_EQ(tempoChanges, 1);
}

TEST_F(OpenPatternTest, ReadsFieldsByTheirRules) {
  // Each case edits a fresh BaseFile, which must then open without a message, and checks the part
  // of the pattern that the edit concerns. The checks count on PreparePattern's values wherever
  // the file is expected to leave something alone.
  const struct {
    const char* what;
    std::function<void(TFileText&)> edit;
    std::function<void(const TDrumPattern&)> check;
  } cases[] = {
      {"decimal tempo text", [](TFileText& f) { f.Field(1, 1) = "0120"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Tempo(), "120"); }},
      {"hex tempo", [](TFileText& f) { f.Field(1, 1) = "$78"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Tempo(), "120"); }},
      {"0x tempo", [](TFileText& f) { f.Field(1, 1) = "0x3E7"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Tempo(), "999"); }},
      {"signed tempo", [](TFileText& f) { f.Field(1, 1) = "+1"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Tempo(), "1"); }},
      {"hex kit", [](TFileText& f) { f.Field(1, 2) = "$A"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.DrumKit(), 10); }},
      {"extra fields on line 1", [](TFileText& f) { f.Lines[0].push_back("junk"); },
       [](const TDrumPattern& p) { EXPECT_EQ(p.DrumKit(), 3); }},
      {"hex velocity", [](TFileText& f) { f.Field(2, 3) = "$40"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Track(0).Velocity, "64"); }},
      {"velocity -0", [](TFileText& f) { f.Field(2, 3) = "-0"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Track(0).Velocity, "0"); }},
      {"quoted empty velocity", [](TFileText& f) { f.Field(2, 3) = "\"\""; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Track(0).Velocity, ""); }},
      {"mute True is not true", [](TFileText& f) { f.Field(3, 1) = "True"; },
       [](const TDrumPattern& p) { EXPECT_FALSE(p.Track(1).Muted); }},
      {"quoted mute", [](TFileText& f) { f.Field(2, 1) = "\"true\""; },
       [](const TDrumPattern& p) { EXPECT_TRUE(p.Track(0).Muted); }},
      {"steps in other capitals", [](TFileText& f) { f.Field(2, 4) = "TRUE", f.Field(2, 8) = "true"; },
       [](const TDrumPattern& p) { EXPECT_FALSE(p.Track(0).Steps[0] || p.Track(0).Steps[4]); }},
      {"instrument 47, parameters not read",
       [](TFileText& f) { f.Field(4, 2) = "47", f.Field(4, 20) = "x", f.Lines[3].resize(22); },
       [](const TDrumPattern& p) {
         // 47 is one past the last number, so the track gets no instrument. With none, neither the
         // "x" in field 20 nor the length of 22 fields causes a refusal.
         EXPECT_EQ(p.Track(2).Instrument, -1);
         EXPECT_EQ(p.Track(2).Params, (TDrumParams{2, 11, 22, 33, 44, 55}));
       }},
      {"instrument -5", [](TFileText& f) { f.Field(4, 2) = "-5"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Track(2).Instrument, -1); }},
      {"instrument 60: past the numbered ones, still none", [](TFileText& f) { f.Field(4, 2) = "60"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Track(2).Instrument, -1); }},
      {"instrument n27, its parameters read", [](TFileText& f) { f.Field(4, 2) = "n27"; },
       [](const TDrumPattern& p) {
         // With the "n" the number is the note itself, so 35 is not added.
         EXPECT_EQ(p.NoteOf(2), 27);
         EXPECT_EQ(p.Track(2).Params, (TDrumParams{10, 20, 30, 40, 50, 60}));
       }},
      {"instrument n87, 19 fields: its defaults", [](TFileText& f) { f.Field(9, 2) = "n87"; },
       [](const TDrumPattern& p) {
         EXPECT_EQ(p.NoteOf(7), 87);
         EXPECT_EQ(p.Track(7).Params, DefaultDrumParams(87));
       }},
      {"19 fields with instrument 3", [](TFileText& f) { f.Field(2, 2) = "3", f.Lines[1].resize(19); },
       [](const TDrumPattern& p) {
         // The line ends after its steps, so the parameters are instrument 3's defaults and not
         // the 1 to 6 that were cut off.
         EXPECT_EQ(p.Track(0).Params, (TDrumParams{64, 99, 64, 127, 0, 0}));
       }},
      {"19 fields without instrument", [](TFileText& f) { f.Field(2, 2) = "-1", f.Lines[1].resize(19); },
       [](const TDrumPattern& p) {
         // Without an instrument there are no defaults to take, so the prepared parameters stay.
         EXPECT_EQ(p.Track(0).Params, (TDrumParams{0, 11, 22, 33, 44, 55}));
       }},
      {"fields after the 25th",
       [](TFileText& f) {
         // These become fields 26 to 28. The last one opens a quote that is never closed, and even
         // that does not spoil the line.
         f.Lines[1].insert(f.Lines[1].end(), {"x", "", "\"y"});
       },
       [](const TDrumPattern& p) {
         EXPECT_EQ(p.Track(0).Params, (TDrumParams{1, 2, 3, 4, 5, 6}));
       }},
      {"a tenth line", [](TFileText& f) { f.Lines.push_back({"garbage"}); },
       [](const TDrumPattern& p) { EXPECT_EQ(p.Track(7).Velocity, "1"); }},
      {"a final comma on a full line", [](TFileText& f) { f.Lines[1].push_back(""); },
       [](const TDrumPattern& p) {
         EXPECT_EQ(p.Track(0).Params, (TDrumParams{1, 2, 3, 4, 5, 6}));
       }},
      {"a quoted parameter with a leading blank", [](TFileText& f) { f.Field(2, 25) = "\" 64\""; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.GetTrackParam(0, DelaySend), 64); }},
      {"an unclosed quote at the end", [](TFileText& f) { f.Field(2, 25) = "\"7"; },
       [](const TDrumPattern& p) { EXPECT_EQ(p.GetTrackParam(0, DelaySend), 7); }},
  };
  for (const auto& c : cases) {
    TFileText f = BaseFile();
    c.edit(f);
    boxes.Messages.clear();
    ASSERT_TRUE(Open(f.Text())) << c.what;
    EXPECT_TRUE(boxes.Messages.empty()) << c.what;
    c.check(pattern);
    EXPECT_EQ(pattern.Volume(), 33) << c.what;
    // The check functions do not know the name of their case, so it is added here, and the test
    // stops at the first case that fails.
    if (HasFailure()) FAIL() << c.what;
    // Every case here changes the pattern, so the next one needs the prepared values back. The
    // loop does this last because SetUp has already prepared the first.
    PreparePattern(pattern);
  }
}

// The same file written with other separators and line ends reads the same.
// (Blanks cannot stand for the comma around an empty field, so none here.)
TEST_F(OpenPatternTest, LineAndFieldSeparators) {
  TFileText base = BaseFile();
  // Replaces the empty velocity of track 1. With blanks as separators an empty field would vanish
  // and the fields after it would move up by one.
  base.Field(3, 3) = "5";
  ASSERT_TRUE(Open(base.Text()));
  const std::string expected = FormatPattern(pattern);
  const std::string plain = base.Text();
  std::string withTrailer = plain;
  // The length is given because a string built from the literal alone would end at byte 0. It
  // counts 1 for that byte, 7 for the word and 2 for the line end.
  withTrailer += std::string("\0garbage\r\n", 10);
  // Drops the two characters of the last CR LF.
  std::string noFinalEnd = plain.substr(0, plain.size() - 2);
  const struct {
    const char* what;
    std::string text;
  } cases[] = {
      {"blanks for commas", base.Text(" ")},
      {"blanks around commas", base.Text(" , ")},
      {"tabs and control bytes", base.Text("\t\x01,\x1f")},
      {"LF", base.Text(",", "\n")},
      {"CR", base.Text(",", "\r")},
      {"blanks before the line end", base.Text(",", "  \r\n")},
      {"no final line end", noFinalEnd},
      {"a byte 0 after line 9", withTrailer},
  };
  for (const auto& c : cases) {
    // Resets the pattern so that a match has to come from this case's text and not from the open
    // before it.
    PreparePattern(pattern);
    EXPECT_TRUE(Open(c.text)) << c.what;
    EXPECT_EQ(FormatPattern(pattern), expected) << c.what;
  }
  EXPECT_TRUE(boxes.Messages.empty());
}

TEST_F(OpenPatternTest, RefusesAndChangesNothing) {
  // Returns an edit that sets one field, numbered from 1 as in Field. The captures are copies, so
  // the edit outlives this call; the text pointer refers to a string literal.
  auto field = [](int line, int number, const char* text) {
    return [=](TFileText& f) { f.Field(line, number) = text; };
  };
  // Cuts a line down to count fields from the end. A count above the line's length would add empty
  // fields instead.
  auto fieldCount = [](int line, std::size_t count) { return [=](TFileText& f) { f.Lines[line - 1].resize(count); }; };
  const struct {
    const char* what;
    std::function<void(TFileText&)> edit;
  } cases[] = {
      {"tempo 0", field(1, 1, "0")},
      {"tempo 1000", field(1, 1, "1000")},
      {"tempo -5", field(1, 1, "-5")},
      {"tempo not a number", field(1, 1, "fast")},
      {"tempo 1.5", field(1, 1, "1.5")},
      {"tempo empty", field(1, 1, "")},
      {"tempo too big for 32 bits", field(1, 1, "4294967416")},
      {"kit 11", field(1, 2, "11")},
      {"kit -1", field(1, 2, "-1")},
      {"kit not a number", field(1, 2, "x")},
      {"line 1 without a kit", fieldCount(1, 1)},
      {"instrument not a number", field(9, 2, "kick")},
      {"instrument empty", field(9, 2, "")},
      {"instrument n26: no GS drum note", field(9, 2, "n26")},
      {"instrument n88", field(9, 2, "n88")},
      {"instrument n", field(9, 2, "n")},
      {"instrument n027", field(9, 2, "n027")},
      {"instrument N27", field(9, 2, "N27")},
      {"instrument n+7", field(9, 2, "n+7")},
      {"velocity 128", field(4, 3, "128")},
      {"velocity -1", field(4, 3, "-1")},
      {"velocity not a number", field(4, 3, "loud")},
      {"velocity with a quote", field(4, 3, "\"1\"\"\"")},
      {"parameter 128", field(4, 25, "128")},
      {"parameter -1", field(4, 20, "-1")},
      {"parameter not a number", field(4, 22, "x")},
      {"parameter empty", field(4, 21, "")},
      {"22 fields with an instrument", fieldCount(4, 22)},
      {"20 fields with an instrument", fieldCount(4, 20)},
      {"19 fields and a final comma with an instrument",
       [](TFileText& f) { f.Lines[8].resize(19), f.Lines[8].push_back(""); }},
      {"18 fields on the last line", fieldCount(9, 18)},
      {"18 fields without an instrument", [](TFileText& f) { f.Field(5, 2) = "-1", f.Lines[4].resize(18); }},
      {"an unclosed quote swallows the line", field(4, 1, "\"false")},
      {"eight lines", [](TFileText& f) { f.Lines.pop_back(); }},
      {"an empty line among the tracks", [](TFileText& f) { f.Lines.insert(f.Lines.begin() + 3, Fields{}); }},
  };
  // The pattern is not prepared again between cases: a refusal must leave it untouched, and
  // ExpectRefused needs the list of changes to stay empty.
  for (const auto& c : cases) {
    TFileText f = BaseFile();
    c.edit(f);
    boxes.Messages.clear();
    EXPECT_FALSE(Open(f.Text())) << c.what;
    ExpectRefused(c.what);
  }

  const std::string plain = BaseFile().Text();
  std::size_t fifthLine = 0;
  for (int i = 0; i < 4; ++i) fifthLine = plain.find("\r\n", fifthLine) + 2;
  const struct {
    const char* what;
    std::string text;
  } texts[] = {
      {"an empty file", ""},
      {"LF CR line ends", BaseFile().Text(",", "\n\r")},
      {"a byte 0 in line 5", plain.substr(0, fifthLine) + "false" + std::string(1, '\0') + plain},
      {"a byte order mark", "\xEF\xBB\xBF" + plain},
  };
  for (const auto& c : texts) {
    boxes.Messages.clear();
    EXPECT_FALSE(Open(c.text)) << c.what;
    ExpectRefused(c.what);
  }
}

TEST_F(OpenPatternTest, FilesThatCannotBeReadAreRefusedWithoutHanging) {
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here, so
  // the kind of file has to be noticed without waiting. /dev/zero is the other trap, as reading it
  // never reaches an end.
  ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);
  std::filesystem::create_directory(dir / "folder");
  const std::pair<std::filesystem::path, std::string> paths[] = {{dir / "missing.dat", SystemReasonText(ENOENT)},
                                                                 {dir / "folder", NotARegularFileText()},
                                                                 {dir / "pipe", "Not a regular file"},
                                                                 {"/dev/zero", "Not a regular file"}};
  for (const auto& [path, reason] : paths) {
    boxes.Messages.clear();
    EXPECT_FALSE(OpenPattern(pattern, path, boxes)) << path;
    ExpectRefused(path.string(), path, reason);
  }

  // A first line longer than anything the reader takes in.
  boxes.Messages.clear();
  // 3 << 20 is 3 MiB of digits before the first separator. The reason must be the size, not a
  // wrong tempo.
  EXPECT_FALSE(Open(std::string(3 << 20, '9') + BaseFile().Text()));
  ExpectRefused("a huge first line", file, "too large");

  // The first line found wrong is named.
  std::string text = BaseFile().Text();
  const std::size_t third = text.find("\r\n", text.find("\r\n") + 2) + 2;
  // Skips the commas after mute and instrument. The velocity on this line is empty, so the
  // replacement below has length 0 and simply inserts "x1", giving "true,3,x1,".
  const std::size_t velocity = text.find(',', text.find(',', third) + 1) + 1;
  text.replace(velocity, text.find(',', velocity) - velocity, "x1");
  boxes.Messages.clear();
  EXPECT_FALSE(Open(text));
  ExpectRefused("a bad third line", file, "not a pattern: line 3");

  // A good file with a long tail is read: nothing after the ninth line counts.
  boxes.Messages.clear();
  // The same 3 MiB that is refused in front of the pattern is accepted behind it. This comes last
  // because a successful open records changes, after which ExpectRefused would fail.
  EXPECT_TRUE(Open(BaseFile().Text() + std::string(3 << 20, 'x')));
  EXPECT_EQ(pattern.Tempo(), "90");
}

}  // namespace
}  // namespace pulsimo

namespace pulsimo {
namespace {

// An XG pattern: fields 26 to 30 carry the five XG values and a tenth line
// says "xg"; today's reader rules (nine lines, 25 fields) read it as the GS
// pattern it also is, and today's files read as before.
TEST(XgPatternFile, TheFiveValuesAndTheTenthLineRoundTripAndTodaysRulesReadTheGsPattern) {
  TDrumPattern xg;
  PreparePattern(xg);
  // The values differ between tracks and stay within 0 to 127. Track 5 gets {5, 127, 0, 69, 95},
  // which is checked below after the round trip.
  for (int t = 0; t < TrackCount; ++t) xg.SetTrackXg(t, {t, 127, 0, 64 + t, 100 - t});
  const std::string text = FormatPattern(xg, TModuleProfile::Xg);
  // The lines are views into text, so text must stay alive and unchanged while they are used.
  const std::vector<std::string_view> lines = SplitLines(text);
  ASSERT_EQ(lines.size(), 10u);
  EXPECT_EQ(lines[9], "xg");
  // 3 leading fields, 16 steps, 6 parameters and 5 XG values make 30. Index 25 is therefore the
  // first XG value, and index 29 the last, which on track 1 is 100 - 1 = 99.
  EXPECT_EQ(SplitCommaText(lines[1]).size(), 30u);
  EXPECT_EQ(SplitCommaText(lines[1])[25], "0");
  EXPECT_EQ(SplitCommaText(lines[2])[29], "99");

  // Reading and applying are separate steps: the text is first turned into a complete content or
  // nothing, and the pattern changes only in ApplyPatternContent.
  const std::optional<TPatternFileContent> content = ReadPatternText(text);
  ASSERT_TRUE(content);
  EXPECT_EQ(content->Module, TModuleProfile::Xg);
  TDrumPattern opened;
  ApplyPatternContent(opened, *content);
  EXPECT_EQ(FormatPattern(opened, TModuleProfile::Xg), text);
  EXPECT_EQ(opened.Track(5).Xg, (TXgExtras{5, 127, 0, 69, 95}));

  // Today's rules: the first nine lines, the first 25 fields of each.
  std::string today;
  for (std::size_t l = 0; l < 9; ++l) {
    std::vector<std::string> fields = SplitCommaText(lines[l]);
    if (fields.size() > 25) fields.resize(25);
    for (std::size_t f = 0; f < fields.size(); ++f) today += (f ? "," : "") + fields[f];
    today += "\r\n";
  }
  EXPECT_EQ(today, FormatPattern(xg)) << "the GS pattern";
  const std::optional<TPatternFileContent> gs = ReadPatternText(FormatPattern(xg));
  ASSERT_TRUE(gs);
  EXPECT_EQ(gs->Module, TModuleProfile::Gs);
  TDrumPattern asToday;
  ApplyPatternContent(asToday, *gs);
  EXPECT_EQ(FormatPattern(asToday), FormatPattern(xg));
  EXPECT_EQ(asToday.Track(0).Xg, XgExtrasAsTheyStand) << "a GS file's tracks: the XG values as they stand";

  // Some of the five and not all, or one out of range: let be, as fields
  // after the 25th always were.
  for (const std::string& tail : {std::string(",1,2"), std::string(",1,2,3,4,128"), std::string(",1,2,3,4,x")}) {
    std::string other = FormatPattern(xg);
    other.insert(other.find("\r\n", other.find("\r\n") + 2), tail);
    const std::optional<TPatternFileContent> read = ReadPatternText(other);
    ASSERT_TRUE(read) << tail;
    // The whole group of five is dropped, including the values that were valid, while the file
    // itself is still accepted.
    EXPECT_EQ(read->Tracks[0].Xg, std::nullopt) << tail;
  }
}

}  // namespace
}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
// The program under a session manager, against a session manager of the
// test's own spoken to over OSC: announce, open, save, dirty and clean, the
// window shown and hidden, a switch to another session.
#include "app/managed_session.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "core/default_drum_params.h"
#include "files/pattern_file.h"
#include "tests/app/session_rig.h"
#include "tests/fakes/fake_nsm_server.h"

namespace pulsimo {
namespace {

using testing::TFakeNsmServer;
using TMessage = TFakeNsmServer::TMessage;

class ManagedSessionTest : public ::testing::Test, public testing::TSessionRig {
 protected:
  ManagedSessionTest() { Client = TNsmClient::Connect(Server.Url()); }

  // The announce accepted and the first open taken, as start-up does.
  void StartIn(const std::string& path, const std::string& id = "nPULS") {
    Client->Announce("Pulsimo", NsmCapabilities, "pulsimo", getpid());
    ASSERT_TRUE(Server.WaitFor("/nsm/server/announce"));
    Server.AcceptAnnounce();
    Server.Send("/nsm/client/open", {path, "Pulsimo", id});
    const std::optional<TNsmRequest> open = Client->WaitForOpen(std::chrono::seconds(5));
    ASSERT_TRUE(open);
    EXPECT_EQ(open->ClientId, id);
    EXPECT_EQ(Client->Announced(), TNsmClient::TAnnounce::Accepted);
    Managed = std::make_unique<TManagedSession>(*Client, Session, Settings, Views);
    Managed->OpenAtStart(*open);
  }
  std::optional<TMessage> Answer(const std::string& request) {
    return Server.WaitForAnswer(request, std::chrono::seconds(5), [&] { Managed->Take(); });
  }
  std::optional<TMessage> Next(const std::string& path) {
    return Server.WaitFor(path, std::chrono::seconds(5), [&] { Managed->Take(); });
  }
  std::string Read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void SetAStep() {
    History.Edit([](TDrumPattern& p) {
      ChooseInstrument(p, 0, 1);
      p.SetStep(0, 3, true);
    });
  }

  TFakeNsmServer Server;
  std::unique_ptr<TNsmClient> Client;
  std::vector<std::string> Shown, Renamed;
  TManagedSession::TViews Views{[&](bool shown) { Shown.push_back(shown ? "shown" : "hidden"); },
                                [&](const std::string& id) { Renamed.push_back(id); }};
  std::unique_ptr<TManagedSession> Managed;
};

TEST_F(ManagedSessionTest, ANewSessionIsWrittenSavedWithoutAskingAndItsMarksAreTold) {
  ASSERT_TRUE(Client);
  const std::string path = (Folder / "session/Pulsimo.nPULS").string();
  StartIn(path);
  const TMessage& announce = Server.Seen.front();
  ASSERT_EQ(announce.Strings.size(), 3u);
  EXPECT_EQ(announce.Strings[0], "Pulsimo");
  for (const char* capability : {":dirty:", ":optional-gui:", ":switch:"})
    EXPECT_NE(announce.Strings[1].find(capability), std::string::npos) << capability;
  EXPECT_EQ(announce.Strings[2], "pulsimo");
  EXPECT_EQ(announce.Ints, (std::vector<int>{1, 2, getpid()}));

  const std::optional<TMessage> opened = Answer("/nsm/client/open");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Path, "/reply");
  // The session holds its pattern from the start, and nothing is to undo.
  EXPECT_TRUE(std::filesystem::is_regular_file(path + ".dat"));
  EXPECT_EQ(Session.Document().File(), std::filesystem::path(path + ".dat"));
  EXPECT_FALSE(History.CanUndo());
  ASSERT_TRUE(Next("/nsm/client/is_clean"));

  // An edit is dirty, its undo back at the saved mark clean, a save clean again.
  Server.Clear();
  SetAStep();
  ASSERT_TRUE(Next("/nsm/client/is_dirty"));
  History.Undo();
  ASSERT_TRUE(Next("/nsm/client/is_clean"));
  SetAStep();
  ASSERT_TRUE(Next("/nsm/client/is_dirty"));
  Server.Clear();
  Server.Send("/nsm/client/save");
  const std::optional<TMessage> saved = Answer("/nsm/client/save");
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Path, "/reply");
  EXPECT_TRUE(Server.WaitFor("/nsm/client/is_clean", std::chrono::milliseconds(0)));
  EXPECT_TRUE(Boxes.Messages.empty() && Boxes.Errors.empty());
  TDrumPattern read;
  ASSERT_TRUE(OpenPattern(read, path + ".dat", Boxes));
  EXPECT_EQ(read.Content(), Pattern.Content());
  EXPECT_TRUE(std::filesystem::exists(Settings.File()));

  // Save As elsewhere, then the session's save: the session's file is written.
  SetAStep();
  History.Edit([](TDrumPattern& p) { p.SetStep(0, 7, true); });
  Session.Document().SaveTo(Folder / "elsewhere.dat");
  History.Edit([](TDrumPattern& p) { p.SetStep(0, 9, true); });
  Server.Clear();
  Server.Send("/nsm/client/save");
  ASSERT_TRUE(Answer("/nsm/client/save"));
  ASSERT_TRUE(OpenPattern(read, path + ".dat", Boxes));
  EXPECT_EQ(read.Content(), Pattern.Content());
}

TEST_F(ManagedSessionTest, AnExistingPatternOpensAndFailuresAreAnsweredAsErrors) {
  ASSERT_TRUE(Client);
  const std::string path = (Folder / "Pulsimo.nPULS").string();
  SetAStep();
  SavePattern(Pattern, path + ".dat");
  const TPatternContent kept = Pattern.Content();
  History.Edit([](TDrumPattern& p) { p.Clear(); });
  StartIn(path);
  ASSERT_TRUE(Answer("/nsm/client/open"));
  EXPECT_EQ(Pattern.Content(), kept);

  // A save that cannot be written is an error with the reason; the pattern stays dirty.
  History.Edit([](TDrumPattern& p) { p.SetStep(1, 1, true); });
  std::filesystem::remove(path + ".dat");
  std::filesystem::create_directory(path + ".dat");
  Server.Clear();
  Server.Send("/nsm/client/save");
  const std::optional<TMessage> failed = Answer("/nsm/client/save");
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->Path, "/error");
  ASSERT_EQ(failed->Ints.size(), 1u);
  EXPECT_LT(failed->Ints[0], 0);
  ASSERT_EQ(failed->Strings.size(), 2u);
  EXPECT_NE(failed->Strings[1].find("Pulsimo.nPULS.dat"), std::string::npos) << failed->Strings[1];
  EXPECT_TRUE(History.Modified());

  // A switch to a session whose pattern cannot be read: an error, not a reply.
  const std::string broken = (Folder / "broken").string();
  std::filesystem::create_directory(broken + ".dat");
  Server.Clear();
  Server.Send("/nsm/client/open", {broken, "Pulsimo", "nPULS"});
  const std::optional<TMessage> refused = Answer("/nsm/client/open");
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->Path, "/error");
  EXPECT_EQ(refused->Ints, std::vector<int>{static_cast<int>(TNsmError::BadProject)});
}

TEST_F(ManagedSessionTest, ASwitchOpensTheOtherSessionWithTheSettingsAndTheNewId) {
  ASSERT_TRUE(Client);
  StartIn((Folder / "one/Pulsimo.nONE").string(), "nONE");
  ASSERT_TRUE(Answer("/nsm/client/open"));
  Session.SetAuditionOnChoice(false);
  SetAStep();

  const std::string two = (Folder / "two/Pulsimo.nTWO").string();
  Server.Clear();
  Server.Send("/nsm/client/open", {two, "Pulsimo", "nTWO"});
  const std::optional<TMessage> opened = Answer("/nsm/client/open");
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Path, "/reply");
  EXPECT_EQ(Renamed, std::vector<std::string>{"nTWO"});
  EXPECT_EQ(Managed->ClientId(), "nTWO");
  EXPECT_EQ(Session.Document().File(), std::filesystem::path(two + ".dat"));
  EXPECT_FALSE(History.Modified());
  // The settings go on in the new session's file, whole.
  EXPECT_EQ(Settings.File(), std::filesystem::path(two + ".ini"));
  TProgramSettings written(two + ".ini");
  written.Load();
  EXPECT_FALSE(written.AuditionOnChoice());

  // The same ID again is no rename.
  Server.Send("/nsm/client/open", {two, "Pulsimo", "nTWO"});
  ASSERT_TRUE(Answer("/nsm/client/open"));
  EXPECT_EQ(Renamed.size(), 1u);
}

TEST_F(ManagedSessionTest, TheWindowIsShownAndHiddenOnRequestAndTold) {
  ASSERT_TRUE(Client);
  // Before any open, a save has nothing to write.
  Client->Announce("Pulsimo", NsmCapabilities, "pulsimo", getpid());
  ASSERT_TRUE(Server.WaitFor("/nsm/server/announce"));
  Managed = std::make_unique<TManagedSession>(*Client, Session, Settings, Views);
  Server.Send("/nsm/client/save");
  const std::optional<TMessage> none = Answer("/nsm/client/save");
  ASSERT_TRUE(none);
  EXPECT_EQ(none->Ints, std::vector<int>{static_cast<int>(TNsmError::NoSessionOpen)});

  Server.Send("/nsm/client/hide_optional_gui");
  ASSERT_TRUE(Next("/nsm/client/gui_is_hidden"));
  Server.Send("/nsm/client/show_optional_gui");
  ASSERT_TRUE(Next("/nsm/client/gui_is_shown"));
  EXPECT_EQ(Shown, (std::vector<std::string>{"hidden", "shown"}));
  // Closed by the user: told as hidden.
  Managed->WindowShown(false);
  ASSERT_TRUE(Server.WaitFor([](const TMessage& m) { return m.Path == "/nsm/client/gui_is_hidden"; }));
}

}  // namespace
}  // namespace pulsimo

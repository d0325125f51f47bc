// SPDX-License-Identifier: GPL-3.0-or-later
// The window program started by a session manager of the test's own, on a
// JACK server of the test's own: the announce, the session's open naming the
// JACK client and the files, the window hidden and shown, a save that asks
// nothing, a switch renaming the client, and the end on SIGTERM.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <thread>

#include "tests/fakes/fake_nsm_server.h"
#include "tests/files/scratch_dir.h"
#include "tests/output/jack/jack_test_support.h"

namespace pulsimo {
namespace {

using testing::TFakeNsmServer;
using namespace std::chrono_literals;

// Whether the server has the port, looked for up to a few seconds.
bool HasPort(const std::string& name, bool wanted = true) {
  jack_client_t* probe = jack_client_open("nsm-probe", JackNoStartServer, nullptr);
  if (!probe) return false;
  bool has = false;
  for (int i = 0; i < 300; ++i) {
    has = jack_port_by_name(probe, name.c_str()) != nullptr;
    if (has == wanted) break;
    std::this_thread::sleep_for(10ms);
  }
  jack_client_close(probe);
  return has;
}

// The clients that hold the server's ports, as jack_lsp lists them.
std::set<std::string> Clients() {
  std::set<std::string> clients;
  jack_client_t* probe = jack_client_open("nsm-probe", JackNoStartServer, nullptr);
  if (!probe) return clients;
  if (const char** ports = jack_get_ports(probe, nullptr, nullptr, 0)) {
    for (const char** p = ports; *p; ++p) clients.insert(std::string(*p).substr(0, std::string(*p).find(':')));
    jack_free(ports);
  }
  jack_client_close(probe);
  return clients;
}

TEST(SessionManagerProgram, OpensSavesHidesSwitchesAndEndsAsTheSessionManagerAsks) {
  testing::TJackServer jack;
  ASSERT_TRUE(jack.Running());
  TFakeNsmServer nsm;
  const testing_files::TScratchDir folder;
  ::setenv("NSM_URL", nsm.Url().c_str(), 1);
  const std::filesystem::path said = folder / "said.txt";
  const int out = ::open(said.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const pid_t program = testing::Spawn({"sh", "-c", "exec \"$0\" 2>&1", PULSIMO_PROGRAM}, -1, out);
  ::close(out);
  ::unsetenv("NSM_URL");
  ASSERT_GT(program, 0);

  const auto announce = nsm.WaitFor("/nsm/server/announce", 20s);
  ASSERT_TRUE(announce);
  ASSERT_EQ(announce->Strings.size(), 3u);
  EXPECT_EQ(announce->Strings[1], ":switch:dirty:optional-gui:");
  EXPECT_EQ(announce->Strings[2], "pulsimo");
  ASSERT_EQ(announce->Ints.size(), 3u);
  EXPECT_EQ(announce->Ints[2], program);
  nsm.AcceptAnnounce();
  // The session's settings choose the built-in synth, which finds only JACK to play through.
  const std::string first = (folder / "session/Pulsimo.nFIRST").string();
  std::filesystem::create_directories(folder / "session");
  std::ofstream(first + ".ini") << "[dev]\nnum=0\ngakki=Pulsimo Synth\n";
  nsm.Send("/nsm/client/open", {first, "Pulsimo", "nFIRST"});
  const auto opened = nsm.WaitForAnswer("/nsm/client/open", 30s);
  ASSERT_TRUE(opened);
  EXPECT_EQ(opened->Path, "/reply");
  EXPECT_TRUE(std::filesystem::is_regular_file(first + ".dat"));
  EXPECT_TRUE(nsm.WaitFor("/nsm/client/gui_is_shown", 10s));
  EXPECT_TRUE(HasPort("nFIRST:out"));
  EXPECT_TRUE(HasPort("nFIRST:in"));
  EXPECT_TRUE(HasPort("nFIRST:left"));
  EXPECT_TRUE(HasPort("nFIRST:right"));
  // One client holds the program's MIDI ports and the synth's audio.
  EXPECT_EQ(Clients(), (std::set<std::string>{"system", "nFIRST"}));

  nsm.Send("/nsm/client/hide_optional_gui");
  EXPECT_TRUE(nsm.WaitFor("/nsm/client/gui_is_hidden", 10s));
  nsm.Send("/nsm/client/show_optional_gui");
  nsm.Clear();
  EXPECT_TRUE(nsm.WaitFor("/nsm/client/gui_is_shown", 10s));

  // A save writes the session's pattern at once: no dialog holds the answer.
  std::filesystem::remove(first + ".dat");
  nsm.Send("/nsm/client/save");
  const auto saved = nsm.WaitForAnswer("/nsm/client/save", 10s);
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->Path, "/reply");
  EXPECT_TRUE(std::filesystem::is_regular_file(first + ".dat"));
  EXPECT_TRUE(std::filesystem::is_regular_file(first + ".ini"));

  const std::string second = (folder / "other/Pulsimo.nSECOND").string();
  nsm.Clear();
  nsm.Send("/nsm/client/open", {second, "Pulsimo", "nSECOND"});
  const auto switched = nsm.WaitForAnswer("/nsm/client/open", 20s);
  ASSERT_TRUE(switched);
  EXPECT_EQ(switched->Path, "/reply");
  EXPECT_TRUE(HasPort("nSECOND:out"));
  EXPECT_TRUE(HasPort("nSECOND:left"));
  EXPECT_FALSE(HasPort("nFIRST:out", false));
  EXPECT_EQ(Clients(), (std::set<std::string>{"system", "nSECOND"}));

  // The session manager ends its clients with SIGTERM; the settings go to the session.
  ::kill(program, SIGTERM);
  const int status = testing::Reap(program, 20s);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(std::filesystem::is_regular_file(second + ".ini"));
  std::ifstream in(said);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  EXPECT_EQ(text, "");
}

}  // namespace
}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
// The session manager's protocol as the client speaks it, against a session
// manager of the test's own.
#include "session_manager/nsm_client.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "tests/fakes/fake_nsm_server.h"

namespace pulsimo {
namespace {

using testing::TFakeNsmServer;

TEST(NsmClientTest, ARefusedAnnounceEndsTheWaitAndABadAddressIsTold) {
  TFakeNsmServer server;
  std::unique_ptr<TNsmClient> client = TNsmClient::Connect(server.Url());
  ASSERT_TRUE(client);
  client->Announce("Pulsimo", NsmCapabilities, "pulsimo", getpid());
  ASSERT_TRUE(server.WaitFor("/nsm/server/announce"));
  server.Send("/error", {"/nsm/server/announce"});  // no code: still an answer
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(client->WaitForOpen(std::chrono::seconds(5)));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  EXPECT_EQ(client->Announced(), TNsmClient::TAnnounce::Refused);

  std::string why;
  for (const char* url : {"", "not a url", "osc.tcp://127.0.0.1:9/"}) {
    why.clear();
    EXPECT_FALSE(TNsmClient::Connect(url, &why)) << url;
    EXPECT_FALSE(why.empty()) << url;
  }
}

// What comes before the open waits for the next Receive, in order; what the
// client does not know, or an open without its three strings, is let be.
TEST(NsmClientTest, RequestsComeInOrderAndTheOpenIsTakenFirst) {
  TFakeNsmServer server;
  std::unique_ptr<TNsmClient> client = TNsmClient::Connect(server.Url());
  ASSERT_TRUE(client);
  client->Announce("Pulsimo", NsmCapabilities, "pulsimo", getpid());
  ASSERT_TRUE(server.WaitFor("/nsm/server/announce"));
  server.Send("/nsm/client/session_is_loaded");
  server.Send("/nsm/client/hide_optional_gui");
  server.Send("/nsm/client/open", {"/tmp/only-one-string"});
  server.Send("/nsm/client/open", {"/s/Pulsimo.nA", "Pulsimo", "nA"});
  server.Send("/nsm/client/save");
  const std::optional<TNsmRequest> open = client->WaitForOpen(std::chrono::seconds(5));
  ASSERT_TRUE(open);
  EXPECT_EQ(open->Path, "/s/Pulsimo.nA");
  EXPECT_EQ(open->DisplayName, "Pulsimo");
  EXPECT_EQ(open->ClientId, "nA");
  std::vector<TNsmRequest::TKind> kinds;
  for (int i = 0; i < 100 && kinds.size() < 2; ++i)
    for (const TNsmRequest& r : client->Receive(std::chrono::milliseconds(20))) kinds.push_back(r.Kind);
  EXPECT_EQ(kinds, (std::vector<TNsmRequest::TKind>{TNsmRequest::HideGui, TNsmRequest::Save}));
}

}  // namespace
}  // namespace pulsimo

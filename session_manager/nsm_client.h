// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pulsimo {

// The New Session Manager's protocol (OSC over UDP, through liblo), as its
// client speaks it: the announce, the server's requests, and the replies and
// reports the client sends. Nothing here decides what a request does.
//
// The client's socket is read only when asked (Receive), so every request is
// taken on the thread that asks: the window's, through a watch on SocketFd.
//
// Threads: one thread at a time, the user-interface thread in the program.

// The capabilities Pulsimo announces.
inline constexpr const char* NsmCapabilities = ":switch:dirty:optional-gui:";

// The protocol's error codes the client replies with.
enum class TNsmError : int { General = -1, NoSessionOpen = -6, BadProject = -9, CreateFailed = -10 };

struct TNsmRequest {
  enum TKind { Open, Save, ShowGui, HideGui } Kind = Open;
  // Open's: the prefix of the session's files for this client, its name in
  // the session, and the client's ID (its JACK client's name).
  std::string Path, DisplayName, ClientId;
};

class TNsmClient {
 public:
  // Reaches the server at url (the value of NSM_URL, "osc.udp://host:port/");
  // none, with why, when the address cannot be used or no socket opens.
  static std::unique_ptr<TNsmClient> Connect(const std::string& url, std::string* why = nullptr);
  ~TNsmClient();
  TNsmClient(const TNsmClient&) = delete;
  TNsmClient& operator=(const TNsmClient&) = delete;

  // /nsm/server/announce with the program's name, capabilities, executable
  // and process ID, API 1.2.
  void Announce(const std::string& name, const std::string& capabilities, const std::string& executable, int pid);
  // The server's answer to the announce: none yet, accepted, or refused (Refusal says why).
  enum class TAnnounce { Waiting, Accepted, Refused };
  TAnnounce Announced() const { return Announced_; }
  const std::string& Refusal() const { return Refusal_; }
  const std::string& ServerName() const { return ServerName_; }

  // The requests that came since the last call, in order; waits up to
  // timeout for the first one.
  std::vector<TNsmRequest> Receive(std::chrono::milliseconds timeout = {});
  // Waits up to timeout for /nsm/client/open, taking what comes before it;
  // the requests other than the open that came are kept for the next Receive.
  std::optional<TNsmRequest> WaitForOpen(std::chrono::milliseconds timeout);
  int SocketFd() const;

  // The answers to a request: /reply or /error, for Open and Save.
  void Reply(TNsmRequest::TKind kind, const std::string& message);
  void Fail(TNsmRequest::TKind kind, TNsmError code, const std::string& message);
  // Reports: the pattern differs from what the session holds, or not; the
  // window is shown or hidden.
  void TellDirty(bool dirty);
  void TellGuiShown(bool shown);

 private:
  TNsmClient() = default;
  struct TLo;
  void Send(const char* path, const std::vector<std::string>& strings, std::optional<int> code = std::nullopt);

  std::unique_ptr<TLo> Lo_;
  TAnnounce Announced_ = TAnnounce::Waiting;
  std::string Refusal_;
  std::string ServerName_;
  std::vector<TNsmRequest> Pending_;
};

}  // namespace pulsimo

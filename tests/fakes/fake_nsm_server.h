// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <lo/lo.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pulsimo::testing {

// A session manager of the test's own: an OSC server on a free UDP port of
// the loopback, which keeps every message it receives and answers only when
// told. The client's address is the one its announce came from.
class TFakeNsmServer {
 public:
  struct TMessage {
    std::string Path;
    std::vector<std::string> Strings;
    std::vector<int> Ints;
  };

  TFakeNsmServer() {
    Server_ = lo_server_new_with_proto(nullptr, LO_UDP, [](int, const char*, const char*) {});
    if (Server_) lo_server_add_method(Server_, nullptr, nullptr, &TFakeNsmServer::Take, this);
  }
  ~TFakeNsmServer() {
    if (Client_) lo_address_free(Client_);
    if (Server_) lo_server_free(Server_);
  }
  TFakeNsmServer(const TFakeNsmServer&) = delete;
  TFakeNsmServer& operator=(const TFakeNsmServer&) = delete;

  std::string Url() const { return "osc.udp://127.0.0.1:" + std::to_string(lo_server_get_port(Server_)) + "/"; }

  // Waits up to timeout for a message that matches, running pump between
  // looks (the client's side, when it is in this process); every message
  // received stays in Seen.
  std::optional<TMessage> WaitFor(const std::function<bool(const TMessage&)>& match,
                                  std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                  const std::function<void()>& pump = {}) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    std::size_t looked = 0;
    while (true) {
      for (; looked < Seen.size(); ++looked)
        if (match(Seen[looked])) return Seen[looked++];
      if (std::chrono::steady_clock::now() > end) return std::nullopt;
      if (pump) pump();
      lo_server_recv_noblock(Server_, pump ? 5 : 20);
    }
  }
  std::optional<TMessage> WaitFor(const std::string& path, std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                  const std::function<void()>& pump = {}) {
    return WaitFor([&](const TMessage& m) { return m.Path == path; }, timeout, pump);
  }
  // The answer to a request: /reply or /error whose first argument is its path.
  std::optional<TMessage> WaitForAnswer(const std::string& request,
                                        std::chrono::milliseconds timeout = std::chrono::seconds(10),
                                        const std::function<void()>& pump = {}) {
    return WaitFor(
        [&](const TMessage& m) {
          return (m.Path == "/reply" || m.Path == "/error") && !m.Strings.empty() && m.Strings[0] == request;
        },
        timeout, pump);
  }
  // Forgets what was seen, so that the next waits look at what comes after.
  void Clear() { Seen.clear(); }

  // Sends to the client that announced, strings only.
  bool Send(const std::string& path, const std::vector<std::string>& strings = {}) {
    if (!Client_) return false;
    lo_message message = lo_message_new();
    for (const std::string& s : strings) lo_message_add_string(message, s.c_str());
    const int sent = lo_send_message_from(Client_, Server_, path.c_str(), message);
    lo_message_free(message);
    return sent >= 0;
  }
  // The announce's acceptance.
  bool AcceptAnnounce() { return Send("/reply", {"/nsm/server/announce", "Howdy", "Fake NSM", ":server-control:"}); }

  std::vector<TMessage> Seen;

 private:
  static int Take(const char* path, const char* types, lo_arg** argv, int argc, lo_message message, void* self) {
    auto& server = *static_cast<TFakeNsmServer*>(self);
    TMessage m{path, {}, {}};
    for (int i = 0; i < argc; ++i) {
      // Arguments sit at four bytes, below lo_arg's alignment: their bytes are read.
      const char* at = reinterpret_cast<const char*>(argv[i]);
      if (types[i] == LO_STRING) m.Strings.emplace_back(at);
      if (types[i] == LO_INT32) {
        std::int32_t value = 0;
        std::memcpy(&value, at, sizeof value);
        m.Ints.push_back(value);
      }
    }
    if (m.Path == "/nsm/server/announce" && !server.Client_) {
      lo_address from = lo_message_get_source(message);
      server.Client_ = lo_address_new(lo_address_get_hostname(from), lo_address_get_port(from));
    }
    server.Seen.push_back(std::move(m));
    return 0;
  }

  lo_server Server_ = nullptr;
  lo_address Client_ = nullptr;
};

}  // namespace pulsimo::testing

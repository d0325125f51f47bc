// SPDX-License-Identifier: GPL-3.0-or-later
#include "session_manager/nsm_client.h"

#include <lo/lo.h>

#include <algorithm>
#include <utility>

#include "core/translation.h"

namespace pulsimo {

namespace {
// liblo reports a bad packet or a socket error on standard error by default.
void Quiet(int, const char*, const char*) {}

// Gives back the path a request came on, which Reply and Fail send as their first string to say
// what they answer.
const char* PathOf(TNsmRequest::TKind kind) {
  switch (kind) {
    case TNsmRequest::Open: return "/nsm/client/open";
    case TNsmRequest::Save: return "/nsm/client/save";
    case TNsmRequest::ShowGui: return "/nsm/client/show_optional_gui";
    case TNsmRequest::HideGui: return "/nsm/client/hide_optional_gui";
  }
  return "";
}

// A missing argument, or one of another type, reads as empty. The count is checked first, so types
// is not read past its end.
std::string StringArg(const char* types, lo_arg** argv, int argc, int i) {
  if (i >= argc || types[i] != LO_STRING) return {};
  // liblo packs arguments at four bytes, below lo_arg's own alignment: read
  // the bytes, not the union's member.
  return reinterpret_cast<const char*>(argv[i]);
}
}  // namespace

// Owns both liblo handles, either of which is still null when Connect gives up half way. The
// handlers are static because liblo takes plain functions; self is the client.
struct TNsmClient::TLo {
  lo_server Server = nullptr;
  lo_address Address = nullptr;
  ~TLo() {
    if (Address) lo_address_free(Address);
    if (Server) lo_server_free(Server);
  }

  // Runs inside lo_server_recv_noblock, on the thread that called Receive or WaitForOpen, and only
  // queues the request. Returning 0 tells liblo the message is handled, so no later method gets
  // it.
  static int Request(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* self) {
    auto& client = *static_cast<TNsmClient*>(self);
    const std::string p = path;
    TNsmRequest request;
    if (p == "/nsm/client/open") {
      request = {TNsmRequest::Open, StringArg(types, argv, argc, 0), StringArg(types, argv, argc, 1),
                 StringArg(types, argv, argc, 2)};
      if (request.Path.empty()) return 0;  // nothing to open
    } else if (p == "/nsm/client/save") {
      request.Kind = TNsmRequest::Save;
    } else if (p == "/nsm/client/show_optional_gui") {
      request.Kind = TNsmRequest::ShowGui;
    } else {
      // Connect registers this handler for four paths only, so what is left here is the hide
      // request.
      request.Kind = TNsmRequest::HideGui;
    }
    client.Pending_.push_back(std::move(request));
    return 0;
  }

  static int Answer(const char* path, const char* types, lo_arg** argv, int argc, lo_message, void* self) {
    auto& client = *static_cast<TNsmClient*>(self);
    // Replies and errors name the path they answer first; one that answers anything else leaves
    // the announce state alone.
    if (StringArg(types, argv, argc, 0) != "/nsm/server/announce") return 0;
    if (std::string(path) == "/reply") {
      client.Announced_ = TAnnounce::Accepted;
      client.ServerName_ = StringArg(types, argv, argc, 2);
    } else {
      client.Announced_ = TAnnounce::Refused;
      // Argument 1 of an error is its integer code, so the text is argument 2.
      client.Refusal_ = StringArg(types, argv, argc, 2);
    }
    return 0;
  }

  // Whatever else comes (session_is_loaded, a newer server's additions) is let be.
  static int Other(const char*, const char*, lo_arg**, int, lo_message, void*) { return 0; }
};

std::unique_ptr<TNsmClient> TNsmClient::Connect(const std::string& url, std::string* why) {
  const auto fail = [&](const char* reason) {
    if (why) *why = reason;
    return nullptr;
  };
  // liblo tells an address it cannot parse on standard error: only UDP's form goes to it.
  if (url.rfind("osc.udp://", 0) != 0) return fail(_("the address is not an OSC UDP address"));
  auto lo = std::make_unique<TLo>();
  lo->Address = lo_address_new_from_url(url.c_str());
  if (!lo->Address || lo_address_get_protocol(lo->Address) != LO_UDP)
    return fail(_("the address is not an OSC UDP address"));
  lo->Server = lo_server_new_with_proto(nullptr, LO_UDP, Quiet);
  if (!lo->Server) return fail(_("no UDP socket could be opened"));
  // The client is made before the methods, which keep its bare address; it can be neither copied
  // nor moved, so that address holds for its whole life.
  std::unique_ptr<TNsmClient> client(new TNsmClient());
  lo_server_add_method(lo->Server, "/nsm/client/open", "sss", &TLo::Request, client.get());
  lo_server_add_method(lo->Server, "/nsm/client/save", "", &TLo::Request, client.get());
  lo_server_add_method(lo->Server, "/nsm/client/show_optional_gui", "", &TLo::Request, client.get());
  lo_server_add_method(lo->Server, "/nsm/client/hide_optional_gui", "", &TLo::Request, client.get());
  lo_server_add_method(lo->Server, "/reply", nullptr, &TLo::Answer, client.get());
  lo_server_add_method(lo->Server, "/error", nullptr, &TLo::Answer, client.get());
  // Null path and types match every message. liblo tries methods in the order they were added, so
  // this one has to come last or it would swallow the requests.
  lo_server_add_method(lo->Server, nullptr, nullptr, &TLo::Other, client.get());
  client->Lo_ = std::move(lo);
  return client;
}

// Defined here, where TLo is complete, as the unique_ptr needs to delete it.
TNsmClient::~TNsmClient() = default;

int TNsmClient::SocketFd() const { return lo_server_get_socket_fd(Lo_->Server); }

// The code goes in right after the first string: a failed save is sent as "/nsm/client/save", -1,
// text. With no strings the code is not sent.
void TNsmClient::Send(const char* path, const std::vector<std::string>& strings, std::optional<int> code) {
  lo_message message = lo_message_new();
  for (std::size_t i = 0; i < strings.size(); ++i) {
    lo_message_add_string(message, strings[i].c_str());
    if (i == 0 && code) lo_message_add_int32(message, *code);
  }
  // Sent from the client's own server socket, so that answers come back to the port it reads.
  lo_send_message_from(Lo_->Address, Lo_->Server, path, message);
  lo_message_free(message);
}

// Builds its own message, since Send cannot place three integers after three strings. It does not
// wait: Answer records the outcome during a later Receive or WaitForOpen.
void TNsmClient::Announce(const std::string& name, const std::string& capabilities, const std::string& executable,
                          int pid) {
  lo_message message = lo_message_new();
  lo_message_add_string(message, name.c_str());
  lo_message_add_string(message, capabilities.c_str());
  lo_message_add_string(message, executable.c_str());
  lo_message_add_int32(message, 1);
  lo_message_add_int32(message, 2);
  lo_message_add_int32(message, pid);
  lo_send_message_from(Lo_->Address, Lo_->Server, "/nsm/server/announce", message);
  lo_message_free(message);
}

std::vector<TNsmRequest> TNsmClient::Receive(std::chrono::milliseconds timeout) {
  // Requests WaitForOpen left behind are returned without waiting. The wait ends with the first
  // message of any kind, so the result may be empty before timeout; a negative timeout counts as
  // zero.
  if (Pending_.empty()) lo_server_recv_noblock(Lo_->Server, static_cast<int>(std::max<long long>(0, timeout.count())));
  // Each call handles one message; the loop empties the socket without waiting.
  while (lo_server_recv_noblock(Lo_->Server, 0) > 0) {
  }
  return std::exchange(Pending_, {});
}

std::optional<TNsmRequest> TNsmClient::WaitForOpen(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (true) {
    // The queue is searched before the time is checked, so an open already taken is found even
    // with a zero timeout.
    const auto open = std::find_if(Pending_.begin(), Pending_.end(),
                                   [](const TNsmRequest& r) { return r.Kind == TNsmRequest::Open; });
    if (open != Pending_.end()) {
      // Copied out first, because erase invalidates the iterator.
      TNsmRequest found = *open;
      Pending_.erase(open);
      return found;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0 || Announced_ == TAnnounce::Refused) return std::nullopt;
    // Waits in slices of at most 50 ms, then looks again: with 120 ms left and nothing coming,
    // about 50, 50 and 20.
    lo_server_recv_noblock(Lo_->Server, static_cast<int>(std::min<long long>(left.count(), 50)));
  }
}

void TNsmClient::Reply(TNsmRequest::TKind kind, const std::string& message) { Send("/reply", {PathOf(kind), message}); }

void TNsmClient::Fail(TNsmRequest::TKind kind, TNsmError code, const std::string& message) {
  Send("/error", {PathOf(kind), message}, static_cast<int>(code));
}

void TNsmClient::TellDirty(bool dirty) { Send(dirty ? "/nsm/client/is_dirty" : "/nsm/client/is_clean", {}); }

void TNsmClient::TellGuiShown(bool shown) {
  Send(shown ? "/nsm/client/gui_is_shown" : "/nsm/client/gui_is_hidden", {});
}

}  // namespace pulsimo

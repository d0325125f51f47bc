// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/session.h"
#include "files/program_settings.h"
#include "session_manager/nsm_client.h"

namespace pulsimo {

// Where a session manager's client keeps its files: the pattern
// "<path>.dat" and the settings "<path>.ini", beside the session's other
// clients' files.
struct TSessionFiles {
  std::filesystem::path Pattern, Settings;
};
TSessionFiles SessionFilesOf(const std::string& path);

// A session manager's start: the program announced to the one at url (the
// value of NSM_URL) and the session's open, waited for up to timeout. No
// client, with what to tell, when the address cannot be used, the announce
// is refused or no open comes.
struct TSessionManagerJoin {
  std::unique_ptr<TNsmClient> Client;
  std::optional<TNsmRequest> Open;
  std::string Notice;
};
TSessionManagerJoin JoinSessionManager(const std::string& url, const std::string& executable,
                                       std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The program under a session manager (NSM): the session's open and switch
// put its pattern in place (a new session's is written at once, so it is
// there), save writes it without a dialog, the undo history's saved mark is
// told as dirty and clean, and the window is shown and hidden on request.
// A request that fails is answered with an error and the reason; nothing
// waits for the user.
//
// Threads: the user-interface thread only, as the session.
class TManagedSession {
 public:
  struct TViews {
    std::function<void(bool shown)> ShowWindow;
    // The client's ID changed with a switch: the JACK client takes it.
    std::function<void(const std::string& clientId)> Renamed;
    // Before a switch: what asks the user (a dialog, a box) goes, storing nothing.
    std::function<void()> SettingAside = nullptr;
  };
  TManagedSession(TNsmClient& client, TSession& session, TProgramSettings& settings, TViews views);
  ~TManagedSession();
  TManagedSession(const TManagedSession&) = delete;
  TManagedSession& operator=(const TManagedSession&) = delete;

  // The open that came before the program was built: its pattern, with no
  // step of undo before it.
  void OpenAtStart(const TNsmRequest& open);
  // What the session manager asked since the last call.
  void Take();
  // The window was shown or hidden (by a request, or closed by the user).
  void WindowShown(bool shown);

  const std::string& ClientId() const { return ClientId_; }

 private:
  void Handle(const TNsmRequest& request);
  // False, with the error answered, when the pattern could not be put in place.
  bool Open(const TNsmRequest& open);
  void Save();

  TNsmClient& Client_;
  TSession& Session_;
  TProgramSettings& Settings_;
  TViews Views_;
  std::string ClientId_;
  bool Opened_ = false;
  std::filesystem::path SessionFile_;  // the session's pattern
};

}  // namespace pulsimo

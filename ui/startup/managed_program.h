// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSocketNotifier>
#include <memory>

#include <functional>
#include <string>
#include "app/managed_session.h"
#include "ui/startup/program.h"

namespace pulsimo {

// The window program under a session manager: the session's requests taken
// on the window's thread as they come, the window shown and hidden for it,
// closing it a hide, and the JACK client renamed with a switch.
class TManagedProgram {
 public:
  // renamed: gives the JACK client the session's new client ID.
  TManagedProgram(TProgram& program, IMessageBoxes& boxes, TNsmClient& client, TProgramSettings& settings,
                  const TNsmRequest& open, std::function<void(const std::string&)> renamed);
  ~TManagedProgram();
  TManagedProgram(const TManagedProgram&) = delete;
  TManagedProgram& operator=(const TManagedProgram&) = delete;

  TManagedSession& Session() { return *Session_; }

 private:
  TProgram& Program_;
  std::unique_ptr<TManagedSession> Session_;
  std::unique_ptr<QSocketNotifier> Requests_;
};

}  // namespace pulsimo

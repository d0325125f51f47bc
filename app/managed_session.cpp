// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/managed_session.h"

#include <unistd.h>

#include <system_error>

#include "core/system_reason.h"
#include "core/translation.h"
#include "files/file_writer.h"

namespace pulsimo {

// Joins a session manager and carries out its requests on the document, the settings and the
// window. JoinSessionManager yields a client together with the first open, which goes to
// OpenAtStart; Take then handles later requests and has to be called repeatedly. A successful Open
// sets Opened_, SessionFile_ and ClientId_, which later saves and switches rely on. The suffixes
// are appended, not swapped for an extension: "set.1" gives "set.1.dat".
TSessionFiles SessionFilesOf(const std::string& path) {
  return {std::filesystem::path(path + ".dat"), std::filesystem::path(path + ".ini")};
}

TSessionManagerJoin JoinSessionManager(const std::string& url, const std::string& executable,
                                       std::chrono::milliseconds timeout) {
  TSessionManagerJoin join;
  std::string why;
  std::unique_ptr<TNsmClient> client = TNsmClient::Connect(url, &why);
  if (!client) {
    join.Notice = Format(_("The session manager cannot be reached (%1); Pulsimo runs on its own."), {why});
    return join;
  }
  client->Announce("Pulsimo", NsmCapabilities, executable, static_cast<int>(getpid()));
  // Blocks the caller for up to timeout. An empty result covers both a refusal and silence, which
  // Announced() tells apart below.
  join.Open = client->WaitForOpen(timeout);
  if (!join.Open) {
    join.Notice =
        client->Announced() == TNsmClient::TAnnounce::Refused
            ? Format(_("The session manager refused Pulsimo (%1); Pulsimo runs on its own."), {client->Refusal()})
            : std::string(_("The session manager opened no session; Pulsimo runs on its own."));
    return join;
  }
  // Handed over only here, so on the earlier returns the client is destroyed and join.Client stays
  // null.
  join.Client = std::move(client);
  return join;
}

TManagedSession::TManagedSession(TNsmClient& client, TSession& session, TProgramSettings& settings, TViews views)
    : Client_(client), Session_(session), Settings_(settings), Views_(std::move(views)) {
  // Silent until a session is open, so the edits of the first load are not reported as changes.
  Session_.History().ModifiedTurned = [this](bool modified) {
    if (Opened_) Client_.TellDirty(modified);
  };
}

// The callback holds this, and the history belongs to the session, which can outlive this object.
TManagedSession::~TManagedSession() { Session_.History().ModifiedTurned = nullptr; }

void TManagedSession::OpenAtStart(const TNsmRequest& open) {
  if (!Open(open)) return;
  // Drops the undo step the load made. The clean state is then told outright, since the callback
  // was silent during the load.
  Session_.History().Forget();
  Client_.TellDirty(false);
}

void TManagedSession::Take() {
  for (const TNsmRequest& request : Client_.Receive()) Handle(request);
}

void TManagedSession::Handle(const TNsmRequest& request) {
  switch (request.Kind) {
    case TNsmRequest::Open: {
      // A switch to another session: what asks or plays stops, the settings go with the program.
      if (Opened_ && Views_.SettingAside) Views_.SettingAside();
      if (Session_.Playing()) Session_.Stop();
      // Compared before Open overwrites ClientId_. The first open is no rename.
      const bool renamed = Opened_ && request.ClientId != ClientId_;
      // Only a switch moves the settings. If that fails, the request is answered here and the
      // pattern is not loaded.
      if (Opened_) {
        try {
          Settings_.MoveTo(SessionFilesOf(request.Path).Settings);
        } catch (const std::exception& e) {
          Client_.Fail(TNsmRequest::Open, TNsmError::CreateFailed, e.what());
          return;
        }
      }
      if (Open(request)) {
        // Tells the state itself, whether or not the load turned the saved mark.
        Client_.TellDirty(Session_.History().Modified());
        if (renamed && Views_.Renamed) Views_.Renamed(ClientId_);
      }
      break;
    }
    case TNsmRequest::Save: Save(); break;
    case TNsmRequest::ShowGui:
    case TNsmRequest::HideGui: {
      const bool shown = request.Kind == TNsmRequest::ShowGui;
      if (Views_.ShowWindow) Views_.ShowWindow(shown);
      WindowShown(shown);
      break;
    }
  }
}

bool TManagedSession::Open(const TNsmRequest& open) {
  const TSessionFiles files = SessionFilesOf(open.Path);
  TDocument& document = Session_.Document();
  std::error_code ec;
  const bool exists = std::filesystem::exists(files.Pattern, ec);
  if (exists) {
    if (!document.Open(files.Pattern)) {
      Client_.Fail(TNsmRequest::Open, TNsmError::BadProject,
                   Format(_("The pattern \"%1\" cannot be read."), {files.Pattern.string()}));
      return false;
    }
  } else {
    // A new session's pattern is written at once, so that the session holds it.
    if (files.Pattern.has_parent_path()) std::filesystem::create_directories(files.Pattern.parent_path(), ec);
    try {
      // Checks ec because create_directories also returns false when the folder already exists.
      // Thrown inside the try, so a folder failure gets the same answer as a failed write.
      if (ec) throw std::runtime_error(CannotSaveFileText(files.Pattern, SystemReasonText(ec.value())));
      // New comes before SaveTo, or the new session's file would receive the pattern of the
      // session before it.
      document.New();
      document.SaveTo(files.Pattern);
    } catch (const std::exception& e) {
      Client_.Fail(TNsmRequest::Open, TNsmError::CreateFailed, e.what());
      return false;
    }
  }
  // Reached only with the pattern in place: a failed open leaves SessionFile_ and ClientId_ as
  // they were.
  Opened_ = true;
  SessionFile_ = files.Pattern;
  ClientId_ = open.ClientId;
  Client_.Reply(TNsmRequest::Open, Format(_("Pattern \"%1\" opened"), {files.Pattern.filename().string()}));
  return true;
}

void TManagedSession::Save() {
  if (!Opened_) {
    Client_.Fail(TNsmRequest::Save, TNsmError::NoSessionOpen, _("No session is open."));
    return;
  }
  // The session's own file, whatever Save As chose since.
  try {
    // SaveTo also makes this the document's file again. The pattern goes first, so an error from
    // the settings is reported with the pattern already written.
    Session_.Document().SaveTo(SessionFile_);
    Settings_.Save();
  } catch (const std::exception& e) {
    Client_.Fail(TNsmRequest::Save, TNsmError::General, e.what());
    return;
  }
  Client_.Reply(TNsmRequest::Save, Format(_("Pattern \"%1\" saved"), {SessionFile_.filename().string()}));
}

// Only reports, without calling Views_.ShowWindow, so a window that was closed by the user can be
// reported without being asked to hide again.
void TManagedSession::WindowShown(bool shown) { Client_.TellGuiShown(shown); }

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/widgets/session_end.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>

namespace pulsimo {

namespace {

// Turns SIGTERM, SIGHUP and SIGINT into the Ended signal. The handler writes a byte into a socket
// pair, whose other end wakes a notifier in the event loop. Its slot sets EndingFlag and then
// emits, so a receiver of Ended already finds Ending() true.
int SignalPipe[2] = {-1, -1};
bool EndingFlag = false;  // user-interface thread only

extern "C" void OnSignal(int) {
  const char byte = 1;
  // Only an async-signal-safe write here; the event loop does the rest.
  [[maybe_unused]] const ssize_t n = ::write(SignalPipe[0], &byte, 1);
}

}  // namespace

TSessionEnd::TSessionEnd(QObject* parent) : QObject(parent) {
  EndingFlag = false;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, SignalPipe) != 0) return;
  // Non-blocking, so the handler cannot hang on a full buffer and the draining read ends once the
  // pair is empty.
  for (int fd : SignalPipe) ::fcntl(fd, F_SETFL, O_NONBLOCK);
  Notifier_ = new QSocketNotifier(SignalPipe[1], QSocketNotifier::Read, this);
  connect(Notifier_, &QSocketNotifier::activated, this, [this] {
    char buffer[16];
    while (::read(SignalPipe[1], buffer, sizeof buffer) > 0) {
    }
    EndingFlag = true;
    emit Ended();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
}

bool TSessionEnd::Ending() { return EndingFlag; }

TSessionEnd::~TSessionEnd() {
  EndingFlag = false;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  for (int signal : {SIGTERM, SIGHUP, SIGINT}) ::sigaction(signal, &action, nullptr);
  // Closed only after the default actions are back, so a later signal does not start a write to a
  // closed descriptor.
  for (int& fd : SignalPipe) {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#include "sequencer/spaced_sender.h"

namespace pulsimo {

// Works through one message list with the index Next_: a delayed call sends one message and books
// the next, while both finishing methods cancel the pending call first and drain the rest
// themselves.
void TSpacedSender::Send(std::vector<std::vector<std::uint8_t>> messages, std::chrono::nanoseconds gap) {
  Finish();
  Messages_ = std::move(messages);
  Next_ = 0;
  Gap_ = gap;
  SendNext();
}

void TSpacedSender::SendNext() {
  if (!Sending()) return;
  Output_.Send(TMessageClock::now(), Messages_[Next_++]);
  if (Sending()) Later_.CallAfter(Gap_, [this] { SendNext(); });
}

void TSpacedSender::Finish() {
  Later_.CancelAll();
  while (Sending()) Output_.Send(TMessageClock::now(), Messages_[Next_++]);
}

void TSpacedSender::FinishSpaced(const std::function<void(std::chrono::nanoseconds)>& wait) {
  Later_.CancelAll();
  while (Sending()) {
    // Before the first message there is no earlier one to keep a gap from, so it goes without
    // waiting.
    if (Next_ > 0) wait(Gap_);
    Output_.Send(TMessageClock::now(), Messages_[Next_++]);
  }
}

}  // namespace pulsimo

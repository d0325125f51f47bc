// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/main_window/status_watch.h"

#include <QCoreApplication>
#include <string>
#include <string_view>

#include "core/drum_lists.h"

namespace pulsimo {

namespace {
// Two timers of the window drive this code by polling the session. The slower one collects news of
// the outputs, the busiest step and the kit, then refreshes the kit list; the faster one passes on
// what following the transport reports. Messages share the one status panel, so when several come
// in the same round, the last one told stays.
struct TTexts {
  Q_DECLARE_TR_FUNCTIONS(pulsimo::TForm1)
};

QString SlowStepsText(const TSlowSteps& slow) {
  // Thousandths of a millisecond become milliseconds with one decimal: a count of 12345 shows as
  // 12.3.
  const QString ms = QString::number(static_cast<double>(slow.CableTime.count()) / 1000.0, 'f', 1);
  return slow.ChangedOnly ? TTexts::tr(
                                "The busiest step sends %1 bytes, %2 ms on a 5-pin MIDI cable: longer than a step (%3 "
                                "ms), so a device on one lags")
                                .arg(slow.Bytes)
                                .arg(ms)
                                .arg(slow.StepMs)
                          : TTexts::tr(
                                "The busiest step sends %1 bytes, %2 ms on a 5-pin MIDI cable: longer than a step (%3 "
                                "ms), so a device on one lags; Settings > Send only changed values shortens it")
                                .arg(slow.Bytes)
                                .arg(ms)
                                .arg(slow.StepMs);
}
}  // namespace

TStatusWatch::TStatusWatch(TForm1Controls& window, TSession& session) : Window_(window), Session_(session) {
  QObject::connect(Window_.OutputWatch, &QTimer::timeout, Window_.OutputWatch, [this] { WatchOutput(); });
  Window_.OutputWatch->start(TForm1Controls::OutputWatchMs);
  // Play starts and stops with the transport within a few milliseconds.
  QObject::connect(Window_.TransportWatch, &QTimer::timeout, Window_.TransportWatch, [this] {
    if (const std::optional<std::string> news = Session_.WatchTransport()) Window_.Tell(QString::fromStdString(*news));
  });
  // Decided once, here: when the session cannot follow a transport at this point, this timer is
  // not started.
  if (Session_.CanFollowTransport()) Window_.TransportWatch->start(TForm1Controls::TransportWatchMs);
}

// The timers belong to the window and their connections hold this object's pointer, so they must
// stop before it goes; a tick afterwards would call into a destroyed object.
TStatusWatch::~TStatusWatch() {
  Window_.OutputWatch->stop();
  Window_.TransportWatch->stop();
}

void TStatusWatch::WatchOutput() {
  Session_.WatchServers();
  if (const std::optional<std::string> news = Session_.OutputNews()) Window_.Tell(QString::fromStdString(*news));
  if (const std::optional<TSlowSteps> slow = Session_.SlowStepsNews()) Window_.Tell(SlowStepsText(*slow));
  if (const std::optional<std::string> kit = Session_.KitNotice()) {
    KitNotice_ = QString::fromStdString(*kit);
    // Kept so that later rounds can tell when the pattern has moved to another kit.
    NoticeKit_ = Session_.Pattern().DrumKit();
    Window_.Tell(KitNotice_);
  } else if (!KitNotice_.isEmpty() && Session_.Pattern().DrumKit() != NoticeKit_) {
    // Blanks the panel only while it still shows the notice; a newer message stays.
    if (Window_.StatusPanel->text() == KitNotice_) Window_.Tell(QString());
    KitNotice_.clear();
  }
  ShowKitLabels();
}

void TStatusWatch::ShowKitLabels() {
  // While the synth plays, the kits its SoundFonts lack say so in the list.
  TDropDownList& list = *Window_.DrumSet;
  // The module's own names of its kits.
  const auto& entries = Session_.Module() == TModuleProfile::Xg ? XgKitEntries : KitEntries;
  // Bounded by the list as well as by the table, so a list with fewer rows is not written past its
  // end.
  for (int k = 0; k < KitCount && k < list.count(); ++k) {
    const std::string_view entry = entries[static_cast<std::size_t>(k)];
    QString label = QString::fromUtf8(entry.data(), static_cast<int>(entry.size()));
    if (Session_.KitMissing(k)) label = TTexts::tr("%1 (not in the SoundFont)").arg(label);
    // This runs on every round, four times a second, so a row is written only when its label
    // differs.
    if (list.itemText(k) != label) list.setItemText(k, label);
  }
}

}  // namespace pulsimo

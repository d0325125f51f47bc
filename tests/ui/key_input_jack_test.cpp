// SPDX-License-Identifier: GPL-3.0-or-later
// The whole program on a real JACK server: a keyboard of the test's own on
// Pulsimo:in, the receiver as the chosen device.

#include <QApplication>
#include <QTest>
#include <fstream>
#include <thread>

#include "core/default_drum_params.h"
#include "input/key_input.h"
#include "midi/gs_messages.h"
#include "modal.h"
#include "output/jack/jack_output_service.h"
#include "rig.h"
#include "tests/output/jack/jack_test_support.h"

using namespace pulsimo;
using namespace pulsimo::test;

namespace {

// Runs the program with real JACK ports but with a fake clock and fake waits, so what is heard
// comes from the keys sent and not from a running pattern.
class TKeyInputJackTest : public QObject {
  Q_OBJECT

 private slots:
  void aKeyChoosesTheInstrumentOfTheTrackAskedAndIsHeardOnTheDevice() {
    testing::TJackServer server;
    QVERIFY(server.Running());
    // The process id keeps this client's name apart from that of another run on the same machine.
    testing::TRecorder receiver("window-recorder-" + std::to_string(::getpid()));
    testing::TKeySender keyboard("window-keyboard");
    QVERIFY(receiver.Running() && keyboard.Running());

    // Declared before the JACK service, which holds a pointer to it. Locals are destroyed in
    // reverse order, so the service goes first.
    TKeyInput keys;
    TJackOutputService jack({.Keys = &keys});
    QTemporaryDir folder;
    const std::filesystem::path settingsFile = std::filesystem::path(folder.path().toStdString()) / "pulsimo.ini";
    // The receiver is the chosen device, the keyboard the remembered source.
    std::ofstream(settingsFile) << "[dev]\nnum=0\ngakki=" << receiver.PortName()
                                << "\n[input]\nsource=JACK:" << keyboard.PortName() << "\n";
    TProgramSettings settings(settingsFile);
    settings.Load();
    testing::TLog log;
    TFakeStepClock clock(log);
    TFakeWaits waits(log);
    TQtMessageBoxes boxes;
    TKeyPort port{"JACK", &keys, [&jack] { return jack.InputSources(); },
                  [&jack](const std::string& source) { return jack.ConnectInput(source); }};
    TBoxRecorder recorder;  // a box would hold the test
    TProgram program(boxes, {jack, clock, waits, settings, nullptr, {}, {}, {port}});
    program.Start();
    program.Form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.Form1()));
    QTest::qWait(50);
    // Printed before the check, so that a failing run tells which box came up.
    for (const TBoxSeen& seen : recorder.Seen) qWarning("box: %s", qPrintable(seen.Text));
    QVERIFY(recorder.Seen.isEmpty());
    QCOMPARE(program.Form1().MIDIDev->currentText(), QString::fromStdString(receiver.PortName()));
    QTest::qWait(50);  // the connection is in the graph from the next cycle on
    // Throws away what the start has sent, leaving only the key's own messages to compare.
    receiver.Take();

    // Arms track 2, and the next key then picks its instrument.
    program.Form1().ChooseByKey[2]->trigger();
    QVERIFY(keyboard.Send({{0x99, 46, 88}}));  // 46 Open Hi-Hat
    // The list begins with note 35 at index 0, so note 46 is index 11.
    QTRY_COMPARE(program.Pattern().Track(2).Instrument, 11);
    const TPatternSnapshot s = program.Pattern().Snapshot();
    // The expected messages are built from the pattern as it is after the choice, with the key's
    // velocity of 88.
    const THitBurst burst = HitBurst(s, 88, 46, 2);
    std::vector<std::vector<std::uint8_t>> wanted, heard;
    for (TShortMessage word : burst) wanted.push_back({StatusOf(word), Data1Of(word), Data2Of(word)});
    // Every word was unpacked to three bytes, but some MIDI messages are shorter. Each is cut to
    // its real length, as the receiver holds only the bytes that were sent.
    for (auto& w : wanted) w.resize(static_cast<std::size_t>(ShortMessageLength(ShortWordOf(w))));
    // Each poll adds what has arrived to the list, since the burst may be spread over several
    // takes. The comparison after it also checks the order.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
          for (auto& e : receiver.Take()) heard.push_back(e.Bytes);
          return heard.size() >= wanted.size();
        }(),
        3000);
    QVERIFY(heard == wanted);
    program.Form1().close();
  }

  void aServerThatComesBackBringsBackTheProgramsPortsAndTheRememberedSource() {
    testing::TJackServer server;
    QVERIFY(server.Running());
    // Used again after the restart, because the remembered source is found by its port's name.
    const std::string keyboardName = "restart-keyboard-" + std::to_string(::getpid());
    auto keyboard = std::make_unique<testing::TKeySender>(keyboardName);
    QVERIFY(keyboard->Running());

    TKeyInput keys;
    TJackOutputService jack({.Keys = &keys});
    QTemporaryDir folder;
    const std::filesystem::path settingsFile = std::filesystem::path(folder.path().toStdString()) / "pulsimo.ini";
    std::ofstream(settingsFile) << "[input]\nsource=JACK:" << keyboard->PortName() << "\n";
    TProgramSettings settings(settingsFile);
    settings.Load();
    testing::TLog log;
    TFakeStepClock clock(log);
    TFakeWaits waits(log);
    TQtMessageBoxes boxes;
    TKeyPort port{"JACK", &keys, [&jack] { return jack.InputSources(); },
                  [&jack](const std::string& source) { return jack.ConnectInput(source); }};
    TBoxRecorder recorder;
    TProgram program(boxes, {jack, clock, waits, settings, nullptr, {}, {}, {port}});
    program.Start();
    program.Form1().show();
    QVERIFY(QTest::qWaitForWindowExposed(&program.Form1()));
    // Index 7 counted from note 35 is note 42, so the key sent below belongs to a track.
    ChooseInstrument(program.Pattern(), 0, 7);  // 42 Closed Hi-Hat

    // Heard through Pulsimo:in, from the source the settings remember.
    const auto played = [&] {
      // Cleared first, so that a 42 left from an earlier key cannot pass for this one.
      program.Form1().StatusPanel->clear();
      return keyboard->Send({{0x90, 42, 100}}) &&
             QTest::qWaitFor([&] { return program.Form1().StatusPanel->text().contains("42"); });
    };
    QVERIFY(played());
    QVERIFY(!jack.OutputPortName().empty());

    server.Stop();
    // This client belongs to the stopped server, so a new one is made under the same name once the
    // server runs again.
    keyboard.reset();
    // Leaves the program time to notice the loss before the server returns.
    QTest::qWait(300);
    QVERIFY(server.Restart());
    keyboard = std::make_unique<testing::TKeySender>(keyboardName);
    QVERIFY(keyboard->Running());
    // Within a few seconds the program's ports are back, and the source connected to them again.
    QTRY_VERIFY_WITH_TIMEOUT(!jack.ServerGone() && !jack.OutputPortName().empty(), 5000);
    // The ports can be back before the source is connected again, so a key may go unheard at
    // first. Every try sends a new one.
    QTRY_VERIFY_WITH_TIMEOUT(played(), 10000);
    program.Form1().close();
  }
};

}  // namespace

int main(int argc, char** argv) { return RunWindowTest<TKeyInputJackTest>(argc, argv); }

#include "key_input_jack_test.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/session.h"
#include "tests/fakes/fake_device_views.h"
#include "tests/fakes/fake_later_calls.h"
#include "tests/fakes/fake_message_boxes.h"
#include "tests/fakes/fake_output_service.h"
#include "tests/fakes/fake_step_clock.h"
#include "tests/fakes/fake_waits.h"
#include "tests/fakes/null_transport_view.h"
#include "tests/files/scratch_dir.h"

namespace pulsimo::testing {

// The program's parts below the window, as the window program composes them,
// on fakes of the platform.
struct TSessionRig {
  // Members are built in this order and destroyed in reverse, so each part must stand below the
  // parts it is given: the folder outlives the settings file in it, the log the fakes that write
  // to it.
  testing_files::TScratchDir Folder;
  TLog Log;
  TFakeOutputService Output{Log};
  TMidiPort Port{Output};
  TFakeDeviceList List;
  TFakeStatus Status{Log};
  TFakeBoxes Boxes{Log};
  TFakeWaits Waits{Log};
  TProgramSettings Settings{Folder / "pulsimo.ini"};
  TDeviceChoice DeviceChoice{Port, List, Status, Boxes, Waits, Settings};
  TDrumPattern Pattern;
  TEditHistory History{Pattern};
  TStepSequencer Sequencer{Pattern, Port};
  TNullTransportView View;
  // The prefix marks the clock's entries in the shared log, as in "clock follow".
  TFakeStepClock Clock{Log, "clock "};
  TFakeLaterCalls Later, SetupLater;
  TTransport Transport{Pattern, Sequencer, Port.Sender(), Clock, View, Boxes, &Later};
  TSpacedSender DrumSetupSender{Port, SetupLater};
  TSynthOutputService Synth{{}};
  TKeyInput Keys;
  // A queue apart from the two above, so a test can run the reading's polls without running the
  // other later calls.
  TFakeLaterCalls ReadLater;
  TDrumSetupReader DrumSetupReader{Port, ReadLater};
  // Keys is the only input listed, so a test answers a drum setup reading through Keys.Receive.
  TSession Session{History,  Transport,       DeviceChoice, DrumSetupSender,
                   Settings, Synth,           Boxes,        {{"JACK", &Keys, {}, {}}},
                   {},       &DrumSetupReader};
};

}  // namespace pulsimo::testing

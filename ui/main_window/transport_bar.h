// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/session.h"
#include "ui/main_window/form1_controls.h"

namespace pulsimo {

// The bar below the tracks: tempo, kit, volume, Play and Stop with the
// playhead over the steps, and the device list above them.
class TTransportBar {
 public:
  TTransportBar(TForm1Controls& window, TSession& session);
  ~TTransportBar();
  TTransportBar(const TTransportBar&) = delete;
  TTransportBar& operator=(const TTransportBar&) = delete;

  void Play();
  void Stop();
  // Play when stopped, else Stop.
  void PlayOrStop();
  void TempoStepped(int value);
  void TempoBack();  // to 120
  void KitChosen(int index);
  void VolumeMoved(int value);
  void VolumeBack();  // to 100
  // The user's choice in the device list.
  void DeviceChosen();
  // The device list is about to show: the devices there are now.
  void DevicesShown();
  // The playhead's refresh: marks the step the clock plays.
  void ShowPlayhead();
  void StopPlayhead();

 private:
  void ShowChange(const TPatternChange& change);

  TForm1Controls& Window_;
  TSession& Session_;
  int Subscription_ = 0;
};

}  // namespace pulsimo

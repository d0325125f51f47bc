// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cmath>

namespace pulsimo {

// Maps moments of the clock messages are stamped with onto the frames of an
// audio clock that runs in periods (a JACK cycle, an audio driver's callback),
// from the moments the periods woke: at the nominal rate from an anchor that
// follows the wake-ups slowly, so a wake-up's jitter moves no message and a
// drift between the clocks is followed. A wake-up can come late but never
// early, so a late one moves the anchor a tenth as much as an early one, and
// one more than a quarter period late not at all: on a loaded machine the
// late wake-ups would otherwise draw every message along. A wake-up more
// than a quarter period off moves nothing by itself: when such wake-ups lie
// on one side four periods in a row, or two in a row all more than two periods
// off (a stall), the anchor moves at once by the nearest of them, the least
// delayed. So one wake-up late by periods, then an on-time one, leave the
// placement where it was.
//
// Threads: the audio thread's only.
class TPeriodAnchor {
 public:
  // A period that starts at frame and woke at the moment woke (in the
  // stamps' unit); framesPerUnit is the nominal rate.
  void Period(double frame, double woke, double frames, double framesPerUnit) {
    FramesPerUnit_ = framesPerUnit;
    if (!Anchored_) {
      Restart(frame, woke);
      return;
    }
    const double error = frame - FrameOf(woke);
    if (std::abs(error) > frames / 4 && (OffPeriods_ == 0 || (error > 0) == (OffNearest_ > 0))) {
      if (OffPeriods_ == 0 || std::abs(error) < std::abs(OffNearest_)) OffNearest_ = error;
      const int agreeing = std::abs(OffNearest_) > 2.0 * frames ? 2 : 4;
      if (++OffPeriods_ >= agreeing) {
        AnchorFrame_ += OffNearest_;
        OffPeriods_ = 0;
      }
    } else {
      OffPeriods_ = 0;
      AnchorFrame_ += error * (error > 0 ? Slew : Slew / 10);
    }
  }

  // The frame of a moment, and the moment of a frame.
  double FrameOf(double moment) const { return AnchorFrame_ + (moment - AnchorMoment_) * FramesPerUnit_; }
  double MomentOf(double frame) const { return AnchorMoment_ + (frame - AnchorFrame_) / FramesPerUnit_; }

 private:
  static constexpr double Slew = 0.01;

  void Restart(double frame, double woke) {
    AnchorFrame_ = frame;
    AnchorMoment_ = woke;
    Anchored_ = true;
    OffPeriods_ = 0;
  }

  double AnchorFrame_ = 0;
  double AnchorMoment_ = 0;
  double FramesPerUnit_ = 0;
  bool Anchored_ = false;
  int OffPeriods_ = 0;     // wake-ups in a row far off the anchor, on one side
  double OffNearest_ = 0;  // the nearest of their errors
};

}  // namespace pulsimo

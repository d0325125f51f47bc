// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <optional>

#include "core/drum_pattern.h"

namespace pulsimo {

// The user's edits of a pattern, for undo and redo, and whether the pattern
// still holds what the file last opened or saved holds. The pattern can be
// changed only inside Edit, so no edit of the user's can skip the history:
// the windows get the pattern to read, and this to change it.
//
// Threads: the user-interface thread only, as every writer of the pattern.
class TEditHistory {
 public:
  explicit TEditHistory(TDrumPattern& pattern);

  // Runs one edit of the user's; what it changed becomes one step of undo. An
  // edit that changes nothing leaves no step, and a failing one (it throws)
  // keeps what it changed as a step before the failure goes on.
  void Edit(const std::function<void(TDrumPattern&)>& edit);
  // An edit by one control: changes of the same control less than MergeWindow
  // apart are one step of undo (the steps of an arrow held, the digits of a
  // number, the notches of a wheel); another edit, an undo or a redo ends it.
  // control is any number but 0 that names the control.
  void Edit(const std::function<void(TDrumPattern&)>& edit, int control);
  static constexpr std::chrono::milliseconds MergeWindow{1000};
  // The clock the window is measured on; tests set their own.
  std::function<std::chrono::steady_clock::time_point()> Now = [] { return std::chrono::steady_clock::now(); };

  const TDrumPattern& Pattern() const { return Pattern_; }

  // Values heard but not stored: no step of undo, no change of Modified.
  void Preview(int track, const TDrumParams& params) { Pattern_.Preview(track, params); }
  void Preview(int track, const TDrumParams& params, const TXgExtras& xg) { Pattern_.Preview(track, params, xg); }
  void EndPreview() { Pattern_.EndPreview(); }
  // The module the pattern is heard on: no edit, nothing to undo.
  void SetModule(TModuleProfile module) { Pattern_.SetModule(module); }

  bool CanUndo() const { return !Undo_.empty(); }
  bool CanRedo() const { return !Redo_.empty(); }
  // Puts back the content before the last edit, or after the last undone one.
  void Undo();
  void Redo();

  // The pattern now holds what a file holds (it was opened or saved); an
  // empty start holds what a new pattern holds.
  void MarkSaved();
  // Starts over from the pattern as it is: no undo, no redo, nothing modified.
  void Forget();
  // Whether the pattern differs from what was last marked.
  bool Modified() const { return Pattern_.Content() != Saved_; }

  // Called after every change of the history or of the mark.
  std::function<void()> Changed;
  // Called when Modified turns, with its new value (a session manager's dirty mark).
  std::function<void(bool modified)> ModifiedTurned;

  // Steps kept; older ones go.
  static constexpr std::size_t Depth = 1000;

 private:
  // Makes what the edit changed from before one step of undo.
  void Keep(TPatternContent before, int control);
  // Puts back the last content of from, keeping the present one in to.
  void Step(std::deque<TPatternContent>& from, std::deque<TPatternContent>& to);
  void Tell() const;

  TDrumPattern& Pattern_;
  std::deque<TPatternContent> Undo_;
  std::deque<TPatternContent> Redo_;
  TPatternContent Saved_;
  mutable bool ToldModified_ = false;
  // The control whose change made the last step, and when; 0: none to merge with.
  int LastControl_ = 0;
  std::chrono::steady_clock::time_point LastChange_{};
};

}  // namespace pulsimo

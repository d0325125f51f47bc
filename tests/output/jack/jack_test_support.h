// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A JACK server and a recording receiver of the test's own, each a child
// process started here and stopped by its process id.

#include <sys/types.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace pulsimo::testing {

// jackd with the dummy back end (48 kHz, 256 frames) under a name unique to
// this process. Sets JACK_DEFAULT_SERVER so this process's clients find it.
class TJackServer {
 public:
  // realtime: the server's cycles run at real-time priority (-R), as a studio's do.
  explicit TJackServer(bool realtime = false);
  ~TJackServer();
  TJackServer(const TJackServer&) = delete;
  TJackServer& operator=(const TJackServer&) = delete;

  // False when the server did not come up within a few seconds.
  bool Running() const { return Pid_ > 0; }
  const std::string& Name() const { return Name_; }
  // Kills the server at once, as a crash would.
  void Kill();
  // Stops the server as a user does (SIGTERM), waiting until it has ended.
  void Stop();
  // Starts it again under its name after Kill or Stop; false when it did not come up.
  bool Restart();
  // Stops the server's process (SIGSTOP), as a hung server would, and lets it go on.
  void Freeze();
  void Thaw();

 private:
  bool Start();
  std::string Name_;
  bool Realtime_ = false;
  pid_t Pid_ = -1;
  bool Killed_ = false;
};

struct TReceivedEvent {
  std::uint32_t Frame;
  std::vector<std::uint8_t> Bytes;
};

// jack_midi_recorder under the given client name; its port is "NAME:in".
class TRecorder {
 public:
  explicit TRecorder(const std::string& clientName);
  ~TRecorder();
  TRecorder(const TRecorder&) = delete;
  TRecorder& operator=(const TRecorder&) = delete;

  bool Running() const { return Pid_ > 0; }
  std::string PortName() const { return Name_ + ":in"; }
  // The events received since the last call.
  std::vector<TReceivedEvent> Take();
  // Overrun cycles the server reported to the receiver, up to the last Take.
  // In such a cycle an overloaded machine may lose what the receiver was sent.
  unsigned Xruns() const { return Xruns_; }
  // Kills the receiver at once.
  void Kill();

 private:
  bool ReadLine(std::string& line, std::chrono::milliseconds timeout);

  std::string Name_;
  pid_t Pid_ = -1;
  int ToChild_ = -1;
  int FromChild_ = -1;
  std::string Pending_;
  unsigned Xruns_ = 0;
};

// A MIDI keyboard of the test's own: a client in this process whose port
// "NAME:out" sends what Send is given, at the start of the next cycle.
class TKeySender {
 public:
  explicit TKeySender(const std::string& clientName);
  ~TKeySender();
  TKeySender(const TKeySender&) = delete;
  TKeySender& operator=(const TKeySender&) = delete;

  bool Running() const { return Client_ != nullptr; }
  std::string PortName() const;
  // Queues messages for the next cycle, all at its frame offset (the first
  // by default); false when the earlier ones have not gone yet.
  bool Send(const std::vector<std::vector<std::uint8_t>>& messages, std::uint32_t offset = 0);
  // Waits until the queued messages went; the frame time they went at.
  std::optional<std::uint32_t> WaitSent(std::chrono::milliseconds timeout);

 private:
  static int Process(std::uint32_t frames, void* self);
  void* Client_ = nullptr;
  void* Port_ = nullptr;
  std::vector<std::vector<std::uint8_t>> Queued_;  // written before Pending_ is set
  std::uint32_t Offset_ = 0;                       // likewise
  std::atomic<bool> Pending_{false};
  std::atomic<std::uint32_t> SentFrame_{0};
  std::atomic<bool> Sent_{false};
};

// One cycle's worth of a 10,000 messages a second flood of mixed input at
// 256 frames and 48 kHz (54 messages): controllers, clock, Start and Stop,
// pitch bend, system exclusive, and one key (75 at velocity 90 on channel
// 11) pressed and released.
std::vector<std::vector<std::uint8_t>> MixedFloodCycle();

// A GS module of the test's own: a client in this process with "NAME:in" and
// "NAME:out". It answers each drum setup data request (RQ1) on its input with
// the DT1 of the value in its table, in the same cycle; an address given a
// case of its own is answered so instead.
class TFakeGsModule {
 public:
  enum TCase : std::uint8_t { Answer, Silent, Late, BadChecksum, OtherDevice, Short, OtherAddress };
  // values[param][note]: the table, set before any request comes.
  TFakeGsModule(const std::string& clientName, const std::array<std::array<std::uint8_t, 128>, 6>& values,
                const std::map<std::pair<int, int>, TCase>& cases);
  ~TFakeGsModule();
  TFakeGsModule(const TFakeGsModule&) = delete;
  TFakeGsModule& operator=(const TFakeGsModule&) = delete;

  bool Running() const { return Client_ != nullptr; }
  std::string InName() const;
  std::string OutName() const;
  // The requests received so far.
  int Requests() const { return Requests_.load(std::memory_order_acquire); }

 private:
  static int Process(std::uint32_t frames, void* self);
  void* Client_ = nullptr;
  void* In_ = nullptr;
  void* Out_ = nullptr;
  std::array<std::array<std::uint8_t, 128>, 6> Values_;
  std::array<std::array<TCase, 128>, 6> Cases_{};
  // The process callback's alone: an answer held back, and the cycles it waits.
  std::array<std::uint8_t, 11> Held_{};
  int HeldCycles_ = -1;
  std::atomic<int> Requests_{0};
};

// A client of the test's own with two audio inputs, "left" and "right": it
// adds up the energy it hears and keeps the left channel's first seconds.
class TAudioEar {
 public:
  TAudioEar(const std::string& server, int seconds = 10, int rate = 44100);
  ~TAudioEar();
  TAudioEar(const TAudioEar&) = delete;
  TAudioEar& operator=(const TAudioEar&) = delete;

  // Connects the first two audio outputs of client to the ear.
  bool ListenTo(const std::string& client);

  void* Client = nullptr;
  std::atomic<double> Energy{0};
  std::atomic<std::uint64_t> Frames{0};
  std::atomic<int> Xruns{0};                 // overruns the server reported
  std::vector<float> Heard;                  // the left channel, from the start; written by the process callback
  std::atomic<std::uint32_t> FirstFrame{0};  // the server's frame of Heard[0]

 private:
  static int Process(std::uint32_t frames, void* self);
  static int Xrun(void* self);
  void* Left_ = nullptr;
  void* Right_ = nullptr;
};

// Starts a child process with its output thrown away; -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, int stdinFd = -1, int stdoutFd = -1);
// Waits up to timeout for the child to end; kills it after that. Returns its status.
int Reap(pid_t pid, std::chrono::milliseconds timeout);

}  // namespace pulsimo::testing

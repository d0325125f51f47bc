// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/output/jack/jack_test_support.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <jack/jack.h>
#include <jack/midiport.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "midi/gs_drum_params.h"

#ifndef PULSIMO_JACK_MIDI_RECORDER
#error "PULSIMO_JACK_MIDI_RECORDER must name the recorder program"
#endif

namespace pulsimo::testing {

// Gives JACK tests a server, a recorder and in-process clients to play against. The server and the
// recorder are child processes, started by fork and exec and collected under a time limit; a pid
// above zero marks them as running. The recorder is driven by text lines over two pipes. The other
// clients live in the test process, where JACK calls their static process callbacks on its own
// thread. Test code shares data with those callbacks through atomics, and members a callback reads
// are set before the client is activated.
pid_t Spawn(const std::vector<std::string>& argv, int stdinFd, int stdoutFd) {
  std::vector<char*> args;
  // The pointers borrow from argv, which outlives the exec. execvp needs the null entry at the
  // end.
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  // The parent leaves here, with -1 if the fork failed; the rest runs in the child.
  if (pid != 0) return pid;
  // A negative descriptor means /dev/null. dup2 makes copies without close-on-exec, so pipe ends
  // opened with O_CLOEXEC survive the exec only as the child's 0 and 1.
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(stdinFd >= 0 ? stdinFd : null, 0);
  ::dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
  ::dup2(null, 2);
  // The child dies with the test if the test dies.
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  ::execvp(args[0], args.data());
  ::_exit(127);
}

int Reap(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  int status = 0;
  // With WNOHANG, waitpid returns 0 while the child still runs, so the loop polls every 5 ms and
  // can give up at the deadline.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // After a timeout the status normally reports SIGKILL, which is how Stop and the server's
  // destructor learn that a polite end failed.
  return status;
}

namespace {

constexpr const char* NamePrefix = "pulsimo-test-";

// Removes what servers of these tests left in /dev/shm (their sockets and
// semaphores carry the server's name) when the test process that named them
// is gone, or when it is this one and the server is name.
void RemoveLeftovers(const std::string& name) {
  std::error_code ec;
  // Paths are collected first and removed after the loop, so the directory does not change while
  // it is being read.
  std::vector<std::filesystem::path> stale;
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec)) {
    const std::string file = entry.path().filename().string();
    const std::size_t at = file.find(std::string("_") + NamePrefix);
    if (at == std::string::npos) continue;
    // The closing underscore keeps a name from matching a longer one: "pulsimo-test-4711-1" must
    // not take the files of "pulsimo-test-4711-10".
    if (!name.empty() && file.find("_" + name + "_") != std::string::npos) {
      stale.push_back(entry.path());
      continue;
    }
    // Skips the underscore and the prefix; strtol then stops at the next dash, so
    // "_pulsimo-test-4711-0_" gives 4711.
    const long pid = std::strtol(file.c_str() + at + 1 + std::strlen(NamePrefix), nullptr, 10);
    // Signal 0 only probes. ESRCH means no such process; another error, such as EPERM, means it
    // exists and its files stay.
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(entry.path());
  }
  for (const auto& path : stale) std::filesystem::remove(path, ec);
}

// Whether any jackd runs on the machine.
bool AnyServerRuns() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", ec)) {
    std::string comm;
    // Entries of /proc that are not processes have no comm file; the open fails and comm stays
    // empty.
    if (FILE* f = std::fopen((entry.path() / "comm").c_str(), "r")) {
      char line[64] = {};
      if (std::fgets(line, sizeof line, f)) comm = line;
      std::fclose(f);
    }
    // fgets keeps the newline, so this matches the whole name and not a longer one that begins
    // with it.
    if (comm == "jackd\n") return true;
  }
  return false;
}

void RemoveMetadataWhenNoServerRuns() {
  // The database's path carries the user id and no server name, so servers of one user share it
  // and it must stay while one runs.
  if (AnyServerRuns()) return;
  std::error_code ec;
  std::filesystem::remove_all("/dev/shm/jack_db-" + std::to_string(::getuid()), ec);
}

}  // namespace

TJackServer::TJackServer(bool realtime) : Realtime_(realtime) {
  // With an empty name, only files of processes that are gone are removed; other servers of this
  // process keep theirs.
  RemoveLeftovers("");
  // The process id separates test processes and the serial separates servers within one, as in
  // "pulsimo-test-4711-0". The environment set below is process-wide, so the server built last
  // becomes the default.
  static std::atomic<int> serial{0};
  Name_ = NamePrefix + std::to_string(::getpid()) + "-" + std::to_string(serial++);
  ::setenv("JACK_DEFAULT_SERVER", Name_.c_str(), 1);
  ::setenv("JACK_NO_START_SERVER", "1", 1);
  // The result shows through Running, since a failed start leaves Pid_ at -1.
  Start();
}

bool TJackServer::Start() {
  Pid_ = Spawn({"jackd", "-n", Name_, Realtime_ ? "-R" : "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "256"});
  if (Pid_ <= 0) return false;
  // A started process is not yet a server that takes clients, so jack_wait waits up to 5 s for it.
  // The 10 s limit covers jack_wait itself hanging.
  const pid_t wait = Spawn({"jack_wait", "-s", Name_, "-w", "-t", "5"});
  const int status = Reap(wait, std::chrono::seconds(10));
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  ::kill(Pid_, SIGKILL);
  Reap(Pid_, std::chrono::seconds(5));
  Pid_ = -1;
  return false;
}

void TJackServer::Kill() {
  if (Pid_ <= 0) return;
  ::kill(Pid_, SIGKILL);
  Reap(Pid_, std::chrono::seconds(5));
  Pid_ = -1;
  Killed_ = true;
}

// A frozen server does not act on SIGTERM until it is thawed, so Reap would run into its 5 s limit
// and kill it.
void TJackServer::Stop() {
  if (Pid_ <= 0) return;
  ::kill(Pid_, SIGTERM);
  const int status = Reap(Pid_, std::chrono::seconds(5));
  Pid_ = -1;
  // One that had to be killed is started again and ended by the destructor.
  Killed_ = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

bool TJackServer::Restart() {
  if (Pid_ > 0) return true;
  if (!Start()) return false;
  // Cleared only once the new server is up; after a failed restart the destructor still tries the
  // takeover.
  Killed_ = false;
  return true;
}

void TJackServer::Freeze() {
  if (Pid_ > 0) ::kill(Pid_, SIGSTOP);
}

void TJackServer::Thaw() {
  if (Pid_ > 0) ::kill(Pid_, SIGCONT);
}

TJackServer::~TJackServer() {
  Thaw();  // a frozen server would not hear SIGTERM
  // A killed server leaves its shared memory behind; a server of the same
  // name takes it over and frees it when it ends properly.
  if (Killed_) Start();
  // A failed Start leaves Pid_ at -1, which ends the loop as well.
  for (int attempt = 0; attempt < 2 && Pid_ > 0; ++attempt) {
    ::kill(Pid_, SIGTERM);
    const int status = Reap(Pid_, std::chrono::seconds(5));
    Pid_ = -1;
    if (!WIFSIGNALED(status) || WTERMSIG(status) != SIGKILL) break;
    // It had to be killed, perhaps in the middle of a change to JACK's
    // metadata database, whose lock would then hang every later server:
    // with no server left, the database goes, as a server's clean end removes
    // it. Then a server of the name is started and stopped once more, to give
    // back its slot.
    RemoveMetadataWhenNoServerRuns();
    // Only after the first attempt: a server started after the second would have nobody left to
    // stop it.
    if (attempt == 0) Start();
  }
  RemoveLeftovers(Name_);
}

TRecorder::TRecorder(const std::string& clientName) : Name_(clientName) {
  // A write to a receiver that was killed must not end the test.
  ::signal(SIGPIPE, SIG_IGN);
  // Index 0 is the reading end and 1 the writing end: in carries commands to the child, out
  // carries its answers back.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]);
    ::close(in[1]);
    return;
  }
  Pid_ = Spawn({PULSIMO_JACK_MIDI_RECORDER, clientName}, in[0], out[1]);
  ::close(in[0]);
  ::close(out[1]);
  // The child's ends are closed above in this process; otherwise reading would not report end of
  // file when the child dies.
  ToChild_ = in[1];
  FromChild_ = out[0];
  std::string line;
  // The recorder must first print a line beginning with "ready". Otherwise it is killed, and
  // Running is false.
  if (Pid_ <= 0 || !ReadLine(line, std::chrono::seconds(5)) || line.rfind("ready", 0) != 0) Kill();
}

TRecorder::~TRecorder() {
  // Closing the child's input first gives it end of file. Its output stays open until it has
  // ended, so a last write meets no broken pipe.
  if (ToChild_ >= 0) ::close(ToChild_);
  if (Pid_ > 0) Reap(Pid_, std::chrono::seconds(3));
  if (FromChild_ >= 0) ::close(FromChild_);
}

// The pipe ends stay open here; the destructor closes them.
void TRecorder::Kill() {
  if (Pid_ <= 0) return;
  ::kill(Pid_, SIGKILL);
  Reap(Pid_, std::chrono::seconds(3));
  Pid_ = -1;
}

// The timeout covers the whole line, however many reads it takes. An incomplete line stays in
// Pending_ for the next call.
bool TRecorder::ReadLine(std::string& line, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    // One read can bring several lines, so what is buffered is used up before polling again, even
    // past the deadline.
    if (const auto nl = Pending_.find('\n'); nl != std::string::npos) {
      line = Pending_.substr(0, nl);
      Pending_.erase(0, nl + 1);
      return true;
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{FromChild_, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
    char buffer[4096];
    const ssize_t n = ::read(FromChild_, buffer, sizeof buffer);
    if (n <= 0) return false;
    Pending_.append(buffer, static_cast<std::size_t>(n));
  }
}

// Sends "dump" and reads one line per event until a line beginning with "end". If that does not
// come in time, the events read so far are returned and Xruns_ keeps its old value.
std::vector<TReceivedEvent> TRecorder::Take() {
  std::vector<TReceivedEvent> events;
  if (Pid_ <= 0) return events;
  static const char dump[] = "dump\n";
  if (::write(ToChild_, dump, sizeof dump - 1) != sizeof dump - 1) return events;
  std::string line;
  while (ReadLine(line, std::chrono::seconds(5))) {
    if (line.rfind("end", 0) == 0) {
      // Skips the three letters of "end"; strtoul passes over the space, so "end 2" gives 2.
      Xruns_ = static_cast<unsigned>(std::strtoul(line.c_str() + 3, nullptr, 10));
      break;
    }
    const auto space = line.find(' ');
    TReceivedEvent e{static_cast<std::uint32_t>(std::strtoul(line.c_str(), nullptr, 10)), {}};
    // Two hex digits make a byte: "1024 9a4b5a" gives frame 1024 and the bytes 0x9A, 75, 90. An
    // odd last digit is dropped.
    for (std::size_t i = space + 1; i + 1 < line.size(); i += 2)
      e.Bytes.push_back(static_cast<std::uint8_t>(std::strtoul(line.substr(i, 2).c_str(), nullptr, 16)));
    events.push_back(std::move(e));
  }
  return events;
}

TKeySender::TKeySender(const std::string& clientName) {
  jack_status_t status{};
  auto* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
  if (!client) return;
  auto* port = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  // Set before the process callback can first run.
  Client_ = client;
  Port_ = port;
  jack_set_process_callback(client, &TKeySender::Process, this);
  if (!port || jack_activate(client) != 0) {
    jack_client_close(client);
    // Nulled so that Running is false and the destructor does not close the client a second time.
    Client_ = Port_ = nullptr;
  }
}

TKeySender::~TKeySender() {
  if (Client_) jack_client_close(static_cast<jack_client_t*>(Client_));
}

std::string TKeySender::PortName() const {
  return Port_ ? jack_port_name(static_cast<jack_port_t*>(Port_)) : std::string();
}

bool TKeySender::Send(const std::vector<std::vector<std::uint8_t>>& messages, std::uint32_t offset) {
  // While Pending_ is set, the callback may be reading Queued_ and Offset_, so they must not be
  // touched.
  if (!Client_ || Pending_.load(std::memory_order_acquire)) return false;
  Queued_ = messages;
  Offset_ = offset;
  // Sent_ is cleared before Pending_ is set; the other way round, this could wipe out the
  // callback's report and WaitSent would time out.
  Sent_.store(false, std::memory_order_relaxed);
  Pending_.store(true, std::memory_order_release);
  return true;
}

// Sent_ stays set until the next Send, so a late or repeated call returns the same frame at once.
std::optional<std::uint32_t> TKeySender::WaitSent(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!Sent_.load(std::memory_order_acquire)) {
    if (std::chrono::steady_clock::now() > end) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return SentFrame_.load(std::memory_order_relaxed);
}

int TKeySender::Process(std::uint32_t frames, void* arg) {
  auto* self = static_cast<TKeySender*>(arg);
  void* buffer = jack_port_get_buffer(static_cast<jack_port_t*>(self->Port_), frames);
  // A MIDI output buffer must be cleared in each cycle, also when nothing is sent, or old events
  // could go out again.
  jack_midi_clear_buffer(buffer);
  if (!self->Pending_.load(std::memory_order_acquire)) return 0;
  // Keeps the offset inside the cycle: 300 becomes 255 in a cycle of 256 frames.
  const std::uint32_t offset = std::min(self->Offset_, frames - 1);
  for (const auto& message : self->Queued_) jack_midi_event_write(buffer, offset, message.data(), message.size());
  // This is the frame time at which the cycle starts; the offset is not added.
  self->SentFrame_.store(jack_last_frame_time(static_cast<jack_client_t*>(self->Client_)), std::memory_order_relaxed);
  // Pending_ falls before Sent_ rises, so a Send right after a successful WaitSent is not refused.
  self->Pending_.store(false, std::memory_order_release);
  self->Sent_.store(true, std::memory_order_release);
  return 0;
}

std::vector<std::vector<std::uint8_t>> MixedFloodCycle() {
  std::vector<std::vector<std::uint8_t>> batch;
  // 10,000 * 256 / 48,000 is 53.3, rounded up to 54, which gives nine rounds of the six kinds.
  for (int k = 0; k < 54; ++k) {
    switch (k % 6) {
      case 0: batch.push_back({0xB0, 1, static_cast<std::uint8_t>(k)}); break;
      case 1: batch.push_back({0xF8}); break;
      case 2: batch.push_back({0xF0, 0x7E, 0x7F, 0x09, 0x01, 0xF7}); break;
      case 3:
        // The key goes down at k = 3 and up at k = 5, both in the first round, so the press
        // precedes its release. The other eight rounds send pitch bend and Stop there.
        batch.push_back(k == 3 ? std::vector<std::uint8_t>{0x9A, 75, 90} : std::vector<std::uint8_t>{0xE0, 0, 64});
        break;
      case 4: batch.push_back({0xFA}); break;
      default:
        batch.push_back(k == 5 ? std::vector<std::uint8_t>{0x8A, 75, 0} : std::vector<std::uint8_t>{0xFC});
        break;
    }
  }
  return batch;
}

TFakeGsModule::TFakeGsModule(const std::string& clientName, const std::array<std::array<std::uint8_t, 128>, 6>& values,
                             const std::map<std::pair<int, int>, TCase>& cases)
    : Values_(values) {
  // Addresses not listed keep the zero value, which is Answer.
  for (const auto& [at, c] : cases) Cases_[static_cast<std::size_t>(at.first)][static_cast<std::size_t>(at.second)] = c;
  jack_status_t status{};
  auto* client = jack_client_open(clientName.c_str(), JackNoStartServer, &status);
  if (!client) return;
  In_ = jack_port_register(client, "in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
  Out_ = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
  Client_ = client;
  jack_set_process_callback(client, &TFakeGsModule::Process, this);
  if (!In_ || !Out_ || jack_activate(client) != 0) {
    jack_client_close(client);
    Client_ = In_ = Out_ = nullptr;
  }
}

TFakeGsModule::~TFakeGsModule() {
  if (Client_) jack_client_close(static_cast<jack_client_t*>(Client_));
}

std::string TFakeGsModule::InName() const { return In_ ? jack_port_name(static_cast<jack_port_t*>(In_)) : ""; }
std::string TFakeGsModule::OutName() const { return Out_ ? jack_port_name(static_cast<jack_port_t*>(Out_)) : ""; }

int TFakeGsModule::Process(std::uint32_t frames, void* arg) {
  auto* self = static_cast<TFakeGsModule*>(arg);
  void* in = jack_port_get_buffer(static_cast<jack_port_t*>(self->In_), frames);
  void* out = jack_port_get_buffer(static_cast<jack_port_t*>(self->Out_), frames);
  // The held answer below is written at frame 0 before this cycle's answers, because JACK takes
  // events in time order only.
  jack_midi_clear_buffer(out);
  // A late answer: 300 ms on (56 cycles of 256 frames at 48 kHz), when the next request waits for its own.
  if (self->HeldCycles_ >= 0 && self->HeldCycles_-- == 0)
    jack_midi_event_write(out, 0, self->Held_.data(), self->Held_.size());
  const std::uint32_t count = jack_midi_get_event_count(in);
  for (std::uint32_t i = 0; i < count; ++i) {
    jack_midi_event_t event;
    if (jack_midi_event_get(&event, in, i) != 0) continue;
    const std::uint8_t* m = event.buffer;
    // F0 41 10 42 11 41 0k nn 00 00 01 sum F7
    if (event.size != 13 || m[0] != 0xF0 || m[4] != 0x11 || m[5] != 0x41) continue;
    // Counts requests of the right shape before the parameter is looked up, so one for an unknown
    // parameter counts too.
    self->Requests_.fetch_add(1, std::memory_order_release);
    int param = -1;
    for (int p = 0; p < 6; ++p)
      if (GsDrumParams[static_cast<std::size_t>(p)].SetupAddress == m[6]) param = p;
    if (param < 0) continue;
    const int note = m[7] & 0x7F;
    const TDrumSetupMessage dt1 =
        DrumSetupMessage(param, note, self->Values_[static_cast<std::size_t>(param)][static_cast<std::size_t>(note)]);
    std::array<std::uint8_t, 11> answer;
    // The eleven bytes are F0 41 10 42 12 41 0k nn, the value, the checksum and F7; the cases
    // below alter them by index.
    std::copy(dt1.begin(), dt1.end(), answer.begin());
    switch (self->Cases_[static_cast<std::size_t>(param)][static_cast<std::size_t>(note)]) {
      case Answer: jack_midi_event_write(out, event.time, answer.data(), answer.size()); break;
      case Silent: break;
      case Late:
        self->Held_ = answer;
        // The count is tested before it drops, so the answer leaves in the 57th cycle after this
        // one, 57 * 256 / 48 = 304 ms later. Another Late request before then replaces it.
        self->HeldCycles_ = 56;
        break;
      case BadChecksum:
        answer[9] ^= 1;
        jack_midi_event_write(out, event.time, answer.data(), answer.size());
        break;
      case OtherDevice:
        // The checksum covers address and data, not the device number, so it stays right and only
        // the device differs.
        answer[2] = 0x11;
        jack_midi_event_write(out, event.time, answer.data(), answer.size());
        break;
      case Short: {
        // Ends after the parameter byte, with no note, value or checksum.
        const std::uint8_t cut[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x41, m[6], 0xF7};
        jack_midi_event_write(out, event.time, cut, sizeof cut);
        break;
      }
      case OtherAddress: {
        // A well-formed message for the next note, with 127 wrapping to 0.
        const TDrumSetupMessage other = DrumSetupMessage(param, (note + 1) & 0x7F, 64);
        jack_midi_event_write(out, event.time, other.data(), other.size());
        break;
      }
    }
  }
  return 0;
}

// Heard gets its full size here, 441,000 samples by default, so the callback need not allocate.
TAudioEar::TAudioEar(const std::string& server, int seconds, int rate)
    : Heard(static_cast<std::size_t>(seconds) * static_cast<std::size_t>(rate)) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!Client && std::chrono::steady_clock::now() < end) {
    // JackServerName makes JACK read the last argument, so the ear joins the named server and not
    // the default one. Opening is retried for up to 5 s.
    Client = jack_client_open("pulsimo-ear", static_cast<jack_options_t>(JackNoStartServer | JackServerName), nullptr,
                              server.c_str());
    if (!Client) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (!Client) return;
  auto* client = static_cast<jack_client_t*>(Client);
  Left_ = jack_port_register(client, "left", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  Right_ = jack_port_register(client, "right", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
  jack_set_process_callback(client, Process, this);
  jack_set_xrun_callback(client, Xrun, this);
  jack_activate(client);
}

int TAudioEar::Xrun(void* arg) {
  static_cast<TAudioEar*>(arg)->Xruns.fetch_add(1);
  return 0;
}

TAudioEar::~TAudioEar() {
  if (Client) jack_client_close(static_cast<jack_client_t*>(Client));
}

bool TAudioEar::ListenTo(const std::string& client) {
  auto* self = static_cast<jack_client_t*>(Client);
  // The name is part of a regular expression; the caret and the colon keep it from matching part
  // of another client's name.
  const char** ports = jack_get_ports(self, ("^" + client + ":").c_str(), JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
  if (!ports) return false;
  int connected = 0;
  void* mine[] = {Left_, Right_};
  for (int i = 0; ports[i] && i < 2; ++i)
    connected += jack_connect(self, ports[i], jack_port_name(static_cast<jack_port_t*>(mine[i]))) == 0;
  jack_free(ports);
  // False for a client with a single output, though that one stays connected.
  return connected == 2;
}

int TAudioEar::Process(std::uint32_t frames, void* arg) {
  auto* ear = static_cast<TAudioEar*>(arg);
  const auto* left = static_cast<const float*>(jack_port_get_buffer(static_cast<jack_port_t*>(ear->Left_), frames));
  const auto* right = static_cast<const float*>(jack_port_get_buffer(static_cast<jack_port_t*>(ear->Right_), frames));
  double sum = 0;
  for (std::uint32_t i = 0; i < frames; ++i) sum += left[i] * left[i] + right[i] * right[i];
  // The frames heard before this cycle are also the index in Heard where it begins.
  const std::uint64_t at = ear->Frames.load();
  if (at == 0) ear->FirstFrame = jack_last_frame_time(static_cast<jack_client_t*>(ear->Client));
  // Stops when Heard is full, while Energy and Frames go on counting.
  for (std::uint32_t i = 0; i < frames && at + i < ear->Heard.size(); ++i) ear->Heard[at + i] = left[i];
  ear->Energy.fetch_add(sum);
  // Raised last, so a reader that sees the new count finds the samples and the energy of this
  // cycle in place.
  ear->Frames.fetch_add(frames);
  return 0;
}

}  // namespace pulsimo::testing

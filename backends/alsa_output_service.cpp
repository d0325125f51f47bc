#include "backends/alsa_output_service.h"

#include <alsa/asoundlib.h>

#include <RtMidi.h>

#include <atomic>
#include <iostream>
#include <streambuf>
#include <string>
#include <vector>

#include "backends/alsa_port_name.h"
#include "quiet/quiet_libraries.h"

namespace pulsimo {

namespace {

// RtMidi writes to std::cerr before it throws from a constructor, where no
// error callback can be set yet. Used on the user-interface thread at
// start-up, before anything else may write to std::cerr.
class TQuietStandardError {
 public:
  TQuietStandardError() : Saved_(std::cerr.rdbuf(&Null_)) {}
  ~TQuietStandardError() { std::cerr.rdbuf(Saved_); }
  TQuietStandardError(const TQuietStandardError&) = delete;
  TQuietStandardError& operator=(const TQuietStandardError&) = delete;

 private:
  struct TNull : std::streambuf {
    int overflow(int c) override { return traits_type::not_eof(c); }
  } Null_;
  std::streambuf* Saved_;
};

bool AlsaSequencerPresent() {
  snd_seq_t* seq = nullptr;
  if (snd_seq_open(&seq, "default", SND_SEQ_OPEN_OUTPUT, SND_SEQ_NONBLOCK) < 0) return false;
  snd_seq_close(seq);
  return true;
}

class TAlsaOutputService : public IMidiOutputService {
 public:
  int DeviceCount() override {
    if (!Connect()) return 0;
    Ports_.clear();
    const unsigned n = Out_->getPortCount();
    for (unsigned i = 0; i < n; ++i) {
      Failed_ = false;
      std::string full = Out_->getPortName(i);
      Ports_.push_back({full, Failed_ || full.empty() ? std::string() : StableAlsaPortName(full)});
    }
    return static_cast<int>(Ports_.size());
  }

  std::optional<std::string> DeviceName(int id) override {
    if (id < 0 || id >= static_cast<int>(Ports_.size()) || Ports_[static_cast<std::size_t>(id)].Name.empty())
      return std::nullopt;
    return Ports_[static_cast<std::size_t>(id)].Name;
  }

  bool Open(int id) override {
    Close();
    if (!Out_ || id < 0 || id >= static_cast<int>(Ports_.size())) return false;
    // Port numbers shift when ports come or go; the full name, numbers
    // included, is unique within the run.
    const std::string& wanted = Ports_[static_cast<std::size_t>(id)].FullName;
    const unsigned n = Out_->getPortCount();
    for (unsigned i = 0; i < n; ++i) {
      if (Out_->getPortName(i) != wanted) continue;
      Failed_ = false;
      Out_->openPort(i, "Pulsimo");
      if (Failed_ || !Out_->isPortOpen()) {
        Out_->closePort();
        return false;
      }
      IsOpen_.store(true, std::memory_order_release);
      return true;
    }
    return false;
  }

  void Close() override {
    if (!IsOpen_.exchange(false, std::memory_order_acq_rel)) return;
    Out_->closePort();
  }

  void SendShort(TShortMessage word) override {
    if (!IsOpen_.load(std::memory_order_acquire)) return;
    const unsigned char bytes[3] = {StatusOf(word), Data1Of(word), Data2Of(word)};
    Out_->sendMessage(bytes, static_cast<std::size_t>(ShortMessageLength(word)));
  }

  void SendLong(std::span<const std::uint8_t> bytes) override {
    if (!IsOpen_.load(std::memory_order_acquire) || bytes.empty()) return;
    Out_->sendMessage(bytes.data(), bytes.size());
  }

 private:
  struct TPort {
    std::string FullName;
    std::string Name;  // empty when the port could not be named
  };

  static void OnError(RtMidiError::Type, const std::string&, void* self) {
    static_cast<TAlsaOutputService*>(self)->Failed_ = true;
  }

  bool Connect() {
    if (Out_) return true;
    if (Tried_) return false;
    Tried_ = true;
    // ALSA's own messages go to its error handler; the program prints nothing.
    QuietAlsa();
    if (!AlsaSequencerPresent()) return false;
    try {
      TQuietStandardError quiet;
      Out_ = std::make_unique<RtMidiOut>(RtMidi::LINUX_ALSA, "Pulsimo");
    } catch (const RtMidiError&) {
      return false;
    }
    Out_->setErrorCallback(&TAlsaOutputService::OnError, this);
    return true;
  }

  std::unique_ptr<RtMidiOut> Out_;
  bool Tried_ = false;
  // Set by RtMidi's error callback, on the thread of the failing call.
  std::atomic<bool> Failed_{false};
  // User-interface thread only.
  std::vector<TPort> Ports_;
  // Written on the user-interface thread while no tick can send; read by the sends.
  std::atomic<bool> IsOpen_{false};
};

}  // namespace

std::unique_ptr<IMidiOutputService> MakeAlsaOutputService() { return std::make_unique<TAlsaOutputService>(); }

}  // namespace pulsimo

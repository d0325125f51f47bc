// SPDX-License-Identifier: GPL-3.0-or-later
#include "midi/standard_midi_file.h"

#include <algorithm>

#include "core/translation.h"

namespace pulsimo {

namespace {

// The data bytes a channel message of this status takes.
int DataBytes(std::uint8_t status) { return (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2; }

// A forward-only cursor over bytes it does not own, so they must outlive it. A failed read keeps
// whatever it consumed, so callers give up on the input rather than try again.
class TReader {
 public:
  explicit TReader(std::string_view bytes) : Bytes_(bytes) {}
  bool AtEnd() const { return Pos_ >= Bytes_.size(); }
  std::size_t Left() const { return Bytes_.size() - Pos_; }
  bool Byte(std::uint8_t& b) {
    if (AtEnd()) return false;
    b = static_cast<std::uint8_t>(Bytes_[Pos_++]);
    return true;
  }
  // Most significant byte first: 01 E0 read with n = 2 gives 480. On short input v holds only a
  // part, so the result counts only when this returns true.
  bool Big(int n, std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
      std::uint8_t b = 0;
      if (!Byte(b)) return false;
      v = v << 8 | b;
    }
    return true;
  }
  // A variable-length quantity: at most four bytes.
  bool Vlq(std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b = 0;
      if (!Byte(b)) return false;
      v = v << 7 | (b & 0x7FU);
      // A clear top bit marks the last byte: 81 48 gives 1, then 1 << 7 | 0x48 = 200.
      if (!(b & 0x80)) return true;
    }
    return false;
  }
  // The part is cut to what is left, but Pos_ moves on by the full n. After a short take Pos_ lies
  // past the end and Left() would wrap, so callers check the size of the part, or n against
  // Left(), first.
  std::string_view Take(std::size_t n) {
    const std::string_view part = Bytes_.substr(Pos_, n);
    Pos_ += n;
    return part;
  }

 private:
  std::string_view Bytes_;
  std::size_t Pos_ = 0;
};

// Returns false so that a bool reader can give its reason and leave in one statement.
bool Fail(std::string* why, const char* text) {
  if (why) *why = text;
  return false;
}

// Turns the gaps between events into ticks from the track's start. On failure the events read so
// far stay in the vector; ReadMidiFile then drops the whole file.
bool ReadTrack(std::string_view chunk, std::vector<TMidiFileEvent>& events, std::string* why) {
  TReader in(chunk);
  std::uint64_t tick = 0;
  std::uint8_t running = 0;
  while (!in.AtEnd()) {
    std::uint32_t delta = 0;
    if (!in.Vlq(delta)) return Fail(why, _("A track's event time is cut short"));
    tick += delta;
    std::uint8_t first = 0;
    if (!in.Byte(first)) return Fail(why, _("A track ends inside an event"));
    TMidiFileEvent event;
    event.Tick = tick;
    if (first == 0xFF || first == 0xF0 || first == 0xF7) {
      std::uint8_t type = 0;
      if (first == 0xFF && !in.Byte(type)) return Fail(why, _("A track ends inside an event"));
      std::uint32_t length = 0;
      // Once this check has passed, the Take below cannot come up short.
      if (!in.Vlq(length) || length > in.Left()) return Fail(why, _("A track ends inside an event"));
      event.Kind = first == 0xFF   ? TMidiFileEvent::TKind::Meta
                   : first == 0xF0 ? TMidiFileEvent::TKind::SystemExclusive
                                   : TMidiFileEvent::TKind::Escape;
      // The length itself is not stored: WriteMidiFile works it out again from the size of Bytes.
      event.Bytes.push_back(first);
      if (first == 0xFF) event.Bytes.push_back(type);
      const std::string_view data = in.Take(length);
      event.Bytes.insert(event.Bytes.end(), data.begin(), data.end());
      events.push_back(std::move(event));
      if (first == 0xFF && type == 0x2F) break;  // the end of track: what follows is no event
      continue;
    }
    std::uint8_t status = first;
    std::uint8_t data[2] = {0, 0};
    int have = 0;
    // Running status: in 90 3C 64 00 3E 64 the second event starts with 3E after its time 00. It
    // takes 90 from running, 3E becomes data[0], and only 64 is still to be read.
    if (first < 0x80) {
      if (running == 0) return Fail(why, _("A data byte with no status before it"));
      status = running;
      data[have++] = first;
    } else if (first >= 0xF0) {
      return Fail(why, _("A system message where a track event belongs"));
    }
    running = status;
    event.Bytes.push_back(status);
    for (; have < DataBytes(status); ++have)
      if (!in.Byte(data[have]) || data[have] >= 0x80) return Fail(why, _("A track ends inside an event"));
    // Only the bytes this status takes are copied, so a program change has two bytes and a note-on
    // three, whether or not the file left the status out.
    event.Bytes.insert(event.Bytes.end(), data, data + DataBytes(status));
    events.push_back(std::move(event));
  }
  return true;
}

// The reverse of TReader::Big; bits above the lowest n bytes are dropped.
void PutBig(std::string& out, std::uint32_t v, int n) {
  for (int i = n - 1; i >= 0; --i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void PutVlq(std::string& out, std::uint64_t v) {
  // Four bytes hold any gap a read file had.
  v = std::min<std::uint64_t>(v, 0x0FFFFFFF);
  // Enough for the 28 bits the limit above leaves, at seven bits a byte. They are gathered lowest
  // first and written out backwards, each but the last with its top bit set: 200 gives 48, 01 and
  // goes out as 81 48.
  char bytes[4];
  int n = 0;
  // The body runs at least once, so that zero is still written as one byte, 00.
  do {
    bytes[n++] = static_cast<char>(v & 0x7F);
    v >>= 7;
  } while (v);
  while (n-- > 0) out += static_cast<char>(bytes[n] | (n > 0 ? 0x80 : 0));
}

}  // namespace

std::optional<TMidiFile> ReadMidiFile(std::string_view bytes, std::string* why) {
  TReader in(bytes);
  TMidiFile file;
  std::uint32_t length = 0, format = 0, tracks = 0, division = 0;
  // The order matters: a file too short for its id fails the comparison before anything asks how
  // much is left.
  if (in.Take(4) != "MThd" || !in.Big(4, length) || length < 6 || length > in.Left()) {
    Fail(why, _("Not a standard MIDI file"));
    return std::nullopt;
  }
  // The header gets a reader of its own, so a header longer than six bytes is skipped whole and
  // the next chunk starts in the right place. Its three reads need no check, as length is at least
  // 6.
  TReader header(in.Take(length));
  header.Big(2, format);
  // Read only to get past it: the tracks kept are the MTrk chunks found, whatever number the
  // header gives.
  header.Big(2, tracks);
  header.Big(2, division);
  if (format > 2) {
    Fail(why, _("Not a standard MIDI file"));
    return std::nullopt;
  }
  // The top bit marks SMPTE time. What passes is 1 to 32767, so later code can divide by Division.
  if (division == 0 || (division & 0x8000)) {
    Fail(why, _("Its times are in SMPTE frames, not in beats"));
    return std::nullopt;
  }
  file.Format = static_cast<int>(format);
  file.Division = static_cast<int>(division);
  while (!in.AtEnd()) {
    const std::string_view id = in.Take(4);
    // The size is tested first, since after a short take Left() means nothing.
    if (id.size() < 4 || !in.Big(4, length) || length > in.Left()) {
      Fail(why, _("A chunk runs past the end of the file"));
      return std::nullopt;
    }
    const std::string_view chunk = in.Take(length);
    // The id and length are put back in front, so WriteMidiFile can append the chunk as it stands.
    if (id != "MTrk") {
      std::string whole(id);
      PutBig(whole, length, 4);
      whole += chunk;
      file.OtherChunks.push_back(std::move(whole));
      continue;
    }
    if (!ReadTrack(chunk, file.Tracks.emplace_back(), why)) return std::nullopt;
  }
  if (file.Tracks.empty()) {
    Fail(why, _("No track in it"));
    return std::nullopt;
  }
  return file;
}

std::string WriteMidiFile(const TMidiFile& file) {
  std::string out = "MThd";
  PutBig(out, 6, 4);
  PutBig(out, static_cast<std::uint32_t>(file.Format), 2);
  PutBig(out, static_cast<std::uint32_t>(file.Tracks.size()), 2);
  PutBig(out, static_cast<std::uint32_t>(file.Division), 2);
  for (const std::vector<TMidiFileEvent>& track : file.Tracks) {
    // Built apart from out because the chunk's length has to be written before it.
    std::string body;
    std::uint64_t tick = 0;
    bool ended = false;
    for (const TMidiFileEvent& e : track) {
      if (ended || e.Bytes.empty()) break;
      // An event earlier than the one before it gets a gap of 0 instead of wrapping: after 480,
      // one at 470 writes 0 and tick stays 480, so one at 500 then writes 20.
      PutVlq(body, e.Tick - std::min(e.Tick, tick));
      tick = std::max(tick, e.Tick);
      switch (e.Kind) {
        case TMidiFileEvent::TKind::Channel: body.append(e.Bytes.begin(), e.Bytes.end()); break;
        case TMidiFileEvent::TKind::SystemExclusive:
        case TMidiFileEvent::TKind::Escape:
          body += static_cast<char>(e.Bytes[0]);
          // The first byte, F0 or F7, stands before the length and is not counted in it.
          PutVlq(body, e.Bytes.size() - 1);
          body.append(e.Bytes.begin() + 1, e.Bytes.end());
          break;
        case TMidiFileEvent::TKind::Meta:
          body += '\xFF';
          body += static_cast<char>(e.Bytes.size() > 1 ? e.Bytes[1] : 0);
          PutVlq(body, e.Bytes.size() > 2 ? e.Bytes.size() - 2 : 0);
          if (e.Bytes.size() > 2) body.append(e.Bytes.begin() + 2, e.Bytes.end());
          ended = e.Bytes.size() > 1 && e.Bytes[1] == 0x2F;
          break;
      }
    }
    // The size is given because the text begins with a zero byte, which would otherwise end it at
    // once. It is a gap of 0, then FF 2F with length 0.
    if (!ended) body += std::string("\x00\xFF\x2F\x00", 4);
    out += "MTrk";
    PutBig(out, static_cast<std::uint32_t>(body.size()), 4);
    out += body;
  }
  for (const std::string& chunk : file.OtherChunks) out += chunk;
  return out;
}

}  // namespace pulsimo

// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pulsimo::testing_tools {

struct TSmfEvent {
  std::int64_t TimeMs = 0;          // -1 where the time is no whole millisecond
  std::vector<std::uint8_t> Bytes;  // as sent: a system-exclusive message with its F0
  std::uint64_t Tick = 0;
};

struct TSmf {
  int Format = -1;
  int Division = 0;
  std::uint32_t Tempo = 500000;  // microseconds per quarter note
  std::string TrackName;
  std::vector<std::uint8_t> TimeSignature;  // the meta event's four bytes
  std::uint64_t EndTick = 0;                // of the end of track
  std::vector<TSmfEvent> Events;
};

// A small, strict reader of what a format-0 Standard MIDI File holds: channel
// messages (running status too), system-exclusive events, and the meta events
// tempo, time signature, track name, text and end of track. Tempo, time
// signature and name must come at time 0. None for anything else, or a chunk
// that does not add up.
inline std::optional<TSmf> ReadSmf(std::string_view file) {
  std::size_t pos = 0;
  auto byte = [&](std::uint8_t& b) {
    if (pos >= file.size()) return false;
    b = static_cast<std::uint8_t>(file[pos++]);
    return true;
  };
  auto big = [&](int n, std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < n; ++i) {
      std::uint8_t b;
      if (!byte(b)) return false;
      v = v << 8 | b;
    }
    return true;
  };
  auto varLen = [&](std::uint32_t& v) {
    v = 0;
    for (int i = 0; i < 4; ++i) {
      std::uint8_t b;
      if (!byte(b)) return false;
      v = v << 7 | (b & 0x7F);
      if (!(b & 0x80)) return true;
    }
    return false;
  };

  TSmf smf;
  std::uint32_t v = 0, tracks = 0, division = 0;
  if (file.substr(0, 4) != "MThd") return std::nullopt;
  pos = 4;
  if (!big(4, v) || v != 6 || !big(2, v) || !big(2, tracks) || !big(2, division)) return std::nullopt;
  smf.Format = static_cast<int>(v);
  smf.Division = static_cast<int>(division);
  if (tracks != 1 || division == 0 || division & 0x8000) return std::nullopt;
  if (file.substr(pos, 4) != "MTrk") return std::nullopt;
  pos += 4;
  std::uint32_t length = 0;
  if (!big(4, length) || pos + length != file.size()) return std::nullopt;

  std::uint64_t ticks = 0;
  std::uint8_t status = 0;
  bool ended = false;
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> raw;
  while (pos < file.size()) {
    if (ended) return std::nullopt;  // nothing after the end of track
    std::uint32_t delta = 0;
    if (!varLen(delta)) return std::nullopt;
    ticks += delta;
    std::uint8_t b;
    if (!byte(b)) return std::nullopt;
    if (b == 0xFF) {
      std::uint8_t type;
      std::uint32_t n;
      if (!byte(type) || !varLen(n) || pos + n > file.size()) return std::nullopt;
      const std::string_view data = file.substr(pos, n);
      pos += n;
      if (type == 0x51 && n == 3) {
        if (ticks != 0) return std::nullopt;
        smf.Tempo = static_cast<std::uint8_t>(data[0]) << 16 | static_cast<std::uint8_t>(data[1]) << 8 |
                    static_cast<std::uint8_t>(data[2]);
      } else if (type == 0x2F && n == 0) {
        ended = true;
        smf.EndTick = ticks;
      } else if (type == 0x58 && n == 4) {
        if (ticks != 0) return std::nullopt;
        smf.TimeSignature.assign(data.begin(), data.end());
      } else if (type == 0x03) {
        if (ticks != 0) return std::nullopt;
        smf.TrackName = std::string(data);
      } else if (type != 0x01) {
        return std::nullopt;
      }
    } else if (b == 0xF0 || b == 0xF7) {
      std::uint32_t n;
      if (!varLen(n) || pos + n > file.size()) return std::nullopt;
      std::vector<std::uint8_t> bytes;
      if (b == 0xF0) bytes.push_back(0xF0);
      bytes.insert(bytes.end(), file.begin() + pos, file.begin() + pos + n);
      pos += n;
      raw.emplace_back(ticks, std::move(bytes));
    } else {
      std::vector<std::uint8_t> bytes;
      if (b & 0x80) {
        status = b;
      } else {
        if (!status) return std::nullopt;
        --pos;  // running status: b is the first data byte
      }
      bytes.push_back(status);
      const int dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
      for (int i = 0; i < dataBytes; ++i) {
        if (!byte(b) || (b & 0x80)) return std::nullopt;
        bytes.push_back(b);
      }
      raw.emplace_back(ticks, std::move(bytes));
    }
  }
  if (!ended) return std::nullopt;

  // Milliseconds = ticks × tempo / (division × 1000), exactly.
  const std::uint64_t perTick = smf.Tempo, per = static_cast<std::uint64_t>(smf.Division) * 1000;
  for (auto& [t, bytes] : raw) {
    const std::int64_t ms = t * perTick % per != 0 ? -1 : static_cast<std::int64_t>(t * perTick / per);
    smf.Events.push_back({ms, std::move(bytes), t});
  }
  return smf;
}

}  // namespace pulsimo::testing_tools

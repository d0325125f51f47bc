// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/synth/sound_font_check.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <string_view>
#include <system_error>

#include "core/system_reason.h"
#include "core/translation.h"

namespace pulsimo {

namespace {

// Judges a SoundFont by its headers alone and adds up the memory its samples ask for. The overload
// for a path deals with the file itself, then hands an open stream to the other overload. That one
// checks the RIFF form, walks the chunks through TReader to find the sample and preset headers,
// and goes through those records one by one. A returned text is a refusal, and none means the file
// passed. The facts are filled in before the memory limits are tested, so a font refused for its
// size still reports them.
constexpr std::size_t SampleHeaderBytes = 46;  // one "shdr" record
constexpr std::size_t PresetHeaderBytes = 38;  // one "phdr" record
constexpr std::uint16_t DrumBank = 128;
constexpr std::uint16_t RomSample = 0x8000;
constexpr std::uint16_t CompressedSample = 0x10;  // SoundFont 3: Ogg Vorbis

// Each byte goes through unsigned char, since a plain char of 0x80 or more could be negative and
// spread ones over the higher bytes. The bytes 2E 01 00 00 give 0x12E, 302, whatever the host's
// byte order.
std::uint32_t Le32(const char* p) {
  return static_cast<std::uint32_t>(static_cast<unsigned char>(p[0])) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<unsigned char>(p[3])) << 24;
}
std::uint16_t Le16(const char* p) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
}

struct TChunk {
  std::uint64_t Offset = 0;  // of its data
  std::uint32_t Size = 0;
};

// The chunks of a list: id, size and where the data starts; false when the
// list runs past its end.
class TReader {
 public:
  TReader(std::istream& in, std::uint64_t fileBytes) : In_(in), FileBytes_(fileBytes) {}

  bool Read(std::uint64_t at, char* out, std::size_t n) {
    if (at + n > FileBytes_) return false;
    // A read that failed earlier leaves the stream in a failed state, in which the seek and this
    // read would fail too.
    In_.clear();
    In_.seekg(static_cast<std::streamoff>(at));
    return static_cast<bool>(In_.read(out, static_cast<std::streamsize>(n)));
  }

  // Walks the chunks in [from, to); each seen by see(id, chunk).
  template <class TSee>
  bool Walk(std::uint64_t from, std::uint64_t to, TSee see) {
    // Fewer than 8 bytes left cannot hold a chunk header; they are passed over and do not count as
    // damage.
    while (from + 8 <= to) {
      char header[8];
      if (!Read(from, header, 8)) return false;
      const TChunk chunk{from + 8, Le32(header + 4)};
      // Offset is 64 bits wide, so a Size near 4 GiB cannot wrap the sum round to a small number
      // and slip past this test.
      if (chunk.Offset + chunk.Size > to) return false;
      // A false from see ends the walk and becomes its result, which is how a failure in a nested
      // list reaches the outermost walk.
      if (!see(std::string_view(header, 4), chunk)) return false;
      // RIFF pads a chunk of odd size with one byte that Size leaves out: data at 20 with size 5
      // ends at 25, and the next header is at 26.
      from = chunk.Offset + chunk.Size + (chunk.Size & 1);
    }
    return true;
  }

 private:
  std::istream& In_;
  const std::uint64_t FileBytes_;
};

// Rounds up, so that a need one byte over the 1024 MB limit reads as 1025 MB and not as "1024 MB,
// more than 1024 MB".
std::string Megabytes(std::uint64_t bytes) { return std::to_string((bytes + (1 << 20) - 1) >> 20); }

}  // namespace

std::optional<std::string> SoundFontProblem(const std::filesystem::path& file, TSoundFontFacts* facts) {
  std::error_code ec;
  const std::filesystem::file_status status = std::filesystem::status(file, ec);
  if (ec || !std::filesystem::exists(status)) {
    // A missing file may be reported with ENOENT or with no error at all; both get the same text.
    if (!ec || ec.value() == ENOENT) return _("The file does not exist");
    return SystemReasonText(ec.value());
  }
  // Tested before the file is opened, as opening a named pipe could wait for a writer. Links are
  // followed, so a link to a regular file passes.
  if (!std::filesystem::is_regular_file(status)) return _("Not a regular file");
  const std::uint64_t fileBytes = std::filesystem::file_size(file, ec);
  std::ifstream in(file, std::ios::binary);
  if (ec || !in) return SystemReasonText(errno ? errno : EIO);
  return SoundFontProblem(in, fileBytes, facts);
}

std::optional<std::string> SoundFontProblem(std::istream& in, std::uint64_t fileBytes, TSoundFontFacts* facts) {
  const char* notSoundFont = _("Not a SoundFont file");
  const char* damaged = _("The SoundFont is damaged or cut short");

  TReader reader(in, fileBytes);
  char form[12];
  if (!reader.Read(0, form, sizeof form) || std::memcmp(form, "RIFF", 4) != 0 || std::memcmp(form + 8, "sfbk", 4) != 0)
    return notSoundFont;
  // The RIFF size leaves out the 8 bytes of its own header. Bytes after the form's end are
  // ignored, but an end past the file means that it was cut short.
  const std::uint64_t end = 8 + std::uint64_t{Le32(form + 4)};
  if (end > fileBytes) return damaged;

  std::optional<TChunk> samples, headers, presets;
  bool has24 = false;
  const bool walked = reader.Walk(12, end, [&](std::string_view id, const TChunk& chunk) {
    if (id != "LIST") return true;
    char type[4];
    if (chunk.Size < 4 || !reader.Read(chunk.Offset, type, 4)) return false;
    const std::string_view list(type, 4);
    if (list != "sdta" && list != "pdta") return true;
    // The list's 4-byte type comes before its chunks, so the inner walk starts after it. When a
    // chunk is repeated, the last one counts.
    return reader.Walk(chunk.Offset + 4, chunk.Offset + chunk.Size, [&](std::string_view sub, const TChunk& c) {
      if (list == "sdta" && sub == "smpl") samples = c;
      if (list == "sdta" && sub == "sm24") has24 = true;
      if (list == "pdta" && sub == "shdr") headers = c;
      if (list == "pdta" && sub == "phdr") presets = c;
      return true;
    });
  });
  if (!walked || !samples || !headers || headers->Size % SampleHeaderBytes != 0 || headers->Size == 0) return damaged;

  // Every header but the closing one names a sample; each would be loaded
  // whole, two bytes a frame (three with the 24-bit part).
  std::uint64_t need = 0;
  const std::uint64_t count = headers->Size / SampleHeaderBytes;
  // Written as i + 1 < count so that nothing is subtracted from an unsigned count. 138 bytes of
  // headers are 3 records, of which 2 are samples; a lone closing record means no samples.
  for (std::uint64_t i = 0; i + 1 < count; ++i) {
    char record[SampleHeaderBytes];
    if (!reader.Read(headers->Offset + i * SampleHeaderBytes, record, sizeof record)) return damaged;
    const std::uint32_t start = Le32(record + 20), stop = Le32(record + 24);
    const std::uint16_t type = Le16(record + 44);
    // The data of a ROM sample is not in the file, so it adds nothing and its range is not looked
    // at.
    if (type & RomSample) continue;
    // Must come before the subtraction, which is unsigned and would wrap to a huge length. An
    // empty range is allowed.
    if (stop < start) return damaged;
    const std::uint64_t frames = stop - start;
    // A plain sample from 1000 to 45100 has 44100 frames: 88200 bytes, or 132300 with the 24-bit
    // part. A compressed one adds its range as it stands, with or without that part.
    need += (type & CompressedSample) ? frames : frames * (has24 ? 3 : 2);
  }
  if (facts) {
    *facts = {need, fileBytes, {}};
    // The drum bank's presets, but the closing record.
    const std::uint64_t records = presets ? presets->Size / PresetHeaderBytes : 0;
    for (std::uint64_t i = 0; i + 1 < records; ++i) {
      char record[PresetHeaderBytes];
      if (!reader.Read(presets->Offset + i * PresetHeaderBytes, record, sizeof record)) return damaged;
      // The bound on program is needed because bitset::set throws for a position past 127.
      const std::uint16_t program = Le16(record + 20), bank = Le16(record + 22);
      if (bank == DrumBank && program < 128) facts->DrumKits.set(program);
    }
  }
  if (need > fileBytes)
    // Exact, as the two can lie within one megabyte.
    return Format(_("Its samples would need %1 bytes of memory, more than the file's %2 bytes"),
                  {std::to_string(need), std::to_string(fileBytes)});
  // Only a file of more than 1 GiB gets as far as failing here, as need is at most fileBytes by
  // now. Exactly 1 GiB passes.
  if (need > MaxSoundFontSampleBytes)
    return Format(_("Its samples would need %1 MB of memory, more than %2 MB"),
                  {Megabytes(need), Megabytes(MaxSoundFontSampleBytes)});
  return std::nullopt;
}

}  // namespace pulsimo

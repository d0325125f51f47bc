// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// SoundFont files made by the tests themselves: the smallest one FluidSynth
// loads, and hostile ones built on it.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace pulsimo::testing {

struct TSoundFontMake {
  std::uint32_t Frames = 1000;  // of the one sample
  // The sample chunk's size in bytes; 0: what the frames take. Larger ones
  // are left as a hole of the file (nothing written), so the file is sparse.
  std::uint64_t SampleChunkBytes = 0;
  // More sample headers, each [start, end) in frames of the sample chunk.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> MoreSamples = {};
  bool BrokenPresetBags = false;  // a bag chunk of a size FluidSynth refuses
  // The one preset's bank and program: a drum kit, the standard one, by default.
  std::uint16_t Bank = 128, Program = 0;
};

namespace detail {
inline void Put16(std::string& s, std::uint32_t v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& s, std::uint32_t v) {
  Put16(s, v & 0xFFFF);
  Put16(s, v >> 16);
}
inline std::string Chunk(const char* id, const std::string& data) {
  std::string s(id, 4);
  Put32(s, static_cast<std::uint32_t>(data.size()));
  s += data;
  if (data.size() % 2) s += '\0';
  return s;
}
inline std::string Name(const char* name, std::size_t size) {
  std::string s(name);
  s.resize(size, '\0');
  return s;
}
inline std::string SampleHeader(const char* name, std::uint32_t start, std::uint32_t end, std::uint16_t type) {
  std::string s = Name(name, 20);
  Put32(s, start);
  Put32(s, end);
  Put32(s, start + 8 < end ? start + 8 : start);  // loop
  Put32(s, end > 8 ? end - 8 : end);
  Put32(s, 44100);
  s += static_cast<char>(60);  // original pitch
  s += '\0';                   // correction
  Put16(s, 0);                 // link
  Put16(s, type);
  return s;
}
}  // namespace detail

// A preset (by default the standard drum kit, bank 128 program 0) of one
// instrument on one silent sample.
inline void WriteSoundFont(const std::filesystem::path& file, const TSoundFontMake& make = {}) {
  using namespace detail;
  std::string ifil, phdr, pbag, pmod(10, '\0'), pgen, inst, ibag, imod(10, '\0'), igen, shdr;
  Put16(ifil, 2);
  Put16(ifil, 1);
  const std::string info =
      "INFO" + Chunk("ifil", ifil) + Chunk("isng", Name("EMU8000", 8)) + Chunk("INAM", Name("Test", 6));
  for (const auto& [name, program, bank, bag] :
       {std::tuple{"Kit", int{make.Program}, int{make.Bank}, 0}, std::tuple{"EOP", 0, 0, 1}}) {
    phdr += Name(name, 20);
    Put16(phdr, static_cast<std::uint32_t>(program));
    Put16(phdr, static_cast<std::uint32_t>(bank));
    Put16(phdr, static_cast<std::uint32_t>(bag));
    Put32(phdr, 0);
    Put32(phdr, 0);
    Put32(phdr, 0);
  }
  for (std::uint32_t gen : {0U, 1U}) {
    Put16(pbag, gen);
    Put16(pbag, 0);
    Put16(ibag, gen);
    Put16(ibag, 0);
  }
  if (make.BrokenPresetBags) pbag.pop_back();
  Put16(pgen, 41);  // instrument 0
  Put16(pgen, 0);
  Put32(pgen, 0);
  inst = Name("Inst", 20);
  Put16(inst, 0);
  inst += Name("EOI", 20);
  Put16(inst, 1);
  Put16(igen, 53);  // sample 0
  Put16(igen, 0);
  Put32(igen, 0);
  shdr = SampleHeader("Sample", 0, make.Frames, 1);
  for (const auto& [start, end] : make.MoreSamples) shdr += SampleHeader("More", start, end, 1);
  shdr += SampleHeader("EOS", 0, 0, 0);
  const std::string pdta = "pdta" + Chunk("phdr", phdr) + Chunk("pbag", pbag) + Chunk("pmod", pmod) +
                           Chunk("pgen", pgen) + Chunk("inst", inst) + Chunk("ibag", ibag) + Chunk("imod", imod) +
                           Chunk("igen", igen) + Chunk("shdr", shdr);

  // The sample data: the frames and FluidSynth's 46 frames of silence after them.
  const std::uint64_t sampleBytes =
      make.SampleChunkBytes ? make.SampleChunkBytes : (std::uint64_t{make.Frames} + 46) * 2;
  const std::uint64_t sdtaSize = 4 + 8 + sampleBytes;
  const std::uint64_t riffSize = 4 + 8 + info.size() + 8 + sdtaSize + 8 + pdta.size();
  std::string head = "RIFF";
  Put32(head, static_cast<std::uint32_t>(riffSize));
  head += "sfbk" + Chunk("LIST", info) + "LIST";
  Put32(head, static_cast<std::uint32_t>(sdtaSize));
  head += "sdtasmpl";
  Put32(head, static_cast<std::uint32_t>(sampleBytes));
  std::ofstream out(file, std::ios::binary);
  out << head;
  if (make.SampleChunkBytes == 0) {
    out << std::string(static_cast<std::size_t>(sampleBytes), '\0');
  } else {
    out.seekp(static_cast<std::streamoff>(head.size() + sampleBytes));  // a hole
  }
  std::string list = "LIST";
  Put32(list, static_cast<std::uint32_t>(pdta.size()));
  out << list << pdta;
}

}  // namespace pulsimo::testing

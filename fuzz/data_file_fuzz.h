#pragma once
// The fuzz driver shared by the data-file readers. An input is eight bytes that set up the zone
// and the load (read piece size, zone size, style and base, window, load style, LPC900 mode, the
// answer to the checksum question) followed by the file. Besides "no crash", every run checks:
// a failed load names one of the file codes and leaves the zone and its events untouched; a
// successful one has code 0 and fires once; and the same load read in pieces of another size
// gives the same result, code and zone.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fusebay/buffer/data_files/data_files.h"
#include "fuzz/fuzz_files.h"

namespace fb::fuzz {

enum class Reader { Hex, SRecord, Tek, TekEx, Binary, Otp };

inline void Require(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "data-file fuzz: %s\n", what);
    std::abort();
  }
}

struct Setup {
  std::size_t chunk = 0;
  TZoneOption zone;
  std::uint32_t fileBgn = 0, len = 0, buffBgn = 0;
  en_LoadStyle style = LOAD_ALL_Style;
  bool lpc900 = false, answer = false;
};

inline Setup Decode(const std::uint8_t* h) {
  static const std::uint32_t kSizes[] = {1, 2, 3, 16, 17, 64, 255, 256, 1024, 4096, 0x10000, 0};
  static const std::uint32_t kBases[] = {0, 0, 1, 0x100, 0xFFF0, 0x10000, 0x7FFFFFFF, 0xFFFFFF00};
  static const std::uint32_t kFileBgn[] = {0, 0, 1, 2, 0x10, 0x100, 0xFFF0, 0x10000, 0xFFFFFFF0};
  static const std::uint32_t kLen[] = {0, 1, 2, 7, 0x100, 0x1000, 0x10000, 0x7FFFFFFF, 0xFFFFFFFF};
  Setup s;
  // Tiny pieces put a piece boundary at every place of a record, at the price of many reads.
  s.chunk = h[0] < 64 ? h[0] % 16 + 1 : (h[0] < 128 ? h[0] * 8u : 0);
  s.zone.Size = kSizes[(h[1] & 0x0F) % 12];
  s.zone.Style = (h[1] & 0x10) ? HEX_WORD_Style : HEX_BYTE_Style;
  s.zone.InitBits = (h[1] & 0x20) ? 14 : ((h[1] & 0x40) ? 8 : 16);
  s.zone.InitValue = (h[1] & 0x80) ? 0x00 : 0xFF;
  s.zone.InitAdr = kBases[h[2] % 8];
  s.fileBgn = (h[3] & 0x80) ? s.zone.InitAdr + (h[3] & 0x7F) : kFileBgn[h[3] % 9];
  s.len = kLen[h[4] % 9];
  const int b = static_cast<std::int8_t>(h[5]);
  s.buffBgn = static_cast<std::uint32_t>(static_cast<std::int64_t>(s.zone.InitAdr) + b);
  s.style = static_cast<en_LoadStyle>(h[6] % 10 == 9 ? 200 : h[6] % 10);
  s.lpc900 = h[7] & 1;
  s.answer = h[7] & 2;
  return s;
}

struct Outcome {
  bool ok = false;
  ErrorCode code = 0;
  std::vector<std::uint8_t> zones[kZoneCount];
  int events = 0;
};

inline Outcome Load(Reader reader, const Setup& s, const std::string& file, std::size_t chunk) {
  CZoneBuffer buffer;
  for (int z = 0; z < kZoneCount; ++z) {
    TZoneOption o = s.zone;
    if (z > 0) o.Size = 16, o.InitAdr = z == 3 ? 0 : 0x20000 * z;
    buffer.AssignZone(z, &o);
  }
  std::vector<std::uint8_t> before[kZoneCount];
  for (int z = 0; z < kZoneCount; ++z) before[z].assign(buffer.ZoneBytes(z).begin(), buffer.ZoneBytes(z).end());
  Outcome out;
  buffer.OnProtectedChange.Add([&](int, std::uint32_t) { ++out.events; });
  CDataFiles files(buffer);
  files.SetReadChunkBytes(chunk);
  int asked = 0;
  files.SetChecksumPrompt([&] {
    ++asked;
    return s.answer;
  });
  buffer.SetLastEro(0x12345);  // no code may outlive a load
  switch (reader) {
    case Reader::Hex: out.ok = files.LoadFromHexFile(0, file, s.fileBgn, s.len, s.buffBgn, s.style, s.lpc900); break;
    case Reader::SRecord: out.ok = files.LoadFromSRecordFile(0, file, s.fileBgn, s.len, s.buffBgn, s.style); break;
    case Reader::Tek: out.ok = files.LoadFromTekFile(0, file, s.fileBgn, s.len, s.buffBgn, s.style); break;
    case Reader::TekEx: out.ok = files.LoadFromTekExFile(0, file, s.fileBgn, s.len, s.buffBgn, s.style); break;
    case Reader::Binary: out.ok = files.LoadFromBinFile(0, file, s.fileBgn, s.len, s.buffBgn, s.style); break;
    case Reader::Otp: out.ok = files.LoadFromOTPFile(0, file); break;
  }
  out.code = static_cast<ErrorCode>(buffer.GetLastEro());
  for (int z = 0; z < kZoneCount; ++z) out.zones[z].assign(buffer.ZoneBytes(z).begin(), buffer.ZoneBytes(z).end());
  Require(asked <= 1, "asked more than once");
  if (out.ok) {
    Require(out.code == 0, "success with a code");
    Require(out.events <= 1, "more than one event");
  } else {
    Require(out.code >= ec::FileInvalidChar && out.code <= ec::FileOutOfZone, "failure without a file code");
    Require(out.events == 0, "event after a failure");
    for (int z = 0; z < kZoneCount; ++z) Require(out.zones[z] == before[z], "zone changed by a failed load");
  }
  return out;
}

inline void Run(Reader reader, const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  const Setup s = Decode(data);
  static const std::string file = (FuzzFolderPath() / "input.dat").string();
  WriteFuzzFile(file, data + 8, size - 8);

  const Outcome first = Load(reader, s, file, s.chunk);
  if (s.chunk != 0) {
    const Outcome whole = Load(reader, s, file, 0);
    Require(first.ok == whole.ok && first.code == whole.code && first.events == whole.events,
            "the piece size changed the result");
    for (int z = 0; z < kZoneCount; ++z) Require(first.zones[z] == whole.zones[z], "the piece size changed the zone");
  }
  if (reader == Reader::Hex) {
    CZoneBuffer buffer;
    CDataFiles files(buffer);
    files.SetReadChunkBytes(s.chunk);
    std::uint32_t maxAdr = 0, minAdr = 0;
    bool beyond = false;
    const ErrorCode e = files.GetMaxMinAdr_HexFile(file, maxAdr, minAdr, s.fileBgn, beyond, data[6] % 5);
    Require(e == 0 || e == ec::FileInvalidChar, "pre-scan code");
    Require(e != 0 || maxAdr == 0 || minAdr <= maxAdr, "pre-scan span");
  }
}

}  // namespace fb::fuzz

#pragma once
// The data-file readers and writers of the zoned buffer: Intel HEX, Motorola S-record,
// Tektronix, extended Tektronix, binary and Holtek OTP files into a zone; the address span of an
// Intel HEX file before it is loaded; a zone (zone 0 with the zones after it) out as Intel HEX or
// binary. The hex view owns one of these beside its buffer and forwards its file operations here.
//
// Readers return true on success and leave the outcome's code in the buffer's GetLastEro (0 after
// a success). A reader that returns false has left the zone as it was (the only exception: the
// file changing under a load between its check and its store) and never leaves a code of an
// earlier load behind:
//   FileMissing    the file does not exist, cannot be read or is no regular file
//   FileInvalidChar  a character out of place, a record longer or shorter than its length field
//                  says, a binary record that runs past the end of the file or has an unknown tag
//   FileEmpty      no record at all (an empty binary or OTP file, an OTP file without data)
//   FileChecksum   a record checksum failed and the load was not to go on
//   FileOutOfZone  data of the window would land past the end of the zone
// Text files are checked whole before the zone is touched, and read in pieces: a load needs
// memory for the zone and a small constant, whatever the size of the file.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>

#include "fusebay/buffer/data_files/data_file_writers.h"
#include "fusebay/buffer/zone_buffer.h"
#include "base/error_codes.h"

namespace fb {

class IUserPrompt;

// Where an LPC900's tools put its configuration bytes in an Intel HEX file; the reader takes that
// record into the configuration zone.
inline constexpr std::uint32_t kLpc900ConfigRecord = 0xFFF0;

// Asked once per Intel HEX or S-record load, at its first record checksum mismatch; true loads the
// file with its mismatching records, false fails the load with FileChecksum.
using ChecksumPrompt = std::function<bool()>;

// Told while a load reads its file: the bytes read so far and the bytes the load reads in all (a
// text file is read twice, to check it and then to store it). Not called for OTP files.
using LoadProgress = std::function<void(std::uint64_t done, std::uint64_t total)>;

// The question of the checksum prompt through the program's message boxes (Yes/No, information
// icon), in the active language.
bool AskChecksumContinue(IUserPrompt& prompt);

class CDataFiles {
 public:
  explicit CDataFiles(CZoneBuffer& buffer) : buffer_(buffer) {}

  // Without a prompt a checksum mismatch fails the load.
  void SetChecksumPrompt(ChecksumPrompt ask) { prompt_ = std::move(ask); }
  void SetLoadProgress(LoadProgress progress) { progress_ = std::move(progress); }
  // Tests: the size of the pieces files are read in (small pieces put records across reads).
  void SetReadChunkBytes(std::size_t bytes) { chunk_ = bytes ? bytes : kDefaultChunk; }

  // ---- readers --------------------------------------------------------------------------------
  // The window: file addresses fileBgnAdr .. fileBgnAdr + len - 1, of which loadStyle picks
  // bytes by address; the picked bytes go one after the other from byte address buffBgnAdr
  // (buffer offset buffBgnAdr - InitAdr). A window that ends below the zone loads nothing and
  // succeeds; one that starts below it loads from the zone's first byte. Where the file has no
  // data a byte zone keeps its bytes, and a word zone gets its fill.
  // lpc900Config: the data record at 0xFFF0 goes to the start of the window even when it lies
  // outside it, and sets the buffer's IfLpc900ConfigFFF0; a taken record at 0xFF00 ends the mode.
  bool LoadFromHexFile(int nZ, const std::filesystem::path& file, std::uint32_t fileBgnAdr,
                       std::uint32_t len, std::uint32_t buffBgnAdr, en_LoadStyle loadStyle,
                       bool lpc900Config);
  bool LoadFromSRecordFile(int nZ, const std::filesystem::path& file, std::uint32_t fileBgnAdr,
                           std::uint32_t len, std::uint32_t buffBgnAdr, en_LoadStyle loadStyle);
  // Tektronix and extended Tektronix checksums are not negotiable: a mismatch fails the load.
  bool LoadFromTekFile(int nZ, const std::filesystem::path& file, std::uint32_t fileBgnAdr,
                       std::uint32_t len, std::uint32_t buffBgnAdr, en_LoadStyle loadStyle);
  bool LoadFromTekExFile(int nZ, const std::filesystem::path& file, std::uint32_t fileBgnAdr,
                         std::uint32_t len, std::uint32_t buffBgnAdr, en_LoadStyle loadStyle);
  // The window counts file offsets. A window past the end of the file, or one whose buffBgnAdr
  // lies below the zone, loads nothing and succeeds.
  bool LoadFromBinFile(int nZ, const std::filesystem::path& file, std::uint32_t fileOffset,
                       std::uint32_t len, std::uint32_t buffBgnAdr, en_LoadStyle loadStyle);
  // Into zone 0: the first data record at its own address, the second into zone 3 from address
  // 0, the rest ignored (the buffer's event then names zone 3). Into zone 1, 2 or 3: the first
  // data record from address 0.
  bool LoadFromOTPFile(int nZ, const std::filesystem::path& file);

  // The span of an Intel HEX file's data records up to its end record: maxAdr the highest end
  // address, minAdr the lowest start address (0 and 0x7FFFFFFF without data), beyondZones when a
  // record ends (divided by adrUnit, the file bytes per buffer byte) past zone 0 plus margin and
  // inside no enabled zone 1..3; with lpc900Config, the records from 0xFFF0 on within zone 3's
  // length (taken as the configuration) never count so. 0, FileMissing, or FileInvalidChar for a record line whose
  // first digits are not hexadecimal pairs. taken: see HexSpanScan.
  ErrorCode GetMaxMinAdr_HexFile(const std::filesystem::path& file, std::uint32_t& maxAdr,
                                 std::uint32_t& minAdr, std::uint32_t margin, bool& beyondZones,
                                 int adrUnit, bool lpc900Config = false,
                                 std::function<bool(std::uint64_t, std::uint64_t)> taken = {}) const;

  // ---- writers (the file is replaced whole or not at all; false when it cannot be written) ----
  // Zone nZ when enabled, and for zone 0 each enabled zone 1..3 whose InitAdr is not 0; then the
  // end record.
  bool SaveToHexFile(int nZ, const std::filesystem::path& file) const;
  // Byte addresses from 0, gaps 0xFF: zone nZ when enabled, and for zone 0 each enabled zone 1..3
  // at or past the end of zone 0.
  bool SaveToBinFile(int nZ, const std::filesystem::path& file) const;

  // The stretches of a file in ascending file addresses, none over another: Intel HEX with its
  // end record; binary from address 0 with the gaps 0xFF.
  bool SaveRunsToHexFile(std::span<const FileRun> runs, const std::filesystem::path& file) const;
  bool SaveRunsToBinFile(std::span<const FileRun> runs, const std::filesystem::path& file) const;

  static constexpr std::size_t kDefaultChunk = 256 * 1024;

 private:
  CZoneBuffer& buffer_;
  ChecksumPrompt prompt_;
  LoadProgress progress_;
  std::size_t chunk_ = kDefaultChunk;
};

// The value of two hexadecimal digits (high first; a-f as A-F), or -1.
int ConvertCharToHex(char high, char low);

}  // namespace fb

#pragma once
// The readers behind CDataFiles.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "fusebay/buffer/data_files/data_files.h"
#include "fusebay/buffer/data_files/text_decoder.h"

namespace fb::datafile {

struct LoadWindow {
  std::uint32_t fileBgnAdr = 0;  // the binary reader: a file offset
  std::uint32_t len = 0;
  std::uint32_t buffBgnAdr = 0;
  en_LoadStyle style = LOAD_ALL_Style;
};

bool LoadTextFile(CZoneBuffer& buffer, int nZ, TextFormat format, const std::filesystem::path& file,
                  const LoadWindow& window, bool lpc900Config, const ChecksumPrompt& prompt,
                  std::size_t chunkBytes);
bool LoadBinaryFile(CZoneBuffer& buffer, int nZ, const std::filesystem::path& file,
                    const LoadWindow& window, std::size_t chunkBytes);
bool LoadOtpFile(CZoneBuffer& buffer, int nZ, const std::filesystem::path& file,
                 std::size_t chunkBytes);

// Every reader starts here: the code of an earlier load never outlives the next one.
inline bool StartLoad(CZoneBuffer& buffer, int nZ) {
  buffer.SetLastEro(ec::Ok);
  if (nZ >= 0 && nZ < kZoneCount) return true;
  buffer.SetLastEro(ec::FileOutOfZone);
  return false;
}

inline bool FailLoad(CZoneBuffer& buffer, ErrorCode code) {
  buffer.SetLastEro(code);
  return false;
}

}  // namespace fb::datafile

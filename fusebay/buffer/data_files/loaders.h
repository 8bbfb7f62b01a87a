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
                  std::size_t chunkBytes, const LoadProgress& progress);
bool LoadBinaryFile(CZoneBuffer& buffer, int nZ, const std::filesystem::path& file,
                    const LoadWindow& window, std::size_t chunkBytes, const LoadProgress& progress);
bool LoadOtpFile(CZoneBuffer& buffer, int nZ, const std::filesystem::path& file,
                 std::size_t chunkBytes);

// Every reader starts here: the code of an earlier load never outlives the next one.
inline bool StartLoad(CZoneBuffer& buffer, int nZ) {
  buffer.SetLastEro(ec::Ok);
  if (nZ >= 0 && nZ < kZoneCount) return true;
  buffer.SetLastEro(ec::FileOutOfZone);
  return false;
}

// Counts the bytes a load reads towards the total it will read, for its LoadProgress.
class CReadMeter {
 public:
  CReadMeter(const LoadProgress& progress, std::uint64_t total)
      : progress_(progress), total_(total) {
    if (progress_) count_ = [this](std::size_t n) { progress_(done_ += n, total_); };
  }
  CReadMeter(const CReadMeter&) = delete;
  CReadMeter& operator=(const CReadMeter&) = delete;
  void Attach(CFileSource& source) { source.SetMeter(&count_); }

 private:
  const LoadProgress& progress_;
  std::uint64_t total_;
  std::uint64_t done_ = 0;
  std::function<void(std::size_t)> count_;
};

inline bool FailLoad(CZoneBuffer& buffer, ErrorCode code) {
  buffer.SetLastEro(code);
  return false;
}

}  // namespace fb::datafile

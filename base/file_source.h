#pragma once
// A data file read front to back in pieces, so a load holds no more than one piece of the file
// in memory whatever its size.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>

#include "base/error_codes.h"

namespace fb::datafile {

class CFileSource {
 public:
  CFileSource() = default;
  ~CFileSource();
  CFileSource(const CFileSource&) = delete;
  CFileSource& operator=(const CFileSource&) = delete;

  // 0, or FileMissing when the path names nothing that can be opened as a regular file.
  ErrorCode Open(const std::filesystem::path& file);
  std::uint64_t Size() const { return size_; }
  bool Seek(std::uint64_t offset);
  // Up to count bytes; fewer only at the end of the file or on a read error (Failed()).
  std::size_t Read(std::uint8_t* out, std::size_t count);
  bool Failed() const { return failed_; }
  // Told the size of every piece read; the function must outlive the reads.
  void SetMeter(const std::function<void(std::size_t)>* meter) { meter_ = meter; }

 private:
  std::FILE* file_ = nullptr;
  std::uint64_t size_ = 0;
  bool failed_ = false;
  const std::function<void(std::size_t)>* meter_ = nullptr;
};

}  // namespace fb::datafile

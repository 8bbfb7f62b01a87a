#pragma once
// Where writers put their bytes, and the file behind them that is replaced whole or not at all.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "base/atomic_file.h"

namespace fb {

class IByteSink {
 public:
  virtual ~IByteSink() = default;
  // False once a write failed.
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
};

// Collects small writes into large ones in front of a file that is replaced whole.
class CBufferedSink final : public IByteSink {
 public:
  explicit CBufferedSink(AtomicFileWriter& file) : file_(file) { buf_.reserve(kSize); }
  bool Write(const std::uint8_t* data, std::size_t count) override;
  bool Flush();

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  AtomicFileWriter& file_;
  std::string buf_;
};

// The new content of file is what write puts into the sink; the old file stays as it was when
// write or any write of it fails.
bool WriteFileWhole(const std::filesystem::path& file, const std::function<bool(IByteSink&)>& write);

}  // namespace fb

#pragma once
// Lines formatted into one large block and handed to the file a block at a time.

#include <array>
#include <cstddef>

#include "libs/hexloader/file_op.h"

namespace hexloader {

class CTextOut {
 public:
  explicit CTextOut(fb::IByteSink& file) : file_(file) {}
  ~CTextOut() = default;
  CTextOut(const CTextOut&) = delete;
  CTextOut& operator=(const CTextOut&) = delete;

  // Room for n characters at the end; null once a write failed.
  char* Room(std::size_t n) {
    if (used_ + n > block_.size() && !Flush()) return nullptr;
    return block_.data() + used_;
  }
  // The characters up to end, written into the room, are kept.
  void Keep(const char* end) { used_ = static_cast<std::size_t>(end - block_.data()); }
  bool Put(const char* text, std::size_t n) {
    char* p = Room(n);
    if (!p) return false;
    for (std::size_t i = 0; i < n; ++i) p[i] = text[i];
    Keep(p + n);
    return true;
  }
  bool Flush() {
    ok_ = ok_ && file_.Write(reinterpret_cast<const std::uint8_t*>(block_.data()), used_);
    used_ = 0;
    return ok_;
  }

 private:
  fb::IByteSink& file_;
  std::array<char, 64 * 1024> block_;
  std::size_t used_ = 0;
  bool ok_ = true;
};

}  // namespace hexloader

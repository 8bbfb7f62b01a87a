#include "libs/hexloader/file_op.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "fusebay/common/atomic_file.h"
#include "libs/hexloader/hex_format.h"
#include "libs/hexloader/jedec_format.h"
#include "libs/hexloader/pof_format.h"
#include "libs/hexloader/srecord_format.h"

namespace {

constexpr unsigned long kLargeFile = 1000000;
constexpr unsigned long kLargePieces = 16;

// Small writes collected into large ones in front of a file that is replaced whole.
class CBufferedFile final : public IOutFile {
 public:
  explicit CBufferedFile(fb::AtomicFileWriter& file) : file_(file) { buf_.reserve(kSize); }
  bool Write(const void* data, std::size_t count) override {
    if (failed_) return false;
    if (buf_.size() + count > kSize && !Flush()) return false;
    if (count >= kSize) return failed_ = !file_.Write(data, count), !failed_;
    buf_.append(static_cast<const char*>(data), count);
    return true;
  }
  bool Flush() {
    if (!failed_ && !buf_.empty()) failed_ = !file_.Write(buf_.data(), buf_.size());
    buf_.clear();
    return !failed_;
  }

 private:
  static constexpr std::size_t kSize = 64 * 1024;
  fb::AtomicFileWriter& file_;
  std::string buf_;
  bool failed_ = false;
};

// Reads count bytes at offset whole; false on an error or when the file has become shorter.
bool ReadPiece(int fd, unsigned long offset, unsigned char* out, std::size_t count) {
  while (count > 0) {
    const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    out += n;
    offset += static_cast<unsigned long>(n);
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// ---- IFileOP

void IFileOP::GetComment(char*, int) {}
int IFileOP::GetLength() { return 0; }
void IFileOP::SetSecurity(short) {}
void IFileOP::SetFuses(unsigned long) {}
void IFileOP::SetName(const std::string&) {}
void IFileOP::SetCreater(const std::string&) {}
IFileOP::~IFileOP() = default;

IFileOP* IFileOP::Create(int type) {
  switch (type) {
    case 0: return new (std::nothrow) CPof();
    case 1: return new (std::nothrow) CHEX();
    case 2: return new (std::nothrow) CS19();
    case 3: return new (std::nothrow) CJed();
    default: return nullptr;
  }
}

// ---- CFileOP

CFileOP::~CFileOP() {
  if (file_ >= 0) ::close(file_);
}

NOTIFY_FUN CFileOP::SetNotifyFun(NOTIFY_FUN fun) {
  const NOTIFY_FUN previous = notify_;
  notify_ = fun;
  return previous;
}

int CFileOP::Notify(int code, unsigned long a, unsigned long b) { return notify_ ? notify_(code, a, b) : 0; }

int CFileOP::Load(IDataArea& area, unsigned long, const std::string& path) {
  struct Closer {
    int& fd;
    ~Closer() {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  };
  try {
    if (file_ >= 0) ::close(file_);
    file_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (file_ < 0) return 0;
    Closer closer{file_};
    // A folder or a device is no data file: a device could be read for ever.
    struct stat st {};
    if (::fstat(file_, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    left_ = static_cast<unsigned long>(st.st_size);
    position_ = 0;
    area.Init();
    if (left_ == 0) return 0;
    const unsigned long piece = GetGranularity() * (left_ > kLargeFile ? kLargePieces : 1);
    std::vector<unsigned char> buffer(std::min(piece, left_));
    init();
    while (left_ > 0) {
      const unsigned long n = std::min(piece, left_);
      if (!ReadPiece(file_, position_, buffer.data(), n)) return 0;
      if (Load_aux(area, buffer.data(), n, 0) != 0) return 0;
      Notify(0, left_, position_ + n);
      position_ += n;
      left_ -= n;
    }
    return finish() == 0 ? 1 : 0;
  } catch (...) {
    // A callback's exception, a gap record from an area of another make, or no memory: the
    // load failed, and the caller learns it from the result.
    return 0;
  }
}

int CFileOP::Save(IDataArea& area, unsigned long, const std::string& path) {
  try {
    fb::AtomicFileWriter writer(path);
    if (!writer.Open()) return 0;
    CBufferedFile out(writer);
    if (Save_aux(area, out, 0) != 0 || !out.Flush()) return 0;
    return writer.Commit() ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int CFileOP::Load_aux(IDataArea&, const unsigned char*, unsigned long, unsigned long) { return 0; }

int CFileOP::Save_aux(IDataArea&, IOutFile&, unsigned long) { return 0; }

short CFileOP::Reverse(short v) { return static_cast<short>(Reverse(static_cast<unsigned short>(v))); }

unsigned short CFileOP::Reverse(unsigned short v) { return static_cast<unsigned short>((v >> 8) | (v << 8)); }

int CFileOP::Reverse(int v) { return static_cast<int>(Reverse(static_cast<unsigned int>(v))); }

unsigned int CFileOP::Reverse(unsigned int v) { return __builtin_bswap32(v); }

unsigned char CFileOP::ASC2HEX(char c) {
  if (c <= '9') return static_cast<unsigned char>(c - 48);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned char>(c - 55);
  return static_cast<unsigned char>(c - 87);
}

void CFileOP::SpanCache::Fill(IDataArea& area, std::uint64_t address) {
  area_ = &area;
  if (address >> 32) {
    span_ = AddressSpan{nullptr, address, address + 1, false};
    return;
  }
  span_ = Lookup(area, static_cast<unsigned long>(address));
}

std::size_t CFileOP::SpanCache::Copy(IDataArea& area, std::uint64_t address, std::uint64_t limit, std::uint8_t* out) {
  std::size_t n = 0;
  while (address + n < limit) {
    const unsigned char* bytes = At(area, address + n);
    if (!bytes) break;
    const auto take = static_cast<std::size_t>(std::min(limit, span_.end) - (address + n));
    std::memcpy(out + n, bytes, take);
    n += take;
  }
  return n;
}

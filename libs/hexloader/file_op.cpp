/*
 * Drives loading and saving for the formats and gives them shared helpers. Load resets the format
 * with init, passes the file to Load_aux piece by piece, then asks finish whether it could end
 * there; Save lets Save_aux write through a sink. The formats turn addresses into bytes through
 * SpanCache, which keeps the last block or gap found. An exception thrown during either becomes
 * result 0.
 */
#include "libs/hexloader/file_op.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/file_source.h"
#include "libs/hexloader/hex_format.h"
#include "libs/hexloader/jedec_format.h"
#include "libs/hexloader/pof_format.h"
#include "libs/hexloader/srecord_format.h"

namespace {

// A piece is 65536 bytes, or 16 times that (1 MiB) for a file of more than 1000000 bytes.
constexpr unsigned long kLargeFile = 1000000;
constexpr unsigned long kLargePieces = 16;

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

CFileOP::~CFileOP() = default;

NOTIFY_FUN CFileOP::SetNotifyFun(NOTIFY_FUN fun) {
  const NOTIFY_FUN previous = notify_;
  notify_ = fun;
  return previous;
}

int CFileOP::Notify(int code, unsigned long a, unsigned long b) { return notify_ ? notify_(code, a, b) : 0; }

int CFileOP::Load(IDataArea& area, unsigned long, const std::string& path) {
  try {
    // Read, never mapped: a file that shrinks under the load gives a short read, not a crash.
    fb::datafile::CFileSource file;
    if (file.Open(path) != fb::ec::Ok) return 0;
    left_ = static_cast<unsigned long>(file.Size());
    position_ = 0;
    area.Init();
    // An empty file counts as a failure, found only after area.Init has run. From here left_ is at
    // least 1.
    if (left_ == 0) return 0;
    const unsigned long piece = GetGranularity() * (left_ > kLargeFile ? kLargePieces : 1);
    std::vector<unsigned char> buffer(std::min(piece, left_));
    init();
    while (left_ > 0) {
      const unsigned long n = std::min(piece, left_);
      if (file.Read(buffer.data(), n) != n) return 0;
      if (Load_aux(area, buffer.data(), n, 0) != 0) return 0;
      // left_ still includes this piece, while the last number is where the piece ends: 100000
      // bytes give (100000, 65536), then (34464, 100000). The answer is not looked at.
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
    return fb::WriteFileWhole(path, [&](fb::IByteSink& out) { return Save_aux(area, out, 0) == 0; }) ? 1 : 0;
  } catch (...) {
    return 0;
  }
}

int CFileOP::Load_aux(IDataArea&, const unsigned char*, unsigned long, unsigned long) { return 0; }

int CFileOP::Save_aux(IDataArea&, fb::IByteSink&, unsigned long) { return 0; }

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
  // A linear base in Intel HEX can count on past 2^32, which Lookup does not take. Such an address
  // becomes a gap one byte long with no block after it.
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
    // Takes up to the nearer of limit and block end. With a block ending at 0x108, a copy from
    // 0x100 to 0x110 takes 8 bytes, then At looks up 0x108 and copying goes on if another block
    // starts there.
    const auto take = static_cast<std::size_t>(std::min(limit, span_.end) - (address + n));
    std::memcpy(out + n, bytes, take);
    n += take;
  }
  return n;
}

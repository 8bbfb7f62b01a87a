// The binary and Holtek OTP readers.

#include <algorithm>
#include <memory>

#include "fusebay/buffer/data_files/load_target.h"
#include "fusebay/buffer/data_files/loaders.h"
#include "base/file_source.h"

namespace fb::datafile {
namespace {

// Reads count bytes from offset and stores them as window positions k0.. of target.
bool CopyToTarget(CFileSource& source, std::uint64_t offset, std::uint64_t count, std::uint64_t k0,
                  CLoadTarget& target, std::size_t chunkBytes) {
  if (count == 0) return true;
  if (!source.Seek(offset)) return false;
  const auto pieceBytes = static_cast<std::size_t>(std::min<std::uint64_t>(chunkBytes, count));
  const auto piece = std::make_unique_for_overwrite<std::uint8_t[]>(pieceBytes);
  for (std::uint64_t k = 0; k < count;) {
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(pieceBytes, count - k));
    if (source.Read(piece.get(), want) != want) return false;
    target.Store(k0 + k, piece.get(), want);
    k += want;
  }
  return true;
}

// Holtek OTP records: tag, 16-bit length L of what follows, and for a data record (tag 0x65) a
// 24-bit address, one unused byte, L - 5 data bytes and one more byte.
constexpr std::uint8_t kOtpData = 0x65;
constexpr std::uint8_t kOtpSkipped1 = 0x88;
constexpr std::uint8_t kOtpSkipped2 = 0xC0;
constexpr std::uint64_t kOtpHeader = 3;
constexpr std::uint64_t kOtpDataStart = 7;

struct OtpWalk {
  int finalZone = 0;
  bool sawData = false;
};

// Walks every record; with store false only checks that each is whole and known and that the
// data to be stored fit their zones.
ErrorCode WalkOtp(CFileSource& source, CZoneBuffer& buffer, int nZ, bool store,
                  std::size_t chunkBytes, OtpWalk& walk) {
  const std::uint64_t size = source.Size();
  int target = nZ, counter = nZ;
  for (std::uint64_t at = 0; at < size;) {
    std::uint8_t head[kOtpDataStart];
    if (size - at < kOtpHeader || !source.Seek(at) || source.Read(head, kOtpHeader) != kOtpHeader) {
      return source.Failed() ? ec::FileMissing : ec::FileInvalidChar;
    }
    const std::uint64_t length = head[1] | (head[2] << 8);
    const std::uint64_t end = at + kOtpHeader + length;
    if (end > size) return ec::FileInvalidChar;  // runs past the end of the file
    if (head[0] == kOtpData) {
      walk.sawData = true;
      const std::uint64_t count = length >= 5 ? length - 5 : 0;
      if (counter == target && count > 0) {
        if (source.Read(head + kOtpHeader, 4) != 4) return ec::FileMissing;
        // Only zone 0 takes the record's own address.
        const std::uint64_t address = target == 0 ? head[3] | (head[4] << 8) | (head[5] << 16) : 0;
        const TZoneOption zone = buffer.GetZoneOption(target);
        if (address < zone.InitAdr || address - zone.InitAdr + count > zone.Size) return ec::FileOutOfZone;
        if (store) {
          CLoadTarget place(buffer, target, 0, count, address - zone.InitAdr, LOAD_ALL_Style);
          if (!CopyToTarget(source, at + kOtpDataStart, count, 0, place, chunkBytes)) return ec::FileMissing;
        }
      }
      if (counter == 0) {
        counter = target = 3;
      } else {
        ++counter;
      }
    } else if (head[0] != kOtpSkipped1 && head[0] != kOtpSkipped2) {
      return ec::FileInvalidChar;
    }
    at = end;
  }
  walk.finalZone = target;
  return ec::Ok;
}

}  // namespace

bool LoadBinaryFile(CZoneBuffer& buffer, int nZ, const std::filesystem::path& file,
                    const LoadWindow& window, std::size_t chunkBytes, const LoadProgress& progress) {
  if (!StartLoad(buffer, nZ)) return false;
  CFileSource source;
  if (ErrorCode e = source.Open(file)) return FailLoad(buffer, e);
  if (source.Size() == 0) return FailLoad(buffer, ec::FileEmpty);
  const TZoneOption zone = buffer.GetZoneOption(nZ);
  // A window past the end of the file (a later piece of a piecewise load) has nothing to load.
  if (source.Size() <= window.fileBgnAdr || window.buffBgnAdr < zone.InitAdr) return true;
  const std::uint64_t count = std::min<std::uint64_t>(window.len, source.Size() - window.fileBgnAdr);
  CLoadTarget target(buffer, nZ, window.fileBgnAdr, count, window.buffBgnAdr - zone.InitAdr,
                     window.style);
  if (target.Beyond(0, count)) return FailLoad(buffer, ec::FileOutOfZone);
  CReadMeter meter(progress, count);
  meter.Attach(source);
  if (!CopyToTarget(source, window.fileBgnAdr, count, 0, target, chunkBytes)) {
    return FailLoad(buffer, ec::FileMissing);  // a read error, or the file shrank meanwhile
  }
  buffer.FileLoaded(nZ);
  return true;
}

bool LoadOtpFile(CZoneBuffer& buffer, int nZ, const std::filesystem::path& file,
                 std::size_t chunkBytes) {
  if (!StartLoad(buffer, nZ)) return false;
  CFileSource source;
  if (ErrorCode e = source.Open(file)) return FailLoad(buffer, e);
  OtpWalk check;
  if (ErrorCode e = WalkOtp(source, buffer, nZ, false, chunkBytes, check)) return FailLoad(buffer, e);
  if (!check.sawData) return FailLoad(buffer, ec::FileEmpty);
  OtpWalk store;
  if (ErrorCode e = WalkOtp(source, buffer, nZ, true, chunkBytes, store)) return FailLoad(buffer, e);
  buffer.FileLoaded(store.finalZone);
  return true;
}

}  // namespace fb::datafile

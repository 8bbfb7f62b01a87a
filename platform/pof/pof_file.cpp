/*
 * Turns packet files into chip zones and back. For a read, ReadFile feeds the file in pieces to
 * the packet reader, which calls a Collector; the Collector writes into a private copy of the
 * caller's bytes, and the public read hands that copy over once the checks are passed. DataBegin
 * plans where a packet's bytes go and Data follows that plan, so they have to come in that order.
 * For a write, BytesOut gathers the whole file in memory and one atomic write puts it on disk.
 */
#include "platform/pof/pof_file.h"

#include <algorithm>
#include <vector>

#include "base/atomic_file.h"
#include "base/file_source.h"
#include "base/messages.h"
#include "base/text.h"
#include "libs/pof_codec/pof_packets.h"

namespace fb::pof {
namespace {

// Texts longer than this are kept only in part: they are shown, never used.
constexpr std::size_t kTextLimit = 200;

// Takes what the packets hold: logic data into one span, user flash into another (either may be
// absent, and their packets are then passed over).
class Collector : public IPacketHandler {
 public:
  std::span<std::uint8_t> logic;      // logic data by its addresses
  std::span<std::uint8_t> userFlash;  // user flash from flashOffset
  std::uint32_t flashOffset = 0;

  std::string creator, name;
  std::uint16_t security = 0;
  bool sawLogic = false;
  std::uint64_t logicEnd = 0;  // the end of the furthest logic packet
  ErrorCode error = ec::Ok;

  bool FileHeader(std::uint16_t, std::uint32_t) override { return true; }
  bool Text(std::uint16_t tag, std::uint32_t, const std::uint8_t* bytes, std::size_t n) override {
    std::string& text = tag == kCreator ? creator : name;
    for (std::size_t i = 0; i < n && text.size() < kTextLimit; ++i) {
      if (bytes[i] == 0) break;
      text.push_back(static_cast<char>(bytes[i]));
    }
    return true;
  }
  bool Security(std::uint16_t word) override {
    security = word;
    return true;
  }
  bool DataBegin(const DataHeader& header) override {
    // Without a target Data drops the packet's bytes, so clearing it first keeps a skipped packet
    // from being written by the previous packet's plan.
    target_ = {};
    if (header.tag == kUserFlashData) {
      // Checked before the empty test below, so bit-packed user flash refuses the file even when
      // the caller reads only logic data.
      if (!(header.flags & kBytePerByte)) return Fail(ec::FileInvalidChar);
      if (userFlash.empty()) return true;
      // The part of the packet that falls into [flashOffset, flashOffset + size).
      const std::uint64_t from = std::max<std::uint64_t>(header.start, flashOffset);
      const std::uint64_t to = std::min<std::uint64_t>(header.start + header.dataBytes,
                                                       std::uint64_t{flashOffset} + userFlash.size());
      // Zone 2 of a chip with 40 + 24 flash bytes: flashOffset is 40 and the packet runs from 0 to
      // 64, so from = 40, to = 64, skip_ = 40, place_ = 0 and count_ = 24. A packet wholly outside
      // the window leaves target_ empty.
      if (from < to) {
        target_ = userFlash;
        skip_ = from - header.start;
        place_ = from - flashOffset;
        count_ = to - from;
      }
      return true;
    }
    // A logic packet without flags of its own goes by those of the last one that had them; flags_
    // starts at 0, so a first packet without flags is refused.
    if (header.hasFlags) flags_ = header.flags;
    // Bit-packed data has no layout of ours.
    if (!(flags_ & kBytePerByte)) return Fail(ec::FileInvalidChar);
    sawLogic = true;
    logicEnd = std::max(logicEnd, std::uint64_t{header.start} + header.dataBytes);
    if (logic.empty()) return true;
    // Logic data must fit whole, unlike user flash, which is cut to the window; an end equal to
    // logic.size() still fits.
    if (header.start + header.dataBytes > logic.size()) return Fail(ec::FileOutOfZone);
    target_ = logic;
    skip_ = 0;
    place_ = header.start;
    count_ = header.dataBytes;
    return true;
  }
  bool Data(std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) override {
    if (target_.empty()) return true;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint64_t k = std::uint64_t{offset} + i;
      // k < skip_ is tested first because k - skip_ is unsigned and would wrap to a huge number.
      if (k < skip_ || k - skip_ >= count_) continue;
      target_[place_ + (k - skip_)] = bytes[i];
    }
    return true;
  }
  bool Terminator(std::uint16_t) override { return true; }
  bool OtherPacket(std::uint16_t, std::uint32_t) override { return true; }
  bool ShortPacket(std::uint16_t, std::uint32_t) override { return Fail(ec::FileInvalidChar); }

 private:
  bool Fail(ErrorCode code) {
    error = code;
    return false;
  }

  std::uint16_t flags_ = 0;  // of the last data packet: tag 6 keeps them
  std::span<std::uint8_t> target_;
  std::uint64_t skip_ = 0, place_ = 0, count_ = 0;
};

// Failures to open and to read both come back as FileMissing. When the reader stops early, a code
// set by the Collector wins; a stop without one is reported as FileInvalidChar.
ErrorCode ReadFile(const std::filesystem::path& file, Collector& collector) {
  datafile::CFileSource source;
  if (source.Open(file) != ec::Ok) return ec::FileMissing;
  CPacketReader reader(collector);
  std::vector<std::uint8_t> piece(64 * 1024);
  for (;;) {
    const std::size_t n = source.Read(piece.data(), piece.size());
    // Asked before n is looked at, so a failed read is not taken for the end of the file.
    if (source.Failed()) return ec::FileMissing;
    if (n == 0) break;
    if (!reader.Feed(piece.data(), n)) return collector.error != ec::Ok ? collector.error : ec::FileInvalidChar;
  }
  // A file that ends inside a packet, or holds no packets at all, is damaged.
  return reader.AtEnd() ? ec::Ok : ec::FileInvalidChar;
}

std::string Clipped(std::string text) {
  if (text.size() >= kMessageBytes) text.resize(kMessageBytes - 1);
  return text;
}

class BytesOut {
 public:
  void Put(std::span<const std::uint8_t> b) { bytes_.insert(bytes_.end(), b.begin(), b.end()); }
  template <std::size_t N>
  void Put(const std::array<std::uint8_t, N>& b) { Put(std::span<const std::uint8_t>(b)); }
  void Text(std::uint16_t tag, std::string_view s) {
    Put(EncodePacketHeader(tag, static_cast<std::uint32_t>(s.size() + 1)));
    Put(std::span(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()));
    bytes_.push_back(0);
  }
  void DataPacket(std::uint16_t tag, std::span<const std::uint8_t> data, std::uint32_t bits) {
    // The length covers the data header as well: 4 data bytes after a 12-byte header give 16.
    Put(EncodePacketHeader(tag, static_cast<std::uint32_t>(data.size() + kDataHeaderBytes)));
    Put(EncodeDataHeader(0, bits, kBytePerByte));
    Put(data);
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

// userFlash is null for a file without a user-flash packet, or points to exactly two spans, zone 1
// then zone 2. Two empty spans still make a packet.
ErrorCode Write(const std::filesystem::path& file, std::string_view chipName, std::span<const std::uint8_t> logic,
                const std::span<const std::uint8_t>* userFlash, std::uint64_t bitCount) {
  constexpr std::uint64_t kMaxPacketData = 0xFFFFFFFFu - kDataHeaderBytes;
  // Rounds up to whole bytes: 12 bits give (12 + 7) / 8 = 2 bytes. The bit field is capped in
  // turn, so a count of 100 with 4 bytes of data is written as 32.
  const std::uint64_t logicBytes = std::min<std::uint64_t>(logic.size(), (bitCount + 7) / 8);
  std::uint64_t flashBytes = userFlash ? userFlash[0].size() + userFlash[1].size() : 0;
  if (logicBytes > kMaxPacketData || flashBytes > kMaxPacketData) return ec::BadRequest;
  const auto bits = static_cast<std::uint32_t>(std::min<std::uint64_t>(bitCount, logicBytes * 8));

  BytesOut out;
  // Counts creator, device name, security word and logic data, plus user flash if there is one;
  // the terminator is not counted.
  out.Put(EncodeFileHeader(userFlash ? 5 : 4));
  out.Text(kCreator, "Fusebay");
  out.Text(kDeviceName, chipName);
  out.Put(EncodePacketHeader(kSecurity, 2));
  out.Put(EncodeU16(0));
  out.DataPacket(kLogicData, logic.first(static_cast<std::size_t>(logicBytes)), bits);
  if (userFlash) {
    std::vector<std::uint8_t> flash(userFlash[0].begin(), userFlash[0].end());
    flash.insert(flash.end(), userFlash[1].begin(), userFlash[1].end());
    out.DataPacket(kUserFlashData, flash, static_cast<std::uint32_t>(std::min<std::uint64_t>(flash.size() * 8, 0xFFFFFFFFu)));
  }
  out.Put(EncodePacketHeader(kTerminator, 2));
  out.Put(EncodeU16(0));
  return WriteFileAtomically(file, out.Bytes().data(), out.Bytes().size()) ? ec::Ok : ec::FileWrite;
}

}  // namespace

ErrorCode ReadPof(const std::filesystem::path& file, std::span<std::uint8_t> zones, std::string_view chipName,
                  std::string& message, std::uint8_t& securityByte, std::uint64_t* taken) {
  std::vector<std::uint8_t> copy(zones.begin(), zones.end());
  Collector collector;
  collector.logic = copy;
  const ErrorCode read = ReadFile(file, collector);
  if (read == ec::FileMissing) {
    message = Clipped(Txt(T_PofMissing));
    return read;
  }
  if (read == ec::FileOutOfZone) {
    message = Clipped(Txt(T_PofOutside));
    return read;
  }
  if (read != ec::Ok || !collector.sawLogic) {
    message = Clipped(Txt(T_PofDamaged));
    return ec::FileInvalidChar;
  }
  if (!collector.name.empty() && !EqualsNoCase(collector.name, chipName)) {
    message = Clipped(Txt(T_PofWrongDevice, {collector.name, chipName}));
    return ec::FileWrongDevice;
  }
  // Past the last check: zones, securityByte and taken change only from here on, while message is
  // set on failures too.
  std::copy(copy.begin(), copy.end(), zones.begin());
  securityByte = static_cast<std::uint8_t>(collector.security & 0xFF);
  if (taken) *taken = collector.logicEnd;
  message = Clipped(Txt(T_PofRead, {collector.name, collector.creator}));
  return ec::Ok;
}

// Neither the device name nor the presence of user flash is checked: a good file without any
// returns Ok and leaves dest as it was.
ErrorCode ReadPofUserFlash(const std::filesystem::path& file, std::uint32_t offset, std::span<std::uint8_t> dest) {
  std::vector<std::uint8_t> copy(dest.begin(), dest.end());
  Collector collector;
  collector.userFlash = copy;
  collector.flashOffset = offset;
  const ErrorCode read = ReadFile(file, collector);
  if (read != ec::Ok) return read;
  std::copy(copy.begin(), copy.end(), dest.begin());
  return ec::Ok;
}

ErrorCode WritePof(const std::filesystem::path& file, std::string_view chipName, std::span<const std::uint8_t> logic,
                   std::span<const std::uint8_t> userFlash1, std::span<const std::uint8_t> userFlash2,
                   std::uint64_t bitCount) {
  // Order matters: zone 2 starts in the packet at userFlash1.size(), the offset a reader has to
  // pass to get it back.
  const std::span<const std::uint8_t> flash[2] = {userFlash1, userFlash2};
  return Write(file, chipName, logic, flash, bitCount);
}

ErrorCode WritePof(const std::filesystem::path& file, std::string_view chipName, std::span<const std::uint8_t> logic,
                   std::uint64_t bitCount) {
  return Write(file, chipName, logic, nullptr, bitCount);
}

}  // namespace fb::pof

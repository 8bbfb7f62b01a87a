/*
 * Loads POF files piece by piece and writes an area back in the same format. Load_aux feeds each
 * piece to reader_, which calls back into the handler methods here. DataBegin has to come before
 * Data: it picks the area and, through Place, sets the target_, start_ and storable_ that Data
 * uses for each part of the packet. Save_aux does not use the reader and writes packets straight
 * from the area's blocks and the stored texts.
 */
#include "libs/hexloader/pof_format.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace pof = fb::pof;

namespace {

constexpr std::uint64_t kAddressSpace = std::uint64_t{1} << 32;

// Packets a file may hold that we have no use for: passed over without a word.
bool PassedOver(std::uint16_t tag) {
  switch (tag) {
    case 3: case 4: case 9: case 10: case 12: case 14: case 15: case 16: return true;
    default: return (tag >= 18 && tag <= 23) || (tag >= 25 && tag <= 30);
  }
}

}  // namespace

CPof::CPof() : reader_(*this) { init(); }

// The areas handed in through the setters survive this; the texts, the security word and the fuse
// count are cleared with the parsing state.
void CPof::init() {
  creator_.clear();
  name_.clear();
  security_ = 0;
  length_ = 0;
  flags_ = 0;
  area_ = target_ = nullptr;
  start_ = storable_ = 0;
  textEnded_ = false;
  cache_.Reset();
  reader_.Reset();
}

int CPof::finish() { return reader_.AtEnd() ? 0 : 1; }

void CPof::GetComment(char* out, int size) {
  if (!out || size < 0) return;
  const std::size_t need = creator_.size() + name_.size() + 2;
  // need leaves out the ending zero, hence >=: texts of 2 and 1 characters need 5, so size must be
  // at least 6.
  if (need >= static_cast<std::size_t>(size)) return;
  std::string text = creator_ + "\n\r" + name_;
  std::memcpy(out, text.c_str(), text.size() + 1);
}

int CPof::Load_aux(IDataArea& area, const unsigned char* piece, unsigned long length, unsigned long) {
  area_ = &area;
  return reader_.Feed(piece, length) ? 0 : 1;
}

bool CPof::Tell(int code, unsigned long a, unsigned long b) {
  const int answer = Notify(code, a, b);
  // The callback may have added or removed blocks, so a span cached before it may no longer hold.
  cache_.Reset();
  return answer == 0;
}

bool CPof::FileHeader(std::uint16_t, std::uint32_t) { return true; }

bool CPof::Text(std::uint16_t tag, std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) {
  // A text can arrive in parts. Offset 0 starts a new one, and textEnded_ carries over so that
  // parts after the zero byte are dropped.
  if (offset == 0) textEnded_ = false;
  if (textEnded_) return true;
  // The text ends at its zero byte, which the writer adds.
  const auto* zero = static_cast<const std::uint8_t*>(std::memchr(bytes, 0, n));
  const std::size_t take = zero ? static_cast<std::size_t>(zero - bytes) : n;
  (tag == pof::kCreator ? creator_ : name_).append(reinterpret_cast<const char*>(bytes), take);
  textEnded_ = zero != nullptr;
  return true;
}

bool CPof::Security(std::uint16_t word) {
  security_ = static_cast<short>(word);
  return true;
}

// DataBegin has cleared target_, so an early return here leaves the packet without one, and Data
// drops its bytes even when the answer lets the load go on.
bool CPof::Place(IDataArea& area, const pof::DataHeader& header, std::uint16_t flags) {
  // Bit-packed data has no layout we know: told, not stored.
  if (!(flags & pof::kBytePerByte)) return Tell(1, 0, 0);
  if (header.start >= kAddressSpace) return Tell(1, 0, 0);
  // A packet of 0x20 bytes at 0xFFFFFFF0 can store 0x10; the rest is told with code 1 and dropped
  // by Data.
  storable_ = std::min<std::uint64_t>(header.dataBytes, kAddressSpace - header.start);
  target_ = &area;
  start_ = header.start;
  return storable_ == header.dataBytes || Tell(1, 0, 0);
}

bool CPof::DataBegin(const pof::DataHeader& header) {
  target_ = nullptr;
  length_ = header.dataBytes;
  if (header.tag == pof::kUserFlashData) {
    if (!userFlash_) return true;
    return Place(*userFlash_, header, header.flags);
  }
  // A packet without flags of its own uses the last ones kept in flags_.
  if (header.hasFlags) flags_ = header.flags;
  if (!Tell(2, static_cast<unsigned long>(area_->BufferSize()), header.dataBytes)) return false;
  return Place(*area_, header, flags_);
}

bool CPof::Data(std::uint32_t offset, const std::uint8_t* bytes, std::size_t n) {
  if (!target_) return true;
  for (std::size_t i = 0; i < n && offset + i < storable_; ++i) {
    if (unsigned char* byte = cache_.At(*target_, start_ + offset + i)) *byte = bytes[i];
  }
  return true;
}

bool CPof::Terminator(std::uint16_t) { return true; }

bool CPof::OtherPacket(std::uint16_t tag, std::uint32_t) { return PassedOver(tag) || Tell(1, 0, 0); }

bool CPof::ShortPacket(std::uint16_t, std::uint32_t) { return Tell(1, 0, 0); }

int CPof::Save_aux(IDataArea& area, fb::IByteSink& file, unsigned long) {
  std::vector<BLOCK_tag> blocks;
  BLOCK_tag block;
  for (unsigned long more = area.GetFirstBlock(block); more; more = area.GetNextBlock(block)) blocks.push_back(block);
  if (blocks.empty()) blocks.emplace_back();  // one packet at 0 without data

  auto put = [&](const auto& bytes) { return file.Write(bytes.data(), bytes.size()); };
  auto text = [&](std::uint16_t tag, const std::string& s) {
    return put(pof::EncodePacketHeader(tag, static_cast<std::uint32_t>(s.size() + 1))) &&
           file.Write(reinterpret_cast<const std::uint8_t*>(s.c_str()), s.size() + 1);
  };
  // The file header needs the packet count, so the blocks are gathered first. The other four
  // packets are the two texts, the security word and the terminator.
  const auto packets = static_cast<std::uint32_t>(blocks.size() + 4);
  if (!put(pof::EncodeFileHeader(packets)) || !text(pof::kCreator, creator_) || !text(pof::kDeviceName, name_) ||
      !put(pof::EncodePacketHeader(pof::kSecurity, 2)) || !put(pof::EncodeU16(static_cast<std::uint16_t>(security_)))) {
    return 1;
  }
  // The fuse count says how many bytes each block gives; a shorter block gives what it has.
  const std::uint64_t fuses = std::min<std::uint64_t>(length_, 0xFFFFFFFFu);
  const std::uint64_t bytes = (fuses + 7) / 8;
  for (const BLOCK_tag& b : blocks) {
    // With 12 fuses bytes is 2: a block of 1 byte gives 1 byte and 8 bits, a longer one 2 bytes
    // and 12 bits.
    const bool shorter = b.length < bytes;
    const auto n = static_cast<std::uint32_t>(shorter ? b.length : bytes);
    const auto bits = static_cast<std::uint32_t>(shorter ? std::uint64_t{n} * 8 : fuses);
    // The packet length also counts the 12 bytes of the data header.
    if (!put(pof::EncodePacketHeader(pof::kLogicData, n + 12)) ||
        !put(pof::EncodeDataHeader(b.start, bits, pof::kBytePerByte)) || (n > 0 && !file.Write(b.data, n))) {
      return 1;
    }
  }
  if (!put(pof::EncodePacketHeader(pof::kTerminator, 2)) || !put(pof::EncodeU16(0))) return 1;
  return 0;
}

/*
 * Copies file-system tables and block bytes between a test and the state of a simulated unit. The
 * functions that take a unit work out byte addresses from the medium's places or the header's
 * block size, and do their copying inside one UpdateState call. For the FLASH medium the tables go
 * to the EEPROM and the blocks to the flash part; on the card both share one address space. The
 * tables' content is not checked, so a test can lay inconsistent ones.
 */
#include "vaultdesk/core/testing/laid_medium.h"

#include <algorithm>

#include "vaultdesk/core/medium_io.h"

namespace fb::vault::testing {

namespace {

// Byte addresses: EEPROM addresses on the FLASH, card byte addresses on the CF card.
std::uint64_t TableAddress(Medium m, std::uint32_t place) {
  // The card's places are sector numbers, widened before the multiplication so that the byte
  // address does not wrap at 32 bits.
  return m == Medium::Flash ? place : std::uint64_t{place} * sim::CfCard::kSector;
}

void PutTableBytes(sim::UnitState& s, Medium m, std::uint64_t at, std::span<const std::uint8_t> bytes) {
  if (m == Medium::Flash) {
    // The caller keeps the range within the EEPROM; the copy does not check it.
    std::copy(bytes.begin(), bytes.end(), s.eeprom.begin() + static_cast<std::ptrdiff_t>(at));
  } else {
    s.cf.Write(at, bytes);
  }
}

void GetTableBytes(const sim::UnitState& s, Medium m, std::uint64_t at, std::span<std::uint8_t> out) {
  if (m == Medium::Flash) {
    std::copy_n(s.eeprom.begin() + static_cast<std::ptrdiff_t>(at), out.size(), out.begin());
  } else {
    s.cf.Read(at, out);
  }
}

std::uint64_t BlockAddress(const FsHeader& h, int block) {
  // Blocks lie end to end: with 65536-byte blocks, block 3 starts 196608 bytes after kDataStart.
  return kDataStart + static_cast<std::uint64_t>(block) * h.BlockSize();
}

}  // namespace

void PutTables(sim::Unit& unit, Medium m, const FsTables& t) {
  const MediumPlaces& p = PlacesOf(m);
  unit.UpdateState([&](sim::UnitState& s) {
    PutTableBytes(s, m, TableAddress(m, p.header), t.header.bytes);
    PutTableBytes(s, m, TableAddress(m, p.slots), std::span(t.slots.bytes).first(p.slotBytes));
    // Written at the vector's own length, so the caller sizes it to quantityBytes to lay the full
    // table.
    PutTableBytes(s, m, TableAddress(m, p.quantity), t.quantity.bytes);
  });
}

FsTables GetTables(sim::Unit& unit, Medium m) {
  const MediumPlaces& p = PlacesOf(m);
  FsTables t;
  // Slot bytes past slotBytes are not read below and stay 0xFF, so tables laid with the same fill
  // compare equal to those read back.
  t.slots.bytes.fill(0xFF);
  // Sized before the read, since the length of the span decides how many bytes are fetched.
  t.quantity.bytes.assign(p.quantityBytes, 0xFF);
  unit.UpdateState([&](sim::UnitState& s) {
    GetTableBytes(s, m, TableAddress(m, p.header), t.header.bytes);
    GetTableBytes(s, m, TableAddress(m, p.slots), std::span(t.slots.bytes).first(p.slotBytes));
    GetTableBytes(s, m, TableAddress(m, p.quantity), t.quantity.bytes);
  });
  return t;
}

void PutCopy(sim::Unit& unit, Medium m, std::span<const std::uint8_t> bytes) {
  // The FLASH constant is already a byte address, the card's a sector number that still needs
  // converting.
  const std::uint64_t at = m == Medium::Flash ? kFlashShadowAddress : TableAddress(m, kCfShadowSector);
  unit.UpdateState([&](sim::UnitState& s) { PutTableBytes(s, m, at, bytes); });
}

void PutBlock(sim::Unit& unit, Medium m, const FsHeader& h, int block, std::span<const std::uint8_t> bytes) {
  const std::uint64_t at = BlockAddress(h, block);
  const auto n = static_cast<std::uint32_t>(std::min<std::uint64_t>(bytes.size(), h.BlockSize()));
  unit.UpdateState([&](sim::UnitState& s) {
    if (m == Medium::Flash) {
      // Programming flash can only clear bits, so the range is erased first.
      s.flash.EraseRange(static_cast<std::uint32_t>(at), n);
      s.flash.Program(static_cast<std::uint32_t>(at), bytes.first(n));
    } else {
      s.cf.Write(at, bytes.first(n));
    }
  });
}

std::vector<std::uint8_t> BlocksBytes(sim::Unit& unit, Medium m, const FsHeader& h, const std::vector<int>& blocks) {
  const std::uint64_t bs = h.BlockSize();
  std::vector<std::uint8_t> out(static_cast<std::size_t>(bs * blocks.size()));
  unit.UpdateState([&](sim::UnitState& s) {
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      // The position in the list, not the block number, decides the place: for blocks {9, 4} block
      // 9 comes first and block 4 starts at bs.
      std::span<std::uint8_t> to = std::span(out).subspan(static_cast<std::size_t>(i * bs), static_cast<std::size_t>(bs));
      if (m == Medium::Flash) s.flash.Read(static_cast<std::uint32_t>(BlockAddress(h, blocks[i])), to);
      else s.cf.Read(BlockAddress(h, blocks[i]), to);
    }
  });
  return out;
}

std::vector<std::uint8_t> StampedBlock(std::uint64_t size, int block, std::uint32_t salt) {
  // A run of a prime length, repeated: every byte depends on the block and the salt, and a piece
  // of the block moved within it shows too.
  std::uint8_t run[251];
  // Unsigned arithmetic wraps by design; block 0 with salt 0 starts from 1.
  std::uint32_t x = salt * 2654435761u + static_cast<std::uint32_t>(block) * 40503u + 1;
  for (std::uint8_t& b : run) {
    x = x * 1103515245u + 12345u;
    b = static_cast<std::uint8_t>(x >> 16);
  }
  // The first bytes name the block outright, so a mix-up reads plainly in a failure.
  run[0] = static_cast<std::uint8_t>(block);
  // Only the low 8 bits fit, so block 256 shows as 0 here and the rest of the run tells the two
  // apart.
  run[1] = static_cast<std::uint8_t>(salt);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size));
  // The last copy is cut to fit: 600 bytes take 251, 251 and 98.
  for (std::size_t at = 0; at < out.size(); at += sizeof run)
    std::copy_n(run, std::min(sizeof run, out.size() - at), out.begin() + static_cast<std::ptrdiff_t>(at));
  return out;
}

}  // namespace fb::vault::testing

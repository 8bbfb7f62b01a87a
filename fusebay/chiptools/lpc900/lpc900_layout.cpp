/*
 * Works out sizes, checksums, erase plans and display texts without touching the device. The
 * geometry taken from the chip record feeds both the buffer CRCs and the erase plans, and treats
 * zone 0 and zone 1 as one run of flash. A plan is only a list of steps for the frame code to send
 * in order. The configuration image is cut from a reply payload that the caller has already
 * fetched. Nothing is kept between calls.
 */
#include "fusebay/chiptools/lpc900/lpc900_layout.h"

#include <algorithm>
#include <cstdio>

#include "base/messages.h"
#include "base/ccrc.h"
#include "fusebay/link/config_item_runs.h"

namespace fb {

Lpc900Geometry Lpc900Geometry::Of(const tgDevice& chip) {
  Lpc900Geometry g;
  g.sectorSize = chip.ReadBlockSize;
  g.pageSize = chip.WriteBlockSize;
  // An absent zone counts as size 0 whatever its Size field says, so the sums over the flash need
  // no further test.
  g.zone0Size = chip.Zone[0].Present ? chip.Zone[0].Size : 0;
  g.zone1Size = chip.Zone[1].Present ? chip.Zone[1].Size : 0;
  return g;
}

// Bytes beyond the last full sector add no sector of their own; BufferCrcs gives them to the last
// one.
int Lpc900Geometry::SectorCount() const { return sectorSize > 0 ? FlashSize() / sectorSize : 0; }

int Lpc900Geometry::PagesPerSector() const { return pageSize > 0 ? sectorSize / pageSize : 0; }

namespace {

Lpc900Crc CrcOf(std::span<const std::uint8_t> bytes) {
  Lpc900Crc crc{};
  CCRC().Calculate(bytes.data(), bytes.size(), crc.data());
  return crc;
}

}  // namespace

Lpc900BufferCrcs BufferCrcs(const Lpc900Geometry& g, std::span<const std::uint8_t> zone0,
                            std::span<const std::uint8_t> zone1) {
  // A buffer longer than its zone is cut. With a shorter one zone 1 moves down: 7000 bytes for a
  // 7680-byte zone 0 put zone 1 at 7000.
  std::vector<std::uint8_t> flash(zone0.begin(), zone0.begin() + std::min<std::size_t>(zone0.size(), std::size_t(g.zone0Size)));
  flash.insert(flash.end(), zone1.begin(), zone1.begin() + std::min<std::size_t>(zone1.size(), std::size_t(g.zone1Size)));
  Lpc900BufferCrcs out;
  out.global = CrcOf(flash);
  const int n = g.SectorCount();
  const std::size_t s = static_cast<std::size_t>(std::max(g.sectorSize, 0));
  for (int i = 0; i < n; ++i) {
    // Clamping both ends turns sectors past the available bytes into empty ranges, so the list
    // still has n entries. With 7680 + 512 bytes and 1024-byte sectors, the last range is 7168 to
    // 8192.
    const std::size_t from = std::min(flash.size(), static_cast<std::size_t>(i) * s);
    // The last sector runs to the end of the flash: the rest of zone 0 and all of zone 1.
    const std::size_t to = i == n - 1 ? flash.size() : std::min(flash.size(), from + s);
    out.sectors.push_back(CrcOf(std::span(flash).subspan(from, to - from)));
  }
  return out;
}

std::vector<std::uint8_t> ConfigZoneImage(std::span<const std::uint8_t> payload, int sectors, bool lpc954) {
  // The payload is the chip's configuration from address 0: the security bytes are taken from
  // where the program run writes them.
  const std::uint32_t limit = lpc954 ? 2 * kLpc900SecurityRun : kLpc900SecurityRun;
  if (sectors < 0 || static_cast<std::uint32_t>(sectors) > limit) return {};
  // An LPC954 image has its full set of security bytes whatever sector count is passed; other
  // chips get one per sector.
  const std::uint32_t count = lpc954 ? limit : static_cast<std::uint32_t>(sectors);
  if (payload.size() < kLpc900SecurityItem) return {};
  std::vector<std::uint8_t> image(kLpc900SecurityItem + count);
  std::copy_n(payload.begin(), kLpc900SecurityItem, image.begin());
  for (const ConfigRun& run : Lpc900SecurityRuns(count)) {
    // Each run is checked before it is copied, so a 19-byte payload can serve payload bytes 8..15
    // but not 24..31.
    if (payload.size() < std::size_t{run.address} + run.length) return {};
    std::copy_n(payload.begin() + run.address, run.length, image.begin() + run.offset);
  }
  return image;
}

std::vector<Lpc900EraseStep> PlanLpc900Erase(const Lpc900Geometry& g, Lpc900EraseChoice choice, int sectorItem,
                                             int pageItem) {
  std::vector<Lpc900EraseStep> plan;
  // The whole-chip erase names no address, so it needs no sizes.
  if (choice == Lpc900EraseChoice::All) return {{kLpc900EraseChip, 0}, {kLpc900CloseErase, 0}};
  if (g.sectorSize <= 0 || g.pageSize <= 0) return {};
  const int n = g.SectorCount(), m = g.PagesPerSector();
  // An address out of range is only noted here. The cut-off step still enters the plan, so the
  // test at the end must discard the whole list.
  bool sound = true;
  auto add = [&](std::uint8_t opcode, long long address) {
    if (address < 0 || address > 0xFFFF) sound = false;
    plan.push_back({opcode, static_cast<std::uint16_t>(address)});
  };
  auto page = [&](int s, int p) { add(kLpc900ErasePage, static_cast<long long>(s) * g.sectorSize + static_cast<long long>(p) * g.pageSize); };
  auto whole = [&] {
    add(kLpc900EraseChip, 0);
    add(kLpc900CloseErase, 0);
  };
  switch (choice) {
    case Lpc900EraseChoice::All: break;  // planned above
    case Lpc900EraseChoice::AllButIsp: {
      const int sectors = g.zone0Size / g.sectorSize;
      for (int s = 0; s < sectors; ++s) add(kLpc900EraseSector, static_cast<long long>(s) * g.sectorSize);
      // With 1024-byte sectors, 64-byte pages and a 7680-byte zone 0, seven whole sectors are
      // followed by (1024 - 512) / 64 = 8 pages from 7168, the last ending at 7680. If zone 0 is
      // 8192 bytes, the eight sectors fill it and the loop below stops before its first page.
      const int pages = (g.sectorSize - kLpc900IspBytes) / g.pageSize;
      for (int q = 0; q < pages; ++q) {
        const long long address = static_cast<long long>(sectors) * g.sectorSize + static_cast<long long>(q) * g.pageSize;
        // A page reaching into zone 1 would erase ISP code.
        if (address + g.pageSize > g.zone0Size) break;
        page(sectors, q);
      }
      add(kLpc900CloseErase, 0);
      break;
    }
    case Lpc900EraseChoice::Appoint:
      // The upper bounds are inclusive because n and m themselves stand for all sectors and all
      // pages.
      if (sectorItem < 0 || sectorItem > n || pageItem < 0 || pageItem > m) return {};
      if (sectorItem == n && pageItem == m) {
        whole();
      } else if (sectorItem == n) {
        // The same page number is erased in each sector: page 2 above gives 128, 1152, 2176 and so
        // on.
        for (int s = 0; s < n; ++s) page(s, pageItem);
      } else if (pageItem == m) {
        // Unlike the whole-chip choice, this branch and the page branches add no closing frame.
        add(kLpc900EraseSector, static_cast<long long>(sectorItem) * g.sectorSize);
      } else {
        page(sectorItem, pageItem);
      }
      break;
  }
  if (!sound) return {};
  return plan;
}

std::string HexBytesText(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Exactly two digits, the blank and the terminator.
  char digits[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(digits, sizeof digits, "%02X ", b);
    out += digits;
  }
  return out;
}

std::string CrcText(const Lpc900Crc& crc) {
  std::string text = HexBytesText(crc);
  // Drops the blank after the last byte; a CRC has four bytes, so the text is never empty.
  text.pop_back();
  return text;
}

std::string ElapsedText(std::int64_t ms) {
  // A negative time would put a minus sign in both parts: -1500 would print as -1.-500s.
  if (ms < 0) ms = 0;
  char number[32];
  std::snprintf(number, sizeof number, "%lld.%03llds", static_cast<long long>(ms / 1000), static_cast<long long>(ms % 1000));
  return Msg(S_Time) + number;
}

std::optional<std::size_t> FirstDifference(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b,
                                           std::size_t count) {
  // Only the part present in both images is compared, so a difference in length alone is not
  // reported.
  count = std::min({count, a.size(), b.size()});
  for (std::size_t i = 0; i < count; ++i)
    if (a[i] != b[i]) return i;
  return std::nullopt;
}

std::string EepromDifferenceText(int address, std::uint8_t value) {
  char text[32];
  // Four digits are the minimum width; even an eight-digit address fits the 32-byte buffer.
  std::snprintf(text, sizeof text, "Adr: 0x%04X (%02X)", static_cast<unsigned>(address) & 0xFFFFFFFFu, value);
  return text;
}

}  // namespace fb

// Checks by checksum instead of bytes: the LPC900 family's global and sector CRCs, and the CRCs
// the "P89V5xX2" family reports right after programming.

#include <algorithm>

#include "fusebay/buffer/zone_buffer.h"
#include "base/messages.h"
#include "base/text.h"
#include "fusebay/link/basic_comm.h"
#include "base/ccrc.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/operations/program_module.h"
#include "protocol/chip_signature.h"
#include "protocol/eeprom_thirds.h"

namespace fb {

// --- LPC900 ------------------------------------------------------------------------------------

ErrorCode CProgramModule::VerifyByCRC() {
  const CBasicInfo& chip = Chip();
  if (ErrorCode r = PowerOn()) return r;
  ErrorCode r = ec::Ok;
  if (!chip.Zone[1].Present || parameterBoxes_[0].Checked) {
    r = VerifyGlobalCRC();
    Bar().AddProgress(1);
  } else {
    const int sectorSize = chip.ReadBlockSize;
    if (sectorSize <= 0) return ec::BadRequest;
    // The last sector holds the boot code and is not compared.
    const int last = chip.Zone[0].Size / sectorSize - 2;
    for (int i = 0; i <= last && !r; ++i) {
      r = VerifySectorCRC(i);
      Bar().AddProgress(1);
    }
  }
  if (r) return r;
  return PowerOff();
}

ErrorCode CProgramModule::VerifyGlobalCRC() {
  std::array<std::uint8_t, 4> chipCrc{}, bufferCrc{};
  if (!links_.lpc900.ReadGlobalCrc) return ec::BadRequest;
  if (ErrorCode r = links_.lpc900.ReadGlobalCrc(chipCrc)) return r;
  BufferGlobalCRC(bufferCrc);
  return chipCrc == bufferCrc ? ec::Ok : ec::Verify;
}

ErrorCode CProgramModule::VerifySectorCRC(int sector) {
  std::array<std::uint8_t, 4> chipCrc{}, bufferCrc{};
  if (!links_.lpc900.ReadSectorCrc) return ec::BadRequest;
  if (ErrorCode r = links_.lpc900.ReadSectorCrc(sector, chipCrc)) return r;
  BufferSectorCRC(sector, bufferCrc);
  return chipCrc == bufferCrc ? ec::Ok : ec::Verify;
}

void CProgramModule::BufferGlobalCRC(std::array<std::uint8_t, 4>& out) {
  const CBasicInfo& chip = Chip();
  std::vector<std::uint8_t> all, part;
  for (int k = 0; k < 2; ++k) {
    const auto size = static_cast<std::uint32_t>(std::max(chip.Zone[static_cast<std::size_t>(k)].Size, 0));
    if (size == 0 || !CopyFromBuffer(k, 0, size, part)) continue;
    ChipZoneBytes(chip, k, 0, part);  // the chip signs the bytes the program gave it
    all.insert(all.end(), part.begin(), part.end());
  }
  CCRC().Calculate(all.data(), all.size(), out.data());
}

void CProgramModule::BufferSectorCRC(int sector, std::array<std::uint8_t, 4>& out) {
  const auto size = static_cast<std::uint32_t>(std::max(Chip().ReadBlockSize, 0));
  std::vector<std::uint8_t> data;
  if (!CopyFromBuffer(0, static_cast<std::uint32_t>(sector) * size, size, data)) data.clear();
  ChipZoneBytes(Chip(), 0, std::uint64_t{static_cast<std::uint32_t>(sector)} * size, data);
  CCRC().Calculate(data.data(), data.size(), out.data());
}

// --- "P89V5xX2" --------------------------------------------------------------------------------

ErrorCode CProgramModule::CheckCRCAfterProgram(int zone, int index) {
  const CBasicInfo& chip = Chip();
  if (chip.Capabilities.verifyMethod != VerifyMethod::CrcWhileProgramming) return ec::Ok;
  // The family's Verify step is skipped; a Verify in the list asks for this check instead.
  if (!ListHasVerify(1, 29)) return ec::Ok;
  if (!crcShown_) ShowBgnHint(kCategoryStatus, Msg(S_Verifying));

  const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
  // The line names the zone, and where in it the chip differs when that is known.
  auto notPassed = [&](const std::string& where) {
    ShowVerifyDifference(" " + Msg(S_VerifyNotPass), ZoneName(z.Name) + where);
    return ErrorCode(ec::Verify);
  };
  std::array<std::uint8_t, 16> reply{};
  std::vector<std::uint8_t> data;
  ErrorCode r = ec::Ok;
  if (zone == 0 || zone == 1) {
    if (zone == 0) {
      // From here the chip stays powered to the end of the run (until the chip is loaded again).
      links_.app.state->ChipOptions.NoPowerOnInProcedure = true;
      if (ErrorCode p = links_.comm.PowerOnIfNeeded()) return p;
    }
    // The parts the chip signs; a mismatch in the data EEPROM names the part by its first address.
    for (const SignedPart& p :
         SignedParts(zone, static_cast<std::uint32_t>(z.Begin), static_cast<std::uint32_t>(std::max(z.Size, 0)))) {
      if (!CopyFromBuffer(zone, p.part.offset, p.part.length, data)) return ec::BadRequest;
      // The chip signs the bytes the program gave it.
      ChipZoneBytes(chip, zone, p.part.offset, data);
      // A failed read is its own failure, not a mismatch of whatever the reply held.
      if ((r = links_.comm.ReadZone(p.address, 4, reply.data(), zone, &Bar(), 0))) return r;
      if (SignatureOfReply(reply) != CCRC::Signature(data))
        return notPassed(zone == 0 ? "" : "(0x" + HexUpper(p.part.offset, 8) + ")");
    }
  } else if (zone == 3) {
    if ((r = links_.comm.ReadZone(static_cast<unsigned>(z.Begin), 10, reply.data(), 3, &Bar(), 0))) return r;
    // Index 0 compares byte 0, index 1 byte 1, index 2 bytes 2 to 4.
    const std::uint32_t first = index == 2 ? 2 : static_cast<std::uint32_t>(index);
    const std::uint32_t count = index == 2 ? 3 : 1;
    if (!CopyFromBuffer(3, first, count, data)) return ec::BadRequest;
    const auto differs = std::mismatch(data.begin(), data.end(), reply.begin() + first);
    if (differs.first != data.end())
      return notPassed("(0x" + HexUpper(first + static_cast<std::uint32_t>(differs.first - data.begin()), 8) + ")");
  }
  crcShown_ = true;
  return r;
}

}  // namespace fb

// The device link reading whatever a programmer might send: status packets, frame replies,
// the version block, the drain after a resync, the replies of the chip operations' frames and
// block loops, the new-protocol commands and bulk transfers, the single operations, the
// authentication chips, the zone operations and the LPC900 frames, all taken from the input in
// turn.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fusebay/chiptools/lpc900/lpc900_frames.h"
#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_comm.h"
#include "platform/linkvane/testing/null_linkvane.h"

namespace {

// Plays the programmer from the input bytes. All reads share pos_, so a call that takes more or
// fewer bytes shifts what each later call is answered. The bytes are borrowed, not copied.
class ScriptedLink : public fb::linkvane::testing::NullLinkvane {
 public:
  ScriptedLink(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // A full read takes its bytes and returns length. With 3 bytes left and 5 asked for, the 3 are
  // copied and the result is kFailed; the next non-empty read gets kTimeout. A read of length 0
  // succeeds even when the input is used up.
  int ReadDataFromUsb(int, int, std::uint8_t* buffer, int length, int) override {
    if (length == 0) return 0;
    if (pos_ >= size_) return fb::linkvane::kTimeout;
    std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(length), size_ - pos_);
    std::memcpy(buffer, data_ + pos_, n);
    pos_ += n;
    return n == static_cast<std::size_t>(length) ? length : fb::linkvane::kFailed;
  }
  // Writes neither look at the data nor use up input. They report the full length as sent while
  // replies remain, and kNoDevice once the last one has been read.
  int WriteDataToUsb(int, int, const std::uint8_t*, int length, int, int, int, int) override {
    return pos_ < size_ ? length : fb::linkvane::kNoDevice;
  }
  std::string DeviceKey(int) override { return "fuzz"; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

// Whatever the programmer answers, the link gives one of its own result codes.
void Known(fb::ErrorCode r) {
  // Three separate inclusive ranges, plus Ok. A code that lies between two of them traps, so a new
  // group of codes outside these bounds needs a range of its own here.
  const bool catalogue = r >= fb::ec::AlgorithmMissing && r <= fb::ec::FuseMapMissing;
  const bool device = r >= fb::ec::BadRequest && r <= fb::ec::NoSecretInUse;
  const bool setup = r >= fb::ec::NoModel && r <= fb::ec::FileOutOfZone;
  if (r != fb::ec::Ok && !catalogue && !device && !setup) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fb::testing::FakeApp app;
  ScriptedLink link(data, size);
  fb::CBasicComm comm(app.ctx, link);
  // The result is left unchecked: the calls below run whether or not opening worked, and they
  // start at whatever input it left.
  comm.OpenProgrammer();
  std::uint8_t frame[5] = {0x12, 0x05, 0x01, 0x00, 0x16};
  std::uint8_t reply[32];
  Known(comm.TransferFrame(0, frame, reply, 5, 1000));
  std::array<std::uint8_t, fb::link::kVersionBlockSize> block{};
  Known(comm.ReadVersionBlock(block));
  fb::tgStatusPacket status{};
  Known(comm.Query(10, status));
  Known(comm.Resync());

  // An old-protocol chip: blocks of 16 bytes, one ID pattern.
  auto chip = std::make_unique<fb::CBasicInfo>();
  // These opcodes serve the frame-based calls. Power-on and read-ID get other values further down,
  // before the command-based calls, so the order of the two groups matters.
  chip->Opcode[fb::kOpPowerOn] = 0x10;
  chip->Opcode[fb::kOpReadId] = 0x1A;
  chip->Opcode[fb::kOpExtraA] = 0x1C;
  chip->IdCount = 1;
  chip->Ids[0].Count = 2;
  chip->AddressWidth = 2;
  chip->ReadBlockSize = 16;
  chip->WriteBlockSize = 16;
  // The link gets a raw pointer while the unique_ptr keeps ownership. The same object is edited in
  // place below, and LoadChipParameters is called again after its opcodes and zone size change.
  comm.SetChipInfo(chip.get());
  comm.LoadChipParameters();
  {
    // The slot is read, changed and stored back, so the fields not named here keep what
    // LoadChipParameters gave them.
    fb::tgRangeType slot = comm.ZoneRange(0);
    slot.ReadOpcode = 0x12;
    slot.ProgramOpcode = 0x13;
    comm.SetZoneRange(0, slot);
  }
  // With blocks of 16 bytes, a range of 40 is two whole blocks and a rest of 8, so the range calls
  // meet a short last block. The buffer is exactly that long, which makes a write past the range
  // visible to a memory checker.
  std::vector<std::uint8_t> buffer(40, 0xFF);
  Known(comm.ReadBlock(0, 16, 0, buffer));
  Known(comm.ReadBlocks(0, 40, buffer, 4, nullptr, 0));
  std::string id;
  Known(comm.ReadIdFrame(&id));
  Known(comm.PowerOnFrame(nullptr, 0));
  auto blank = std::make_unique<fb::tgBlankResult>();
  Known(comm.BlankCheckRange(0, 0, 40, blank.get(), nullptr, false, 0));
  auto verify = std::make_unique<fb::tgVerifyResult>();
  Known(comm.VerifyRange(0, 0, 40, buffer.data(), verify.get(), nullptr, false, 0));
  Known(comm.ReadRange(0, 0, 40, buffer.data(), nullptr, 0));
  Known(comm.WriteRange(0, 0, 40, buffer.data(), nullptr, 0));
  Known(comm.EnsureAlgorithm());

  // Pin test and firmware: pin levels, board answer, version block, flash read-back.
  chip->PinCount = 32;
  fb::PinList pins{};
  Known(comm.ReadPinContact(pins));
  int count = 0;
  Known(comm.CountEpromPins(count));
  Known(comm.CheckPinContact());
  // The version reads and the flash write have no result passed to Known; they are run only for
  // how they digest the replies.
  comm.GetBoardVersion();
  int major = 0, minor = 0;
  comm.GetOfflineFirmwareVersion(major, minor);
  std::vector<std::uint8_t> region(300, 0x42);
  comm.WriteFlashRegion(0x10000, 300, true, region.data());
  // New-protocol operations: command statuses, bulk data and closing statuses.
  chip->Opcode[fb::kOpPowerOn] = 0x40;
  chip->Opcode[fb::kOpRead0] = 0x42;
  chip->Opcode[fb::kOpReadId] = 0x4A;
  chip->Opcode[fb::kOpErase] = 0x4B;
  chip->Zone[0].Present = true;
  chip->Zone[0].Size = 40;
  comm.LoadChipParameters();
  {
    fb::tgRangeType slot = comm.ZoneRange(0);
    slot.ReadOpcode = 0x42;
    slot.ProgramOpcode = 0x43;
    comm.SetZoneRange(0, slot);
  }
  id.clear();
  Known(comm.ReadIdCommand(&id));
  Known(comm.PowerOnCommand(nullptr, 0));
  std::array<std::uint8_t, 64> packet{};
  Known(comm.StatusBlockCommand(packet));
  Known(comm.EraseCommand());
  Known(comm.BulkReadRange(0, 0, 40, buffer.data(), nullptr, 0));
  *blank = fb::tgBlankResult{};
  Known(comm.BulkBlankCheck(0, 0, 40, nullptr, blank.get(), false, nullptr, 0));
  *verify = fb::tgVerifyResult{};
  Known(comm.BulkVerify(0, 0, 40, buffer.data(), nullptr, verify.get(), true, nullptr, 0));
  Known(comm.BulkProgram(0, 0, 40, buffer.data(), nullptr, 0));
  bool ok = false;
  Known(comm.DownloadZone(0, &ok, nullptr));
  // Single operations, authentication chips and zone operations.
  app.zones.DefineZone(0, 40);
  // Zone 3 has 64 bytes, so the single selector byte stored at 32 lies inside it. It is set before
  // SendChipParameters runs with a first parameter of 3.
  app.zones.DefineZone(3, 64);
  const std::uint8_t selector = 1;
  app.zones.SetData(3, 32, 1, &selector, true);
  chip->SendChipParams = true;
  chip->ChipParams[0] = 3;
  Known(comm.SendChipParameters());
  Known(comm.PowerOn(true, nullptr, 0));
  Known(comm.ReadId(&id));
  // The array is far larger than the 8 bytes asked for.
  std::array<std::uint8_t, 300> few{};
  Known(comm.ReadAtAddress(0x10, 8, few));
  bool match = false;
  Known(comm.Ds2460Mac(match));
  Known(comm.ProgramDs28e01(0, 0, 40, nullptr));
  // Until now only the zone slot held a program opcode; the chip's own entry is filled in before
  // ProgramZone.
  chip->Opcode[fb::kOpProgram0] = 0x43;
  Known(comm.ProgramZone(0, 40, buffer.data(), 0, nullptr, 0));
  Known(comm.ReadZone(0, 40, buffer.data(), 0, nullptr, 0));
  *blank = fb::tgBlankResult{};
  Known(comm.BlankCheckZone(0, 40, blank.get(), 0, nullptr, false, 0));
  *verify = fb::tgVerifyResult{};
  Known(comm.VerifyZone(0, 40, buffer.data(), verify.get(), 0, nullptr, false, 0));
  // LPC900 frames, whatever length fields and payloads come back.
  chip->ChipName = "P89LPC932A1";
  // The read block now exceeds the 40-byte buffer. Zone 2 is set to 40 bytes below, matching the
  // buffer handed to Lpc900ReadEEPROM.
  chip->ReadBlockSize = 1024;
  chip->WriteBlockSize = 64;
  chip->Zone[0].Size = 7680;
  chip->Zone[1].Present = true;
  chip->Zone[1].Size = 512;
  chip->Zone[2].Present = true;
  chip->Zone[2].Size = 40;
  // The middle value needs more than eight bits, so these elements cannot be narrowed to bytes.
  chip->Ids[0].Bytes = {0x15, 0x1DD, 0x4B};
  std::array<std::uint8_t, fb::kLpc900CrcReply> crc{};
  Known(fb::Lpc900ReadGlobalCRC(comm, crc));
  Known(fb::Lpc900ReadSectorCRC(comm, 7, crc));
  std::array<std::uint8_t, fb::kLpc900ConfigReply> config{};
  Known(fb::Lpc900ReadConfig(comm, config));
  Known(fb::Lpc900ReadID(comm, id));
  Known(fb::Lpc900ReadEEPROM(comm, buffer, nullptr));
  Known(fb::Lpc900EraseAll(comm));
  Known(fb::Lpc900EraseAllButIsp(comm));
  chip->Family = "P89LPC9xx";
  chip->ChipName = "P89LPC954";
  // Called after both the family and the name have changed, so the rules are worked out from the
  // new pair before the configuration is read into the wider reply array.
  chip->UpdateRules();
  std::array<std::uint8_t, fb::kLpc954ConfigReply> wide{};
  Known(fb::Lpc900ReadConfig(comm, wide));
  return 0;
}

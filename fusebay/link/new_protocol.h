#pragma once
// CNewProtocol, the new-protocol transfers (chips whose opcodes are 64 or more): each single
// operation is one command packet and its status; zone work is a bulk transfer, a set-up command
// followed by the data in chunks straight over pipes 1 and 3.
//
// A bulk call owns the status listener (ILinkHost::StartUsbListener .. StopUsbListener) from its
// set-up command to its closing status; StopTransfer is cleared when it starts. Zones and
// selectors as in the old-protocol loops; the device address of the first byte is start + base.
// A progress bar may be null. Data is never taken as good unless every byte of it arrived.

#include <cstdint>
#include <span>
#include <string>

#include "fusebay/common/app_context.h"
#include "fusebay/link/chip_data_rules.h"
#include "fusebay/link/chip_protocol.h"
#include "fusebay/link/link_state.h"
#include "fusebay/link/link_transport.h"

namespace fb {

class CNewProtocol final : public IChipProtocol {
 public:
  CNewProtocol(AppContext& app, CLinkState& state, CLinkTransport& transport, CChipDataRules& rules)
      : app_(app), state_(state), transport_(transport), usb_(transport.Usb()), rules_(rules) {}
  CNewProtocol(const CNewProtocol&) = delete;
  CNewProtocol& operator=(const CNewProtocol&) = delete;

  // --- single operations (IChipProtocol): one command packet each ---
  ErrorCode PowerOn(bool force, const std::uint8_t* data, int length) override;
  // Never forced: a chip powered once for a whole run stays on.
  ErrorCode PowerOff(bool force) override;
  // The caller's data, else the buffer's power-on range; more than 56 bytes: 0x91001.
  ErrorCode PowerOnNow(const std::uint8_t* data, int length) override;
  ErrorCode PowerOffNow() override;
  ErrorCode Protect() override;
  ErrorCode Unprotect() override;
  // Sector by sector when the chip record's erase parameters start with a zero count.
  ErrorCode Erase() override;
  // idText may be null; otherwise the ID read is appended, "EF 40 17 " style.
  ErrorCode ReadId(std::string* idText) override;
  ErrorCode StatusBlock(std::span<std::uint8_t> reply) override;
  // Waits 2000 ms whatever the caller says; reply (when 64 bytes or more) gets the status packet.
  ErrorCode SimpleCommand(int opcode, int timeoutMs, std::span<std::uint8_t> reply) override;
  ErrorCode SendChipParameters(std::span<const std::uint8_t> block) override;
  ErrorCode EraseOnceCommand();
  ErrorCode EraseSectorsCommand(int count, int sectorSize, int firstAddress);
  // A packet the caller built (byte 0 gets the sequence number); the transport's result.
  ErrorCode SendPacket(tgCommandPacket& packet, tgStatusPacket& reply, int timeoutMs);

  // --- bulk transfers ---
  // Set-up commands; their data phase is the caller's. Selector 0..3: the zone slot's read
  // opcode, 4 and 5: the chip's extra reads.
  // A refused set-up is workFailure's (a read's, or a verify's).
  ErrorCode BulkReadSetup(int selector, int address, int length, ErrorCode workFailure = ec::Read);
  ErrorCode BulkWriteSetup(int zone, int address, int length, const std::uint8_t* data);
  // Asks the programmer to stop the transfer under way (vendor request); always 0.
  ErrorCode AbortTransfer();
  // Reads for the zone read (with progress and message pump) and for the PLD engines (without).
  ErrorCode BulkReadRange(int zone, int start, int length, std::uint8_t* destination,
                          IProgress* bar, int base);
  ErrorCode BulkRead(int zone, int start, int length, std::uint8_t* destination, int base);
  // Blank check (0x91008 with differences) and verify (0x91009). scratch receives what was read
  // (length bytes; null: one chunk of the link's own, reused). Addresses recorded: start + offset, without
  // the device base address.
  ErrorCode BulkBlankCheck(int zone, int start, int length, std::uint8_t* scratch,
                           tgBlankResult* list, bool stopAtFirst, IProgress* bar, int base);
  ErrorCode BulkVerify(int zone, int start, int length, const std::uint8_t* expected,
                       std::uint8_t* scratch, tgVerifyResult* list, bool stopAtFirst,
                       IProgress* bar, int base);
  // Program for the zone program, and write for the PLD engines; NANDFLASH chips send the spare
  // area (buffer zone 1) piece by piece after the data chunks. The source is never written to.
  ErrorCode BulkProgram(int zone, int start, int length, const std::uint8_t* source,
                        IProgress* bar, int base);
  ErrorCode BulkWrite(int zone, int start, int length, const std::uint8_t* source, int base);
  // Sends the whole buffer zone for the programmer to compare with the chip. *deviceOk (may be
  // null) is set only when the programmer confirmed the whole zone; 0 exactly then, otherwise
  // 0x91009 (difference or no proof), 0x91002, 0x91003 or 0x91001.
  ErrorCode DownloadZone(int zone, bool* deviceOk, IProgress* bar);

  // --- zone work (IChipProtocol): the bulk program, read, blank check and verify ---
  ErrorCode WriteRange(int zone, unsigned start, unsigned length, const std::uint8_t* source,
                       IProgress* bar, unsigned base) override;
  ErrorCode ReadRange(int zone, unsigned start, int length, std::uint8_t* destination,
                      IProgress* bar, int base) override;
  // Block by block: no copy of the range is held.
  ErrorCode BlankCheckRange(int zone, int start, int length, tgBlankResult* list, IProgress* bar,
                            bool stopAtFirst, int base) override;
  ErrorCode VerifyRange(int zone, int start, int length, const std::uint8_t* expected,
                        tgVerifyResult* list, IProgress* bar, bool stopAtFirst, int base) override;

 private:
  // Protect and unprotect by the opcode and time-out at index, failing with failCode.
  ErrorCode LockCommand(int index, ErrorCode failCode);
  struct BulkLoop;
  ErrorCode BulkReadLoop(int selector, int start, int length, std::uint8_t* destination,
                         IProgress* bar, int base, bool interactive);
  ErrorCode BulkWriteLoop(int zone, int start, int length, const std::uint8_t* source,
                          IProgress* bar, int base, bool interactive);
  // The closing status of a read-side loop unless the listener saw it: 0 or failCode.
  ErrorCode ReadClosingStatus(int timeoutMs, ErrorCode failCode);
  // Zone slot opcode and time-out of a read selector 0..5.
  bool ReadSelector(int selector, int& opcode, int& timeoutMs) const;

  AppContext& app_;
  CLinkState& state_;
  CLinkTransport& transport_;
  linkvane::ILinkvane& usb_;  // the transport's, for raw pipe transfers and vendor requests
  CChipDataRules& rules_;
};

}  // namespace fb

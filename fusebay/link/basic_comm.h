#pragma once
// CBasicComm, the device link: every exchange with the programmer goes through it: the
// transport (command and status packets, frames, data phases, resync), the fixed queries, model
// detection with the per-model set-up, opening the programmer, the chip set-up (algorithm,
// parameter block, power/pin block) and the old-protocol frames and block loops.
//
// Threads: the link is used from the GUI thread and from the erase workers; one recursive link
// mutex serialises exchanges (each operation holds it, LockLink() holds it across several). The
// status listener reads pipe 0 through the Linkvane layer directly, without the mutex.

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "fusebay/common/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/packets.h"
#include "fusebay/link/pin_contact.h"
#include "fusebay/link/range_types.h"
#include "platform/linkvane/linkvane.h"

namespace fb {

// CBasicComm::ModelCode values.
inline constexpr std::uint8_t kModel3300U = 1;
inline constexpr std::uint8_t kModelR8 = 2;  // 3 is treated alike
inline constexpr std::uint8_t kModelR5 = 4;  // 5 is treated alike
// kModelTinyvar (8) comes with feedback.h.
inline constexpr std::uint8_t kModelV6600 = 16;
inline constexpr std::uint8_t kModelNone = 255;

// Sizes of the chip set-up.
inline constexpr std::size_t kParamBlockSize = 7074;    // the algorithm's parameter block
inline constexpr std::size_t kParamBlockSent = 6818;    // what the programmer takes of it
inline constexpr std::size_t kAlgorithmCodeSize = 16384;
inline constexpr int kPowerPinBlockSize = 1024;
inline constexpr int kNoVerifyEntries = 4096;
inline constexpr int kMaxFrameLength = 2048;  // length field of a frame a caller builds

// Zone k's operation settings filled from the chip record as the operation engines do: zone 0
// covers start .. start + length, the other zones their own Begin and End; opcodes and time-outs
// of the zone's read and program entries.
tgRangeType MakeZoneRange(const CBasicInfo& chip, int zone, int start = 0, int length = 0);

class CBasicComm : public IFeedbackDevice {
 public:
  // The chip record is read at the time of each call; without one an empty record stands in.
  CBasicComm(AppContext& app, linkvane::ILinkvane& link, const CBasicInfo* chip = nullptr);
  CBasicComm(const CBasicComm&) = delete;
  CBasicComm& operator=(const CBasicComm&) = delete;

  // The device argument of every transfer: the programmer this instance opened.
  int DeviceIndex = 0;
  // The last command sequence number sent, 0 to 255 (hold LockLink() to touch it).
  int Sequence = 0;
  // The user asked to stop; cleared by Resync.
  std::atomic<bool> CancelRequested{false};
  // The attached model; written by DetectModel and by the main window's model choice.
  std::uint8_t ModelCode = kModelNone;
  // The model set-up sets the chip record's socket pin count through this (48 for every model).
  std::function<void(int pins)> SetSocketPins;

  // --- chip set-up fields ---
  // Operation settings of zones 0 to 3 for the operation under way.
  std::array<tgRangeType, kZoneCount> ZoneRange{};
  // Copied from the chip record by LoadChipParameters.
  int AddressWidth = 2;  // address bytes in old-protocol block frames
  int PowerOnOpcode = 0;
  int PowerOffOpcode = 0;
  int PowerOnTimeout = 0;  // ms
  int PowerOffTimeout = 0;
  int ReadBlockSize = 0;
  int WriteBlockSize = 0;
  // The parameter block of the last algorithm file walked.
  std::array<std::uint8_t, kParamBlockSize> ParamBlock{};
  // No dialog boxes during operations; set and cleared by the operation dialogs.
  bool SilentMode = false;
  // Device addresses verify skips while NoVerifyActive; the first negative entry ends the list.
  std::array<int, kNoVerifyEntries> NoVerifyList{};
  bool NoVerifyActive = false;
  // Set by the status listener thread and the bulk loops.
  std::atomic<bool> StopTransfer{false};
  std::atomic<bool> DeviceAborted{false};
  std::atomic<bool> DeviceFinished{false};
  // The next verify comparison goes through masks; cleared by it.
  bool MaskedVerify = false;
  int OfflineFirmwareVersion = 0;  // major x 10 + minor

  // Holds the link for a run of exchanges that must not be interleaved with another thread's.
  std::unique_lock<std::recursive_mutex> LockLink();
  linkvane::ILinkvane& Link() { return link_; }

  // --- transport ---
  int NextSequence();
  // Numbers the packet and sends all 64 bytes on pipe 2 (filled is informative only).
  ErrorCode SendCommand(int device, tgCommandPacket& packet, int filled, int timeoutMs);
  // One status packet from pipe 0, judged: 0xA0/0xAA 0, 0xA5 0x91024, other 0x91025; a failed
  // read 0x91003. Packets answering an older command are skipped (at most 101 re-reads 10 ms
  // apart, then a resync).
  ErrorCode ReadStatus(int device, tgStatusPacket& packet, int timeoutMs);
  // Reads buffer.size() bytes on pipe 1 and judges byte 2 like a status byte.
  ErrorCode ReadReply(int device, std::span<std::uint8_t> buffer, int timeoutMs);
  ErrorCode WriteData(int device, std::span<const std::uint8_t> data, int timeoutMs);
  ErrorCode Transact(int device, tgCommandPacket& packet, tgStatusPacket& status, int filled,
                     int timeoutMs);
  // The status packet, then the reply it announces in bytes 8..9. A reply longer than the
  // caller's buffer is read whole (the pipe stays in step), cut to the buffer, and reported
  // as 0x91003. *received: the reply bytes that arrived (0 after a failed read).
  ErrorCode ReadResponse(int device, std::span<std::uint8_t> reply, int timeoutMs,
                         std::size_t* received = nullptr);
  // Sends a frame in its carrier and reads the reply. The bytes sent are the frame's length
  // field + 4 whatever frameSize says. Only 0x91003 speaks about the frame; callers judge
  // reply byte 1 themselves.
  ErrorCode TransferFrame(int device, std::span<const std::uint8_t> frame,
                          std::span<std::uint8_t> reply, int frameSize, int timeoutMs,
                          std::size_t* received = nullptr);
  // Command, its status (1000 ms), data.size() bytes in on pipe 1, the closing status.
  ErrorCode TransactRead(int device, tgCommandPacket& packet, std::span<std::uint8_t> data,
                         tgStatusPacket& status, int filled, int timeoutMs);
  // Command, its status (1000 ms), data out on pipe 3 (1000 ms), the closing status.
  ErrorCode TransactWrite(int device, tgCommandPacket& packet, std::span<const std::uint8_t> data,
                          tgStatusPacket& status, int filled, int timeoutMs);
  // Brings command and status numbering back into step; re-opens the programmer once when the
  // command cannot be written.
  ErrorCode Resync();

  // --- fixed queries ---
  // Row index of the query table into the packet; the row's filled count, -1 for no row.
  int BuildQuery(int index, tgCommandPacket& packet);
  // Row index with a 2000 ms time-out; reply holds the status packet. 0x91003 as it comes,
  // otherwise 0 only for status 0xA0, else 0x91013.
  ErrorCode Query(int index, tgStatusPacket& reply);
  bool Buzz(int a, int b) override;
  ErrorCode ReadVersionBlock(std::array<std::uint8_t, link::kVersionBlockSize>& block);

  // --- models and opening ---
  ErrorCode DetectModel();
  void SetupModelFolders();
  bool GetProgrammerName(std::string& name);
  bool OpenProgrammer();

  // --- the chip ---
  void SetChipInfo(const CBasicInfo* chip);
  const CBasicInfo& Chip() const { return chip_ ? *chip_ : emptyChip_; }

  // --- chip set-up (algorithm download, parameter block, power/pin block) ---
  void SetZoneRange0(const tgRangeType& range) { ZoneRange[0] = range; }
  void SetZoneRange1(const tgRangeType& range) { ZoneRange[1] = range; }
  void SetZoneRange2(const tgRangeType& range) { ZoneRange[2] = range; }
  void SetZoneRange3(const tgRangeType& range) { ZoneRange[3] = range; }
  // Address width, power opcodes and time-outs, block sizes from the chip record.
  void LoadChipParameters();
  // Downloads the chip's algorithm unless the programmer says it holds one.
  ErrorCode EnsureAlgorithm();
  // Resync, then the downloads asked for. An empty file name means the chip's algorithm file.
  ErrorCode LoadAlgorithm(bool sendCode, bool sendParamBlock, bool sendPowerPins,
                          const std::string& fileName);
  // True while LoadAlgorithm has the host re-select the current chip (a NAND flash on the R5).
  bool ReselectingChip() const { return reselectingChip_; }
  // Reads the algorithm file, keeps its parameter block and, when asked, sends its code block
  // and powers the chip off.
  ErrorCode DownloadAlgorithm(const std::string& fileName, bool sendCode);
  // The same walk without sending: code (cleared first) and its length, parameter block (cleared
  // first). True for a readable algorithm file.
  bool ReadAlgorithmFile(const std::string& fileName,
                         std::array<std::uint8_t, kAlgorithmCodeSize>& code,
                         std::array<std::uint8_t, kParamBlockSize>& params, int& codeLength);
  ErrorCode SendParameterBlock(const std::array<std::uint8_t, kParamBlockSize>& block);
  // A whole file (the pin test's bit streams) with command 0x2D: 0x92002 when it is missing,
  // 0x91001 when it is too long for the 16-bit length of the command.
  ErrorCode LoadBlockFile(const std::filesystem::path& path);
  ErrorCode SendPowerPins();
  bool PreparePowerPins(std::span<std::uint8_t> block, int& length);
  // Fills block (at least 2 + 2 x 32 bytes) and returns its length; 0 when block is too small.
  int BuildPowerPinBlock(int unused, std::span<std::uint8_t> block);
  ErrorCode SendPowerPinBlock(std::span<const std::uint8_t> block, int length);

  // --- old-protocol block transfers ---
  // Reads length bytes at address + offset with the opcode of selector 0..5, block by block into
  // destination, which ends holding the last block's reply (or, after a failure, its raw reply).
  ErrorCode ReadBlocks(int address, unsigned length, std::span<std::uint8_t> destination,
                       std::uint8_t selector, IProgress* bar, int offset);
  // One read frame; on success the length data bytes start the reply buffer.
  ErrorCode ReadBlock(int address, int length, std::uint8_t selector, std::span<std::uint8_t> reply);
  // One write frame of length bytes of source, padded as the zone's "MultipleOf" option says.
  ErrorCode WriteBlock(int address, int length, std::uint8_t zone, const std::uint8_t* source);
  // The block loops behind the zone operations. Device address of the first byte: start + base.
  // Sources and expected data are never written to.
  ErrorCode WriteRange(int zone, unsigned start, unsigned length, const std::uint8_t* source,
                       IProgress* bar, unsigned base);
  ErrorCode ReadRange(int zone, unsigned start, int length, std::uint8_t* destination,
                      IProgress* bar, int base);
  ErrorCode BlankCheckRange(int zone, int start, int length, tgBlankResult* list, IProgress* bar,
                            bool stopAtFirst, int base);
  ErrorCode VerifyRange(int zone, int start, int length, const std::uint8_t* expected,
                        tgVerifyResult* list, IProgress* bar, bool stopAtFirst, int base);
  // Difference collection; true while the list holds no entry.
  bool CollectBlankDifferences(std::uint8_t* data, int count, tgBlankResult* list, int address,
                               int index);
  bool CollectVerifyDifferences(const std::uint8_t* read, const std::uint8_t* expected, int count,
                                tgVerifyResult* list, int address, int index);
  // 1 when the zone is not to be touched ("MotoUnUsedZone"); otherwise replaces the bytes of the
  // "MotoNRBVBlock" ranges in block by the buffer's and returns 0.
  char ApplyUnusedZones(int zone, int address, int count, std::uint8_t* block);
  void ParseNoVerifyList(const std::string& option);
  // Bytes read from the chip against the record's ID patterns.
  bool MatchId(const std::uint8_t* bytes, int count) const;
  void Cancel() { CancelRequested = true; }

  // --- old-protocol single operations ---
  ErrorCode SimpleCommandFrame(int opcode, int timeoutMs, std::span<std::uint8_t> reply);
  ErrorCode PowerOnOld(bool force, const std::uint8_t* data, int length);
  ErrorCode PowerOnFrame(const std::uint8_t* data, int length);
  ErrorCode PowerOffOld(bool force);
  ErrorCode PowerOffFrame();
  ErrorCode EraseFrame();
  // idText may be null; otherwise it receives the ID read, "1E 05 " style.
  ErrorCode ReadIdFrame(std::string* idText);
  ErrorCode StatusBlockFrame(std::span<std::uint8_t> reply);
  ErrorCode ProtectFrame();
  ErrorCode UnprotectFrame();
  // A frame the caller built (0x12, opcode, length, payload); the check byte is written here.
  ErrorCode SendFrame(std::span<std::uint8_t> frame, std::span<std::uint8_t> reply, int timeoutMs);

  // --- new-protocol bulk transfers (chips whose opcodes are 64 or more) ---
  // A bulk call owns the status listener (ILinkHost::StartUsbListener .. StopUsbListener) from
  // its set-up command to its closing status; StopTransfer is cleared when it starts. Zones and
  // selectors as in the old-protocol loops; the device address of the first byte is start + base.
  // A progress bar may be null. Data is never taken as good unless every byte of it arrived.
  //
  // Set-up commands; their data phase is the caller's. Selector 0..3: the zone slot's read
  // opcode, 4 and 5: the chip's extra reads.
  ErrorCode BulkReadSetup(int selector, int address, int length);
  ErrorCode BulkWriteSetup(int zone, int address, int length, const std::uint8_t* data);
  // Asks the programmer to stop the transfer under way (vendor request); always 0.
  ErrorCode AbortTransfer();
  // Reads for the zone read (with progress and message pump) and for the PLD engines (without).
  ErrorCode BulkReadRange(int zone, int start, int length, std::uint8_t* destination,
                          IProgress* bar, int base);
  ErrorCode BulkRead(int zone, int start, int length, std::uint8_t* destination, int base);
  // Blank check (0x91008 with differences) and verify (0x91009). scratch receives what was read
  // (length bytes; null: a buffer of the link's own). Addresses recorded: start + offset, without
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

  // --- new-protocol single operations: one command packet each ---
  // Waits 2000 ms whatever the caller says; reply (when 64 bytes or more) gets the status packet.
  ErrorCode SimpleCommandPacket(int opcode, int timeoutMs, std::span<std::uint8_t> reply);
  ErrorCode PowerOnNew(bool force, const std::uint8_t* data, int length);
  // The caller's data, else the buffer's power-on range; more than 56 bytes: 0x91001.
  ErrorCode PowerOnCommand(const std::uint8_t* data, int length);
  ErrorCode EraseCommand();
  ErrorCode EraseOnceCommand();
  ErrorCode EraseSectorsCommand(int count, int sectorSize, int firstAddress);
  // idText may be null; otherwise the ID read is appended, "EF 40 17 " style.
  ErrorCode ReadIdCommand(std::string* idText);
  ErrorCode StatusBlockCommand(std::span<std::uint8_t> reply);
  ErrorCode ProtectCommand();
  ErrorCode UnprotectCommand();
  // A packet the caller built (byte 0 gets the sequence number); the transport's result.
  ErrorCode SendPacket(tgCommandPacket& packet, tgStatusPacket& reply, int timeoutMs);

  ErrorCode PowerOffNew(bool force);
  ErrorCode PowerOffCommand();
  std::uint8_t CurrentModelCode() const override { return ModelCode; }

  // --- single chip operations (basic_comm_single_ops.cpp): the frame form when the operation's
  // opcode in the chip record is below 64, else the command form. Results: 0, the operation's
  // own code, or a transport code. EraseChip may run on a worker thread while the GUI thread
  // waits; the link mutex keeps their exchanges apart. ---
  // Makes sure the algorithm is there, sends the chip parameter block, then powers on with the
  // data the chip family asks for (INFINEON_MCU_XC8XX, R5F_POWERON_PARAMETER) or the caller's.
  ErrorCode PowerOn(bool force, const std::uint8_t* data, int length);
  // A new-protocol power-off is never forced.
  ErrorCode PowerOff(bool force) override;
  ErrorCode Protect();
  ErrorCode Unprotect();
  ErrorCode EraseChip();
  ErrorCode ReadId(std::string* idText);
  ErrorCode ReadStatusBlock(std::span<std::uint8_t> reply);
  // By the opcode given, not by the chip record.
  ErrorCode SendSimpleCommand(int opcode, int timeoutMs, std::span<std::uint8_t> reply);
  // The chip's parameter block (frame 0x3E or command 0x4E by the power-on opcode); 0 without one.
  ErrorCode SendChipParameters();
  // count (1..255) bytes at a device address with zone 3's read opcode; on success they start
  // reply. 0x91006 when the programmer refuses or sends fewer, 0x91003 on the link.
  ErrorCode ReadAtAddress(int address, int count, std::span<std::uint8_t> reply);
  // Only for NoPowerOnInProcedure chips: the power-on (without data) before the first step of a
  // run, the power-off after the last. Otherwise 0 at once.
  ErrorCode PowerOnIfNeeded();
  ErrorCode PowerOffIfNeeded();

  // --- authentication chips (basic_comm_auth.cpp). The secrets come from buffer zone 3 and are
  // never logged or shown; copies are wiped after use. ---
  // Confirms the DS2460's secret chosen by zone 3 byte 32 (0: nothing to confirm, match). match
  // is false whenever the confirmation did not come. Result: 0 or the link's failure.
  ErrorCode Ds2460Mac(bool& match);
  // Writes zone 0..3 of a DS28E01 block by block, each with its code: 0, 0x91007 at the first
  // failing step (the blocks before stay written), 0x91001 for a zone whose size is not a
  // multiple of 8 (nothing sent) or when the buffer cannot supply the bytes.
  ErrorCode ProgramDs28e01(int zone, IProgress* bar);

  // --- zone operations (basic_comm_zones.cpp): the old-protocol block loop when the zone's
  // opcode in the chip record is below 64, else the bulk loop, with the chip-family exceptions
  // around them. Device address of the first byte: start + base. The caller's data is never
  // written to. ---
  // By the zone's program opcode. HCS301 chips with the serial number on: after zone 3 was
  // programmed, the next serial number goes into buffer zone 3 at offset 12.
  ErrorCode ProgramZone(unsigned start, unsigned length, const std::uint8_t* source, int zone,
                        IProgress* bar, unsigned base);
  // The other three by the zone's read opcode.
  ErrorCode ReadZone(unsigned start, int length, std::uint8_t* destination, int zone,
                     IProgress* bar, int base);
  ErrorCode BlankCheckZone(int start, int length, tgBlankResult* list, int zone, IProgress* bar,
                           bool stopAtFirst, int base);
  ErrorCode VerifyZone(int start, int length, const std::uint8_t* expected, tgVerifyResult* list,
                       int zone, IProgress* bar, bool stopAtFirst, int base);

  // --- pin-contact check (basic_comm_pins.cpp); states 0 = contact, 1 = open ---
  // The raw test: both bit streams and measurements, ANDed.
  ErrorCode ReadPinStates(PinStates& states);
  ErrorCode TestPinContact(PinList& result);
  ErrorCode JudgeContact(PinLevels& states, PinList& result);
  // The check before an operation, with its Abort/Retry/Ignore box; reloads the parameter block
  // when it passes.
  ErrorCode CheckPinContact();
  // out[0] = 48, out[1..48] the state of each position; the result is the judgement's.
  ErrorCode ReadPinContact(PinList& out);
  ErrorCode CountEpromPins(int& pinCount);
  void BuildPinMask(PinStates& mask, bool keepListed);
  bool IsExemptPin(int socketPin) const;
  bool IsOutsideChip(int socketPin) const;
  int SocketToChipPin(int socketPin) const;
  static bool AllPinsOpen(const PinLevels& states);
  static int MeasureChipPins(const PinLevels& states);

  // --- firmware and USB controller (basic_comm_controller.cpp, basic_comm_flash.cpp,
  // basic_comm_firmware.cpp). Every vendor request and flash transfer is checked: a false result
  // means something was not done. ---
  bool UsbCpuHold();
  bool UsbCpuRun();
  // The controller program (memory 0x0000..0xDFFF) into the controller's RAM, then re-enumeration.
  bool LoadControllerImage(const std::filesystem::path& file);
  bool LoadControllerImageXE();
  bool LoadControllerImageXF();
  // The update offer when the main model connects; asks at most once per run.
  bool CheckFirmwareVersion();
  bool GetOnlineFirmwareVersion(int& major, int& minor);
  bool GetOfflineFirmwareVersion(int& major, int& minor);
  bool GetFileOnlineFirmwareVersion(int& major, int& minor);
  bool GetFileOfflineFirmwareVersion(int& major, int& minor);
  bool UpdateOnlineFirmware();
  bool UpdateOfflineFirmware();
  // Erase (when asked), write and read back, up to three times; trailing 0xFF bytes are not sent.
  bool WriteFlashRegion(std::uint32_t address, int length, bool erase, const std::uint8_t* data);
  bool EraseFlash(std::uint32_t address);
  bool ReadFlash(std::uint32_t address, int length, std::uint8_t* destination);
  bool WriteFlash(std::uint32_t address, int length, const std::uint8_t* source);
  // The controller's boot EEPROM, in pieces of at most 1024 bytes.
  bool ReadMemory(int address, int count, std::uint8_t* buffer);
  bool WriteMemory(int address, int count, const std::uint8_t* buffer);
  // A 64 KiB part of the update file, stamped for writing.
  bool PrepareOnlinePart(std::span<std::uint8_t> buffer);
  bool PrepareOfflinePart(std::span<std::uint8_t> buffer);
  bool WritePinTestData();
  bool WriteUpdateBlocks();
  bool WriteFpgaCrc();
  // 0..3 by the board query's answer, 4 for any other answer or none.
  int GetBoardVersion();
  bool WriteControllerEeprom(int boardVersion);

 private:
  int ClaimDevice(int count);
  ErrorCode JudgeStatus(std::uint8_t status) const;
  // A frame exchange: reply is cleared first and holds what arrived; *received its byte count.
  // Only a link failure (0x91003) is an error here; callers judge reply byte 1.
  ErrorCode ExchangeFrame(std::span<const std::uint8_t> frame, std::span<std::uint8_t> reply,
                          int timeoutMs, std::size_t* received = nullptr);
  // A frame without payload (or with the given one) judged by reply byte 1: 0 or failCode.
  ErrorCode SimpleFrame(int opcode, std::span<const std::uint8_t> payload, bool zeroCheck,
                        int timeoutMs, ErrorCode failCode, std::span<std::uint8_t> reply);
  // The power-on data PowerOnFrame sends when the caller gives none; 0x91001 when the buffer
  // cannot supply the range the chip asks for.
  ErrorCode PowerOnDataFromBuffer(std::vector<std::uint8_t>& data, bool motorolaRange = true);
  // The power-on data of the chip families that make their own; empty for the others. 0x91001
  // when the buffer cannot supply it.
  ErrorCode PowerOnDataForFamily(std::vector<std::uint8_t>& data);
  // One DS28E01 command with its data phase out or in (3000 ms each); false on any failure.
  bool AuthExchange(int opcode, bool dataIn, std::uint32_t address, std::span<std::uint8_t> data);
  // The next HCS301 serial number into buffer zone 3.
  ErrorCode AdvanceHcs301Serial();
  // New-protocol bulk transfers.
  struct BulkLoop;
  ErrorCode BulkReadLoop(int selector, int start, int length, std::uint8_t* destination,
                         IProgress* bar, int base, bool interactive);
  ErrorCode BulkWriteLoop(int zone, int start, int length, const std::uint8_t* source,
                          IProgress* bar, int base, bool interactive);
  // The closing status of a read-side loop unless the listener saw it: 0 or failCode.
  ErrorCode ReadClosingStatus(int timeoutMs, ErrorCode failCode);
  // Zone slot opcode and time-out of a read selector 0..5.
  bool ReadSelector(int selector, int& opcode, int& timeoutMs) const;
  struct BlockWork;
  ErrorCode RunBlockLoop(const BlockWork& work);
  // One block of the loop; after a failed exchange the link is brought back in step.
  ErrorCode SendInStep(const BlockWork& work, std::uint32_t address, std::uint32_t offset, int n);
  // The loop of the read side: blocks read with the zone's read frames into scratch.
  BlockWork ReadWork(int zone, std::uint32_t address, std::uint32_t length, int block,
                     IProgress* bar, std::vector<std::uint8_t>& scratch);
  bool SecurityByteKey() const;
  ErrorCode SendAlgorithm(const std::string& fileName, bool sendCode, bool sendParamBlock,
                          bool sendPowerPins);

  AppContext& app_;
  linkvane::ILinkvane& link_;
  const CBasicInfo* chip_ = nullptr;
  CBasicInfo emptyChip_;
  bool reselectingChip_ = false;      // LoadAlgorithm's NAND re-selection in progress
  std::optional<ErrorCode> reselectLoad_;  // what the download inside that re-selection gave
  std::vector<std::uint8_t> replyScratch_;  // frame replies of the block frames
  std::recursive_mutex linkMutex_;
  int resyncDepth_ = 0;   // a resync in progress: no nested resync from a stale status
  bool reopening_ = false;  // a resync's re-open in progress: no second re-open
  std::string claimedKey_;  // the programmer this instance holds, kept across re-opens
  bool firmwareOfferMade_ = false;  // the update question was asked in this run
  bool SendRamPart(int request, const std::vector<std::uint8_t>& image, int first, int last);
};

}  // namespace fb

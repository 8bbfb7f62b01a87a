#pragma once
// CBasicComm, the device link: every exchange with the programmer goes through it. It is a
// facade over its parts (README.md in this folder):
//   CLinkTransport    packets, frames, data phases, resync        link_transport.h
//   COldProtocol      frames and block loops (opcodes below 64)    old_protocol.h
//   CNewProtocol      commands and bulk transfers (64 and above)   new_protocol.h
//   CFirmwareUpdater  firmware, programmer flash, USB controller   firmware_updater.h
//   CChipDataRules    differences, exclusions, ID match, power-on bytes  chip_data_rules.h
// and itself holds the fixed queries, model detection and opening, the chip set-up (algorithm,
// parameter block, power/pin block), the pin-contact check, the authentication chips, and the
// single and zone operations with their chip-family exceptions. Which protocol carries each
// chip operation is chosen once per chip (SetChipInfo, LoadChipParameters: ProtocolChoice).
//
// Threads: the link is used from the GUI thread and from the erase workers; one recursive link
// mutex serialises exchanges (each operation holds it, LockLink() holds it across several). The
// status listener reads pipe 0 through the Linkvane layer directly, without the mutex.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/link/chip_data_rules.h"
#include "fusebay/link/feedback.h"
#include "fusebay/link/firmware_updater.h"
#include "fusebay/link/link_state.h"
#include "fusebay/link/link_transport.h"
#include "fusebay/link/new_protocol.h"
#include "fusebay/link/old_protocol.h"
#include "fusebay/link/packets.h"
#include "fusebay/link/pin_contact.h"
#include "fusebay/link/protocol_choice.h"
#include "fusebay/link/range_types.h"
#include "platform/linkvane/linkvane.h"

namespace fb {

// Sizes of the chip set-up.
inline constexpr std::size_t kParamBlockSent = 6818;  // what the programmer takes of the block
inline constexpr std::size_t kAlgorithmCodeSize = 16384;
inline constexpr int kPowerPinBlockSize = 1024;

// Zone k's operation settings filled from the chip record as the operation engines do: zone 0
// covers start .. start + length, the other zones their own Begin and End; opcodes and time-outs
// of the zone's read and program entries.
tgRangeType MakeZoneRange(const CBasicInfo& chip, int zone, int start = 0, int length = 0);

class CBasicComm : public CLinkState, public IFeedbackDevice {
 public:
  // The chip record is read at the time of each call; without one an empty record stands in.
  CBasicComm(AppContext& app, linkvane::ILinkvane& link, const CBasicInfo* chip = nullptr);

  // Holds the link for a run of exchanges that must not be interleaved with another thread's.
  std::unique_lock<std::recursive_mutex> LockLink() { return transport_.LockLink(); }

  // The transport, for callers whose work is the USB layer's or the link mutex's alone (the
  // status listener, the device menu, the programmer sharing, the engineering console).
  CLinkTransport& Transport() { return transport_; }
  // The protocol of each chip operation, chosen when the chip was set.
  const ProtocolChoice& Choice() const { return choice_; }

  // --- transport (link_transport.h) ---
  int NextSequence() { return transport_.NextSequence(); }
  int Sequence() const { return transport_.Sequence(); }
  void SetSequence(int sequence) { transport_.SetSequence(sequence); }
  ErrorCode SendCommand(int device, tgCommandPacket& packet, int filled, int timeoutMs) {
    return transport_.SendCommand(device, packet, filled, timeoutMs);
  }
  ErrorCode ReadStatus(int device, tgStatusPacket& packet, int timeoutMs) {
    return transport_.ReadStatus(device, packet, timeoutMs);
  }
  ErrorCode ReadReply(int device, std::span<std::uint8_t> buffer, int timeoutMs) {
    return transport_.ReadReply(device, buffer, timeoutMs);
  }
  ErrorCode WriteData(int device, std::span<const std::uint8_t> data, int timeoutMs) {
    return transport_.WriteData(device, data, timeoutMs);
  }
  ErrorCode Transact(int device, tgCommandPacket& packet, tgStatusPacket& status, int filled,
                     int timeoutMs) {
    return transport_.Transact(device, packet, status, filled, timeoutMs);
  }
  ErrorCode ReadResponse(int device, std::span<std::uint8_t> reply, int timeoutMs,
                         std::size_t* received = nullptr) {
    return transport_.ReadResponse(device, reply, timeoutMs, received);
  }
  ErrorCode TransferFrame(int device, std::span<const std::uint8_t> frame,
                          std::span<std::uint8_t> reply, int frameSize, int timeoutMs,
                          std::size_t* received = nullptr) {
    return transport_.TransferFrame(device, frame, reply, frameSize, timeoutMs, received);
  }
  ErrorCode TransactRead(int device, tgCommandPacket& packet, std::span<std::uint8_t> data,
                         tgStatusPacket& status, int filled, int timeoutMs) {
    return transport_.TransactRead(device, packet, data, status, filled, timeoutMs);
  }
  ErrorCode TransactWrite(int device, tgCommandPacket& packet, std::span<const std::uint8_t> data,
                          tgStatusPacket& status, int filled, int timeoutMs) {
    return transport_.TransactWrite(device, packet, data, status, filled, timeoutMs);
  }
  // The resync a tool starts its run with: a cancel asked before is forgotten, as by StartRun.
  ErrorCode Resync() {
    StartRun();
    return transport_.Resync();
  }
  // The first thing a run does, before it lets any window message run: a cancel asked before this
  // run is forgotten here, and only here, so one asked during the run stands until its end.
  void StartRun() { SetCancelRequested(false); }

  // --- fixed queries ---
  // Row index of the query table into the packet; the row's filled count, -1 for no row.
  int BuildQuery(int index, tgCommandPacket& packet);
  // Row index with a 2000 ms time-out; reply holds the status packet. 0x91003 as it comes,
  // otherwise 0 only for status 0xA0, else 0x91013.
  ErrorCode Query(int index, tgStatusPacket& reply);
  bool Buzz(int a, int b) override;
  // The same with the exchange's result, for the windows that say why it failed.
  ErrorCode SoundBuzzer(int a, int b);
  ErrorCode ReadVersionBlock(std::array<std::uint8_t, link::kVersionBlockSize>& block) {
    return firmware_.ReadVersionBlock(block);
  }

  // --- models and opening ---
  ErrorCode DetectModel();
  void SetupModelFolders();
  bool GetProgrammerName(std::string& name);
  // Which programmer an open may take when several are attached.
  enum class ProgrammerChoice {
    // The one this link had (by its place, and its serial number where it gives one), and no
    // other: a re-open must never carry on with another programmer. Any one the first time.
    Keep,
    // The user chose again (a chip selection): the one it had while it is attached, otherwise
    // the first free one.
    Choose,
  };
  bool OpenProgrammer(ProgrammerChoice choice = ProgrammerChoice::Keep);
  // The device number the last OpenProgrammer opened; -1 while none is open (transfers still
  // name DeviceIndex).
  int OpenedDevice() const { return openedDevice_; }
  // The serial number of the programmer in use, "" when it gave none.
  const std::string& ProgrammerSerial() const { return claimedSerial_; }

  // --- one programmer, two programs: Vaultdesk takes it while Fusebay is running ---
  // Lets go of the programmer so that another program can open it; the next command opens it
  // again (the same one while it stays attached). It stays this program's: another copy of
  // Fusebay does not take it meanwhile, and is told that this copy has it.
  void ReleaseProgrammer();
  // For the program the programmer let go is for (borrower: the name its locks carry), to
  // inherit: descriptors of claims that keep other copies of this program from it until that
  // program has ended (ILinkvane::ClaimLentFor). The caller closes them once it has started it.
  std::vector<int> ClaimLentFor(std::string_view borrower);
  // The programmer is open here.
  bool HoldsProgrammer();
  // Why the last OpenProgrammer failed, when it was because another program holds the
  // programmer: that program's name ("" when it cannot be told). A command that found the
  // programmer so fails with 0x91003, as without one.
  std::optional<std::string> BusyHolder() override;
  // The last OpenProgrammer found the programmer this link had gone while another one is
  // attached, and took none; or the one open now is no longer attached while another is. A
  // command that found it so fails with 0x91003, as without one.
  bool ProgrammerGone() override;
  std::string OwnHolderName() override;
  // Who holds the programmer this link wants, asked now: the one it had, or before it ever had
  // one, any attached one. nullopt when none is held elsewhere (free, or not attached).
  std::optional<std::string> ProgrammerHolder();

  // --- the chip; both take the protocol choice afresh ---
  void SetChipInfo(const CBasicInfo* chip);

  // --- chip set-up (algorithm download, parameter block, power/pin block) ---
  void SetZoneRange0(const tgRangeType& range) { SetZoneRange(0, range); }
  void SetZoneRange1(const tgRangeType& range) { SetZoneRange(1, range); }
  void SetZoneRange2(const tgRangeType& range) { SetZoneRange(2, range); }
  void SetZoneRange3(const tgRangeType& range) { SetZoneRange(3, range); }
  // Address width, power opcodes and time-outs, block sizes and the protocol choice from the
  // chip record; called whenever the record was loaded again.
  void LoadChipParameters();
  // Downloads the chip's algorithm unless the programmer says it holds one and the link knows of
  // nothing that makes it another's: a record loaded since over a tool's algorithm or another
  // chip's without its own download (the programmer was away), a download cut off, the pin
  // test's streams in place of the parameter block, the programmer lent to another program.
  ErrorCode EnsureAlgorithm();
  // The link knows the programmer's set-up is not the current chip's (see EnsureAlgorithm).
  bool SetUpStale() const;
  // A tool's own algorithm file (the logic test's) downloaded again, code and parameter block,
  // unless the programmer says it holds one and the link last downloaded that file whole for the
  // tool: a programmer plugged in again, or lent to another program meanwhile, has lost it.
  ErrorCode EnsureToolAlgorithm(const std::string& fileName);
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
  // Detects the model (its failure returned) and builds the block for it.
  ErrorCode PreparePowerPins(std::span<std::uint8_t> block, int& length);
  // Fills block (at least 2 + 2 x 32 bytes) and returns its length; 0 when block is too small.
  int BuildPowerPinBlock(int unused, std::span<std::uint8_t> block);
  ErrorCode SendPowerPinBlock(std::span<const std::uint8_t> block, int length);

  // --- data rules of both protocols (chip_data_rules.h) ---
  bool CollectBlankDifferences(std::uint8_t* data, int count, tgBlankResult* list, int address,
                               int index) {
    return rules_.CollectBlankDifferences(data, count, list, address, index);
  }
  bool CollectVerifyDifferences(const std::uint8_t* read, const std::uint8_t* expected, int count,
                                tgVerifyResult* list, int address, int index) {
    return rules_.CollectVerifyDifferences(read, expected, count, list, address, index);
  }
  char ApplyUnusedZones(int zone, int address, int count, std::uint8_t* block) {
    return rules_.ApplyUnusedZones(zone, address, count, block);
  }
  void ParseNoVerifyList(const std::string& option) { rules_.ParseNoVerifyList(option); }
  const NoVerifyTable& NoVerifyList() const { return rules_.NoVerifyList(); }
  bool NoVerifyActive() const { return rules_.NoVerifyActive(); }
  void SetNoVerifyList(const NoVerifyTable& list) { rules_.SetNoVerifyList(list); }
  void SetNoVerifyActive(bool on) { rules_.SetNoVerifyActive(on); }
  bool MaskedVerify() const { return rules_.MaskedVerify(); }
  void SetMaskedVerify(bool on) { rules_.SetMaskedVerify(on); }
  bool MatchId(const std::uint8_t* bytes, int count) const { return rules_.MatchId(bytes, count); }
  void Cancel() { SetCancelRequested(true); }
  // 0x91002 once the user asked to stop, else 0: what a run tests before each step.
  ErrorCode CancelResult() const { return CancelRequested() ? ErrorCode(ec::UserCancel) : ErrorCode(ec::Ok); }

  // --- old-protocol transfers (old_protocol.h) ---
  ErrorCode ReadBlocks(int address, unsigned length, std::span<std::uint8_t> destination,
                       std::uint8_t selector, IProgress* bar, int offset) {
    return old_.ReadBlocks(address, length, destination, selector, bar, offset);
  }
  ErrorCode ReadBlock(int address, int length, std::uint8_t selector, std::span<std::uint8_t> reply) {
    return old_.ReadBlock(address, length, selector, reply);
  }
  ErrorCode WriteBlock(int address, int length, std::uint8_t zone, const std::uint8_t* source) {
    return old_.WriteBlock(address, length, zone, source);
  }
  ErrorCode WriteRange(int zone, unsigned start, unsigned length, const std::uint8_t* source,
                       IProgress* bar, unsigned base) {
    return old_.WriteRange(zone, start, length, source, bar, base);
  }
  ErrorCode ReadRange(int zone, unsigned start, int length, std::uint8_t* destination,
                      IProgress* bar, int base) {
    return old_.ReadRange(zone, start, length, destination, bar, base);
  }
  ErrorCode BlankCheckRange(int zone, int start, int length, tgBlankResult* list, IProgress* bar,
                            bool stopAtFirst, int base) {
    return old_.BlankCheckRange(zone, start, length, list, bar, stopAtFirst, base);
  }
  ErrorCode VerifyRange(int zone, int start, int length, const std::uint8_t* expected,
                        tgVerifyResult* list, IProgress* bar, bool stopAtFirst, int base) {
    return old_.VerifyRange(zone, start, length, expected, list, bar, stopAtFirst, base);
  }
  ErrorCode SimpleCommandFrame(int opcode, int timeoutMs, std::span<std::uint8_t> reply) {
    return old_.SimpleCommand(opcode, timeoutMs, reply);
  }
  ErrorCode PowerOnOld(bool force, const std::uint8_t* data, int length) {
    return old_.PowerOn(force, data, length);
  }
  ErrorCode PowerOnFrame(const std::uint8_t* data, int length) { return old_.PowerOnNow(data, length); }
  ErrorCode PowerOffOld(bool force) { return old_.PowerOff(force); }
  ErrorCode PowerOffFrame() { return old_.PowerOffNow(); }
  ErrorCode EraseFrame() { return old_.Erase(); }
  ErrorCode ReadIdFrame(std::string* idText) { return old_.ReadId(idText); }
  ErrorCode StatusBlockFrame(std::span<std::uint8_t> reply) { return old_.StatusBlock(reply); }
  ErrorCode ProtectFrame() { return old_.Protect(); }
  ErrorCode UnprotectFrame() { return old_.Unprotect(); }
  ErrorCode SendFrame(std::span<std::uint8_t> frame, std::span<std::uint8_t> reply, int timeoutMs) {
    return old_.SendFrame(frame, reply, timeoutMs);
  }
  ErrorCode ReadAtAddress(int address, int count, std::span<std::uint8_t> reply) {
    return old_.ReadAtAddress(address, count, reply);
  }

  // --- new-protocol transfers (new_protocol.h) ---
  ErrorCode BulkReadSetup(int selector, int address, int length) {
    return new_.BulkReadSetup(selector, address, length);
  }
  ErrorCode BulkWriteSetup(int zone, int address, int length, const std::uint8_t* data) {
    return new_.BulkWriteSetup(zone, address, length, data);
  }
  ErrorCode AbortTransfer() { return new_.AbortTransfer(); }
  ErrorCode BulkReadRange(int zone, int start, int length, std::uint8_t* destination,
                          IProgress* bar, int base) {
    return new_.BulkReadRange(zone, start, length, destination, bar, base);
  }
  ErrorCode BulkRead(int zone, int start, int length, std::uint8_t* destination, int base) {
    return new_.BulkRead(zone, start, length, destination, base);
  }
  ErrorCode BulkBlankCheck(int zone, int start, int length, std::uint8_t* scratch,
                           tgBlankResult* list, bool stopAtFirst, IProgress* bar, int base) {
    return new_.BulkBlankCheck(zone, start, length, scratch, list, stopAtFirst, bar, base);
  }
  ErrorCode BulkVerify(int zone, int start, int length, const std::uint8_t* expected,
                       std::uint8_t* scratch, tgVerifyResult* list, bool stopAtFirst,
                       IProgress* bar, int base) {
    return new_.BulkVerify(zone, start, length, expected, scratch, list, stopAtFirst, bar, base);
  }
  ErrorCode BulkProgram(int zone, int start, int length, const std::uint8_t* source,
                        IProgress* bar, int base) {
    return new_.BulkProgram(zone, start, length, source, bar, base);
  }
  ErrorCode BulkWrite(int zone, int start, int length, const std::uint8_t* source, int base) {
    return new_.BulkWrite(zone, start, length, source, base);
  }
  ErrorCode DownloadZone(int zone, bool* deviceOk, IProgress* bar) {
    return new_.DownloadZone(zone, deviceOk, bar);
  }
  ErrorCode SimpleCommandPacket(int opcode, int timeoutMs, std::span<std::uint8_t> reply) {
    return new_.SimpleCommand(opcode, timeoutMs, reply);
  }
  ErrorCode PowerOnNew(bool force, const std::uint8_t* data, int length) {
    return new_.PowerOn(force, data, length);
  }
  ErrorCode PowerOnCommand(const std::uint8_t* data, int length) { return new_.PowerOnNow(data, length); }
  ErrorCode EraseCommand() { return new_.Erase(); }
  ErrorCode EraseOnceCommand() { return new_.EraseOnceCommand(); }
  ErrorCode EraseSectorsCommand(int count, int sectorSize, int firstAddress) {
    return new_.EraseSectorsCommand(count, sectorSize, firstAddress);
  }
  ErrorCode ReadIdCommand(std::string* idText) { return new_.ReadId(idText); }
  ErrorCode StatusBlockCommand(std::span<std::uint8_t> reply) { return new_.StatusBlock(reply); }
  ErrorCode ProtectCommand() { return new_.Protect(); }
  ErrorCode UnprotectCommand() { return new_.Unprotect(); }
  ErrorCode SendPacket(tgCommandPacket& packet, tgStatusPacket& reply, int timeoutMs) {
    return new_.SendPacket(packet, reply, timeoutMs);
  }
  // Honours force, unlike the new-protocol power-off of PowerOff.
  ErrorCode PowerOffNew(bool force) {
    return SkipsPowerStep(app_.options->ChipOptions, force) ? ErrorCode(ec::Ok) : new_.PowerOffNow();
  }
  ErrorCode PowerOffCommand() { return new_.PowerOffNow(); }

  // --- single chip operations (basic_comm_single_ops.cpp), each by the protocol chosen for it.
  // Results: 0, the operation's own code, or a transport code. EraseChip may run on a worker
  // thread while the GUI thread waits; the link mutex keeps their exchanges apart. ---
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
  // The chip's parameter block (frame 0x3E or command 0x4E by the power-on's protocol); 0
  // without one.
  ErrorCode SendChipParameters();
  // Only for NoPowerOnInProcedure chips: the power-on (without data) before the first step of a
  // run, the power-off after the last. Otherwise 0 at once.
  ErrorCode PowerOnIfNeeded();
  ErrorCode PowerOffIfNeeded();

  // --- authentication chips (basic_comm_auth.cpp). The secrets come from buffer zone 3 and are
  // never logged or shown; copies are wiped after use. ---
  // Confirms the DS2460's secret chosen by zone 3 byte 32. match is false whenever the
  // confirmation did not come. Result: 0, 0x91029 when byte 32 chooses none (nothing to
  // confirm, nothing sent), or the link's failure.
  ErrorCode Ds2460Mac(bool& match);
  // Writes the blocks of zone 0..3 of a DS28E01 that the zone's bytes [start, start + length)
  // touch (WrittenSpan), each whole from the buffer and with its code: 0, 0x91007 at the first
  // failing step (the blocks before stay written), 0x91001 for a zone whose size is not a
  // multiple of 8 (nothing sent) or when the buffer cannot supply the bytes.
  ErrorCode ProgramDs28e01(int zone, std::uint32_t start, std::uint32_t length, IProgress* bar);

  // --- zone operations (basic_comm_zones.cpp): the zone work of the protocol chosen for the
  // zone's opcode, with the chip-family exceptions around it. Device address of the first byte:
  // start + base. The caller's data is never written to. ---
  // By the zone's program opcode. HCS301 chips with the serial number on: before zone 3 is
  // written, the keeper reserves the chip's number (ec::Hcs301CounterNotKept when it could not:
  // nothing written, nothing counted); the chip gets it, and the next one goes into buffer zone 3
  // at offset 12 whether the write succeeds or not (a chip that fails leaves a gap). With the
  // counter off the chip gets zone 3's words as they stand, uncounted; a number there that the
  // counter would still give is kept out of its reach first (the counter moves past it, on disk
  // before the chip: ec::Hcs301CounterNotKept when it could not), so no counted chip repeats it.
  // The writes the chip's family leaves out (ZoneWriteSkipped) succeed without a transfer.
  ErrorCode ProgramZone(unsigned start, unsigned length, const std::uint8_t* source, int zone,
                        IProgress* bar, unsigned base);
  // Where the HCS301 counter's numbers are taken (on disk) before a chip gets one: given the
  // counter as it stands and its number, which it may replace with the one its file stands at
  // (another copy of the program counted on); it keeps after(number) as the counter's next before
  // it returns. False, with *why, when it could not. Null: the counter lives in memory only.
  using Hcs301After = std::function<std::uint32_t(std::uint32_t)>;
  using Hcs301Keeper =
      std::function<bool(const Hcs301SettingsGroup& counter, std::uint32_t& number, const Hcs301After& after, std::string* why)>;
  void SetHcs301Keeper(Hcs301Keeper keeper) { hcs301Keeper_ = std::move(keeper); }
  // The number the counter's file gives next, when another copy counted on since this copy last
  // kept the counter (and it was not set anew since): this copy's counter stands there from then
  // on. Nullopt: the counter's own number is the next.
  using Hcs301Follower = std::function<std::optional<std::uint32_t>(const Hcs301SettingsGroup& counter)>;
  void SetHcs301Follower(Hcs301Follower follower) { hcs301Follower_ = std::move(follower); }
  // When a run that programs an HCS301 starts: a counter another copy moved on is followed, and
  // zone 3, where it holds the counter's number, shows the number the file gives next. True when
  // the counter or zone 3 changed.
  bool FollowHcs301Counter();
  // The number the last HCS301 chip written got since the last call: counted by the counter or
  // not, and the counter's next number after it. Nullopt when none was written.
  struct Hcs301Given {
    std::uint32_t number = 0;
    bool counted = false;
    std::uint32_t next = 0;
  };
  std::optional<Hcs301Given> TakeHcs301Given() { return std::exchange(hcs301Given_, std::nullopt); }
  // ProgramZone of the zone at that base writes nothing to the chip: a DS28E01's secret (zone 3
  // below its first written address), a DS2460's zone 3 while no secret is chosen for use (byte
  // 32 is 0), a zone marked unused. The runs ask it to know whether they write anything at all.
  bool ZoneWriteSkipped(int zone, unsigned base);
  // The DS2460's secret in use, zone 3 byte 32 of the buffer (0: none); none when the buffer
  // cannot give it.
  std::optional<std::uint8_t> Ds2460Selector();
  // The DS2460 secret a selector chooses, counted from 1 (2 and 3 their own, any other nonzero
  // value the first); 0 for none.
  static int Ds2460SecretNumber(std::uint8_t selector);
  // VerifyZone of the zone compares nothing and succeeds: a CYPSOC's zone 1, an HR6P67's zone 3 in
  // the configuration states that cannot be read back.
  bool ZoneVerifySkipped(int zone);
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

  // --- firmware and USB controller (firmware_updater.h) ---
  bool LoadControllerImage(const std::filesystem::path& file) { return firmware_.LoadControllerImage(file); }
  bool LoadControllerImageXE() { return firmware_.LoadControllerImageXE(); }
  bool LoadControllerImageXF() { return firmware_.LoadControllerImageXF(); }
  bool CheckFirmwareVersion() { return firmware_.CheckFirmwareVersion(); }
  bool GetOnlineFirmwareVersion(int& major, int& minor) { return firmware_.GetOnlineFirmwareVersion(major, minor); }
  bool GetOfflineFirmwareVersion(int& major, int& minor) { return firmware_.GetOfflineFirmwareVersion(major, minor); }
  bool GetFileOnlineFirmwareVersion(int& major, int& minor) {
    return firmware_.GetFileOnlineFirmwareVersion(major, minor);
  }
  bool GetFileOfflineFirmwareVersion(int& major, int& minor) {
    return firmware_.GetFileOfflineFirmwareVersion(major, minor);
  }
  bool UpdateOnlineFirmware() { return firmware_.UpdateOnlineFirmware(); }
  bool UpdateOfflineFirmware() { return firmware_.UpdateOfflineFirmware(); }
  bool WriteFlashRegion(std::uint32_t address, int length, bool erase, const std::uint8_t* data) {
    return firmware_.WriteFlashRegion(address, length, erase, data);
  }
  bool EraseFlash(std::uint32_t address) { return firmware_.EraseFlash(address); }
  bool ReadFlash(std::uint32_t address, int length, std::uint8_t* destination) {
    return firmware_.ReadFlash(address, length, destination);
  }
  bool WriteFlash(std::uint32_t address, int length, const std::uint8_t* source) {
    return firmware_.WriteFlash(address, length, source);
  }
  bool ReadMemory(int address, int count, std::uint8_t* buffer) { return firmware_.ReadMemory(address, count, buffer); }
  bool WriteMemory(int address, int count, const std::uint8_t* buffer) {
    return firmware_.WriteMemory(address, count, buffer);
  }
  bool PrepareOnlinePart(std::span<std::uint8_t> buffer) { return firmware_.PrepareOnlinePart(buffer); }
  bool PrepareOfflinePart(std::span<std::uint8_t> buffer) { return firmware_.PrepareOfflinePart(buffer); }
  bool WritePinTestData() { return firmware_.WritePinTestData(); }
  bool WriteUpdateBlocks() { return firmware_.WriteUpdateBlocks(); }
  bool WriteFpgaCrc() { return firmware_.WriteFpgaCrc(); }
  int GetBoardVersion() { return firmware_.GetBoardVersion(); }
  bool WriteControllerEeprom(int boardVersion) { return firmware_.WriteControllerEeprom(boardVersion); }

 private:
  // What the feedback reports ask of the link (through IFeedbackDevice only).
  std::uint8_t CurrentModelCode() const override { return ModelCode(); }
  std::string ExpectedIdText() const override { return Chip().IdText; }
  bool SocketEmpty() override;

  linkvane::ILinkvane& Link() { return transport_.Usb(); }
  // The part that carries an operation of the given protocol.
  IChipProtocol& ProtocolFor(WireProtocol protocol);
  int ClaimDevice(int count, ProgrammerChoice choice);
  // The first attached programmer with this link's serial number, opened; -1 when none is.
  int FindBySerial(int limit);
  // The opened programmer's serial number (its identification text); "" when it gives none.
  std::string ReadSerialNumber();
  // One DS28E01 command with its data phase out or in (3000 ms each); false on any failure.
  bool AuthExchange(int opcode, bool dataIn, std::uint32_t address, std::span<std::uint8_t> data);
  // Before a counted HCS301's zone 3 is written: the number reserved by the keeper into the chip's
  // bytes (zone offset first..), the next one into buffer zone 3 and the counter.
  ErrorCode TakeHcs301Serial(std::uint32_t first, std::vector<std::uint8_t>& bytes);
  // The counter off: zone 3's number, which the chip gets as it stands, kept out of the counter's
  // reach when the counter would still give it.
  ErrorCode PassHcs301Serial();
  ErrorCode SendAlgorithm(const std::string& fileName, bool sendCode, bool sendParamBlock,
                          bool sendPowerPins);
  // Asks the programmer whether it holds an algorithm (once more after a failed transfer).
  ErrorCode AskAlgorithmPresent(bool& present);

  AppContext& app_;
  CLinkTransport transport_;
  CChipDataRules rules_;
  COldProtocol old_;
  CNewProtocol new_;
  CFirmwareUpdater firmware_;
  ProtocolChoice choice_;
  bool reselectingChip_ = false;      // LoadAlgorithm's NAND re-selection in progress
  Hcs301Keeper hcs301Keeper_;
  Hcs301Follower hcs301Follower_;
  std::optional<Hcs301Given> hcs301Given_;
  std::optional<ErrorCode> reselectLoad_;  // what the download inside that re-selection gave
  std::string claimedKey_;  // the programmer this instance holds, kept across re-opens
  std::string claimedSerial_;  // its serial number, "" when it gave none
  bool programmerGone_ = false;  // the last open found it gone and took no other
  bool readingSerial_ = false;   // the resync before the serial number query re-opens nothing
  // What EnsureAlgorithm cannot ask the programmer: its code, or its parameter block, is known not
  // to be the current chip's. Both clear at first: what a programmer holds then is taken as it says.
  bool codeStale_ = false;
  bool paramsStale_ = false;
  // The algorithm file the link last downloaded whole, and whether a tool named it for a record
  // of its own (the EPROM probes, the logic test) rather than the chip's.
  struct HeldAlgorithm {
    std::string file;
    bool named = false;
  };
  std::optional<HeldAlgorithm> heldAlgorithm_;
  int openedDevice_ = -1;
  std::optional<std::string> busyHolder_;  // the last open failed: this program has it
};

}  // namespace fb

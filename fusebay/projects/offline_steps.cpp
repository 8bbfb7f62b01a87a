/*
 * Turns the operations of an offline project into step records, each holding command bytes plus
 * fields that say what to send, compare or check, and how often to repeat. The geometry is worked
 * out first and fixes address width and block sizes. Public operations pick an opcode, whose
 * protocol selects either one-frame commands or phased new-form commands, and append to the
 * caller's StepList. Zone data stays out of the steps, which name a zone number and an offset;
 * signatures, the protection mode and power-on data are read from the buffer while building. After
 * an error the list may already hold some steps, so it must be discarded.
 */
#include "fusebay/projects/offline_steps.h"

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <span>

#include "base/ccrc.h"
#include "fusebay/link/config_item_runs.h"
#include "fusebay/link/id_patterns.h"
#include "fusebay/link/power_on_data.h"
#include "fusebay/link/protocol_choice.h"
#include "fusebay/link/zone_bytes.h"
#include "fusebay/link/zone_exceptions.h"
#include "fusebay/buffer/fuse_map/pld_rows.h"
#include "protocol/chip_signature.h"
#include "protocol/eeprom_thirds.h"

namespace fb {

using offline::OperationStep;

namespace {

// Opcodes the programmer takes as new-protocol commands.
bool IsNewCommand(int opcode) { return ProtocolOf(opcode) == WireProtocol::New; }

// Stands in the second byte of a new-form command, where an old frame has its opcode; the opcode
// then follows in the third byte.
constexpr std::uint8_t kNewMark = 0x68;
// A new-form transfer is a start, its data steps and an end, in that order. The phase goes into
// the fourth command byte.
constexpr std::uint8_t kPhaseStart = 1, kPhaseData = 2, kPhaseEnd = 3;
// The first byte of a command. The write type also introduces single commands such as erase, power
// and protection, and the ID type also serves the one-byte read of the security byte in Blank.
constexpr std::uint8_t kTypeWrite = 0x00, kTypeId = 0x01, kTypeRead = 0x03, kTypeBlank = 0x06;
// Chip parameters travel through the ordinary program path with one of these in place of the
// zone's opcode: the first in an old frame, the second in a new-form command.
constexpr std::uint8_t kChipParamFrame = 0x3E, kChipParamCommand = 0x4E;

// Command bytes under construction.
struct Cmd {
  std::vector<std::uint8_t> b;
  // Values come in as int so that opcodes and constants mix freely; each is cut to its low eight
  // bits.
  Cmd(std::initializer_list<int> bytes) {
    for (int v : bytes) b.push_back(static_cast<std::uint8_t>(v));
  }
  // Appends the low count bytes of v, lowest first, and drops the higher ones without a word:
  // 0x012345 with count 3 gives 45 23 01. Callers must make sure the value fits.
  Cmd& Le(std::uint32_t v, int count) {
    for (int i = 0; i < count; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    return *this;
  }
  Cmd& Add(std::span<const std::uint8_t> bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
};

// A step with its command: old-frame transport, no repetition, every other field 0.
OfflineBuildError MakeStep(const Cmd& cmd, OperationStep& step) {
  // The command area of a step has a fixed size, so a longer command is refused before the copy.
  // The step is then reset, which is why callers fill in transport, flags and positions after this
  // call, and why one variable can be used again for the next step.
  if (cmd.b.size() > offline::kCommandBytes) return OfflineBuildError::CommandTooLong;
  step = OperationStep{};
  step.commandLength = static_cast<std::uint8_t>(cmd.b.size());
  std::copy(cmd.b.begin(), cmd.b.end(), step.command.begin());
  return OfflineBuildError::None;
}

// A phased new-protocol command: 16 bytes, or 8 for the end phase.
Cmd Phased(std::uint8_t type, int opcode, std::uint8_t phase, std::uint8_t direction, std::uint8_t byte6,
           std::uint32_t length, std::uint32_t address) {
  // The length and address make up bytes 8 to 15, lowest byte first: 256 bytes at 0x1000 end the
  // command with 00 01 00 00 00 10 00 00. The end phase drops both fields and zeroes byte 6.
  Cmd c{type, kNewMark, opcode, phase, direction, 0, phase == kPhaseEnd ? 0 : byte6, 0};
  if (phase != kPhaseEnd) c.Le(length, 4).Le(address, 4);
  return c;
}

// A word value is stored high byte first, so 0x3FFF becomes 3F FF; a byte value puts its low byte
// first, where a check of length 1 looks. checkPosition must be set before the call and leave room
// for two bytes.
void StoreBlankValue(OperationStep& s, bool word, int value) {
  const auto lo = static_cast<std::uint8_t>(value), hi = static_cast<std::uint8_t>(value >> 8);
  s.command[s.checkPosition] = word ? hi : lo;
  s.command[s.checkPosition + 1u] = word ? lo : hi;
}

// A signature as the chip answers it, the pattern its reply must equal.
void PutSignature(OperationStep& s, std::size_t at, std::uint32_t signature) {
  // The caller must set checkPosition to the same place, since the programmer finds the pattern
  // through that field.
  const auto reply = SignatureReply(signature);
  std::copy(reply.begin(), reply.end(), s.command.begin() + static_cast<std::ptrdiff_t>(at));
}

// A stretch of a zone's data: its offset, its length and the device address of its first byte.
struct Stretch {
  // Offset and address move together: one byte further in the data is one byte further in the
  // device.
  std::uint32_t offset = 0, length = 0;
  std::uint64_t address = 0;
};

// The stretches of [offset, offset + length), whose first byte lies at device address address, that
// hold none of the excused device addresses (ascending).
std::vector<Stretch> UnexcusedStretches(std::uint32_t offset, std::uint32_t length, std::uint64_t address,
                                        const std::vector<std::uint64_t>& excused) {
  // Walks the excused addresses once and emits the gaps between them. With offset 0x10, length 8,
  // address 0x100 and 0x102 and 0x103 excused, the result is 2 bytes at offset 0x10 and 4 bytes at
  // offset 0x14, address 0x104. If each byte is excused the result is empty.
  std::vector<Stretch> out;
  std::uint32_t at = 0;
  // Adjacent excused bytes, or one at either edge, leave a gap of length zero; it is dropped here,
  // so no caller gets an empty stretch.
  auto close = [&](std::uint32_t end) {
    if (end > at) out.push_back({offset + at, end - at, address + at});
  };
  for (std::uint64_t a : excused) {
    // Skips addresses outside the range and also a repeated one, as the position has already moved
    // past it. The position only moves forward, hence the need for ascending order.
    if (a < address + at || a >= address + length) continue;
    const auto end = static_cast<std::uint32_t>(a - address);
    close(end);
    at = end + 1;
  }
  close(length);
  return out;
}

// Returns from the innermost function, so inside a lambda it leaves just the lambda; the lambda's
// own result must be passed through it again. The do-while makes it one statement that can follow
// an if or for without braces.
#define FB_TRY(expr)                                                  \
  do {                                                                \
    if (OfflineBuildError e_ = (expr); e_ != OfflineBuildError::None) \
      return e_;                                                      \
  } while (false)

}  // namespace

// Must succeed before any steps are built, because the block arithmetic divides by these sizes. On
// an error the output may be partly filled and must not be used. For a chip that is not a PLD,
// pldRows keeps its default from the reset.
OfflineBuildError MakeOfflineGeometry(const CBasicInfo& chip, OfflineGeometry& out) {
  out = OfflineGeometry{};
  out.addressWidth = chip.AddressWidth;
  // Chip block sizes above the offline limit are cut down to it, so a zone then takes more,
  // smaller blocks than the chip's own block size would give.
  out.readBlock = std::min(chip.ReadBlockSize, kOfflineMaxBlock);
  out.writeBlock = std::min(chip.WriteBlockSize, kOfflineMaxBlock);
  if (chip.Rules.Pld()) {
    if (chip.Rules.fuseMap == FuseMap::None) return OfflineBuildError::PldLayoutUnknown;
    // pldRows counts the fuses of one chip row: the editor's column length.
    const PldRowGeometry row = PldRowGeometryFor(chip.Rules, chip.Zone[0].Size);
    out.pldRows = static_cast<int>(row.rowLength);
    out.pldExtraFuses = row.extraRowLength;
    // A PLD is read and written a whole row at a time, so the row length replaces both block sizes
    // set above.
    out.readBlock = out.writeBlock = out.pldRows;
    // Offline fuse steps exist only as frames: a chip whose fuses go as commands would be
    // checked and left unwritten.
    std::vector<int> fuseOps{kOpProgram0, kOpRead0};
    // The extra row has opcodes of its own, which are tested only when the chip has such a row.
    if (out.pldExtraFuses > 0) fuseOps.insert(fuseOps.end(), {kOpProgram1, kOpRead1});
    for (int op : fuseOps)
      if (IsNewCommand(chip.Opcode[static_cast<std::size_t>(op)])) return OfflineBuildError::PldNewCommands;
  }
  // Old frames spend exactly this many bytes on the address, and the positions of data and checks
  // are counted from it.
  if (out.addressWidth != 2 && out.addressWidth != 3) return OfflineBuildError::BadGeometry;
  if (out.readBlock <= 0 || out.writeBlock <= 0 || out.pldRows <= 0) return OfflineBuildError::BadGeometry;
  return OfflineBuildError::None;
}

// One operation over N bytes of a zone in blocks of B.
struct COfflineSteps::BlockOp {
  // VerifyByWrite belongs to the new form: OldBlocks has no case for it and would fill the step in
  // as a blank check. ConfigSteps borrows the same value to mean the encrypt group.
  enum Kind { Program, Verify, Blank, VerifyByWrite } kind = Program;
  int opcode = 0;
  int zoneNumber = 0;
  std::uint32_t size = 0;    // N
  std::uint32_t base = 0;    // device address of the first byte
  std::uint32_t offset = 0;  // where the first byte lies in the zone's data
  int block = 0;             // B
  // Serial-number flags for the steps that send or compare data; blank checks leave them 0.
  std::uint8_t serial = 0;
  bool word = false;
  int blankValue = 0;
  // Replaces opcode by the chip-parameter command of the chosen form.
  bool chipParams = false;
};

COfflineSteps::COfflineSteps(const CBasicInfo& chip, const OfflineGeometry& geometry, IZoneData& buffer,
                             std::vector<ConfigItem> items, int serialZone)
    : chip_(chip), g_(geometry), buffer_(buffer), items_(std::move(items)), serialZone_(serialZone) {}

// Numbers the present zones from 1 in zone order: with zones 0, 2 and 3 present, zone 2 gets 2 and
// zone 3 gets 3. The presence of the zone asked about is not looked at, so the number means
// something only for a present zone.
int COfflineSteps::ZoneNumber(int zone) const {
  int n = 1;
  for (int t = 0; t < zone && t < kZoneCount; ++t) n += chip_.Zone[static_cast<std::size_t>(t)].Present ? 1 : 0;
  return n;
}

// Items of phase 1 or 2 do not count here; they are written by Encrypt after the operation list.
bool COfflineSteps::HasConfigToProgram() const {
  return !LeftAlone(3) && std::any_of(items_.begin(), items_.end(), [](const ConfigItem& i) { return i.InProgram(); });
}

bool COfflineSteps::HasConfigToVerify() const {
  // A write-only configuration zone is compared by nobody.
  return ZoneReadsBack(chip_.Zone[3]) && !ZoneChecksLeftOut(chip_, 3) &&
         std::any_of(items_.begin(), items_.end(), [](const ConfigItem& i) { return i.InVerify(); });
}

// The block opens with its own length, low byte first: 10 00 means 16 bytes from index 2 on. A
// length beyond the array is cut to what is there, while ChipParameters refuses such a block.
std::span<const std::uint8_t> COfflineSteps::ChipParamBytes() const {
  if (!chip_.SendChipParams) return {};
  const std::size_t n = chip_.ChipParams[0] | (chip_.ChipParams[1] << 8);
  return std::span(chip_.ChipParams).subspan(2, std::min(n, chip_.ChipParams.size() - 2));
}

// The size of out decides how much is read; false means the buffer could not supply the range.
bool COfflineSteps::ReadBuffer(int zone, std::uint32_t offset, std::span<std::uint8_t> out) const {
  return buffer_.GetData(zone, offset, static_cast<std::uint32_t>(out.size()), out.data());
}

// --- block operations ---

OfflineBuildError COfflineSteps::Blocks(const BlockOp& op, bool newForm, StepList& out) const {
  // A block size of zero would divide by zero further on. An empty operation yields no steps at
  // all, so the new form never sends a start and an end with nothing between them.
  if (op.block <= 0) return OfflineBuildError::BadGeometry;
  if (op.size == 0) return OfflineBuildError::None;
  return newForm ? NewBlocks(op, out) : OldBlocks(op, out);
}

// Two addresses are in play: byteBase is the byte address of the zone's first data byte and is
// matched against the excused list, op.base is what the commands carry. With both 0x8000, a size
// of 0x40 and 0x8010 excused, the steps cover 0x10 bytes from 0x8000 and 0x2F bytes from 0x8011.
// Each stretch is split into blocks afresh and has its own rest.
OfflineBuildError COfflineSteps::StretchBlocks(const BlockOp& op, bool newForm, std::uint64_t byteBase,
                                             const std::vector<std::uint64_t>& excused, StepList& out) const {
  if (excused.empty()) return Blocks(op, newForm, out);
  for (const Stretch& st : UnexcusedStretches(op.offset, op.size, byteBase + op.offset, excused)) {
    BlockOp b = op;
    b.offset = st.offset;
    b.size = st.length;
    b.base = op.base + (st.offset - op.offset);
    FB_TRY(Blocks(b, newForm, out));
  }
  return OfflineBuildError::None;
}

// Makes at most two steps: one repeated for the full blocks and one for what is left. 1000 bytes
// in blocks of 256 give a step repeated 3 times and a step of 232 bytes at base + 768, with the
// data offset moved on by 768 as well.
OfflineBuildError COfflineSteps::OldBlocks(const BlockOp& op, StepList& out) const {
  const int aw = g_.addressWidth;
  const std::uint32_t n = op.size, b = static_cast<std::uint32_t>(op.block);
  const std::uint32_t repeat = n / b, rest = n % b;
  auto command = [&](std::uint32_t length, std::uint32_t address) {
    switch (op.kind) {
      case BlockOp::Program: {
        Cmd c{kTypeWrite, op.chipParams ? kChipParamFrame : op.opcode};
        // The length field counts the address, the data and one byte more: 128 bytes with a
        // two-byte address give 131, sent as 83 00. The command itself stops after the address,
        // since the data is added from the zone when the step runs.
        return c.Le(static_cast<std::uint32_t>(aw) + length + 1, 2).Le(address, aw);
      }
      default: {
        Cmd c{op.kind == BlockOp::Blank ? kTypeBlank : kTypeRead, op.opcode};
        // Here the length field counts the address, the two-byte read length and one byte more, so
        // it does not depend on how much is read.
        return c.Le(static_cast<std::uint32_t>(aw + 3), 2).Le(address, aw).Le(length, 2);
      }
    }
  };
  auto fill = [&](OperationStep& s, std::uint32_t length, std::uint32_t offset, bool block) {
    s.zoneNumber = static_cast<std::uint8_t>(op.zoneNumber);
    const std::uint8_t repeatFlag = block ? offline::kStepRepeat : 0;
    // A program step names its advance even when it is the rest and runs once; a verify or blank
    // rest does not.
    if (block || op.kind == BlockOp::Program) {
      s.advanceKind = offline::kAdvanceAddress;
      s.addressAdvance = static_cast<std::uint16_t>(length);
    }
    // The rest keeps a count of 0 and no repeat flag; both are set together for the full blocks.
    if (block) s.repeatCount = repeat;
    switch (op.kind) {
      case BlockOp::Program:
        s.sendOffset = offset;
        // Two bytes of type and opcode and two of length come before the address, so the data
        // starts right behind it.
        s.sendPosition = static_cast<std::uint8_t>(4 + aw);
        s.sendLength = static_cast<std::uint16_t>(length);
        s.flags = repeatFlag | offline::kStepSend;
        s.serialFlags = op.serial;
        break;
      case BlockOp::Verify:
        s.compareOffset = offset;
        s.compareKind = offline::kCompareFrame;
        s.compareLength = static_cast<std::uint16_t>(length);
        s.flags = repeatFlag | offline::kStepCompare;
        s.serialFlags = op.serial;
        break;
      default:  // blank check
        // A blank check split around a byte says where each stretch starts.
        if (op.offset > 0) s.compareOffset = offset;
        s.checkLength = op.word ? 2 : 1;
        // Each zone number has a four-byte slot behind the command. With a two-byte address the
        // command is 8 bytes long, so zone number 3 finds its blank value at 16. This has to be
        // set before StoreBlankValue, which writes at this position.
        s.checkPosition = static_cast<std::uint8_t>(s.commandLength + 4 * (op.zoneNumber - 1));
        s.compareKind = offline::kCompareFrame;
        s.compareLength = static_cast<std::uint16_t>(length);
        s.flags = repeatFlag | offline::kStepBlank;
        StoreBlankValue(s, op.word, op.blankValue);
        break;
    }
  };
  if (repeat > 0) {
    OperationStep s;
    FB_TRY(MakeStep(command(b, op.base), s));
    fill(s, b, op.offset, true);
    out.push_back(s);
  }
  if (rest > 0) {
    OperationStep s;
    FB_TRY(MakeStep(command(rest, op.base + n - rest), s));
    fill(s, rest, op.offset + n - rest, false);
    out.push_back(s);
  }
  return OfflineBuildError::None;
}

// Brackets the data between a start step that announces the whole length and an end step. 300
// bytes in blocks of 128 become a start for 300, a data step of 128 with count 2, a data step of
// 44 at offset 256 with count 1, and the end.
OfflineBuildError COfflineSteps::NewBlocks(const BlockOp& op, StepList& out) const {
  const std::uint32_t n = op.size, b = static_cast<std::uint32_t>(op.block);
  const std::uint32_t repeat = n / b, rest = n % b;
  // These values suit Program; the switch changes what differs. VerifyByWrite keeps the outward
  // direction and transport because its data is sent to the programmer, although its type is a
  // read.
  std::uint8_t type = kTypeWrite, direction = 3, transport = offline::kTransportOut, startByte6 = 8,
               dataByte6 = 0;
  switch (op.kind) {
    case BlockOp::Program: break;
    case BlockOp::Verify:
      type = kTypeRead, direction = 1, transport = offline::kTransportIn, dataByte6 = 8;
      break;
    case BlockOp::VerifyByWrite: type = kTypeRead, dataByte6 = 8; break;
    case BlockOp::Blank:
      type = kTypeBlank, direction = 1, transport = offline::kTransportIn, dataByte6 = 8;
      break;
  }
  const int opcode = op.chipParams ? kChipParamCommand : op.opcode;
  auto push = [&](const Cmd& c, auto&& fields) -> OfflineBuildError {
    OperationStep s;
    FB_TRY(MakeStep(c, s));
    // Set after MakeStep, which resets the step. The start and end steps need the same transport
    // as the data between them.
    s.transport = transport;
    fields(s);
    out.push_back(s);
    return OfflineBuildError::None;
  };
  auto data = [&](OperationStep& s, std::uint32_t length, std::uint32_t offset, std::uint32_t count) {
    // The new form repeats by count alone, without the repeat flag of the old frames, so a rest
    // carries 1 here and not 0.
    s.repeatCount = count;
    s.zoneNumber = static_cast<std::uint8_t>(op.zoneNumber);
    switch (op.kind) {
      case BlockOp::Program:
      case BlockOp::VerifyByWrite:
        s.sendOffset = offset;
        s.sendLength = static_cast<std::uint16_t>(length);
        s.flags = offline::kStepSend;
        s.serialFlags = op.serial;
        break;
      case BlockOp::Verify:
        s.compareOffset = offset;
        s.compareLength = static_cast<std::uint16_t>(length);
        s.flags = offline::kStepCompare;
        s.serialFlags = op.serial;
        break;
      case BlockOp::Blank:
        s.checkLength = op.word ? 2 : 1;
        // A blank check's data command is 16 bytes for full blocks and rest alike; the four-byte
        // slots per zone number begin right behind it.
        s.checkPosition = static_cast<std::uint8_t>(16 + 4 * (op.zoneNumber - 1));
        s.compareLength = static_cast<std::uint16_t>(length);
        s.flags = offline::kStepBlank;
        StoreBlankValue(s, op.word, op.blankValue);
        break;
    }
  };
  // The rest of a verify names no address.
  auto dataCommand = [&](std::uint32_t length, bool isRest) {
    // This shorter command is 12 bytes: the eight-byte head and the length. A program or
    // blank-check rest keeps the 16-byte form with the operation's base address.
    if (isRest && (op.kind == BlockOp::Verify || op.kind == BlockOp::VerifyByWrite)) {
      Cmd c{type, kNewMark, opcode, kPhaseData, direction, 0, 0, 0};
      return c.Le(length, 4);
    }
    return Phased(type, opcode, kPhaseData, direction, dataByte6, length, op.base);
  };
  FB_TRY(push(Phased(type, opcode, kPhaseStart, direction, startByte6, n, op.base), [](OperationStep&) {}));
  if (repeat > 0) FB_TRY(push(dataCommand(b, false), [&](OperationStep& s) { data(s, b, op.offset, repeat); }));
  if (rest > 0) FB_TRY(push(dataCommand(rest, true), [&](OperationStep& s) { data(s, rest, op.offset + n - rest, 1); }));
  return push(Phased(type, opcode, kPhaseEnd, direction, 0, 0, 0), [](OperationStep&) {});
}

// --- single commands ---

OfflineBuildError COfflineSteps::SingleCommand(int opcode, std::span<const std::uint8_t> oldTail,
                                               std::span<const std::uint8_t> newTail, std::uint8_t newCount,
                                               StepList& out) const {
  // The tails differ because the forms count differently: an old tail begins with its own two-byte
  // length, while a new tail is bare and its byte count goes into byte 6 of the head. newCount
  // must therefore match the length of newTail.
  OperationStep s;
  if (!IsNewCommand(opcode)) {
    FB_TRY(MakeStep(Cmd{kTypeWrite, opcode}.Add(oldTail), s));
  } else {
    FB_TRY(MakeStep(Cmd{kTypeWrite, kNewMark, opcode, 0, 0, 0, newCount, 0}.Add(newTail), s));
    s.transport = offline::kTransportNone;
  }
  out.push_back(s);
  return OfflineBuildError::None;
}

namespace {
// The smallest old tail: a length of 1, low byte first, and a single zero byte.
constexpr std::uint8_t kOneByteFrame[] = {0x01, 0x00, 0x00};
}  // namespace

OfflineBuildError COfflineSteps::ChipParameters(StepList& out) const {
  // A chip without parameters is no error and adds nothing, so the power-on steps can call this
  // unconditionally.
  if (!chip_.SendChipParams) return OfflineBuildError::None;
  const std::size_t n = chip_.ChipParams[0] | (chip_.ChipParams[1] << 8);
  // The stated length must fit behind the two length bytes; cutting it would send the chip an
  // incomplete block.
  if (n > chip_.ChipParams.size() - 2) return OfflineBuildError::ChipParamsTooLong;
  BlockOp op;
  op.kind = BlockOp::Program;
  op.chipParams = true;
  op.zoneNumber = ChipParamNumber();
  op.size = static_cast<std::uint32_t>(n);
  op.block = g_.writeBlock;
  // The form follows the power-on opcode, as these steps go out just ahead of the power-on
  // command. Base and offset stay 0.
  return Blocks(op, IsNewCommand(Opcode(kOpPowerOn)), out);
}

OfflineBuildError COfflineSteps::PowerOn(StepList& out) const {
  // The power-on carries what the window's power-on carries.
  const bool frame = !IsNewCommand(Opcode(kOpPowerOn));
  return PowerOnWith(PowerOnDataOf(chip_, powerOnRange_, &buffer_, frame), out);
}

OfflineBuildError COfflineSteps::PowerOnForRun(StepList& out) const {
  // As the window powers a chip on for a whole run: the power-on range only.
  const bool frame = !IsNewCommand(Opcode(kOpPowerOn));
  return PowerOnWith(RangePowerOnData(chip_, powerOnRange_, &buffer_, frame), out);
}

// Missing and empty data are different cases: no value means a byte the power-on needs could not
// be had and fails the build, while an empty list is a chip that needs none and gets the plain
// command. The parameters come first in both forms.
OfflineBuildError COfflineSteps::PowerOnWith(const std::optional<std::vector<std::uint8_t>>& data, StepList& out) const {
  FB_TRY(ChipParameters(out));
  const int op = Opcode(kOpPowerOn);
  if (!data) return OfflineBuildError::PowerOnByteMissing;
  if (data->empty()) return SingleCommand(op, kOneByteFrame, {}, 0, out);
  const auto n = static_cast<std::uint32_t>(data->size());
  // The count with its closing byte has to fit the one-byte count field of the new form, so 254
  // data bytes are the limit; the old form is held to it too.
  if (n + 1 > 0xFF) return OfflineBuildError::CommandTooLong;
  // The data and a closing byte; the R5F's frame carries a zero byte before its seven.
  const bool r5f = chip_.Rules.Has(ChipRule::R5fPowerOn);
  Cmd oldTail{};
  // For the R5F's seven bytes the length is 9: the leading zero, the data and the closing zero.
  // Other chips with seven bytes get 8.
  oldTail.Le(n + (r5f ? 2 : 1), 2);
  if (r5f) oldTail.Le(0, 1);
  oldTail.Add(*data).Le(0, 1);
  Cmd newTail{};
  newTail.Add(*data).Le(0, 1);
  return SingleCommand(op, oldTail.b, newTail.b, static_cast<std::uint8_t>(n + 1), out);
}

OfflineBuildError COfflineSteps::PowerOff(StepList& out) const {
  return SingleCommand(Opcode(kOpPowerOff), kOneByteFrame, {}, 0, out);
}

// Serves both protecting and unprotecting; index selects the opcode. For the XC8xx the mode byte
// is copied into the command now, so a later change of zone 3 in the buffer does not reach these
// steps.
OfflineBuildError COfflineSteps::Protection(int index, StepList& out) const {
  const int op = Opcode(index);
  if (IsNewCommand(op) && chip_.Rules.Has(ChipRule::Xc8xx)) {
    // The XC8xx parts carry the protection mode, zone 3's first byte.
    std::uint8_t z = 0;
    if (!ReadBuffer(3, 0, std::span(&z, 1))) return OfflineBuildError::ZoneUnreadable;
    return SingleCommand(op, {}, std::span(&z, 1), 1, out);
  }
  return SingleCommand(op, kOneByteFrame, {}, 0, out);
}

OfflineBuildError COfflineSteps::Unprotect(StepList& out) const { return Protection(kOpUnprotect, out); }

OfflineBuildError COfflineSteps::Protect(StepList& out) const { return Protection(kOpProtect, out); }

// Takes one of three ways: two fixed commands in a set order for the LPC900, a new-form command
// for the whole chip or for each sector, or one old frame with the erase parameters.
OfflineBuildError COfflineSteps::Erase(StepList& out) const {
  if (chip_.Rules.family == ChipFamily::Lpc900) {
    for (int op : {0x37, 0x3A}) FB_TRY(SingleCommand(op, kOneByteFrame, {}, 0, out));
    return OfflineBuildError::None;
  }
  // The first byte counts the parameters that follow it.
  const std::size_t k = chip_.EraseParam[0];
  const auto params = std::span(chip_.EraseParam).subspan(1, k);
  const int op = Opcode(kOpErase);
  if (IsNewCommand(op)) {
    const EraseSectors sectors = EraseSectorsOf(chip_);
    if (!sectors.bySector) return SingleCommand(op, {}, params, static_cast<std::uint8_t>(k), out);
    // One command per sector, as the window erases it.
    if (!sectors.valid) return OfflineBuildError::BadEraseSectors;
    // Tested before the loop, so an oversized count fails at once instead of first filling the
    // list.
    if (sectors.count > offline::kMaxSteps) return OfflineBuildError::TooManySteps;
    for (std::uint32_t i = 0; i < sectors.count; ++i) {
      // Eight bytes per sector: four zero bytes, then the address. With the first sector at 0x8000
      // and a size of 0x200, the third is 00 00 00 00 00 84 00 00.
      Cmd address{0, 0, 0, 0};
      address.Le(sectors.first + sectors.size * i, 4);
      FB_TRY(SingleCommand(op, {}, address.b, 8, out));
    }
    return OfflineBuildError::None;
  }
  Cmd tail{};
  // The length takes in the closing zero: two parameters give 03 00, both bytes and 00. With no
  // parameters the result equals kOneByteFrame.
  tail.Le(static_cast<std::uint32_t>(k + 1), 2).Add(params).Le(0, 1);
  return SingleCommand(op, tail.b, {}, 0, out);
}

// Lays the accepted patterns one after another behind the command, all of the same checked length.
// The caller must have set checkStart and checkPosition and made the command already.
OfflineBuildError COfflineSteps::StoreIdPatterns(OperationStep& s, std::span<const tgIdPattern> patterns,
                                                 int tolerance) const {
  // Keeps the unsigned subtraction below from wrapping round to a huge room.
  if (s.checkPosition > offline::kCommandBytes) return OfflineBuildError::CommandTooLong;
  const std::size_t room = offline::kCommandBytes - s.checkPosition;
  // The patterns the reply must equal, which accept what the window's ID check accepts.
  const std::optional<StoredIdCheck> check = StoredIdCheckOf(patterns, tolerance, room);
  // Start, length and count are one-byte fields, so larger values are refused rather than cut. The
  // second attempt without tolerance finds the cause: if the patterns fit then, the tolerance is
  // to blame and gets its own error.
  if (!check || s.checkStart + check->skip > 0xFF || check->length > 0xFF || check->patterns.size() > 0xFF) {
    // The window's check lets the last bytes of an ID differ: that takes patterns past counting.
    if (tolerance > 0 && StoredIdCheckOf(patterns, 0, room)) return OfflineBuildError::IdTolerance;
    return OfflineBuildError::CommandTooLong;
  }
  // Leading reply bytes that need no comparison are passed over by starting later: a start of 4
  // with a skip of 1 compares from reply byte 5.
  s.checkStart = static_cast<std::uint8_t>(s.checkStart + check->skip);
  s.checkLength = static_cast<std::uint8_t>(check->length);
  s.checkCount = static_cast<std::uint8_t>(check->patterns.size());
  std::size_t at = s.checkPosition;
  for (const auto& pattern : check->patterns) {
    std::copy(pattern.begin(), pattern.end(), s.command.begin() + static_cast<std::ptrdiff_t>(at));
    at += pattern.size();
  }
  return OfflineBuildError::None;
}

OfflineBuildError COfflineSteps::CheckId(StepList& out) const {
  OperationStep s;
  const int op = Opcode(kOpReadId);
  // The count comes from the chip record; clamping keeps the span inside the pattern array.
  const auto ids = static_cast<std::size_t>(std::clamp(chip_.IdCount, 0, kMaxIdPatterns));
  const auto patterns = std::span(chip_.Ids).first(ids);
  if (chip_.Rules.family == ChipFamily::Lpc900) {
    // The LPC900 tools check the first pattern's first bytes only.
    FB_TRY(MakeStep(Cmd{kTypeId, 0x35, 0x05, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00}, s));
    // The patterns begin right behind the command, which is nine bytes here, five in the old frame
    // and eight in the new form. A change to a command's length has to change its checkPosition
    // too.
    s.checkStart = 20, s.checkPosition = 9;
    const tgIdPattern first = Lpc900IdPattern(chip_);
    FB_TRY(StoreIdPatterns(s, std::span(&first, 1), 0));
  } else if (!IsNewCommand(op)) {
    FB_TRY(MakeStep(Cmd{kTypeId, op, 0x01, 0x00, 0x00}, s));
    s.checkStart = 4, s.checkPosition = 5;
    FB_TRY(StoreIdPatterns(s, patterns, IdTolerance(chip_)));
  } else {
    FB_TRY(MakeStep(Cmd{kTypeId, kNewMark, op, 0, 0, 0, 0, 0}, s));
    s.transport = offline::kTransportNone;
    s.checkStart = 8, s.checkPosition = 8;
    FB_TRY(StoreIdPatterns(s, patterns, IdTolerance(chip_)));
  }
  s.flags = offline::kStepCheck;
  out.push_back(s);
  return OfflineBuildError::None;
}

// --- zones ---

COfflineSteps::BlockOp COfflineSteps::ZoneBlocks(int kind, int zone, int opcode, int block) const {
  const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(zone)];
  BlockOp b;
  b.kind = static_cast<BlockOp::Kind>(kind);
  b.opcode = opcode;
  b.zoneNumber = ZoneNumber(zone);
  b.size = static_cast<std::uint32_t>(z.Size);
  b.base = static_cast<std::uint32_t>(z.Base);
  b.block = block;
  // A blank check compares with a fixed value, so serial numbers play no part in it.
  b.serial = kind == BlockOp::Blank ? 0 : SerialFlag(zone);
  b.word = z.WordMode;
  // The fallback lets program and verify steps be built for a zone without a usable blank value,
  // as they do not look at it; Blank refuses such a zone before it gets here.
  b.blankValue = ZoneBlankValue(z).value_or(z.InitMaskValue);
  return b;
}

// A zone index out of range counts as not left alone, so this is no test that a zone exists.
bool COfflineSteps::LeftAlone(int zone) const {
  return zone >= 0 && zone < kZoneCount && ZoneLeftAlone(chip_.Zone[static_cast<std::size_t>(zone)]);
}

// The list depends on the read opcode's protocol, so pass the opcode that the verify will really
// use.
std::vector<std::uint64_t> COfflineSteps::Excused(int zone, int readOpcode) const {
  return VerifyExcusedAddresses(chip_, zone, ProtocolOf(readOpcode));
}

// Program and read opcodes alternate in the table, so zone 2 has its program opcode four places
// after zone 0's. For a PLD one call yields the main fuses and the extra row together; calling it
// for a second zone would repeat them.
OfflineBuildError COfflineSteps::Program(int zone, StepList& out) const {
  const int op = Opcode(kOpProgram0 + 2 * zone);
  if (chip_.Rules.Pld()) return PldSteps(BlockOp::Program, zone, out);
  if (LeftAlone(zone)) return OfflineBuildError::None;
  return Blocks(ZoneBlocks(BlockOp::Program, zone, op, g_.writeBlock), IsNewCommand(op), out);
}

// The signature methods are settled first because they replace reading back; whether a zone's
// checks are left out is decided later, or inside those helpers. PLD chips come next, since their
// rows do not fit the block scheme.
OfflineBuildError COfflineSteps::Verify(int zone, StepList& out) const {
  const VerifyMethod method = chip_.Capabilities.verifyMethod;
  if (method == VerifyMethod::Lpc900Crc) return Lpc900Verify(zone, out);
  if (method == VerifyMethod::CrcWhileProgramming) return P89v5Verify(zone, out);
  if (chip_.Rules.Pld()) return PldSteps(BlockOp::Verify, zone, out);
  if (ZoneChecksLeftOut(chip_, zone)) return OfflineBuildError::None;
  const int op = Opcode(kOpRead0 + 2 * zone);
  // The in-circuit XC8xx verify sends its data for the programmer to compare: one block size serves
  // the command and the data, and nothing is excused.
  if (IsNewCommand(op) && method == VerifyMethod::Download)
    return Blocks(ZoneBlocks(BlockOp::VerifyByWrite, zone, op, g_.readBlock), true, out);
  const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(zone)];
  return StretchBlocks(ZoneBlocks(BlockOp::Verify, zone, op, g_.readBlock), IsNewCommand(op), ZoneByteBase(z),
                       Excused(zone, op), out);
}

OfflineBuildError COfflineSteps::Blank(int zone, StepList& out) const {
  if (chip_.Rules.Pld()) return PldSteps(BlockOp::Blank, zone, out);
  const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(zone)];
  const std::optional<int> blank = ZoneBlankValue(z);
  // Tested before the question of left-out checks, so a zone without a valid blank value is an
  // error even if its check would be skipped.
  if (!blank) return OfflineBuildError::BadBlankValue;
  if (ZoneChecksLeftOut(chip_, zone)) return OfflineBuildError::None;
  const int op = Opcode(kOpRead0 + 2 * zone);
  const BlockOp whole = ZoneBlocks(BlockOp::Blank, zone, op, g_.readBlock);
  const std::optional<std::uint64_t> security = SecurityByteAddress(chip_);
  const std::uint64_t byteBase = ZoneByteBase(z);
  // The lower bound comes before the subtraction, which is unsigned and would wrap for a security
  // byte below this zone. A byte outside the zone means an ordinary check.
  if (!security || *security < byteBase || *security - byteBase >= whole.size) return Blocks(whole, IsNewCommand(op), out);
  // The security byte counts as blank in either of two values: the blocks around it, then the byte
  // against both. Only a frame reads one byte for a check.
  if (IsNewCommand(op) || z.WordMode) return OfflineBuildError::SecurityByteBlank;
  FB_TRY(StretchBlocks(whole, false, byteBase, {*security}, out));
  const auto blankByte = static_cast<std::uint8_t>(*blank);
  std::vector<std::uint8_t> accepted{blankByte};
  const auto other = static_cast<std::uint8_t>(chip_.Zone[3].InitMaskValue);
  // The second value is zone 3's initial value, accepted only if it differs from the blank byte
  // and counts as blank once converted. For a blank byte of FF and an initial value of 00 that
  // passes the conversion, the step holds FF 00 and a count of 2.
  if (other != blankByte && SecurityByteAsBlank(chip_, zone, other) == blankByte) accepted.push_back(other);
  const std::uint64_t offset = *security - byteBase;
  OperationStep s;
  // Uses the ID type because an ID step can compare its reply with several patterns, whereas a
  // blank step holds one value. The reply's data begins at byte 4, and the accepted values follow
  // directly after the command.
  FB_TRY(MakeStep(Cmd{kTypeId, op}.Le(static_cast<std::uint32_t>(g_.addressWidth + 3), 2)
                      .Le(static_cast<std::uint32_t>(whole.base + offset), g_.addressWidth)
                      .Le(1, 2),
                  s));
  s.checkStart = 4, s.checkLength = 1, s.checkPosition = s.commandLength;
  s.checkCount = static_cast<std::uint8_t>(accepted.size());
  std::copy(accepted.begin(), accepted.end(), s.command.begin() + s.checkPosition);
  s.flags = offline::kStepCheck;
  out.push_back(s);
  return OfflineBuildError::None;
}

// Addresses count whole rows: 2048 fuses with 64 per row give 32 repeats at addresses 0 to 31, and
// the extra row, if there is one, lies at address 32. The zone passed in affects the serial flags
// and the numbering of the extra row's blank check, not which fuses are covered.
OfflineBuildError COfflineSteps::PldSteps(int kind, int zone, StepList& out) const {
  const int aw = g_.addressWidth;
  const auto rows = static_cast<std::uint32_t>(g_.pldRows);
  const auto columns = static_cast<std::uint32_t>(chip_.Zone[0].Size) / rows;
  const auto extra = static_cast<std::uint32_t>(g_.pldExtraFuses);
  const std::uint8_t serial = SerialFlag(zone);
  OperationStep s;
  if (kind == BlockOp::Program) {
    FB_TRY(MakeStep(Cmd{kTypeWrite, Opcode(kOpProgram0)}.Le(aw + rows + 1, 2).Le(0, aw), s));
    s.repeatCount = columns, s.advanceKind = offline::kAdvanceAddress, s.addressAdvance = 1;
    s.zoneNumber = 1, s.sendPosition = static_cast<std::uint8_t>(4 + aw), s.sendLength = static_cast<std::uint16_t>(rows);
    s.flags = offline::kStepRepeat | offline::kStepSend, s.serialFlags = serial;
    out.push_back(s);
    if (extra == 0) return OfflineBuildError::None;
    FB_TRY(MakeStep(Cmd{kTypeWrite, Opcode(kOpProgram1)}.Le(aw + extra + 1, 2).Le(columns, aw), s));
    s.advanceKind = offline::kAdvanceAddress, s.addressAdvance = static_cast<std::uint16_t>(extra);
    s.zoneNumber = 2, s.sendPosition = static_cast<std::uint8_t>(4 + aw), s.sendLength = static_cast<std::uint16_t>(extra);
    s.flags = offline::kStepSend, s.serialFlags = serial;
    out.push_back(s);
    return OfflineBuildError::None;
  }
  // Blank check and verify issue the same read with a different type; only a verify compares with
  // the fuse data and so takes the serial flags.
  const bool blank = kind == BlockOp::Blank;
  const std::uint8_t type = blank ? kTypeBlank : kTypeRead;
  FB_TRY(MakeStep(Cmd{type, Opcode(kOpRead0)}.Le(aw + 3, 2).Le(0, aw).Le(rows, 2), s));
  s.repeatCount = columns, s.advanceKind = offline::kAdvanceAddress, s.addressAdvance = 1, s.zoneNumber = 1;
  s.compareKind = offline::kCompareFrame, s.compareLength = static_cast<std::uint16_t>(rows);
  if (blank) {
    s.checkLength = 1, s.checkPosition = s.commandLength;
    // The blank value goes where the firmware reads it, and where it has always been written.
    s.command[s.checkPosition] = 1;
    s.command[s.checkPosition + 4u] = 1;
    s.flags = offline::kStepRepeat | offline::kStepBlank;
  } else {
    s.flags = offline::kStepRepeat | offline::kStepCompare, s.serialFlags = serial;
  }
  out.push_back(s);
  if (extra == 0) return OfflineBuildError::None;
  // One row, so there is no repeat and no address advance.
  FB_TRY(MakeStep(Cmd{type, Opcode(kOpRead1)}.Le(aw + 3, 2).Le(columns, aw).Le(extra, 2), s));
  s.compareKind = offline::kCompareFrame, s.compareLength = static_cast<std::uint16_t>(extra);
  if (blank) {
    s.zoneNumber = static_cast<std::uint8_t>(ZoneNumber(zone));
    s.checkLength = 1;
    s.checkPosition = static_cast<std::uint8_t>(s.commandLength + 4 * (ZoneNumber(1) - 1));
    s.command[s.commandLength + 4u * static_cast<std::size_t>(s.zoneNumber - 1)] = 1;
    s.command[s.checkPosition] = 1;
    s.flags = offline::kStepBlank;
  } else {
    s.zoneNumber = 2, s.flags = offline::kStepCompare, s.serialFlags = serial;
  }
  out.push_back(s);
  return OfflineBuildError::None;
}

// Zone 0 stands for zones 0 and 1 together, zone 2 is read back and compared, and the others add
// nothing here. Zone 1 alone giving no steps is therefore intended, as is zone 3, which
// ConfigVerify handles.
OfflineBuildError COfflineSteps::Lpc900Verify(int zone, StepList& out) const {
  if (zone == 0) {
    // The chip reports the signature of its code and data flash together.
    std::vector<std::uint8_t> bytes;
    // The order matters: the signature is taken over code followed directly by data flash. An
    // absent or empty zone adds no bytes.
    for (int t : {0, 1}) {
      const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(t)];
      if (!z.Present || z.Size <= 0) continue;
      const std::size_t at = bytes.size();
      bytes.resize(at + static_cast<std::size_t>(z.Size));
      if (!ReadBuffer(t, 0, std::span(bytes).subspan(at))) return OfflineBuildError::ZoneUnreadable;
      // The chip signs the bytes the project's program gave it.
      ProjectZoneBytes(chip_, t, 0, std::span(bytes).subspan(at));
    }
    OperationStep s;
    FB_TRY(MakeStep(Cmd{kTypeWrite, 0x32, 0x01, 0x00, 0x00}, s));
    // Four reply bytes from byte 4 are compared with the signature stored behind the five-byte
    // command; checkPosition and the position given to PutSignature have to agree.
    s.checkStart = 4, s.checkLength = 4, s.checkCount = 1, s.checkPosition = 5, s.flags = offline::kStepCheck;
    PutSignature(s, 5, CCRC::Signature(bytes));
    out.push_back(s);
    return OfflineBuildError::None;
  }
  if (zone != 2) return OfflineBuildError::None;
  if (ZoneChecksLeftOut(chip_, 2)) return OfflineBuildError::None;
  BlockOp b = ZoneBlocks(BlockOp::Verify, 2, Opcode(kOpRead0), g_.readBlock);
  b.serial = 0;
  return StretchBlocks(b, IsNewCommand(Opcode(kOpRead2)), ZoneByteBase(chip_.Zone[2]), Excused(2, Opcode(kOpRead2)), out);
}

OfflineBuildError COfflineSteps::P89v5Verify(int zone, StepList& out) const {
  const tgZoneInfo& z = chip_.Zone[static_cast<std::size_t>(zone)];
  if (!z.Present || z.Size <= 0) return OfflineBuildError::None;
  const std::vector<SignedPart> parts =
      SignedParts(zone, static_cast<std::uint32_t>(z.Begin), static_cast<std::uint32_t>(z.Size));
  // A zone with no signed parts is passed over before its data is read, so an unreadable buffer
  // matters only where there is something to check.
  if (parts.empty()) return OfflineBuildError::None;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(z.Size));
  if (!ReadBuffer(zone, 0, bytes)) return OfflineBuildError::ZoneUnreadable;
  ProjectZoneBytes(chip_, zone, 0, bytes);  // the chip signs the bytes the project's program gave it
  const int op = Opcode(zone == 0 ? kOpRead0 : kOpRead1);
  // Each part's signature, asked for at the address the window's check asks at.
  for (const SignedPart& p : parts) {
    // The command has two bytes for the address; a larger one would be cut and ask for the
    // signature of another place.
    if (p.address > 0xFFFF) return OfflineBuildError::DataOutsideZone;
    OperationStep s;
    FB_TRY(MakeStep(Cmd{0x12, op, 0x04, 0x00}.Le(p.address, 2).Le(0x04, 2), s));
    s.checkStart = 4, s.checkLength = 4, s.checkCount = 1, s.checkPosition = 9, s.flags = offline::kStepCheck;
    // Signed over the part alone, its offset counted from the start of the zone's data and not
    // from the device address.
    PutSignature(s, 9, CCRC::Signature(std::span(bytes).subspan(p.part.offset, p.part.length)));
    out.push_back(s);
  }
  return OfflineBuildError::None;
}

// --- configuration items ---

OfflineBuildError COfflineSteps::ConfigSteps(int kind, const std::vector<ConfigItem>& items, StepList& out) const {
  // Shared by ConfigProgram, ConfigVerify and Encrypt. Encrypt writes with the program opcode and
  // differs from programming only in the position of the data in the new form.
  const tgZoneInfo& z3 = chip_.Zone[3];
  const int aw = g_.addressWidth;
  const bool verify = kind == BlockOp::Verify;
  const bool encrypt = kind == BlockOp::VerifyByWrite;  // stands for the encrypt group here
  const int op = Opcode(verify ? kOpRead3 : kOpProgram3);
  const auto number = static_cast<std::uint8_t>(ZoneNumber(3));
  const auto begin = static_cast<std::uint32_t>(ZoneByteBase(z3));
  // One group of steps per run of an item, placed where the chip keeps it, as the online program
  // places it.
  auto group = [&](std::uint32_t off, std::uint32_t len, std::uint32_t d) -> OfflineBuildError {
    // off is the place in zone 3's data and d the device address; an item's runs may lie apart in
    // the device, so the two are passed separately. Old frames need one step per call, the new
    // form a start, a data and an end step.
    OperationStep s;
    if (!IsNewCommand(op)) {
      if (verify) {
        FB_TRY(MakeStep(Cmd{kTypeRead, op}.Le(aw + 3, 2).Le(d, aw).Le(len, 2), s));
        s.compareOffset = off, s.compareKind = offline::kCompareFrame, s.compareLength = static_cast<std::uint16_t>(len);
        s.flags = offline::kStepCompare;
      } else {
        FB_TRY(MakeStep(Cmd{kTypeWrite, op}.Le(aw + len + 1, 2).Le(d, aw), s));
        s.sendOffset = off;
        s.sendPosition = static_cast<std::uint8_t>(4 + aw), s.sendLength = static_cast<std::uint16_t>(len);
        s.flags = offline::kStepSend;
      }
      s.zoneNumber = number;
      out.push_back(s);
      return OfflineBuildError::None;
    }
    const std::uint8_t type = verify ? kTypeRead : kTypeWrite, direction = verify ? 1 : 3;
    const std::uint8_t transport = verify ? offline::kTransportIn : offline::kTransportOut;
    FB_TRY(MakeStep(Phased(type, op, kPhaseStart, direction, 8, len, d), s));
    s.transport = transport;
    out.push_back(s);
    FB_TRY(MakeStep(Phased(type, op, kPhaseData, direction, 8, len, d), s));
    s.transport = transport, s.zoneNumber = number;
    if (verify) {
      s.compareOffset = off, s.compareLength = static_cast<std::uint16_t>(len), s.flags = offline::kStepCompare;
    } else {
      s.sendOffset = off, s.sendLength = static_cast<std::uint16_t>(len), s.flags = offline::kStepSend;
      // Places the data right behind the 16-byte data command.
      if (encrypt) s.sendPosition = 16;
    }
    out.push_back(s);
    FB_TRY(MakeStep(Phased(type, op, kPhaseEnd, direction, 0, 0, 0), s));
    s.transport = transport;
    out.push_back(s);
    return OfflineBuildError::None;
  };
  // A zone left alone is not written, nor compared where frames read it; a verify compares what
  // the window's compares.
  if (verify ? ZoneChecksLeftOut(chip_, 3) : LeftAlone(3)) return OfflineBuildError::None;
  // Programming excuses nothing: with an empty list each run stays in one piece.
  const std::vector<std::uint64_t> excused = verify ? Excused(3, op) : std::vector<std::uint64_t>{};
  for (const ConfigItem& item : items) {
    // An item must have a length and lie wholly inside zone 3; a single bad one fails the entire
    // operation, as skipping it would leave a setting unwritten or uncompared.
    if (item.address < 0 || item.length <= 0 || item.address + item.length > z3.Size)
      return OfflineBuildError::DataOutsideZone;
    const auto off = static_cast<std::uint32_t>(item.address), len = static_cast<std::uint32_t>(item.length);
    // Splits twice: first into the runs in which the chip keeps the item, then around the excused
    // addresses within each run.
    for (const ConfigRun& run : ConfigItemRuns(chip_, off, len))
      for (const Stretch& st : UnexcusedStretches(run.offset, run.length, begin + run.address, excused))
        FB_TRY(group(st.offset, st.length, static_cast<std::uint32_t>(st.address)));
  }
  return OfflineBuildError::None;
}

OfflineBuildError COfflineSteps::ConfigProgram(StepList& out) const {
  std::vector<ConfigItem> items;
  std::copy_if(items_.begin(), items_.end(), std::back_inserter(items), [](const ConfigItem& i) { return i.InProgram(); });
  return ConfigSteps(BlockOp::Program, items, out);
}

OfflineBuildError COfflineSteps::ConfigVerify(StepList& out) const {
  if (chip_.Rules.family == ChipFamily::Lpc900) {
    // The items only decide whether there is anything to compare. The read then covers four bytes
    // from the start of zone 3, whichever items asked for it.
    if (!HasConfigToVerify()) return OfflineBuildError::None;
    OperationStep s;
    FB_TRY(MakeStep(Cmd{kTypeRead, 0x35, 0x05, 0x00, 0x00, 0x00, 0x13, 0x00, 0x00}, s));
    s.zoneNumber = static_cast<std::uint8_t>(ZoneNumber(3));
    s.compareKind = offline::kCompareFrame, s.compareLength = 4, s.flags = offline::kStepCompare;
    out.push_back(s);
    return OfflineBuildError::None;
  }
  std::vector<ConfigItem> items;
  std::copy_if(items_.begin(), items_.end(), std::back_inserter(items), [](const ConfigItem& i) { return i.InVerify(); });
  return ConfigSteps(BlockOp::Verify, items, out);
}

// Takes phases 1 and 2 together in the order of the item list, without sorting by phase. It skips
// HasConfigToProgram's conditions, so an item need not be shown to be written here.
OfflineBuildError COfflineSteps::Encrypt(StepList& out) const {
  std::vector<ConfigItem> items;
  if (chip_.Rules.Pld()) {
    // The security fuse: one byte at the start of zone 3.
    items.push_back({"security", 0, 1, 2, 0, false});
  } else {
    std::copy_if(items_.begin(), items_.end(), std::back_inserter(items), [](const ConfigItem& i) { return i.AfterList(); });
  }
  return ConfigSteps(BlockOp::VerifyByWrite, items, out);
}

// A one-byte command with the other fields at their defaults. Nothing in it depends on the chip,
// so it cannot fail and returns no error.
void COfflineSteps::Serial(StepList& out) {
  OperationStep s;
  s.commandLength = 1;
  s.command[0] = 0x02;
  out.push_back(s);
}

}  // namespace fb

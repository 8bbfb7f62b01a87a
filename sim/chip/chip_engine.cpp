#include "sim/chip/chip_engine.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "sim/chip/bulk_phases.h"
#include "sim/chip/lpc900_chip.h"
#include "sim/chip/pld_chip.h"
#include "sim/chip/test_chips.h"
#include "sim/core/hex_text.h"

namespace fb::sim {

namespace {

constexpr std::uint8_t kDataOutPipe = 3;

std::uint32_t Address(std::span<const std::uint8_t> bytes, int width) {
  std::uint32_t a = 0;
  for (int i = 0; i < width; ++i) a |= static_cast<std::uint32_t>(bytes[static_cast<std::size_t>(i)]) << (8 * i);
  return a;
}

bool IsPowerRole(Role role) { return role == Role::PowerOn || role == Role::PowerOff; }

// A password chip's protect and unprotect carry its password, and so does the power-on (the
// host sends the bytes it keeps for the lock).
bool CarriesPassword(const Descriptor& d, std::uint8_t opcode) {
  if (!d.protect.password) return false;
  const OpcodeEntry* entry = d.FindOpcode(opcode);
  return entry && (entry->role == Role::Protect || entry->role == Role::Unprotect || entry->role == Role::PowerOn);
}

// The zone address the algorithm takes the address the host sent for: a PLD row, an LPC900
// configuration image address. What an LPC900 transfer across the image's runs does to a real
// chip is not known here: the simulation says so beside its refusal.
bool CellAddress(Exchange& ex, const Descriptor& d, int zone, std::uint32_t sent, std::uint64_t bytes,
                 std::uint32_t& cell) {
  if (!PldCellAddress(d, zone, sent, cell)) return false;
  const std::uint32_t image = cell;
  if (Lpc900ConfigAddress(d, zone, image, bytes, cell)) return true;
  ex.NotModelled("a transfer of " + std::to_string(bytes) + " bytes from byte " + HexNumber(image - d.zones[3].begin) +
                 " of the LPC900 configuration image, across the runs it keeps apart (0-3, 8-15, 24-31)");
  return false;
}

std::uint8_t Xor(std::span<const std::uint8_t> bytes) {
  std::uint8_t x = 0;
  for (std::uint8_t b : bytes) x ^= b;
  return x;
}

bool ParseCode(const std::vector<std::uint8_t>& code, Descriptor& d) {
  return ParseDescriptor(std::string_view(reinterpret_cast<const char*>(code.data()), code.size()), d);
}

// The descriptor of a code block, as it runs for the chip the parameter block describes.
bool AlgorithmFor(const std::vector<std::uint8_t>& code, std::span<const std::uint8_t> chipParams, Descriptor& d) {
  if (!ParseCode(code, d)) return false;
  static_cast<void>(Lpc900ChipGeometry(d, chipParams));
  return true;
}

// The chip parameter block is kept. One that gives the chip's own geometry makes a socket in
// "match" mode take a blank chip of that geometry, unless one is seated.
void TakeChipParams(Exchange& ex, std::vector<std::uint8_t> block) {
  UnitState& s = ex.State();
  s.chipParams = std::move(block);
  Descriptor d;
  if (s.socketMode == SocketMode::Match && ParseCode(s.algorithmCode, d) && Lpc900ChipGeometry(d, s.chipParams))
    MatchChipTo(s, ex.ArmedFaults(), d);
}

// The chip parameter block a 0x3E frame brings, in either of its forms. The host sends the block
// whole as the catalogue stores it: its length, then its bytes, no check byte. An offline
// project's steps send it as program frames: each slice after its address (the algorithm's
// address width) and before the frame's check byte; a slice at address 0 starts the block, one
// at its end adds to it. A geometry block never starts with a zero sector size, so a host's
// block does not pass for a first slice.
std::vector<std::uint8_t> ChipParamBlock(const Descriptor& d, std::span<const std::uint8_t> frame,
                                         std::vector<std::uint8_t> held) {
  const std::span<const std::uint8_t> payload = frame.subspan(4);
  const auto width = static_cast<std::size_t>(d.addressWidth);
  if (payload.size() > width + 1 && Xor(frame) == 0) {
    const std::uint32_t at = Address(payload, static_cast<int>(width));
    const std::span<const std::uint8_t> slice = payload.subspan(width, payload.size() - width - 1);
    if (at == 0) return {slice.begin(), slice.end()};
    if (at == held.size()) {
      held.insert(held.end(), slice.begin(), slice.end());
      return held;
    }
  }
  return {payload.begin(), payload.end()};
}

const char* const kNoAlgorithmModel = "the algorithm it holds (code that describes no chip to the simulation)";

// Where the unit holds code that is no descriptor, nothing it asks of the chip is modelled.
void NoteUnmodelledAlgorithm(Exchange& ex) {
  if (ex.PeekState().algorithmPresent) ex.NotModelled(kNoAlgorithmModel);
}

}  // namespace

const Descriptor* ChipEngine::Algorithm(const UnitState& state) {
  if (!state.algorithmPresent || state.algorithmCode.empty()) return nullptr;
  std::lock_guard lock(cacheMutex_);
  if (!cacheValid_ || cachedCode_ != state.algorithmCode || cachedParams_ != state.chipParams) {
    cachedCode_ = state.algorithmCode;
    cachedParams_ = state.chipParams;
    cacheValid_ = true;
    Descriptor d;
    if (AlgorithmFor(cachedCode_, cachedParams_, d))
      cached_ = std::move(d);
    else
      cached_.reset();
  }
  return cached_ ? &*cached_ : nullptr;
}

// --- commands ---

void ChipEngine::HandleCommand(Exchange& ex) {
  const Command& c = ex.command();
  switch (c.Code()) {
    case kCmdAlgorithmCode:
      return ReceiveData(ex, [](Exchange& done, std::vector<std::uint8_t>& code) {
        UnitState& s = done.State();
        s.algorithmCode = code;
        s.algorithmPresent = true;
        // A new algorithm starts with the chip unpowered.
        s.chipPowered = false;
        Descriptor d;
        if (!ParseCode(code, d)) {
          done.NotModelled(kNoAlgorithmModel);
          return;
        }
        // A socket in "match" mode takes a fresh chip of the type the algorithm is for (the
        // chip the parameter block held describes, until the next one comes). A chip the
        // algorithm runs under its own chip's geometry stays: the parameter block that comes
        // before power-on says whether it is the chip selected.
        if (s.socketMode != SocketMode::Match || Lpc900ChipFits(d, s.socket)) return;
        if (AlgorithmFor(code, s.chipParams, d)) MatchChipTo(s, done.ArmedFaults(), d);
      });
    case kCmdBlockLoad:
      return ReceiveData(ex, [](Exchange& done, std::vector<std::uint8_t>& block) { done.State().blockLoad = block; });
    case kCmdPowerPins: return TakePowerPins(ex);
    default: break;
  }
  const Descriptor* d = Algorithm(ex.PeekState());
  const OpcodeEntry* entry = d ? d->FindOpcode(c.Code()) : nullptr;
  if (d && !entry && c.Code() == kCmdChipParams && c.HasDataPhase()) {
    return ReceiveData(ex, [](Exchange& done, std::vector<std::uint8_t>& block) { TakeChipParams(done, block); });
  }
  if (!entry || c.Code() < 0x40) {
    if (!d) NoteUnmodelledAlgorithm(ex);
    else ex.NotModelled("command " + HexNumber(c.Code()) + " (no operation of the algorithm as simulated)");
    ex.Answer(kStatusRefused);
    return;
  }
  switch (entry->role) {
    case Role::AuthLoadSecret:
    case Role::AuthWriteBlock:
    case Role::AuthReadHash:
    case Role::AuthWriteCode: return Ds28e01Command(ex, *d, *entry, scratchpad_);
    default: break;
  }
  if (c.HasDataPhase())
    StartBulk(ex, *d, *entry);
  else
    SingleCommand(ex, *d, *entry);
}

// --- new-protocol chip commands ---

void ChipEngine::SingleCommand(Exchange& ex, const Descriptor& d, const OpcodeEntry& entry) {
  const Command& c = ex.command();
  ChipCore core(d, ex);
  std::vector<std::uint8_t> reply;
  std::uint8_t status = kStatusRefused;
  switch (entry.role) {
    case Role::PowerOn: {
      // Length n + 1 announces n power-on bytes; without any it is also the status block.
      std::size_t n = std::min<std::size_t>(c.ParamLength(), kPacketSize - 8);
      std::span<const std::uint8_t> data(c.raw.data() + 8, n > 0 ? n - 1 : 0);
      status = core.PowerOn(data, reply);
      break;
    }
    case Role::PowerOff: status = core.PowerOff(); break;
    case Role::ReadId: status = core.ReadId(reply); break;
    case Role::Erase:
      // Sector form: four zero bytes and the sector address.
      status = c.ParamLength() == 8 && c.ParamU32(0) == 0 ? core.EraseSector(c.ParamU32(4)) : core.Erase();
      break;
    case Role::Protect:
    case Role::Unprotect: {
      std::span<const std::uint8_t> params(c.raw.data() + 8, std::min<std::size_t>(c.ParamLength(), kPacketSize - 8));
      status = core.SetProtect(entry.role == Role::Protect, params);
      break;
    }
    case Role::ExtraA:
    case Role::ExtraB: status = core.Canned(entry.role, reply); break;
    default: break;  // reads and programs need their data phase
  }
  if (status != kStatusDone) reply.clear();
  ex.Answer(status, reply);
}

void ChipEngine::StartBulk(Exchange& ex, const Descriptor& d, const OpcodeEntry& entry) {
  const Command& c = ex.command();
  const std::uint64_t length = c.ParamU32(0);
  std::uint32_t address = c.ParamU32(4);
  if (!CellAddress(ex, d, entry.zone, address, length, address)) {
    ex.Answer(kChipFailed);
    return;
  }
  const bool in = c.DataPipe() == kBulkInPipe, out = c.DataPipe() == kDataOutPipe;
  ChipCore core(d, ex);
  std::shared_ptr<IBulkPhase> phase;
  std::uint8_t status = kStatusRefused;
  switch (entry.role) {
    case Role::Read:
      if (in) {
        const int zone = Lpc900ReadZone(d, entry.zone, address);
        status = core.CheckRange(zone, address, length, false);
        phase = MakeBulkRead(d, zone, address, length);
      } else if (out) {
        // The zone's read opcode with data out: the programmer compares what the host sends.
        const ZoneBehaviour& z = d.zones[static_cast<std::size_t>(entry.zone)];
        const auto first = static_cast<std::uint32_t>(z.FirstByte() + address);
        status = core.CheckRange(entry.zone, first, length, false);
        phase = MakeDeviceVerify(d, entry.zone, first, length);
      }
      break;
    case Role::Program:
      if (out) {
        status = core.CheckRange(entry.zone, address, length, true);
        phase = MakeBulkProgram(d, entry.zone, address, length);
      }
      break;
    case Role::ExtraA:
    case Role::ExtraB:
      if (in) {
        std::vector<std::uint8_t> data;
        status = core.Canned(entry.role, data);
        phase = MakeCannedRead(std::move(data), length);
      }
      break;
    default: break;
  }
  ex.Answer(status);
  if (status != kStatusDone) return;
  if (length == 0) {
    // Nothing to move: the closing status follows at once.
    Packet p = ex.BuildStatus(kStatusDone, {}, 0);
    if (out) p[1] = kBulkWriteReport;
    ex.AnswerPacket(p);
    return;
  }
  ex.StartBulk(std::move(phase));
}

void ChipEngine::ReceiveData(Exchange& ex, void (*take)(Exchange&, std::vector<std::uint8_t>&)) {
  const Command& c = ex.command();
  if (!c.HasDataPhase() || c.DataPipe() != kDataOutPipe) {
    ex.Answer(kStatusRefused);
    return;
  }
  ex.Answer(kStatusDone);
  ex.ReceiveOut(c.ParamU16(0), [take](Exchange& done, std::vector<std::uint8_t>& data) {
    take(done, data);
    done.Answer(kStatusDone);
  });
}

void ChipEngine::TakePowerPins(Exchange& ex) {
  const Command& c = ex.command();
  std::size_t n = c.ParamLength();
  if (n == 0 || n > kPacketSize - 8u) {
    ex.Answer(kStatusRefused);
    return;
  }
  // The block and one closing zero.
  ex.State().powerPinBlock.assign(c.raw.begin() + 8, c.raw.begin() + 8 + static_cast<std::ptrdiff_t>(n - 1));
  ex.Answer(kStatusDone);
}

// --- frames ---

bool ChipEngine::BlockFails(Exchange& ex, std::uint8_t opcode) {
  BlockFailure& f = ex.ArmedFaults().blockFailure;
  if (f.atBlock <= 0 || (f.opcode >= 0 && f.opcode != opcode)) return false;
  int n = ++f.seen;
  return n >= f.atBlock && (f.times < 0 || n < f.atBlock + f.times);
}

FrameReply ChipEngine::ReadFrame(Exchange& ex, ChipCore& core, const Descriptor& d,
                                 const OpcodeEntry& entry, std::span<const std::uint8_t> payload) {
  const std::size_t w = static_cast<std::size_t>(d.addressWidth);
  std::uint32_t bytes = 0;
  if (payload.size() == w + 2) {
    // A block read; the count may count words.
    bytes = static_cast<std::uint32_t>(payload[w] | payload[w + 1] << 8);
    bool words = entry.zone >= 0 && d.zones[static_cast<std::size_t>(entry.zone)].wordCount;
    if (words) bytes *= 2;
  } else if (payload.size() == w + 3 && payload[w] == 1 && payload[w + 1] == 0) {
    // A few bytes at an address: 01 00 and a one-byte count.
    bytes = payload[w + 2];
  } else {
    return {kChipBadFrame, {}};
  }
  if (BlockFails(ex, entry.opcode)) return {ex.ArmedFaults().blockFailure.status, {}};
  std::uint32_t address = 0;
  if (!CellAddress(ex, d, entry.zone, Address(payload, d.addressWidth), bytes, address)) return {kChipFailed, {}};
  FrameReply reply;
  reply.status = core.Read(Lpc900ReadZone(d, entry.zone, address), address, bytes, reply.data);
  if (reply.status != kStatusDone) reply.data.clear();
  return reply;
}

FrameReply ChipEngine::SramBlockFrame(Exchange& ex, const Descriptor& d, std::span<const std::uint8_t> payload) {
  // Address and a 16-bit count, as a block read.
  const std::size_t w = static_cast<std::size_t>(d.addressWidth);
  if (payload.size() != w + 2) return {kChipBadFrame, {}};
  std::uint32_t bytes = static_cast<std::uint32_t>(payload[w] | payload[w + 1] << 8);
  if (d.zones[0].wordCount) bytes *= 2;
  FrameReply reply;
  reply.status = SramBlockTest(d, ex.PeekState(), ex.ArmedFaults(), Address(payload, d.addressWidth), bytes, reply.data);
  return reply;
}

FrameReply ChipEngine::ProgramFrame(Exchange& ex, ChipCore& core, const Descriptor& d,
                                    const OpcodeEntry& entry, std::span<const std::uint8_t> payload) {
  const std::size_t w = static_cast<std::size_t>(d.addressWidth);
  if (payload.size() <= w) return {kChipBadFrame, {}};
  if (BlockFails(ex, entry.opcode)) return {ex.ArmedFaults().blockFailure.status, {}};
  const std::span<const std::uint8_t> data = payload.subspan(w);
  std::uint32_t address = 0;
  if (!CellAddress(ex, d, entry.zone, Address(payload, d.addressWidth), data.size(), address)) return {kChipFailed, {}};
  // A DS2460 takes its secrets through zone 3.
  if (d.family == Family::Ds2460 && entry.zone == 3) return {Ds2460StoreSecrets(ex, d, address, data), {}};
  if (d.family == Family::Lpc900 && entry.zone == 3)
    return {core.Program(3, address, Lpc900KeptConfig(d, address, data)), {}};
  return {core.Program(entry.zone, address, data), {}};
}

FrameReply ChipEngine::HandleFrame(Exchange& ex, std::span<const std::uint8_t> frame) {
  const std::uint8_t op = frame[1];
  const std::size_t length = static_cast<std::size_t>(frame[2] | frame[3] << 8);
  const Descriptor* d = Algorithm(ex.PeekState());
  if (!d) {
    NoteUnmodelledAlgorithm(ex);
    return {kStatusRefused, {}};
  }
  if (d->family == Family::Lpc900 && IsLpc900Frame(op)) {
    if (options_.checkFrames && frame.back() != Xor(frame.first(frame.size() - 1))) return {kChipBadFrame, {}};
    return Lpc900Frame(ex, *d, op, frame.subspan(4, length - 1));
  }
  const OpcodeEntry* entry = d->FindOpcode(op);
  if (!entry && op == kFrameChipParams) {
    TakeChipParams(ex, ChipParamBlock(*d, frame, ex.PeekState().chipParams));
    return {kStatusDone, {}};
  }
  if (!entry) {
    ex.NotModelled("frame " + HexNumber(op) + " (no operation of the algorithm as simulated)");
    return {kStatusRefused, {}};
  }
  if (ex.PeekState().socket.defects.refusedFrame == op) return {kChipFailed, {}};
  auto payload = frame.subspan(4, length - 1);
  if (options_.checkFrames) {
    std::uint8_t check = frame.back();
    std::uint8_t expected = Xor(frame.first(frame.size() - 1));
    if (check != expected && !(IsPowerRole(entry->role) && check == 0)) return {kChipBadFrame, {}};
  }
  ChipCore core(*d, ex);
  FrameReply reply;
  switch (entry->role) {
    case Role::PowerOn: reply.status = core.PowerOn(payload, reply.data); break;
    case Role::PowerOff: reply.status = core.PowerOff(); break;
    case Role::Read: return ReadFrame(ex, core, *d, *entry, payload);
    case Role::Program: return ProgramFrame(ex, core, *d, *entry, payload);
    case Role::AuthMac: return Ds2460MacFrame(ex, payload);
    case Role::ReadId: reply.status = core.ReadId(reply.data); break;
    case Role::Erase: reply.status = core.Erase(); break;
    case Role::Protect: reply.status = core.SetProtect(true, payload); break;
    case Role::Unprotect: reply.status = core.SetProtect(false, payload); break;
    case Role::ExtraA:
    case Role::ExtraB:
      if (d->family == Family::Sram) return SramBlockFrame(ex, *d, payload);
      reply.status = core.Canned(entry->role, reply.data);
      break;
    case Role::LogicArm:
    case Role::LogicRelease:
    case Role::LogicMask:
    case Role::LogicLevels:
    case Role::LogicRead:
      reply.status = logic_.Frame(entry->role, ex.PeekState(), ex.ArmedFaults(), payload, reply.data);
      break;
    default: reply.status = kChipCannot; break;
  }
  return reply;
}

bool ChipEngine::FrameIsSecret(const UnitState& state, std::uint8_t opcode) {
  const Descriptor* d = Algorithm(state);
  return d && (IsSecretFrame(*d, opcode) || CarriesPassword(*d, opcode));
}

bool ChipEngine::CommandParamsAreSecret(const UnitState& state, std::uint8_t opcode) {
  const Descriptor* d = Algorithm(state);
  return d && CarriesPassword(*d, opcode);
}

std::shared_ptr<ChipEngine> InstallChipEngine(Unit& unit, ChipEngine::Options options) {
  auto engine = std::make_shared<ChipEngine>(options);
  unit.SetChipEngine(engine);
  return engine;
}

void InstallChipEngines(Simulator& simulator, ChipEngine::Options options) {
  simulator.SetUpEachUnit([options](Unit& unit) { InstallChipEngine(unit, options); });
}

}  // namespace fb::sim

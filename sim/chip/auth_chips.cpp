/*
 * Judges 20-byte codes made from a stored secret, for two families of authentication chip. Both
 * paths lay secret bytes into a 64-byte block, run it through AuthCode and compare the result with
 * the host's bytes. The DS2460 functions take a whole frame and return a status. The DS28E01 runs
 * as a chain of commands: a block must be in the scratchpad before the hash input can be read or a
 * code accepted. Secrets stay in the socket state, while the scratchpad belongs to the caller and
 * outlives one command.
 */
#include "sim/chip/auth_chips.h"

#include <algorithm>

#include "sim/chip/auth_code.h"

namespace fb::sim {

namespace {

constexpr std::size_t kSecretBytes = 8;
constexpr std::size_t kDs2460Secrets = 3;
// Where the DS2460's secrets begin in its configuration zone (the selector follows them).
constexpr std::uint64_t kDs2460SecretsAt = 8;
// 23 bytes in all: the selector is at index 2 and the code starts at index 3.
constexpr std::size_t kMacPayload = 3 + kAuthCodeBytes;
constexpr std::uint32_t kPageBytes = 32;
constexpr std::size_t kIdBytes = 5;
constexpr std::size_t kBlockBytes = 8;

// Bytes past the stored secret count as zero, so a short or empty secret still fills its places in
// the block.
std::uint8_t SecretByte(const SocketState& socket, std::size_t at) {
  return at < socket.secret.size() ? socket.secret[at] : 0;
}

// A one-block message of 55 bytes as the chips hash it: its padding and bit length close it.
void CloseBlock(std::array<std::uint8_t, kAuthBlockBytes>& block) {
  // 55 bytes are 440 bits, 0x1B8, hence 01 B8 at the end. Bytes 56 to 61 are not touched here and
  // must already be zero, which callers ensure by starting from a zeroed block.
  block[55] = 0x80;
  block[62] = 0x01;
  block[63] = 0xB8;
}

// The zone a DS28E01 block command addresses: its entry's own, or the one holding the address
// among the zones without an entry of their own.
int AuthZone(const Descriptor& d, const OpcodeEntry& entry, std::uint32_t address) {
  if (entry.zone >= 0) return entry.zone;
  for (int k = 0; k < kDescriptorZones; ++k) {
    const ZoneBehaviour& z = d.zones[static_cast<std::size_t>(k)];
    if (!z.present || address < z.begin || address > z.end) continue;
    // A zone with its own entry for this role is left to that entry, so a shared command cannot
    // reach it by address.
    bool own = std::any_of(d.opcodes.begin(), d.opcodes.end(),
                           [&](const OpcodeEntry& e) { return e.role == entry.role && e.zone == k; });
    if (!own) return k;
  }
  return -1;
}

}  // namespace

FrameReply Ds2460MacFrame(Exchange& ex, std::span<const std::uint8_t> payload) {
  if (std::uint8_t supply = ChipSupply(ex); supply != kStatusDone) return {supply, {}};
  const UnitState& peek = ex.PeekState();
  if (payload.size() != kMacPayload) return {kChipBadFrame, {}};
  const std::uint8_t selector = payload[2];
  // Selector 2 gives offset 8, selector 3 gives 16, and any other value gives 0.
  const std::size_t first = (selector == 2 || selector == 3 ? selector - 1u : 0u) * kSecretBytes;
  std::array<std::uint8_t, kAuthBlockBytes> block{};
  for (std::size_t i = 0; i < 4; ++i) {
    // The secret is split: its first half opens the block and its second half goes to bytes
    // 48..51. Everything between them stays zero.
    block[i] = SecretByte(peek.socket, first + i);
    block[48 + i] = SecretByte(peek.socket, first + 4 + i);
  }
  CloseBlock(block);
  auto code = AuthCode(block);
  bool match = std::equal(code.begin(), code.end(), payload.begin() + 3);
  return {match ? kStatusDone : kChipFailed, {}};
}

std::uint8_t Ds2460StoreSecrets(Exchange& ex, const Descriptor& d, std::uint32_t address,
                                std::span<const std::uint8_t> data) {
  ChipCore core(d, ex);
  // For a program, CheckRange tests only the start address, the locks and the supply; the loop
  // below drops whatever falls outside the secrets.
  if (std::uint8_t s = core.CheckRange(3, address, data.size(), true); s != kStatusDone) return s;
  SocketState& socket = ex.State().socket;
  const std::uint64_t room = kDs2460Secrets * kSecretBytes;
  // Only ever grown, with zeros, so a frame that carries part of the secrets leaves the others as
  // they were.
  if (socket.secret.size() < room) socket.secret.resize(room, 0);
  // Bytes before the secrets and the selector after them are not kept.
  const std::uint64_t at = address - d.zones[3].FirstByte();
  for (std::uint64_t i = 0; i < data.size(); ++i) {
    // A frame of 8 bytes at zone offset 4 covers offsets 4 to 11; only the last four are kept, as
    // secret bytes 0 to 3.
    const std::uint64_t to = at + i;
    if (to >= kDs2460SecretsAt && to < kDs2460SecretsAt + room)
      socket.secret[static_cast<std::size_t>(to - kDs2460SecretsAt)] = data[static_cast<std::size_t>(i)];
  }
  return kStatusDone;
}

std::array<std::uint8_t, 64> Ds28e01HashInput(Exchange& ex, const Descriptor& d,
                                              const AuthScratchpad& scratch) {
  const SocketState& socket = ex.PeekState().socket;
  std::array<std::uint8_t, kAuthBlockBytes> block{};
  for (std::size_t i = 0; i < 4; ++i) {
    block[i] = SecretByte(socket, i);
    block[51 + i] = SecretByte(socket, 4 + i);
  }
  // The memory page that holds the block, as it is before the write.
  const ZoneBehaviour& z = d.zones[static_cast<std::size_t>(scratch.zone)];
  // Rounds down to the 32-byte page, so 0x48 gives 0x40, but not below the zone's start. If the
  // zone ends inside the page, inZone shortens the read and the rest of the page's slot stays
  // zero.
  const std::uint32_t page = std::max(z.begin, scratch.address / kPageBytes * kPageBytes);
  const std::uint32_t inZone = std::min<std::uint32_t>(kPageBytes, z.end - page + 1);
  ChipCore(d, ex).ReadAt(scratch.zone, page, 0, std::span(block).subspan(4, inZone));
  std::copy(scratch.data.begin(), scratch.data.end(), block.begin() + 36);
  block[44] = static_cast<std::uint8_t>(scratch.address);
  block[45] = static_cast<std::uint8_t>(scratch.address >> 8);
  // A chip ID shorter than five bytes leaves zeros behind it; a longer one is cut.
  for (std::size_t i = 0; i < kIdBytes && i < socket.id.size(); ++i) block[46 + i] = socket.id[i];
  CloseBlock(block);
  return block;
}

void Ds28e01Command(Exchange& ex, const Descriptor& d, const OpcodeEntry& entry,
                    std::optional<AuthScratchpad>& scratch) {
  const Command& c = ex.command();
  const std::uint32_t length = c.ParamU32(0);
  const std::uint32_t address = c.ParamU32(4);
  const bool in = c.DataPipe() == kBulkInPipe;
  if (!c.HasDataPhase()) {
    ex.Answer(kStatusRefused);
    return;
  }
  if (std::uint8_t supply = ChipSupply(ex); supply != kStatusDone) {
    ex.Answer(supply);
    return;
  }
  // A case that accepts its command returns by itself. Each break leads to the single kChipFailed
  // at the end, with no data phase started.
  switch (entry.role) {
    case Role::AuthLoadSecret:
      if (in || length != kSecretBytes) break;
      ex.Answer(kStatusDone);
      ex.ReceiveOut(length, [](Exchange& done, std::vector<std::uint8_t>& secret) {
        done.State().socket.secret = secret;
        done.Answer(kStatusDone);
      }, true);
      return;
    case Role::AuthWriteBlock: {
      const int zone = AuthZone(d, entry, address);
      // Zone, bounds and locks are tested before data is taken, so a block that could not be
      // programmed never reaches the scratchpad.
      if (in || length != kBlockBytes || zone < 0 ||
          ChipCore(d, ex).CheckRange(zone, address, kBlockBytes, true) != kStatusDone)
        break;
      ex.Answer(kStatusDone);
      // The zone and address are copied, but scratch is held by reference and has to live until
      // the data arrives. A new block replaces the earlier one.
      ex.ReceiveOut(length, [&scratch, zone, address](Exchange& done, std::vector<std::uint8_t>& data) {
        AuthScratchpad pad;
        pad.zone = zone;
        pad.address = address;
        std::copy(data.begin(), data.end(), pad.data.begin());
        scratch = pad;
        done.Answer(kStatusDone);
      });
      return;
    }
    case Role::AuthReadHash: {
      // Reading the hash input leaves the scratchpad filled, so the write-code command can follow.
      if (!in || length != kAuthBlockBytes || !scratch) break;
      auto block = Ds28e01HashInput(ex, d, *scratch);
      ex.Answer(kStatusDone);
      ex.SendIn(block, true);
      ex.AnswerWhenRead(kStatusDone);
      return;
    }
    case Role::AuthWriteCode:
      if (in || length != kAuthCodeBytes || !scratch) break;
      ex.Answer(kStatusDone);
      // The descriptor is captured by value because the callback may run after this function has
      // returned. The block is built again at that moment, so a code made before the page or
      // secret changed no longer matches.
      ex.ReceiveOut(length, [d, &scratch](Exchange& done, std::vector<std::uint8_t>& code) {
        auto expected = AuthCode(Ds28e01HashInput(done, d, *scratch));
        std::uint8_t status = kChipFailed;
        if (std::equal(expected.begin(), expected.end(), code.begin()))
          status = ChipCore(d, done).Program(scratch->zone, scratch->address, scratch->data);
        // Emptied after a wrong code too, so each attempt needs its own write-block command first.
        scratch.reset();
        done.Answer(status);
      }, true);
      return;
    default: break;
  }
  ex.Answer(kChipFailed);
}

bool IsSecretFrame(const Descriptor& d, std::uint8_t opcode) {
  const OpcodeEntry* entry = d.FindOpcode(opcode);
  if (!entry) return false;
  if (entry->role == Role::AuthMac) return true;
  // On a DS2460 the secrets arrive as ordinary program frames, which only the entry's zone tells
  // apart from other programming.
  return d.family == Family::Ds2460 && entry->role == Role::Program && entry->zone == 3;
}

}  // namespace fb::sim

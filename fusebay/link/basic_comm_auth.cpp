// The authentication chips: the DS2460's secret confirmation and the DS28E01's coded block
// writes. Every secret byte comes from the user's buffer (zone 3); copies are wiped once used.

#include <algorithm>
#include <array>
#include <vector>

#include "fusebay/link/basic_comm.h"
#include "fusebay/link/frame_builder.h"
#include "fusebay/link/sha1_transform.h"

namespace fb {

namespace {

constexpr std::uint8_t kMacFrame = 0x3C;
constexpr int kMacTimeoutMs = 1000;
// Zone 3 of a DS2460: three 8-byte secrets from offset 8, the selector after them.
constexpr std::uint32_t kSecretsOffset = 8;
constexpr std::size_t kSecretsAndSelector = 25;
constexpr std::size_t kSecretBytes = 8;

// DS28E01: command opcodes (zone 3 has its own for the block steps) and sizes.
constexpr int kLoadSecret = 0x4E;
constexpr int kWriteBlock = 0x4A;
constexpr int kReadHash = 0x48;
constexpr int kWriteCode = 0x4C;
constexpr int kAuthTimeoutMs = 3000;
constexpr std::size_t kBlockBytes = 8;

// A block hashed for the chips: the secret's halves at 0 and 48, then the fixed end of a
// 55-byte message.
std::array<std::uint8_t, kSha1BlockBytes> SecretBlock(std::span<const std::uint8_t> secret) {
  std::array<std::uint8_t, kSha1BlockBytes> block{};
  std::copy_n(secret.begin(), 4, block.begin());
  std::copy_n(secret.begin() + 4, 4, block.begin() + 48);
  block[55] = 0x80;
  block[62] = 0x01;
  block[63] = 0xB8;
  return block;
}

}  // namespace

int CBasicComm::Ds2460SecretNumber(std::uint8_t selector) {
  if (selector == 0) return 0;
  return selector == 2 || selector == 3 ? selector : 1;
}

ErrorCode CBasicComm::Ds2460Mac(bool& match) {
  match = false;
  std::array<std::uint8_t, kSecretsAndSelector> zone3{};
  std::array<std::uint8_t, kSha1BlockBytes> block{};
  std::array<std::uint8_t, kSha1CodeBytes> code{};
  SecretWipe wipeZone3(zone3), wipeBlock(block), wipeCode(code);
  if (!app_.zones || !app_.zones->GetData(3, kSecretsOffset, kSecretsAndSelector, zone3.data()))
    return ec::BadRequest;
  const std::uint8_t selector = zone3[kSecretsAndSelector - 1];
  // No secret chosen for use: none was written, and there is nothing to confirm.
  if (selector == 0) return ec::NoSecretInUse;
  const std::size_t first = static_cast<std::size_t>(Ds2460SecretNumber(selector) - 1) * kSecretBytes;
  block = SecretBlock(std::span(zone3).subspan(first, kSecretBytes));
  Sha1Transform(block, code);
  std::vector<std::uint8_t> payload{0x00, 0x00, selector};
  payload.insert(payload.end(), code.begin(), code.end());
  auto frame = link::BuildFrame(kMacFrame, payload, false);
  WipeSecret(payload);
  std::array<std::uint8_t, 64> reply{};
  ErrorCode r = transport_.ExchangeFrame(frame, reply, kMacTimeoutMs);
  WipeSecret(frame);
  if (r) return r;
  match = reply[1] == link::kStatusDone;
  return ec::Ok;
}

bool CBasicComm::AuthExchange(int opcode, bool dataIn, std::uint32_t address,
                              std::span<std::uint8_t> data) {
  tgCommandPacket packet = link::DataCommand(opcode, dataIn ? link::kPipeBulkIn : link::kPipeBulkOut,
                                             static_cast<std::uint32_t>(data.size()), address);
  tgStatusPacket status{};
  if (Transact(DeviceIndex(), packet, status, 16, kAuthTimeoutMs) || status[2] != link::kStatusDone) return false;
  const int n = static_cast<int>(data.size());
  const int moved = dataIn ? Link().ReadDataFromUsb(DeviceIndex(), link::kPipeBulkIn, data.data(), n, kAuthTimeoutMs)
                           : Link().WriteDataToUsb(DeviceIndex(), link::kPipeBulkOut, data.data(), n,
                                                   kAuthTimeoutMs, 1, 0, 0);
  if (moved != n) return false;
  status.fill(0);
  return ReadStatus(DeviceIndex(), status, kAuthTimeoutMs) == ec::Ok && status[2] == link::kStatusDone;
}

ErrorCode CBasicComm::ProgramDs28e01(int zone, std::uint32_t start, std::uint32_t length, IProgress* bar) {
  if (zone < 0 || zone >= kZoneCount || !app_.zones) return ec::BadRequest;
  const tgZoneInfo& z = Chip().Zone[static_cast<std::size_t>(zone)];
  // A zone that ends inside a block would leave its last bytes unwritten.
  if (z.Size < 0 || z.Size % static_cast<int>(kBlockBytes) != 0) return ec::BadRequest;
  // Only the blocks the range touches: the chip's bytes outside them stay as they are.
  const ZoneSpan span = WrittenSpan(Chip().Capabilities, {start, length}, static_cast<std::uint32_t>(z.Size));
  const int firstBlock = static_cast<int>(span.start / kBlockBytes);
  const int blocks = static_cast<int>(std::min<std::uint64_t>(std::uint64_t{span.start} + span.length,
                                                              static_cast<std::uint64_t>(z.Size)) /
                                      kBlockBytes);
  std::array<std::uint8_t, kSecretBytes> secret{};
  std::array<std::uint8_t, kSha1BlockBytes> hashInput{};
  std::array<std::uint8_t, kSha1CodeBytes> code{};
  // Zone 3 starts with the secret too.
  std::vector<std::uint8_t> data(static_cast<std::size_t>(z.Size));
  SecretWipe wipeSecret(secret), wipeInput(hashInput), wipeCode(code), wipeData(data);
  if (!app_.zones->GetData(3, 0, kSecretBytes, secret.data())) return ec::BadRequest;
  if (!data.empty() && !app_.zones->GetData(zone, 0, static_cast<std::uint32_t>(data.size()), data.data()))
    return ec::BadRequest;

  auto lock = LockLink();
  if (!AuthExchange(kLoadSecret, false, 0, secret)) return ec::Program;
  const bool configuration = zone == 3;
  const int step = configuration ? 1 : 0;  // zone 3 opcodes follow the others'
  for (int b = std::max(firstBlock, configuration ? 1 : 0); b < blocks; ++b) {
    // Block 0 of zone 3 holds the secret, block 2 is not written.
    if (configuration && b == 2) continue;
    const std::uint32_t offset = static_cast<std::uint32_t>(b) * kBlockBytes;
    const std::uint32_t address = zone == 1 || zone == 2 ? offset : static_cast<std::uint32_t>(z.Begin) + offset;
    if (!AuthExchange(kWriteBlock + step, false, address, std::span(data).subspan(offset, kBlockBytes)) ||
        !AuthExchange(kReadHash + step, true, offset, hashInput))
      return ec::Program;
    Sha1Transform(hashInput, code);
    if (!AuthExchange(kWriteCode + step, false, address, code)) return ec::Program;
    if (bar) bar->AddProgress(static_cast<std::int32_t>(kBlockBytes));
  }
  return ec::Ok;
}

}  // namespace fb

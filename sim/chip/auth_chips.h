#pragma once
// The two authentication-chip families of the simulated programmer. Their secrets live in the
// socket (SocketState::secret) and never travel back to the host; the wire phases that carry a
// secret, or a code made from one, are masked in the traffic log.
//
// DS2460 (family ds2460, old protocol): programming zone 3 stores the three 8-byte secrets
// (zone 3 bytes 0..23; what follows is not kept). The auth-mac frame (payload 00 00 selector
// code[20]) is answered 0xA0 when the code is the one the chip makes from the selected secret
// (selector 2 and 3 pick the second and third, any other the first), else 0xE1.
//
// DS28E01 (family ds28e01, new protocol; each command: first status, data phase, closing status):
//   auth-load-secret  data out, 8 bytes: the chip's secret.
//   auth-write-block  data out, 8 bytes at the parameter address: into the scratchpad.
//   auth-read-hash    data in, 64 bytes: the block the chip hashes for the scratchpad's write:
//                     secret 0..3, the 32-byte memory page, the scratchpad, the address (2 bytes),
//                     the chip ID (5 bytes), secret 4..7, then 0x80, zeros and 01 B8.
//   auth-write-code   data out, 20 bytes: the scratchpad is written to memory only when they are
//                     the code of that block; the closing status is 0xA0, else 0xE1.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/chip/chip_core.h"
#include "sim/core/chip_engine.h"

namespace fb::sim {

// What a DS28E01 holds between the write-block and write-code commands.
struct AuthScratchpad {
  int zone = -1;
  std::uint32_t address = 0;
  std::array<std::uint8_t, 8> data{};
};

// The DS2460's check of a host's code.
FrameReply Ds2460MacFrame(Exchange& exchange, std::span<const std::uint8_t> payload);
// A zone 3 program frame of a DS2460: the secrets from address on.
std::uint8_t Ds2460StoreSecrets(Exchange& exchange, const Descriptor& d, std::uint32_t address,
                                std::span<const std::uint8_t> data);
// One DS28E01 command with its data phase.
void Ds28e01Command(Exchange& exchange, const Descriptor& d, const OpcodeEntry& entry,
                    std::optional<AuthScratchpad>& scratch);
// The 64 bytes a DS28E01 hashes to write the scratchpad (exposed for tests).
std::array<std::uint8_t, 64> Ds28e01HashInput(Exchange& exchange, const Descriptor& d,
                                              const AuthScratchpad& scratch);
// True for the frames of an algorithm whose bytes carry a secret or a code made from one.
bool IsSecretFrame(const Descriptor& d, std::uint8_t opcode);

}  // namespace fb::sim

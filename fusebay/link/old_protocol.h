#pragma once
// COldProtocol, the old-protocol transfers: every chip operation is a frame (0x12, opcode,
// length, payload, check byte) carried by a command, and its reply frame's byte 1 decides (0xA0
// done). Zone work runs block loops: one read or write frame per block, one retry per block,
// cancel between blocks, progress and the message pump once per block.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "fusebay/link/chip_data_rules.h"
#include "fusebay/link/chip_protocol.h"
#include "fusebay/link/link_state.h"
#include "fusebay/link/link_transport.h"

namespace fb {

inline constexpr int kMaxFrameLength = 2048;  // length field of a frame a caller builds

class COldProtocol final : public IChipProtocol {
 public:
  COldProtocol(AppContext& app, CLinkState& state, CLinkTransport& transport, CChipDataRules& rules)
      : app_(app), state_(state), transport_(transport), rules_(rules) {}
  COldProtocol(const COldProtocol&) = delete;
  COldProtocol& operator=(const COldProtocol&) = delete;

  // --- single operations (IChipProtocol) ---
  ErrorCode PowerOn(bool force, const std::uint8_t* data, int length) override;
  ErrorCode PowerOff(bool force) override;
  ErrorCode PowerOnNow(const std::uint8_t* data, int length) override;
  ErrorCode PowerOffNow() override;
  ErrorCode Protect() override;
  ErrorCode Unprotect() override;
  ErrorCode Erase() override;
  ErrorCode ReadId(std::string* idText) override;
  ErrorCode StatusBlock(std::span<std::uint8_t> reply) override;
  ErrorCode SimpleCommand(int opcode, int timeoutMs, std::span<std::uint8_t> reply) override;
  // Sent as stored: the block's last byte stands where the check byte would.
  ErrorCode SendChipParameters(std::span<const std::uint8_t> block) override;

  // --- frames of its own ---
  // A frame the caller built (0x12, opcode, length, payload); the check byte is written here.
  ErrorCode SendFrame(std::span<std::uint8_t> frame, std::span<std::uint8_t> reply, int timeoutMs);
  // count (1..255) bytes at a device address with zone 3's read opcode; on success they start
  // reply. 0x91006 when the programmer refuses or sends fewer, 0x91003 on the link.
  ErrorCode ReadAtAddress(int address, int count, std::span<std::uint8_t> reply);
  // One read frame with the opcode of selector 0..5 (zone slots, then the chip's two extra
  // reads); on success the length data bytes start the reply buffer.
  ErrorCode ReadBlock(int address, int length, std::uint8_t selector, std::span<std::uint8_t> reply);
  // One write frame of length bytes of source, padded as the zone's "MultipleOf" option says.
  ErrorCode WriteBlock(int address, int length, std::uint8_t zone, const std::uint8_t* source);

  // --- block loops (IChipProtocol's zone work and the plain read) ---
  // Reads length bytes at address + offset with the opcode of selector 0..5, block by block into
  // destination, which ends holding the last block's reply (or, after a failure, its raw reply).
  ErrorCode ReadBlocks(int address, unsigned length, std::span<std::uint8_t> destination,
                       std::uint8_t selector, IProgress* bar, int offset);
  ErrorCode WriteRange(int zone, unsigned start, unsigned length, const std::uint8_t* source,
                       IProgress* bar, unsigned base) override;
  ErrorCode ReadRange(int zone, unsigned start, int length, std::uint8_t* destination,
                      IProgress* bar, int base) override;
  ErrorCode BlankCheckRange(int zone, int start, int length, tgBlankResult* list, IProgress* bar,
                            bool stopAtFirst, int base) override;
  ErrorCode VerifyRange(int zone, int start, int length, const std::uint8_t* expected,
                        tgVerifyResult* list, IProgress* bar, bool stopAtFirst, int base) override;

 private:
  // A frame without payload (or with the given one) judged by reply byte 1: 0 or failCode.
  ErrorCode SimpleFrame(int opcode, std::span<const std::uint8_t> payload, bool zeroCheck,
                        int timeoutMs, ErrorCode failCode, std::span<std::uint8_t> reply);
  struct BlockWork;
  ErrorCode RunBlockLoop(const BlockWork& work);
  // One block of the loop; after a failed exchange the link is brought back in step.
  ErrorCode SendInStep(const BlockWork& work, std::uint32_t address, std::uint32_t offset, int n);
  // The loop of the read side: blocks read with the zone's read frames into scratch.
  BlockWork ReadWork(int zone, std::uint32_t address, std::uint32_t length, int block,
                     IProgress* bar, std::vector<std::uint8_t>& scratch);

  AppContext& app_;
  CLinkState& state_;
  CLinkTransport& transport_;
  CChipDataRules& rules_;
  std::vector<std::uint8_t> replyScratch_;  // frame replies of the block frames
};

}  // namespace fb

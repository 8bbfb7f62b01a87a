#pragma once
// IChipProtocol: the chip operations as one wire form carries them. The old protocol sends each
// as a frame (COldProtocol), the new protocol as a command packet with a bulk data phase
// (CNewProtocol). CBasicComm picks the form of each operation from the protocol choice made when
// the chip was set and hands the operation over; what happens around it for a chip family stays
// in CBasicComm.
//
// Results: 0, the operation's own code, or a transport code (0x91003 for a failed transfer).

#include <cstdint>
#include <span>
#include <string>

#include "base/error_codes.h"
#include "fusebay/common/link_options.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/range_types.h"

namespace fb {

// How long either protocol waits for the unit to take a chip's parameter block.
inline constexpr int kChipParamsTimeoutMs = 1000;

// The power steps of one operation are left out for chips that keep their power for the whole
// run, and, unless forced, for chips powered once.
inline bool SkipsPowerStep(const ChipOptionsGroup& options, bool force) {
  return (!force && options.PowerOnlyOneTime) || options.NoPowerOnInProcedure;
}

class IChipProtocol {
 public:
  virtual ~IChipProtocol() = default;

  // --- single operations ---
  // The power steps of one operation (0 without sending where SkipsPowerStep says so). data
  // (length bytes) is the power-on's data; null: the buffer's power-on range.
  virtual ErrorCode PowerOn(bool force, const std::uint8_t* data, int length) = 0;
  virtual ErrorCode PowerOff(bool force) = 0;
  // The power steps themselves, whatever the power options say.
  virtual ErrorCode PowerOnNow(const std::uint8_t* data, int length) = 0;
  virtual ErrorCode PowerOffNow() = 0;
  virtual ErrorCode Protect() = 0;
  virtual ErrorCode Unprotect() = 0;
  virtual ErrorCode Erase() = 0;
  // idText may be null; otherwise it receives the ID read, "1E 05 " style.
  virtual ErrorCode ReadId(std::string* idText) = 0;
  // The power-on opcode without data; reply gets the programmer's answer.
  virtual ErrorCode StatusBlock(std::span<std::uint8_t> reply) = 0;
  // The bare opcode with its time-out; reply gets the programmer's answer.
  virtual ErrorCode SimpleCommand(int opcode, int timeoutMs, std::span<std::uint8_t> reply) = 0;
  // The chip's parameter block (not empty), as the chip record holds it.
  virtual ErrorCode SendChipParameters(std::span<const std::uint8_t> block) = 0;

  // --- zone work with the zone slot's opcodes; device address of the first byte start + base.
  // The caller's data is never written to. ---
  virtual ErrorCode WriteRange(int zone, unsigned start, unsigned length, const std::uint8_t* source,
                               IProgress* bar, unsigned base) = 0;
  virtual ErrorCode ReadRange(int zone, unsigned start, int length, std::uint8_t* destination,
                              IProgress* bar, int base) = 0;
  // 0x91008 with the differences in list.
  virtual ErrorCode BlankCheckRange(int zone, int start, int length, tgBlankResult* list,
                                    IProgress* bar, bool stopAtFirst, int base) = 0;
  // 0x91009 with the differences in list.
  virtual ErrorCode VerifyRange(int zone, int start, int length, const std::uint8_t* expected,
                                tgVerifyResult* list, IProgress* bar, bool stopAtFirst,
                                int base) = 0;
};

}  // namespace fb

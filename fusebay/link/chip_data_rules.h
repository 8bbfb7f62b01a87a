#pragma once
// CChipDataRules: what the chip record and the data buffer say about the bytes of a transfer,
// whichever protocol carries it: the difference lists of blank check and verify with the
// exclusions the chip record switches on, the zones and ranges left untouched, the ID match and
// the power-on bytes.

#include <cstdint>
#include <string>
#include <vector>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/link/link_state.h"
#include "fusebay/link/range_types.h"

namespace fb {

class CChipDataRules {
 public:
  // Reads the state's chip record; keeps the verify settings.
  CChipDataRules(AppContext& app, CLinkState& state) : app_(app), state_(state) {}

  // Difference collection; true while the list holds no entry.
  bool CollectBlankDifferences(std::uint8_t* data, int count, tgBlankResult* list, int address,
                               int index);
  bool CollectVerifyDifferences(const std::uint8_t* read, const std::uint8_t* expected, int count,
                                tgVerifyResult* list, int address, int index);
  // 1 when the zone is not to be touched ("MotoUnUsedZone"); otherwise replaces the bytes of the
  // "MotoNRBVBlock" ranges in block by the buffer's and returns 0.
  char ApplyUnusedZones(int zone, int address, int count, std::uint8_t* block);
  void ParseNoVerifyList(const std::string& option);
  // Device addresses verify skips while NoVerifyActive; the first negative entry ends the list.
  const NoVerifyTable& NoVerifyList() const { return noVerifyList_; }
  bool NoVerifyActive() const { return noVerifyActive_; }
  void SetNoVerifyList(const NoVerifyTable& list) { noVerifyList_ = list; }
  void SetNoVerifyActive(bool on) { noVerifyActive_ = on; }
  // The next verify comparison goes through masks; cleared by it.
  bool MaskedVerify() const { return maskedVerify_; }
  void SetMaskedVerify(bool on) { maskedVerify_ = on; }
  // Bytes read from the chip against the record's ID patterns.
  bool MatchId(const std::uint8_t* bytes, int count) const;
  // The chip's security byte (zone 3's Begin) is programmed and compared with its own value.
  bool SecurityByteKey() const;

  // The power-on data the power-on sends when the caller gives none: the power-on range of the
  // buffer, or (with motorolaRange, frames only) the MCU range; 0x91001 when the buffer cannot
  // supply the range the chip asks for.
  ErrorCode PowerOnDataFromBuffer(std::vector<std::uint8_t>& data, bool motorolaRange);
  // The caller's power-on data (length bytes) when it gives some, else the buffer's.
  ErrorCode PowerOnData(const std::uint8_t* data, int length, bool motorolaRange,
                        std::vector<std::uint8_t>& out);
  // The power-on data of the chip families that make their own; empty for the others. 0x91001
  // when the buffer cannot supply it.
  ErrorCode PowerOnDataForFamily(std::vector<std::uint8_t>& data);

 private:
  AppContext& app_;
  CLinkState& state_;
  NoVerifyTable noVerifyList_{};
  bool noVerifyActive_ = false;
  bool maskedVerify_ = false;
};

}  // namespace fb

#pragma once
// SRAM test with the chip's own algorithm: a bus test (the programmer checks the address and data
// lines at power-on and names the first faulty one) and a space test over a byte range, block by
// block, quick or deep, that reports the first failing address.

#include <cstdint>
#include <string>
#include <string_view>

#include "fusebay/common/app_context.h"
#include "fusebay/common/colors.h"
#include "base/error_codes.h"
#include "fusebay/common/sinks.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/operations/code_range.h"

namespace fb {

inline constexpr std::size_t kSramReplyBytes = 2048;
inline constexpr std::uint8_t kSramDataLineFault = 0xB1;
inline constexpr std::uint8_t kSramAddressLineFault = 0xB2;
inline constexpr std::uint8_t kSramSelectorDeep = 4;
inline constexpr std::uint8_t kSramSelectorQuick = 5;

// The byte range of a test.
struct SramRange {
  std::uint32_t begin = 0;
  std::uint32_t length = 0;
  // No byte of the chip in it: the test is refused for this reason; cut: cutLine says where it lies.
  ErrorCode refusal = ec::Ok;
  std::string cutLine;
  bool operator==(const SramRange&) const = default;
};

// The range of the two address fields (hexadecimal, empty = 0) by the rule every code range
// follows (FitCodeRange): the smaller one first, a range with no address of zone 0 refused, one
// that reaches past either end cut there, both doubled for a word zone. Addresses are unsigned:
// "FFFFFFFF" is the top of the address space, not -1.
SramRange SramTestRange(const tgZoneInfo& zone0, std::string_view beginText, std::string_view endText);
// Progress steps of a space test: one per block, the remainder one more.
std::int32_t SramProgressSteps(std::uint32_t length, int blockSize);
// The first failing address of a refused block reply (byte 2-3 length = payload + 1, payload
// from byte 4, little-endian in at most 4 bytes).
std::uint32_t SramFailingAddress(const std::uint8_t* reply, std::size_t size);

// The test needs an SRAM's memory zone (ChipTestOf): any other chip is refused, and the status
// line says so. True when it refused; nothing has been sent then.
bool RefuseSramTest(const CBasicInfo& chip, IStatusLine& bar);

struct SramField {
  std::string text;
  TColor colour = clBlack;
};

class CSramTest {
 public:
  CSramTest(AppContext& app, CBasicComm& comm, const CBasicInfo& chip, IStatusLine& bar, IProgress& progress);

  // The result fields: address lines, data lines, memory space.
  SramField Adr, Data, Space;
  // The success line's time text after a passed test.
  std::string TimeText;

  // Slot of zone 0 for the range, then the tests; the chip is powered off whatever happened. A
  // chip that is no SRAM is refused (BadRequest) before anything is sent.
  // The programmer's light is busy during the run, then 0 (passed, cancelled) or 2 (failed).
  [[nodiscard]] ErrorCode Run(const SramRange& range, bool quick);
  [[nodiscard]] ErrorCode RunTests(const SramRange& range, bool quick);
  [[nodiscard]] ErrorCode BusTest();
  [[nodiscard]] ErrorCode SpaceTest(const SramRange& range, bool quick);

 private:
  void ReportError(ErrorCode code);

  AppContext& app_;
  CBasicComm& comm_;
  const CBasicInfo& chip_;
  IStatusLine& bar_;
  IProgress& progress_;
};

}  // namespace fb

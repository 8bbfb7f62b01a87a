#pragma once
// The chip catalogue (index.dvx, data.dvf) and algorithm-file readers behind CBasicInfo::LoadChip,
// and the small helpers that go with the record's texts. All three files are sequences of
// NUL-terminated GBK strings that begin with the signature string.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/common/app_context.h"
#include "base/error_codes.h"
#include "fusebay/common/link_options.h"
#include "fusebay/link/basic_info.h"

namespace fb {

// The last catalogue error (ec::AlgorithmMissing .. ec::CatalogRecords). LoadChip and
// ReadAlgorithmHeader clear it when they start, so a caller never sees a stale code.
extern ErrorCode CatalogError;

inline constexpr std::string_view kCatalogSignature = "Orv Programmer";
inline constexpr std::size_t kSignatureBytes = kCatalogSignature.size() + 1;
inline constexpr std::size_t kMaxCatalogString = 4095;  // index.dvx and data.dvf
inline constexpr std::size_t kMaxHeaderString = 32767;  // algorithm headers
inline constexpr std::size_t kMaxCodeBlock = 16384;
inline constexpr std::size_t kMaxParamBlock = 7074;
inline constexpr std::size_t kMinAlgorithmFile = 16;
inline constexpr int kTagCodeBlock = 3721;
inline constexpr int kTagParamBlock = 4832;
inline constexpr int kTagProgram1Opcode = 565;

inline constexpr std::string_view kPowerOnParameter = "POWERON_PARAMETER";

// The speed-notice mode of a tag-21 key: 0 "Hispeed", 1 "Lowspeed", -1 none.
int SpeedNoticeMode(std::string_view specialKey);

// "POWERON_PARAMETER <begin>-<end>" (hexadecimal) into the power-on range. False, range
// unchanged, when either part is not hexadecimal.
bool ParsePowerOnParameter(std::string_view option, PowerOnParameterGroup& range);
// True when one of the "&"-separated items equals word (items as they stand; an empty text holds
// one empty item).
bool ListContains(std::string_view list, std::string_view word);
// Appends the "&"-separated items; empty items before an "&" are kept, an empty last item is not.
void SplitList(std::string_view list, std::vector<std::string>& items);
// Header time-out value to milliseconds: bits 0-23 count, bits 24-27 unit.
int ScaleTimeout(int value);

// Where the index places a chip's record.
struct IndexHit {
  std::string chipName;  // UTF-8
  int length = 0;
  int offset = 0;
};

// The byte-level readers under the file readers; they never read outside the given bytes.
// FindInIndexBytes: 0 with hit empty when the chip is not listed, ec::CatalogIndex for an index
// that is not one. Names are UTF-8.
ErrorCode FindInIndexBytes(std::string_view index, const std::string& chipName,
                           const std::string& maker, std::optional<IndexHit>& hit);
// Every token/value pair of an index after its signature, as GBK bytes, line breaks between pairs
// passed over; pair returns false to stop early. ec::CatalogIndex for an index that is not one: no
// signature, or a string without its NUL or longer than a catalogue string. A last token without
// a value ends the walk.
ErrorCode WalkIndexPairs(std::string_view index,
                         const std::function<bool(std::string_view token, std::string_view value)>& pair);
// Fills header as ReadAlgorithmHeader does: 0, ec::AlgorithmInvalid for a file that is not an
// algorithm file. header is unspecified after a failure.
ErrorCode ParseAlgorithmHeaderBytes(std::string_view file, tgOvInfor& header);
// The whole algorithm file of that name in the model's algorithm folder: ec::AlgorithmMissing
// when it is not there (or the name is not a bare file name), ec::AlgorithmInvalid when it is too
// large to be one.
ErrorCode ReadAlgorithmFileBytes(const AppContext& ctx, const std::string& fileName,
                                 std::string& bytes);
// The code block (tag 3721) and parameter block (tag 4832) of an algorithm file, as views into
// file; empty when the file has none. ec::AlgorithmInvalid when a block passes the end of the file
// or its limit, or the file is not an algorithm file.
ErrorCode ReadAlgorithmBlocks(std::string_view file, std::string_view& code, std::string_view& params);

}  // namespace fb

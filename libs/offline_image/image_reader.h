#pragma once
// The strict reader of offline-project images: every record, section, menu entry and step is
// decoded, and every offset and length is checked against the image before it is used. A fault
// leaves the output undefined and says what was wrong and where.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "libs/offline_image/image_format.h"

namespace fb::offline {

enum class [[nodiscard]] ImageFault : std::uint8_t {
  None = 0,
  Empty,              // no byte, or the list starts with its end mark
  RecordTruncated,    // a record runs past the image
  NoEndMark,          // the record list is not closed
  BadRecordLength,    // a record's value has the wrong length for its type
  DuplicateRecord,    // a record type that may appear once appears twice
  BadText,            // a text is not terminated, or holds a 0 inside
  SectionOutside,     // a section is not between the record list and the information block
  NoInfoBlock,        // no information record
  InfoLengthMismatch, // the information block's length field fits neither form
  ChecksumMismatch,   // the checksum of the bytes before the block is not the stored one
  TooManyZones,
  BadMenu,            // the menu's entries do not fill its record, or an offset is 0
  BadStep,            // a step's command, pattern or data slice lies outside its bounds
  BadPowerPins,       // the power/pin blocks do not fill their record
  TrailingBytes,      // bytes after the information block
};

struct ReadOptions {
  // Offsets count bytes (1) or 512-byte sectors (images laid out for a CF card).
  std::uint32_t offsetUnit = 1;
  bool checkChecksum = true;
  // Accept bytes after the information block (a project read back whole blocks from a medium).
  bool allowPadding = false;
};

// Where the reader stopped: the image offset of the record or structure at fault.
struct ReadReport {
  ImageFault fault = ImageFault::None;
  std::size_t at = 0;
};

ImageFault ReadOfflineImage(std::span<const std::uint8_t> image, OfflineImage& out,
                            const ReadOptions& options = {}, ReadReport* report = nullptr);

// A short English description, for logs and tests.
std::string_view FaultName(ImageFault fault);

}  // namespace fb::offline

#pragma once
// A parsed offline project (CProjectImage): every record and section kept apart, so that it can
// be laid out again for a medium (FLASH, CF card, or an export file); and the head parse of the
// directory reader (CProjectFileInfo). The image format itself is libs/offline_image.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "libs/briskfs/fs_tables.h"

namespace fb::vault {

inline constexpr std::size_t kMaxZones = 6;
inline constexpr std::size_t kMaxPowerPinBlocks = 6;
inline constexpr std::size_t kMaxMenuEntries = 63;
inline constexpr std::size_t kNameField = 256;
inline constexpr std::size_t kInfoBlock = 512;
inline constexpr std::size_t kHeadRead = 2048;

// The unit in which an image's offsets count.
enum class OffsetUnit : std::uint32_t { Bytes = 1, Sectors = 512 };

struct CProjectImage {
  using Bytes = std::vector<std::uint8_t>;
  using Head = std::array<std::uint8_t, 3>;

  struct Section {
    bool present = false;
    Head head{};
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    Bytes data;
  };
  struct Serial {
    bool present = false;
    Head head{};
    std::uint8_t mode = 0;
    std::array<std::uint8_t, 4> position{};
    std::uint8_t lengthByte = 0;
    std::uint32_t offset = 0;
    std::uint32_t size = 0;
    Bytes code;
  };
  struct Zone {
    std::uint32_t offset = 0;
    std::uint32_t length = 0;
    std::array<std::uint8_t, 16> name{};
    std::array<std::uint8_t, 4> reserved{};
    Bytes data;
  };
  struct MenuItem {
    std::uint8_t kind = 0;
    std::array<std::uint8_t, 16> name{};
    Bytes help;  // with its terminating zero
    std::vector<Bytes> steps;
  };

  // Whole records (type, length, value), empty when absent.
  Bytes name, chip, password, powerOff, pinMasks, signature;
  Section algorithm, parameters;
  Serial serial;
  bool hasZones = false;
  Head zonesHead{};
  std::vector<Zone> zones;
  bool hasPowerPins = false;
  Head powerPinsHead{};
  std::vector<Bytes> powerPinBlocks;
  bool hasMenu = false;
  Head menuHead{};
  std::vector<MenuItem> menu;
  bool hasInfo = false;
  Head infoHead{};
  std::array<std::uint8_t, kInfoBlock> info{};
  std::uint64_t infoAt = 0;  // where the block lies in the parsed image, in bytes
  std::optional<std::uint32_t> lowestSection;
  // REC_QUANTITY's value, when the image had one.
  std::optional<std::uint16_t> quantity;

  // The REC_NAME value up to its first zero.
  std::string Name() const;
};

// 1 parsed, 0 refused (the image breaks the format or the limits above).
int ParseProject(CProjectImage& project, std::span<const std::uint8_t> image,
                 OffsetUnit unit = OffsetUnit::Bytes);

// Whether the information block holds the checksum of every byte of image (the one parsed) before
// the block: a byte gone bad anywhere before it shows. An image without the block shows nothing
// and counts as damaged.
bool ChecksumHolds(const CProjectImage& project, std::span<const std::uint8_t> image);

// The image laid out for a medium (an export uses the FLASH layout with exportQuantity).
std::vector<std::uint8_t> BuildMediumImage(const CProjectImage& project, Medium medium,
                                           std::optional<std::uint16_t> exportQuantity = std::nullopt);
// The same into out, reusing its room.
void BuildMediumImage(const CProjectImage& project, Medium medium,
                      std::optional<std::uint16_t> exportQuantity, std::vector<std::uint8_t>& out);

// One project as the file level lists it.
struct CProjectFileInfo {
  std::string name, maker, chip, date, remark;
  std::uint64_t size = 0;
  bool quantityControlled = false;
  bool protectedByPassword = false;
  std::array<std::uint8_t, 6> password{};
  // Where its information block lies (bytes from its start), when the head names one.
  std::optional<std::uint64_t> infoAt;
  bool checked = false;  // its checksum was checked (VaultCore::CheckStoredProject)
  bool damaged = false;  // and does not hold
  int slot = 0;  // its slot on the unit it was listed from
  std::vector<int> unitSlots;  // its slot on each unit of the entry, in ring order
  // Its slot on the unit at this place of the entry's ring.
  int SlotOnUnit(std::size_t position) const { return position < unitSlots.size() ? unitSlots[position] : slot; }
};

// A project name as images carry it (GBK) made text for people (UTF-8); bytes that are not GBK
// read as Latin-1, so that nothing vanishes.
std::string NameForPeople(const std::string& name);

enum class HeadResult { Ok, BadName, Mismatch, ReadFailed };
// Reads a project's head (the first bytes of its first block). readInfo reads length bytes at
// a byte offset of the project (false: a failed read). BadName ends the listing with 61494;
// Mismatch keeps the entry (61494 shown); ReadFailed ends the listing.
HeadResult ParseHead(std::span<const std::uint8_t> head, Medium medium, CProjectFileInfo& entry,
                     const std::function<bool(std::uint64_t offset, std::uint8_t* out, std::size_t length)>& readInfo);

}  // namespace fb::vault

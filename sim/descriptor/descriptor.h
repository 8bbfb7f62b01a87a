#pragma once
// The chip-behaviour descriptor: what an algorithm of our own catalogue does with the chip in the
// socket. It travels as the code block of the algorithm file, so the simulated programmer learns
// the behaviour from exactly the bytes the host downloads. Format: README.md in this folder.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fb::sim {

inline constexpr int kDescriptorVersion = 1;
inline constexpr std::string_view kDescriptorMagic = "fbsim";
// The algorithm file's code block holds at most this many bytes.
inline constexpr std::size_t kMaxDescriptorBytes = 16384;
inline constexpr std::size_t kMaxIdBytes = 56;
inline constexpr std::size_t kMaxReplyBytes = 2048;
inline constexpr int kDescriptorZones = 4;

enum class Family : std::uint8_t {
  Generic,
  Eprom,
  SerialEeprom,
  Flash,
  Mcu,
  Nand,
  Sram,
  Logic,
  Hcs301,
  Ds2460,
  Ds28e01,
  Lpc900,
  CrcMcu,  // reports code and EEPROM only as CRC signatures
  Pld,     // fuse rows addressed by row index (see PldGeometry)
};

enum class Role : std::uint8_t {
  PowerOn,
  PowerOff,
  Read,
  Program,
  ReadId,
  Erase,
  Protect,
  Unprotect,
  ExtraA,
  ExtraB,
  AuthLoadSecret,
  AuthWriteBlock,
  AuthReadHash,
  AuthWriteCode,
  AuthMac,
  LogicArm,
  LogicRelease,
  LogicMask,
  LogicLevels,
  LogicRead,
};

// zone: 0..3 for the roles that act on one zone; -1 = any zone no other entry of the role names.
struct OpcodeEntry {
  std::uint8_t opcode = 0;
  Role role = Role::PowerOn;
  int zone = -1;
  bool operator==(const OpcodeEntry&) const = default;
};

enum class ProgramStyle : std::uint8_t { Overwrite, And };

struct ZoneBehaviour {
  bool present = false;
  std::uint32_t begin = 0;  // device addresses, inclusive
  std::uint32_t end = 0;
  bool wordMode = false;   // 16-bit cells; device addresses count words
  bool wordCount = false;  // length fields of block commands count words
  std::uint16_t blank = 0xFF;
  int bits = 8;  // significant bits per cell
  ProgramStyle program = ProgramStyle::Overwrite;
  bool writeOnly = false;  // reads give the blank value
  bool operator==(const ZoneBehaviour&) const = default;

  // The host addresses a zone by byte in its commands and frames: in a word zone that is twice
  // the word address, the word's high byte first.
  std::uint32_t CellBytes() const { return wordMode ? 2 : 1; }
  std::uint64_t FirstByte() const { return std::uint64_t{begin} * CellBytes(); }
  std::uint64_t LastByte() const { return (std::uint64_t{end} + 1) * CellBytes() - 1; }
};

enum class EraseStyle : std::uint8_t { None, Chip, Sector };

struct EraseBehaviour {
  EraseStyle style = EraseStyle::None;
  std::uint32_t sectorSize = 0;  // Sector: bytes per sector of zone 0
  std::uint8_t zoneMask = 0x0F;  // bit k: zone k returns to its blank value
  bool keepsProtect = false;
  bool operator==(const EraseBehaviour&) const = default;
};

struct ProtectBehaviour {
  bool supported = false;
  bool refusePowerOn = false;  // a locked chip refuses power-on
  bool refuseProgram = false;  // a locked chip refuses programming
  bool hideReads = false;      // a locked chip reads as its blank value
  // The lock takes a one-byte password: protect keeps its first parameter byte, unprotect with
  // another byte is refused.
  bool password = false;
  // The protect command locks as the lock bits of zone 3's first byte say (bits 0-2, a cleared
  // bit programmed): with none programmed the chip stays open, refuse-program and refuse-erase
  // need bit 0 and hide-reads bit 1 (the verify lock).
  bool lockBits = false;
  // The power-on carries the password at this byte of its data: a locked chip refuses a power-on
  // without it. -1: the power-on carries none.
  int powerOnPassword = -1;
  bool refuseErase = false;  // a locked chip refuses erasing: only unprotect takes the lock off
  bool operator==(const ProtectBehaviour&) const = default;
};

// A one-time-programmable zone that one bit of another zone locks for good: cleared, the bit
// cannot be set again, and the zone refuses programming and erasing.
struct OtpLock {
  bool present = false;
  int zone = 0;             // the locked zone
  int lockZone = 0;         // the zone that holds the lock bit
  std::uint32_t offset = 0;  // the lock bit's byte, from the lock zone's first byte
  int bit = 0;
  bool operator==(const OtpLock&) const = default;
};

// How the chip sits in the programmer's 48-pin socket: its pin count and the rows left free
// below it. What a simulated socket seats for the algorithm; 0 pins: not said.
struct SocketFit {
  std::uint32_t pins = 0;
  std::uint32_t offset = 0;
  bool operator==(const SocketFit&) const = default;
};

struct NandGeometry {
  std::uint32_t pageSize = 0;  // 0: not a NAND chip
  std::uint32_t spareSize = 0;
  std::uint32_t pagesPerBlock = 0;
  bool operator==(const NandGeometry&) const = default;
};

// LPC900 flash geometry: the sector and page sizes of the family's erase and CRC frames.
struct Lpc900Geometry {
  std::uint32_t sectorSize = 0;  // 0: not said
  std::uint32_t pageSize = 0;
  bool operator==(const Lpc900Geometry&) const = default;
};

// PLD fuse rows: zone 0 holds rows of rowLength fuse bytes, addressed by row index in frames and
// bulk transfers; zone 1 holds the extra row, addressed by the number of rows.
struct PldGeometry {
  std::uint32_t rowLength = 0;  // 0: not a PLD
  bool operator==(const PldGeometry&) const = default;
};

// A fixed answer for a role: the status byte and the payload that follows it.
struct CannedReply {
  Role role = Role::PowerOn;
  std::uint8_t status = 0xA0;
  std::vector<std::uint8_t> payload;
  bool operator==(const CannedReply&) const = default;
};

struct Descriptor {
  int version = kDescriptorVersion;
  Family family = Family::Generic;
  int addressWidth = 2;  // address bytes in old-protocol block frames
  std::vector<std::uint8_t> id;  // the ID the algorithm expects of the chip
  bool idCheckAtPowerOn = false;
  std::vector<OpcodeEntry> opcodes;
  std::array<ZoneBehaviour, kDescriptorZones> zones{};
  EraseBehaviour erase;
  ProtectBehaviour protect;
  OtpLock otpLock;
  NandGeometry nand;
  Lpc900Geometry lpc900;
  PldGeometry pld;
  SocketFit socket;
  // How the algorithm reads an EPROM's ID; an EPROM answers its ID only to algorithms of its
  // own method (empty: any).
  std::string readMethod;
  std::vector<CannedReply> replies;

  // The entry for an opcode, or nullptr when the algorithm does not know it.
  const OpcodeEntry* FindOpcode(std::uint8_t opcode) const;
  // The opcode of a role (for zone roles, of that zone); nullopt when absent.
  std::optional<std::uint8_t> OpcodeFor(Role role, int zone = -1) const;
  const CannedReply* FindReply(Role role) const;
  bool operator==(const Descriptor&) const = default;
};

std::string_view FamilyName(Family family);
std::optional<Family> FamilyFromName(std::string_view name);
std::string_view RoleName(Role role);
std::optional<Role> RoleFromName(std::string_view name);
// Roles whose entries name a zone (read, program) or may name one (the authentication blocks).
bool RoleTakesZone(Role role);
bool RoleNeedsZone(Role role);

// Parses a code block. False with *error set ("line N: ...") when the bytes are not a descriptor
// of a version this build knows; out is then unspecified.
bool ParseDescriptor(std::string_view bytes, Descriptor& out, std::string* error = nullptr);
// Canonical text of a descriptor; ParseDescriptor(WriteDescriptor(d)) gives d back for every d
// that passes ValidateDescriptor.
std::string WriteDescriptor(const Descriptor& d);
// The checks ParseDescriptor applies to the parsed result, for descriptors built in code.
bool ValidateDescriptor(const Descriptor& d, std::string* error = nullptr);

}  // namespace fb::sim

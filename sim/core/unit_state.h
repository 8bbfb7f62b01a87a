#pragma once
// What a simulated programmer remembers between exchanges, and between processes when the
// simulator keeps a state folder. Wire-level state (queued packets, a transfer half done) is not
// part of it: it belongs to the process that talks to the unit.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/core/cf_card.h"
#include "sim/core/faults.h"
#include "sim/core/programmer_flash.h"
#include "sim/core/socket_pins.h"
#include "sim/core/socket_state.h"
#include "sim/core/state_bounds.h"

namespace fb::sim {

// The firmware a default unit carries. The update file shipped in the installation tree must not
// be newer, so that a first start sees no update offer.
inline constexpr int kCurrentOnlineVersion = 12;
inline constexpr int kCurrentOfflineVersion = 12;

inline constexpr std::size_t kEepromSize = 8192;
inline constexpr std::size_t kControllerRamSize = 0xE000;
inline constexpr std::size_t kVersionBlockSize = 128;

// What the socket does when the host downloads an algorithm. Fixed: nothing, the chip stays as
// it is (tests seat what they need). Match: a person puts a fresh chip of the selected type in,
// unless a chip of that type is already there.
enum class SocketMode : std::uint8_t { Fixed, Match };

// A unit without a flash part for offline storage.
inline constexpr std::uint8_t kNoFlashPart = 0x00;

// How a unit is made; everything else starts at power-up values.
struct UnitConfig {
  std::string modelName = "Briskcut 3300U";
  // Answered to the model query while the controller runs from its boot program (no RAM image
  // loaded yet since power-up), e.g. "Briskcut R8 BV"; empty for models without a boot mode.
  std::string bootName;
  int onlineVersion = kCurrentOnlineVersion;
  int offlineVersion = kCurrentOfflineVersion;
  std::array<std::uint8_t, 2> board{0x02, 0x20};
  SocketMode socketMode = SocketMode::Fixed;
  // Offline storage: the flash part's ID byte (0xF9 4 MiB, 0x5B 1 MiB, kNoFlashPart none fitted:
  // the ID query is refused, others unknown), the
  // unit's identification text, its serial number (units of one gang differ in the last
  // character only; empty: the simulator gives one no other unit has) and the
  // CF card's size in 512-byte sectors.
  std::uint8_t flashId = 0xF9;
  std::string unitText;
  std::uint32_t cfSectors = CfCard::kDefaultSectors;

  static UnitConfig Named(std::string model, std::string boot = {}) {
    UnitConfig c;
    c.modelName = std::move(model);
    c.bootName = std::move(boot);
    return c;
  }
};

struct UnitState {
  std::string modelName;
  std::string bootName;
  bool bootMode = false;
  int onlineVersion = 0;
  int offlineVersion = 0;
  // Empty: built from the two versions.
  std::vector<std::uint8_t> versionBlock;
  std::array<std::uint8_t, 2> board{};
  std::uint8_t overcurrent = 0;
  bool algorithmPresent = false;
  // A CF card sits in the programmer's card slot; it stays through power-up.
  bool cfPresent = true;
  int led = 0;
  int control3 = 0;
  int buzzCount = 0;
  std::array<int, 2> lastBuzz{};
  bool cpuHeld = false;
  bool ramLoaded = false;
  std::vector<std::uint8_t> ram;
  std::vector<std::uint8_t> eeprom;

  // What the host set up for chip work; lost at power-up.
  std::vector<std::uint8_t> algorithmCode;  // the code block last downloaded (command 0x2E)
  std::vector<std::uint8_t> blockLoad;      // the last parameter block or bit stream (0x2D)
  std::vector<std::uint8_t> powerPinBlock;  // command 0x26, without its closing zero
  std::vector<std::uint8_t> chipParams;     // the chip parameter block (frame 0x3E)
  bool chipPowered = false;
  std::vector<std::uint8_t> powerOnData;    // what the last power-on carried
  // The chip in the socket; it stays through power-up, and so does the socket's mode.
  SocketState socket;
  SocketMode socketMode = SocketMode::Fixed;

  // The programmer's flash and the socket contacts; both stay through power-up.
  ProgrammerFlash flash;
  SocketPins pins;
  // Offline storage beside the flash and the EEPROM; the card stays through power-up.
  std::uint8_t flashId = 0xF9;
  std::string unitText;
  CfCard cf;

  static UnitState FromConfig(const UnitConfig& config);
  // What the model query answers now.
  const std::string& AnsweredName() const { return bootMode ? bootName : modelName; }
  // The 128 bytes command 0x22 returns.
  std::vector<std::uint8_t> VersionBlock() const;
  // Back to power-up: the controller RAM and the downloaded algorithm are lost.
  void PowerCycle();
};

// Why the state passes a bound (state_bounds.h: its chip, its card, a single value longer than
// what it carries), in the words the load refuses it with; empty when it passes none. A state
// that passes one is not saved.
std::string StateBoundProblem(const UnitState& state, const StateBounds& bounds = kStateBounds);

// The state as text, its large memories inline.
std::string SaveUnitState(const UnitState& state);
std::optional<UnitState> LoadUnitState(std::string_view text);

// What a unit's state file holds: the state, the faults armed on the unit and whether it is
// plugged in, so that every program sharing the folder sees the same programmer.
struct UnitRecord {
  UnitState state;
  Faults faults;
  bool plugged = true;
};
// The large memories' blocks inline, or through a writer and reader of their own.
std::string SaveUnitRecord(const UnitState& state, const Faults& faults, bool plugged);
std::string SaveUnitRecord(const UnitState& state, const Faults& faults, bool plugged, BlockWriter& blocks);
// Nullopt for a text that is no unit's, with *why when it passes a bound (more lines or blocks
// than a state holds, a line or a value longer than any a state has, a zone or a chip larger than
// a socket holds, a card larger than a unit's), found before a block is read.
std::optional<UnitRecord> LoadUnitRecord(std::string_view text);
// A key a unit's state file has (those of its record, its generation and its block file); an
// index in a key (a page's, a sector's, a chunk's) may be any number.
bool IsUnitFileKey(std::string_view key);
std::optional<UnitRecord> LoadUnitRecord(std::string_view text, BlockReader& blocks, std::string* why = nullptr,
                                         const StateBounds& bounds = kStateBounds);

}  // namespace fb::sim

#pragma once
// Faults a test arms on one unit. Counts run down as the faults fire.

#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace fb::sim {

struct StatusOverride {
  int code = -1;            // command code it applies to, -1 any
  std::uint8_t status = 0;  // replaces byte 2 of the first status that answers the command
  int count = 0;
  bool operator==(const StatusOverride&) const = default;
};

// The status that answers a command with this code (-1: any; a frame carrier's code is the
// frame's opcode) is never sent, count times, after skip matching commands have passed. The
// command is carried out all the same.
struct LostStatus {
  int code = -1;
  int skip = 0;
  int count = 0;
  bool operator==(const LostStatus&) const = default;
};

// Old-protocol block frames (reads and programs) the chip engine fails: among the matching frames
// counted from when this was armed, frame atBlock and the times - 1 after it fail (times -1: every
// one from atBlock on). So times 1 is a block that fails once and passes on its retry.
struct BlockFailure {
  int atBlock = 0;  // 0: off
  int times = 1;
  int opcode = -1;  // -1: every block frame
  std::uint8_t status = 0xE1;
  int seen = 0;  // matching frames so far (the engine counts)
  bool operator==(const BlockFailure&) const = default;
};

// Erases of the flash sector starting at address and writes covering address (-1: every erase
// and write) answer status at their end and change nothing, times times (-1: always).
struct FlashFailure {
  std::int64_t address = -1;
  int times = 0;
  std::uint8_t status = 0xE1;
  bool operator==(const FlashFailure&) const = default;
};

// Vendor requests with this request code (-1: any) and value (-1: any) fail, times times (-1:
// always), after skip matching requests have passed.
struct VendorFailure {
  int request = -1;
  int value = -1;
  int skip = 0;
  int times = 0;
  bool operator==(const VendorFailure&) const = default;
};

// Data transfers of bulk phases (pipe 1 reads, pipe 3 writes) that fail on the wire: counted from
// when this was armed, transfer atTransfer and the times - 1 after it (times -1: every one).
struct BulkFailure {
  int atTransfer = 0;  // 0: off
  int times = 1;
  int seen = 0;  // bulk data transfers so far (the unit counts)
  bool operator==(const BulkFailure&) const = default;
};

// The programmer gives up a bulk transfer by itself once at least atByte data bytes have moved
// (after the transfer that reaches it): it reports 0xA2, then its closing status with
// finalStatus, and moves no more data. Fires once.
struct ProgrammerAbort {
  std::int64_t atByte = -1;  // -1: off
  std::uint8_t finalStatus = 0xE1;
  bool operator==(const ProgrammerAbort&) const = default;
};

// The storage media the offline manager uses (controller EEPROM, programmer flash, CF card).
struct StorageFaults {
  // Power fails after this many more bytes of storage writes (an erase counts as writing its
  // sector): the write in progress keeps its first bytes, and the unit is gone until Replug.
  // -1: off.
  std::int64_t cutAfterByte = -1;
  // The cut tears the write: from the cut to the end of the medium's write unit (a 512-byte card
  // sector, a 32-byte EEPROM page, a 256-byte flash page; an erase: the rest of its sector) the
  // medium holds garbage instead of old or new bytes, as a card losing power mid-sector leaves it.
  bool torn = false;
  int readErrors = 0;    // reads that fail (counts down)
  int readMismatch = 0;  // reads whose data arrives with one byte changed (counts down)
  bool operator==(const StorageFaults&) const = default;
};

struct Faults {
  // The n-th transfer from now (reads, writes and vendor requests, counted from 1) fails and the
  // unit is gone until Replug. 0: off.
  int unplugAtTransfer = 0;
  // Every transfer fails although the unit stays attached and can be opened.
  bool broken = false;
  // OpenDevice refuses the unit.
  bool failOpen = false;
  // Old status packets (answering the command before) queued ahead of the next status.
  int staleBeforeNextStatus = 0;
  // Status packets that are never sent.
  int dropStatus = 0;
  StatusOverride override;
  LostStatus lostStatus;
  // Pipe 1 never runs dry.
  bool endlessBulkIn = false;
  // The next read on this pipe delivers one byte less than asked. -1: off.
  int shortReadPipe = -1;
  BlockFailure blockFailure;

  // Programmer flash reads whose data arrives with one byte changed (counts down).
  int flashReadMismatch = 0;
  // Programmer flash erases and writes that fail (see FlashFailure).
  FlashFailure flashFailure;
  // Vendor requests that fail (see VendorFailure).
  VendorFailure vendorFailure;
  BulkFailure bulkFailure;
  ProgrammerAbort bulkAbort;
  // The chip stays in the socket but neither the pin test nor the chip operations reach it, and
  // a socket in "match" mode seats no other.
  bool noChip = false;
  StorageFaults storage;

  bool operator==(const Faults&) const = default;
};

// The faults' lines of a unit state file (only those armed), and reading them back from the
// file's keys: a unit kept in a state folder carries its faults to every program that shares it.
void SaveFaults(const Faults& faults, std::ostream& out);
// The key of every fault's line.
std::vector<std::string> FaultKeys();
bool LoadFaults(const std::map<std::string, std::string, std::less<>>& keys, Faults& faults);

}  // namespace fb::sim

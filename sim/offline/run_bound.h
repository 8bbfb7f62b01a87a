#pragma once
// What one run of a stored project may cost the programmer, which is held for the whole run. The
// image reader bounds each step by its zone; a run is bounded by what its steps cost against what
// passes over its zones cost: a run the main program makes passes over each zone at most once per
// section, in at most 64 sections.
//
// Every repetition of a step is an exchange with the programmer (a command, a frame, a transfer
// of data) and costs what moving kExchangeBytes does, besides the bytes it moves: what it sends
// and what it compares or checks for blank, what a read frame asks of the chip. A repetition that
// moves no data of the project (a signature, an ID, an erase, a command) may make the chip go over
// a whole zone: it costs the largest one.

#include <cstdint>
#include <vector>

#include "libs/offline_image/image_format.h"

namespace fb::sim {

// Byte 0 of a stored old-protocol frame: what the frame does, and so what its reply holds.
inline constexpr std::uint8_t kFrameWrite = 0x00, kFrameId = 0x01, kFrameRead = 0x03, kFrameBlank = 0x06;

// The passes over its zones a run may make.
inline constexpr std::uint64_t kRunPasses = 64;
// What an exchange costs the programmer, in bytes moved: about what moving 4 KiB does.
inline constexpr std::uint64_t kExchangeBytes = 4096;
// A pass over a zone moves it in blocks of kPassBlock bytes or more, or (a small zone in small
// blocks: a serial EEPROM's 8-byte pages) in no more than kPassExchanges exchanges.
inline constexpr std::uint64_t kPassBlock = 256;
inline constexpr std::uint64_t kPassExchanges = 256;

struct RunCost {
  std::uint64_t cost = 0;  // what the entry's steps cost, every repetition counted
  std::uint64_t room = 0;  // what kRunPasses passes over the image's zones cost, and an exchange a step
};

// The cost of a menu entry's steps against the room its image's zones give. A zone entry that
// carries no data is passed over once at most (a blank check needs no data), and counts as no
// larger than the largest one that does: no zone of a real project's chip is known beside it.
RunCost WeighRun(const offline::MenuEntry& entry, const std::vector<offline::ZoneEntry>& zones);

// Whether the entry's cost is within its room.
bool RunFitsItsZones(const offline::MenuEntry& entry, const std::vector<offline::ZoneEntry>& zones);

}  // namespace fb::sim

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
//
// The exchanges are counted on their own besides: a run may make as many as kExchangePasses
// passes make, fewer than the passes its bytes may make. The main program moves a zone in blocks
// of 1 KiB (an EPROM's programming in 512 bytes), four times the block a pass is counted in, so
// that its runs stay within them, while a run of cheap exchanges (one-byte compares, frames that
// move nothing), each costing the programmer more than the bytes it moves, is held to the
// exchanges of kExchangePasses passes rather than of kRunPasses.

#include <cstdint>
#include <vector>

#include "libs/offline_image/image_format.h"

namespace fb::sim {

// Byte 0 of a stored old-protocol frame: what the frame does, and so what its reply holds.
inline constexpr std::uint8_t kFrameWrite = 0x00, kFrameId = 0x01, kFrameRead = 0x03, kFrameBlank = 0x06;

// The passes over its zones a run may make, and the passes whose exchanges it may make.
inline constexpr std::uint64_t kRunPasses = 64;
inline constexpr std::uint64_t kExchangePasses = 16;
// What an exchange costs the programmer, in bytes moved: about what moving 4 KiB does.
inline constexpr std::uint64_t kExchangeBytes = 4096;
// A pass over a zone moves it in blocks of kPassBlock bytes or more, or (a small zone in small
// blocks: a serial EEPROM's 8-byte pages) in no more than kPassExchanges exchanges.
inline constexpr std::uint64_t kPassBlock = 256;
inline constexpr std::uint64_t kPassExchanges = 256;

struct RunCost {
  std::uint64_t cost = 0;  // what the entry's steps cost, every repetition counted
  std::uint64_t room = 0;  // what kRunPasses passes over the image's zones cost, and an exchange a step
  std::uint64_t exchanges = 0;     // the repetitions of the entry's steps
  std::uint64_t exchangeRoom = 0;  // what kExchangePasses passes over the zones exchange, and one a step
};

// The cost of a menu entry's steps against the room its image's zones give. A zone entry that
// carries no data is passed over once at most (a blank check needs no data), and counts as no
// larger than the largest one that does: no zone of a real project's chip is known beside it.
RunCost WeighRun(const offline::MenuEntry& entry, const std::vector<offline::ZoneEntry>& zones);

// Whether the entry's cost and its exchanges are within their room.
bool RunFitsItsZones(const offline::MenuEntry& entry, const std::vector<offline::ZoneEntry>& zones);

}  // namespace fb::sim

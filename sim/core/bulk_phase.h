#pragma once
// A bulk data phase: after its set-up command, the data of a chip transfer streams over pipe 1
// (to the host) or pipe 3 (from the host) piece by piece as the host moves it, while the status
// pipe stays free for the programmer's reports (completion, abort). The chip engine supplies the
// phase; the unit feeds it the host's transfers until a new command, a resync or an abort ends it.

#include <cstddef>
#include <cstdint>
#include <span>

namespace fb::sim {

class Exchange;

// Byte 1 of the status packet that reports the end of a bulk transfer from the host.
inline constexpr std::uint8_t kBulkWriteReport = 0x78;
// The status a programmer reports when it gives up a bulk transfer itself.
inline constexpr std::uint8_t kStatusAborted = 0xA2;

class IBulkPhase {
 public:
  virtual ~IBulkPhase() = default;
  // True for a phase that sends data to the host on pipe 1.
  virtual bool DataIn() const = 0;
  // Pipe 1: at most out.size() bytes; 0 when nothing more is coming (the host's read times out).
  virtual std::size_t Pull(Exchange& exchange, std::span<std::uint8_t> out) = 0;
  // Pipe 3: one transfer of the host. A phase that has ended takes the bytes and drops them.
  virtual void Push(Exchange& exchange, std::span<const std::uint8_t> bytes) = 0;
  // The host's abort request. True when the transfer was still under way: the unit confirms it.
  virtual bool Abort(Exchange& exchange) = 0;
};

}  // namespace fb::sim

#pragma once
// What the bulk loops of the device link share: the chunk rule and the hold on the status
// listener.

#include <string_view>

#include "fusebay/common/link_host.h"

namespace fb::link {

// About ten chunks per transfer (a tenth of the length, cut down to a multiple of the unit), so
// that progress and the message pump run about ten times; small transfers go whole.
struct ChunkRule {
  int threshold;  // lengths below it use the small unit
  int smallUnit;
  int largeUnit;
};
inline constexpr ChunkRule kReadChunks{0x20000, 512, 0x8000};
inline constexpr ChunkRule kWriteChunks{0x200000, 512, 0x20000};
inline constexpr int kCheckChunkCap = 0x10000;  // blank check and verify

// Waits of the loops (ms): after an abort request, before the closing status of the reads with
// progress and of verify, and what the closing status may take beyond a chunk's time-out.
inline constexpr int kAfterAbortMs = 10;
inline constexpr int kBeforeClosingStatusMs = 20;
inline constexpr int kClosingSlackMs = 5000;

// The chunk for a transfer of length bytes, at most cap; 0 when length or cap is below 1.
int BulkChunk(int length, const ChunkRule& rule, int cap);

// Starts the listener; stops it when asked or, at the latest, when the call returns.
class ListenerHold {
 public:
  explicit ListenerHold(ILinkHost& host) : host_(host) { host_.StartUsbListener(); }
  ~ListenerHold() { Stop(); }
  ListenerHold(const ListenerHold&) = delete;
  ListenerHold& operator=(const ListenerHold&) = delete;
  void Stop() {
    if (running_) host_.StopUsbListener();
    running_ = false;
  }

 private:
  ILinkHost& host_;
  bool running_ = true;
};

}  // namespace fb::link

/*
 * Guards the last status packet with one mutex, so readers never see a half-copied one.
 */
#include "fusebay/common/main_state.h"

#include <algorithm>

namespace fb {

void UsbListenerStateGroup::SetStatusPacket(const std::uint8_t* packet, std::size_t length) {
  std::lock_guard lock(mutex_);
  packet_.fill(0);
  // Input beyond 64 bytes is dropped; after 8 bytes, the rest stay zero.
  std::copy_n(packet, std::min(length, packet_.size()), packet_.begin());
}

void UsbListenerStateGroup::ClearStatusPacket() {
  std::lock_guard lock(mutex_);
  packet_.fill(0);
}

std::array<std::uint8_t, 64> UsbListenerStateGroup::StatusPacket() const {
  std::lock_guard lock(mutex_);
  return packet_;
}

}  // namespace fb

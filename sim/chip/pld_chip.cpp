/*
 * Turns a PLD row index into the address of that row's first cell and reads the security fuse.
 * Addresses of other zones and families pass through unchanged.
 */
#include "sim/chip/pld_chip.h"

#include "protocol/pld_security.h"

namespace fb::sim {

bool PldCellAddress(const Descriptor& d, int zone, std::uint32_t address, std::uint32_t& cell) {
  cell = address;
  if (d.family != Family::Pld || d.pld.rowLength == 0 || zone < 0 || zone > 1) return true;
  const ZoneBehaviour& z = d.zones[static_cast<std::size_t>(zone)];
  if (!z.present) return true;
  if (zone == 1) {
    cell = z.begin;
    return true;
  }
  // An incomplete last row does not count. Rows of 40 cells in a 1600-cell zone give indices 0 to
  // 39, and row 2 starts 80 cells in.
  const std::uint64_t rows = (std::uint64_t{z.end} - z.begin + 1) / d.pld.rowLength;
  if (address >= rows) return false;
  cell = static_cast<std::uint32_t>(z.begin + std::uint64_t{address} * d.pld.rowLength);
  return true;
}

bool PldSecured(const Descriptor& d, const SocketState& socket) {
  const SocketZone& fuse = socket.zones[3];
  return d.family == Family::Pld && fuse.present && fuse.memory.Size() > 0 && PldSecuritySet(fuse.memory.Get(0));
}

}  // namespace fb::sim

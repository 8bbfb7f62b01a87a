#pragma once
// What touches the 48 contacts of a simulated programmer's socket. Either a seated chip (its pin
// count, how far up the socket it sits, pins that do not touch, and contacts made by something
// else, such as an adapter's supply pins), or an explicit answer for each of the two measurements.
//
// Socket geometry: position p (socket pin p + 1) is bit p % 8 of byte p / 8, 0 = contact. The left
// column is positions 0..23 (row r = p), the right column positions 47..24 (row r = 47 - p), so
// position 47 - r faces position r. A chip sits in the lowest rows unless raised.

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace fb::sim {

inline constexpr int kSocketPositions = 48;
inline constexpr int kSocketRows = 24;
using PinLevelBytes = std::array<std::uint8_t, 6>;

struct SocketPins {
  int chipPins = 0;  // pins of the seated chip (even); 0: no chip
  int rowsUp = 0;    // rows between the chip's last row and the socket's last row; negative: lower
  std::vector<int> lifted;         // chip pin numbers that touch nothing
  std::vector<int> extraContacts;  // socket pins 1..48 touched besides the chip
  // Explicit answers replace everything above for that measurement.
  std::optional<PinLevelBytes> pullUp, pullDown;

  bool operator==(const SocketPins&) const = default;
};

// The socket position (0..47) of a chip pin, or -1 when the chip pin lies outside the socket.
int PositionOfChipPin(const SocketPins& pins, int chipPin);
// What a measurement reports.
PinLevelBytes MeasurePins(const SocketPins& pins, bool pullUp);

// The pins' lines of a unit state file, and reading them back from the file's keys.
void SaveSocketPins(const SocketPins& pins, std::ostream& out);
bool LoadSocketPins(const std::map<std::string, std::string, std::less<>>& keys, SocketPins& pins);

}  // namespace fb::sim

/*
 * Turns a description of what touches the socket into the contact bits a measurement reports, and
 * stores that description as key=value lines. MeasurePins sends each chip pin through
 * PositionOfChipPin, adjusts the contacts and packs them into six bytes, unless an explicit answer
 * is set for that measurement. SaveSocketPins and LoadSocketPins mirror each other key by key, so
 * a change to one format helper needs its counterpart changed too.
 */
#include "sim/core/socket_pins.h"

#include <charconv>

#include "sim/core/hex_text.h"

namespace fb::sim {

int PositionOfChipPin(const SocketPins& pins, int chipPin) {
  const int c = pins.chipPins / 2;
  // With no chip c is 0, so every pin is refused here before the row arithmetic runs.
  if (c <= 0 || c > kSocketRows || chipPin < 1 || chipPin > 2 * c) return -1;
  // Pin 1 at the top of the chip's rows on the left, down the left, up the right.
  const int lastRow = kSocketRows - 1 - pins.rowsUp;
  // For 28 pins and rowsUp 0, c is 14 and lastRow 23: pin 1 gets row 10, pin 14 row 23, pin 15 row
  // 23 again across the socket, and pin 28 row 10, which is position 37.
  int row = chipPin <= c ? lastRow - c + chipPin : lastRow - (chipPin - c - 1);
  if (row < 0 || row >= kSocketRows) return -1;
  return chipPin <= c ? row : kSocketPositions - 1 - row;
}

PinLevelBytes MeasurePins(const SocketPins& pins, bool pullUp) {
  if (const auto& fixed = pullUp ? pins.pullUp : pins.pullDown) return *fixed;
  std::array<bool, kSocketPositions> contact{};
  for (int pin = 1; pin <= pins.chipPins; ++pin) {
    int p = PositionOfChipPin(pins, pin);
    if (p >= 0) contact[static_cast<std::size_t>(p)] = true;
  }
  // Runs after the chip's pins and before the extra contacts, so something else touching the
  // position of a lifted pin still counts as contact.
  for (int pin : pins.lifted) {
    int p = PositionOfChipPin(pins, pin);
    if (p >= 0) contact[static_cast<std::size_t>(p)] = false;
  }
  for (int socketPin : pins.extraContacts)
    if (socketPin >= 1 && socketPin <= kSocketPositions)
      contact[static_cast<std::size_t>(socketPin - 1)] = true;
  PinLevelBytes levels{};
  levels.fill(0xFF);
  // A contact clears its bit: position 10 is bit 2 of byte 1, which turns 0xFF into 0xFB.
  for (int p = 0; p < kSocketPositions; ++p)
    if (contact[static_cast<std::size_t>(p)])
      levels[static_cast<std::size_t>(p / 8)] &= static_cast<std::uint8_t>(~(1u << (p % 8)));
  return levels;
}

namespace {

std::string JoinNumbers(const std::vector<int>& numbers) {
  std::string text;
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    if (i) text += ',';
    text += std::to_string(numbers[i]);
  }
  return text;
}

// Empty text is an empty list, which is what JoinNumbers writes for one. An empty item between
// commas, as in "3,,5", fails because from_chars finds no digits.
bool SplitNumbers(std::string_view text, std::vector<int>& out) {
  out.clear();
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    int v = 0;
    auto r = std::from_chars(item.data(), item.data() + item.size(), v);
    if (r.ec != std::errc() || r.ptr != item.data() + item.size()) return false;
    out.push_back(v);
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
  }
  return true;
}

std::string LevelsText(const std::optional<PinLevelBytes>& levels) {
  return levels ? ToHex(*levels) : std::string();
}

// Empty text means no explicit answer, so the measurement is computed from the contacts; otherwise
// exactly six bytes are required.
bool ParseLevels(const std::string& text, std::optional<PinLevelBytes>& out) {
  out.reset();
  if (text.empty()) return true;
  std::vector<std::uint8_t> bytes;
  if (!FromHex(text, bytes) || bytes.size() != 6) return false;
  PinLevelBytes levels{};
  std::copy(bytes.begin(), bytes.end(), levels.begin());
  out = levels;
  return true;
}

}  // namespace

void SaveSocketPins(const SocketPins& pins, std::ostream& out) {
  out << "PinsChip=" << pins.chipPins << "\n"
      << "PinsRowsUp=" << pins.rowsUp << "\n"
      << "PinsLifted=" << JoinNumbers(pins.lifted) << "\n"
      << "PinsExtra=" << JoinNumbers(pins.extraContacts) << "\n"
      << "PinsPullUp=" << LevelsText(pins.pullUp) << "\n"
      << "PinsPullDown=" << LevelsText(pins.pullDown) << "\n";
}

// A missing key and an empty value both leave the default. Parsing stops at the first bad value,
// so on false pins may be partly filled.
bool LoadSocketPins(const std::map<std::string, std::string, std::less<>>& keys, SocketPins& pins) {
  pins = SocketPins{};
  auto get = [&](std::string_view key) {
    auto it = keys.find(key);
    return it == keys.end() ? std::string() : it->second;
  };
  std::string chip = get("PinsChip"), rows = get("PinsRowsUp");
  return (chip.empty() || ToInt(chip, pins.chipPins)) && (rows.empty() || ToInt(rows, pins.rowsUp)) &&
         SplitNumbers(get("PinsLifted"), pins.lifted) &&
         SplitNumbers(get("PinsExtra"), pins.extraContacts) &&
         ParseLevels(get("PinsPullUp"), pins.pullUp) && ParseLevels(get("PinsPullDown"), pins.pullDown);
}

}  // namespace fb::sim

/*
 * Counts a serial number and moves it between its 32-bit form and the words of buffer zone 3.
 * StartHcs301Counter normalises the configured value, has PutHcs301Serial write it and only then
 * switches the counter on; NextHcs301Serial gives the number that follows. Writing and reading
 * both place bytes through WordValueByteAt, so Hcs301SerialIn gets back what Hcs301SerialBytes
 * laid out. The settings group holds the current number, its length, its word order and its number
 * base.
 */
#include "fusebay/link/hcs301_serial.h"

#include <algorithm>

#include "base/word_order.h"

namespace fb {

namespace {

constexpr int kDigits = 8;
constexpr std::int64_t kDecimalModulus = 100000000;  // 10^8

// The packed decimal digits as a number; a digit above 9 counts with its value.
std::int64_t DecimalValue(std::uint32_t value) {
  std::int64_t number = 0;
  // Goes from the top digit down: 0x1A gives 1 * 10 + 10 = 20.
  for (int i = kDigits - 1; i >= 0; --i) number = number * 10 + ((value >> (4 * i)) & 0xF);
  return number;
}

}  // namespace

std::uint32_t NextHcs301Serial(std::uint32_t value, std::int32_t step, bool hex) {
  // A negative step works through unsigned wrap-around: -1 adds 0xFFFFFFFF, which subtracts one.
  if (hex) return value + static_cast<std::uint32_t>(step);
  std::int64_t number = DecimalValue(value);
  // The remainder of a negative number is negative in C++, so the modulus is added and taken
  // again: 0 with step -1 gives 99999999.
  number = ((number + step) % kDecimalModulus + kDecimalModulus) % kDecimalModulus;
  std::uint32_t packed = 0;
  for (int i = 0; i < kDigits; ++i, number /= 10) packed |= static_cast<std::uint32_t>(number % 10) << (4 * i);
  return packed;
}

namespace {

// Carries into the next of the four low digits so the value reads as packed decimal.
std::uint32_t PackedDecimal(std::uint32_t value) {
  // Runs from the lowest digit up because a carry can push the next digit past 9: 0x9A becomes
  // 0xA0 and then 0x100.
  if ((value & 0xF) > 9) value += 6;
  if ((value & 0xFF) >= 0xA0) value += 0x60;
  if ((value & 0xFFF) >= 0xA00) value += 0x600;
  if ((value & 0xFFFF) >= 0xA000) value += 0x6000;
  return value;
}

}  // namespace

// The value 0x12345678 in two words gives 56 78 12 34 with the low word first, else 12 34 56 78.
// One word keeps only 0x5678.
std::vector<std::uint8_t> Hcs301SerialBytes(std::uint32_t value, int words, bool lowWordFirst) {
  if (words < 1) return {};
  const std::size_t n = static_cast<std::size_t>(words) * 2;
  std::vector<std::uint8_t> bytes(n, 0);
  for (std::size_t k = 0; k < 4 && k < n; ++k)
    bytes[WordValueByteAt(n, k, lowWordFirst)] = static_cast<std::uint8_t>(value >> (8 * k));
  return bytes;
}

bool PutHcs301Serial(IZoneData& zones, std::uint32_t value, const Hcs301SettingsGroup& settings) {
  const std::vector<std::uint8_t> bytes = Hcs301SerialBytes(value, settings.Hcs301Len, settings.Hcs301Up);
  return !bytes.empty() &&
         zones.SetData(3, kHcs301SerialOffset, static_cast<std::uint32_t>(bytes.size()), bytes.data(), true);
}

// Both ranges are half open. Two words cover bytes 12 to 15, so a write of 2 bytes at 10 or one
// starting at 16 does not meet them.
bool Hcs301SerialMeets(const Hcs301SettingsGroup& settings, std::uint64_t offset, std::uint64_t length) {
  const std::uint64_t first = kHcs301SerialOffset;
  const std::uint64_t end = first + 2 * static_cast<std::uint64_t>(std::max(settings.Hcs301Len, 0));
  return offset < end && first < offset + length;
}

bool Hcs301SerialInBuffer(IZoneData& zones, const Hcs301SettingsGroup& settings) {
  const std::vector<std::uint8_t> expected =
      Hcs301SerialBytes(static_cast<std::uint32_t>(settings.Hcs301Data), settings.Hcs301Len, settings.Hcs301Up);
  std::vector<std::uint8_t> held(expected.size());
  return !expected.empty() &&
         zones.GetData(3, kHcs301SerialOffset, static_cast<std::uint32_t>(held.size()), held.data()) &&
         held == expected;
}

std::optional<std::uint32_t> Hcs301SerialIn(IZoneData& zones, const Hcs301SettingsGroup& settings) {
  if (settings.Hcs301Len < 1) return std::nullopt;
  std::vector<std::uint8_t> held(2 * static_cast<std::size_t>(settings.Hcs301Len));
  if (!zones.GetData(3, kHcs301SerialOffset, static_cast<std::uint32_t>(held.size()), held.data())) return std::nullopt;
  std::uint32_t value = 0;
  for (std::size_t k = 0; k < held.size(); ++k) {
    // k counts from the least significant byte of the number, wherever the word order puts that
    // byte.
    const std::uint8_t byte = held[WordValueByteAt(held.size(), k, settings.Hcs301Up)];
    if (k < 4)
      value |= std::uint32_t{byte} << (8 * k);
    else if (byte != 0)
      return std::nullopt;
  }
  return value;
}

bool Hcs301CountReaches(std::uint32_t from, std::uint32_t number, std::int32_t step, bool hex) {
  if (step == 0) return number == from;
  // Widened to 64 bits so that numbers from 0x80000000 up do not compare as negative. Wrapping
  // past the end of the range is not considered.
  const std::int64_t a = hex ? std::int64_t{from} : DecimalValue(from);
  const std::int64_t b = hex ? std::int64_t{number} : DecimalValue(number);
  return step > 0 ? b >= a : b <= a;
}

bool StartHcs301Counter(Hcs301SettingsGroup& settings, IZoneData& zones, int room) {
  // Words past the serial item would overwrite the seed and the configuration word.
  if (settings.Hcs301Len < 1 || settings.Hcs301Len > room) return false;
  std::uint32_t value = static_cast<std::uint32_t>(settings.Hcs301Data);
  if (!settings.Hcs301Hex) value = PackedDecimal(value);
  if (!PutHcs301Serial(zones, value, settings)) return false;
  // Settings change only after the zone accepted the bytes. The converted value is stored so that
  // later counting and Hcs301SerialInBuffer work from the number that was written.
  settings.Hcs301Data = static_cast<int>(value);
  settings.Hcs301On = true;
  return true;
}

}  // namespace fb

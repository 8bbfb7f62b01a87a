// Sample serial-number plug-in: every chip gets its number as eight ASCII digits at 0x10 of the
// first zone, followed by the byte sum of the digits (two bytes, low first).

#include <cstdio>
#include <cstring>

#define SAMPLE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
constexpr unsigned kAddress = 0x10;
constexpr int kDigits = 8;
}  // namespace

SAMPLE_EXPORT void SN_GetTitle(char* title) { std::strcpy(title, "ASCII serial number"); }

SAMPLE_EXPORT void SN_GetDescription(char* text) {
  std::strcpy(text, "Eight decimal digits at 0x10 of the first zone, then their byte sum (2 bytes).");
}

SAMPLE_EXPORT int SN_GetMaxSNBytes() { return kDigits + 2; }

// Made for no chip in particular.
SAMPLE_EXPORT void SN_GetDeviceInfo(char* chipName, char* maker) {
  chipName[0] = '\0';
  maker[0] = '\0';
}

SAMPLE_EXPORT bool SN_GetDataBeforeProgramming(int chip, int* zone, unsigned char* data, int* length, int* address) {
  if (chip < 0 || chip >= 99999999) return false;
  char digits[kDigits + 1];
  std::snprintf(digits, sizeof digits, "%08d", chip);
  unsigned sum = 0;
  for (int i = 0; i < kDigits; ++i) {
    data[i] = static_cast<unsigned char>(digits[i]);
    sum += data[i];
  }
  data[kDigits] = static_cast<unsigned char>(sum & 0xFF);
  data[kDigits + 1] = static_cast<unsigned char>(sum >> 8);
  *zone = 0;
  *length = kDigits + 2;
  *address = static_cast<int>(kAddress);
  return true;
}

SAMPLE_EXPORT bool SN_DoAfterProgramming(int chip, char* message) {
  std::snprintf(message, 1024, "Serial number %08d programmed.", chip);
  return true;
}

// Two ranges: the digits and their sum.
SAMPLE_EXPORT int SN_GetSNRange(int index, int* zone, unsigned* address, unsigned* length) {
  *zone = 0;
  *address = index == 1 ? kAddress + kDigits : kAddress;
  *length = index == 1 ? 2 : kDigits;
  return 1;
}

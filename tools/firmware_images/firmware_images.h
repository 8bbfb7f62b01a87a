#pragma once
// The firmware files of the default installation tree, built from their description
// (data/firmware/firmware.txt): the update file B3K_UPDATE and the controller, EEPROM and
// bit-stream files of the Data folder.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace fb::tools {

struct FirmwareSection {
  std::string kind;  // update, controller, eeprom, pins, stream
  std::string name;  // the file name
  std::map<std::string, std::string> keys;
  int line = 0;
};

// The sections of a description; false with *error ("line N: ...") when it is malformed.
bool ParseFirmwareSource(std::string_view text, std::vector<FirmwareSection>& sections,
                         std::string* error);

// Every file, by its path below the program folder ("B3K_UPDATE", "Data/XE.bin", ...). False with
// *error when a section lacks a key, has a bad value or does not fit its file.
bool BuildFirmwareFiles(const std::vector<FirmwareSection>& sections,
                        std::map<std::string, std::vector<std::uint8_t>>& files, std::string* error);

}  // namespace fb::tools

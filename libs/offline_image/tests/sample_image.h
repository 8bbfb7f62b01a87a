/*
 * Builds one fixed OfflineImage in memory, with SampleStep making the steps that SampleImage puts
 * into its menu sections. The reader tests patch the encoded form at fixed positions and count on
 * the zone sizes, block sizes and repeats set here, so a change to these values can shift the
 * limits those tests probe.
 */
#pragma once
// A small decoded image with every record, for the codec's tests and the fuzz seeds.

#include "libs/offline_image/image_format.h"
#include "libs/offline_image/password_block.h"

namespace fb::offline::testing {

// repeat * block must not exceed the zone's length, or the reader refuses the step. Sending starts
// at position 6, right after the six command bytes set here.
inline OperationStep SampleStep(std::uint8_t zone, std::uint16_t block, std::uint32_t repeat) {
  OperationStep s;
  s.commandLength = 7;
  s.repeatCount = repeat;
  s.advanceKind = kAdvanceAddress;
  s.addressAdvance = block;
  s.zoneNumber = zone;
  s.sendPosition = 6;
  s.sendLength = block;
  s.flags = kStepRepeat | kStepSend;
  s.command = {0x00, 0x23, 0x03, 0x04, 0x00, 0x00};
  return s;
}

inline OfflineImage SampleImage() {
  OfflineImage img;
  img.signature = kSignature;
  img.name = "Line7";
  img.chip = "AT89S52";
  img.quantity = 300;
  // The dereference needs a password that MakePasswordBlock accepts.
  img.password = *MakePasswordBlock("123456");
  img.algorithm = std::vector<std::uint8_t>(100, 0xA5);
  img.serial = SerialRecord{1, 16, 4, std::vector<std::uint8_t>(32, 0x5A)};
  img.parameters = std::vector<std::uint8_t>(kParameterSectionSize, 0x11);
  ZoneEntry code;
  code.length = 256;
  code.name = MakeTextField("Code");
  for (int i = 0; i < 256; ++i) code.data.push_back(static_cast<std::uint8_t>(i));
  ZoneEntry eeprom;
  eeprom.length = 64;
  eeprom.name = MakeTextField("EEPROM Data Memory");
  eeprom.data.assign(64, 0xEE);
  // Steps number the zones from 1 in this order; 0 stands for no zone.
  img.zones = std::vector<ZoneEntry>{code, eeprom};
  img.powerOff = {0x12, 0x31, 0x01, 0x00};
  img.pinMasks.emplace();
  img.pinMasks->fill(0xF0);
  img.powerPins = std::vector<std::vector<std::uint8_t>>{{0x01, 0x02, 0x00, 0x20, 0x02, 0x40}};
  OperationSection program;
  program.busyText = MakeTextField("Programming...");
  program.errorText = MakeTextField("Program error");
  program.doneText = MakeTextField("Program PASS.");
  program.progress = 25 * kProgressOne;
  // Each step covers its zone exactly: 4 * 64 = 256 and 2 * 32 = 64.
  program.steps = {SampleStep(1, 64, 4), SampleStep(2, 32, 2)};
  OperationSection empty;
  empty.busyText = MakeTextField("Nothing");
  MenuEntry run{kMenuMassProduct, MakeTextField("Mass Product"), "help one", {program, empty}};
  MenuEntry single{kMenuSingle, MakeTextField("Program"), "help two", {program}};
  img.menu = std::vector<MenuEntry>{run, single};
  img.info.time = {0x20, 0x24, 0x05, 0x17, 0x10, 0x20, 0x30};
  img.info.maker = MakeTextField("ATMEL");
  img.info.memo[0] = 'm';
  return img;
}

}  // namespace fb::offline::testing

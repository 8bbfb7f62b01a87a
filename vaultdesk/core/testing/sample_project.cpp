/*
 * Builds a fully populated offline project from a name, a zone size and a seed, and encodes it to
 * bytes on request. The larger sections are filled by a small generator, so equal arguments give
 * an equal project and a test can compare against a second build. SampleImage passes its arguments
 * to SampleProject and runs the codec over the result.
 */
#include "vaultdesk/core/testing/sample_project.h"

#include <cstring>

#include "libs/offline_image/image_writer.h"

namespace fb::vault::testing {

namespace {

std::vector<std::uint8_t> Bytes(std::size_t n, int seed) {
  std::vector<std::uint8_t> v(n);
  std::uint32_t x = static_cast<std::uint32_t>(seed) * 2654435761u + 1;
  for (auto& b : v) {
    x = x * 1103515245u + 12345u;
    // Takes bits 16 to 23, as the low bits of such a generator repeat after short periods. Seed 0
    // starts x at 1 and gives 198 as its first byte.
    b = static_cast<std::uint8_t>(x >> 16);
  }
  return v;
}

offline::TextField Text(const char* s) {
  offline::TextField f{};
  // A shorter text stays padded with zeros; one that fills the field is cut there and has no
  // terminator.
  std::memcpy(f.data(), s, std::min<std::size_t>(std::strlen(s), f.size()));
  return f;
}

}  // namespace

offline::OfflineImage SampleProject(const std::string& name, std::size_t zoneBytes, int seed,
                                    std::optional<std::uint16_t> quantity) {
  using namespace offline;
  OfflineImage img;
  img.signature = kSignature;
  img.name = name;
  img.chip = "AT29C040A";
  img.quantity = quantity;
  img.password = PasswordBlock{0, 0x5E, 0x6F, 0x7D};
  img.algorithm = Bytes(3000, seed);
  // Each filled section has its own seed, so swapped sections show. Neighbouring seeds overlap,
  // though: this record for seed 1 equals the first 700 algorithm bytes for seed 2.
  img.serial = SerialRecord{1, 16, 4, Bytes(700, seed + 1)};
  img.parameters = Bytes(kParameterSectionSize, seed + 2);
  ZoneEntry main{static_cast<std::uint32_t>(zoneBytes), Text("Main"), {}, Bytes(zoneBytes, seed + 3)};
  ZoneEntry cfg{100, Text("Config"), {}, Bytes(100, seed + 4)};
  img.zones = std::vector<ZoneEntry>{main, cfg};
  img.powerOff = std::array<std::uint8_t, 4>{0x12, 0x05, 0x01, 0x00};
  img.pinMasks = std::array<std::uint8_t, 12>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  img.powerPins = std::vector<std::vector<std::uint8_t>>{{0x01, 0x02, 0x00, 0x20, 0x01, 0x10}};
  OperationSection section;
  section.busyText = Text("Busy");
  section.doneText = Text("Done");
  // Puts 100 in the top byte, giving 0x64000000.
  section.progress = 100u << 24;
  OperationStep step;
  step.commandLength = 4;
  step.command[0] = 0x12;
  section.steps = {step, step};
  MenuEntry run{kMenuAuto, Text("Auto"), "run help", {section, section}};
  MenuEntry single{kMenuSingle, Text("Program"), "program help", {section}};
  img.menu = std::vector<MenuEntry>{run, single};
  img.info.time = {0x20, 0x26, 0x12, 0x14, 0x02, 0x30, 0x59};
  img.info.maker = Text("ATMEL");
  std::memcpy(img.info.memo.data(), "a remark", 8);
  return img;
}

std::vector<std::uint8_t> SampleImage(const std::string& name, std::size_t zoneBytes, int seed,
                                      std::optional<std::uint16_t> quantity) {
  offline::ImageBuffer b = offline::EncodeImage(SampleProject(name, zoneBytes, seed, quantity));
  // Copied out because the buffer ends with this function.
  return {b.data(), b.data() + b.size()};
}

}  // namespace fb::vault::testing

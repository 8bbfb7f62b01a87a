// fb_firmware_images SOURCE PROGRAM_FOLDER [STAMP]: writes the firmware files that SOURCE
// describes below PROGRAM_FOLDER, then touches STAMP when given.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "base/atomic_file.h"
#include "tools/firmware_images/firmware_images.h"

int main(int argc, char** argv) {
  // Exit status 2 means wrong usage, 1 a read, description or write failure.
  if (argc < 3) {
    std::cerr << "usage: fb_firmware_images SOURCE PROGRAM_FOLDER [STAMP]\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::cerr << argv[1] << ": cannot be read\n";
    return 1;
  }
  std::stringstream text;
  text << in.rdbuf();
  std::vector<fb::tools::FirmwareSection> sections;
  std::map<std::string, std::vector<std::uint8_t>> files;
  std::string error;
  // Everything is built in memory first, so a faulty description leaves the program folder
  // untouched.
  if (!fb::tools::ParseFirmwareSource(text.str(), sections, &error) ||
      !fb::tools::BuildFirmwareFiles(sections, files, &error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  const std::filesystem::path root = argv[2];
  for (const auto& [relative, bytes] : files) {
    std::filesystem::path path = root / relative;
    std::error_code ec;
    // The update file goes into the root and the others into Data, which may not exist yet; the
    // error_code overload keeps a failure from throwing.
    std::filesystem::create_directories(path.parent_path(), ec);
    if (!fb::WriteFileAtomically(path, bytes.data(), bytes.size(), &error)) {
      std::cerr << path << ": cannot be written: " << error << "\n";
      return 1;
    }
  }
  // Written last, so an early return above leaves no new stamp. Listed as single characters, the
  // array is 5 bytes with no terminating zero.
  static constexpr std::uint8_t kDone[] = {'d', 'o', 'n', 'e', '\n'};
  if (argc > 3 && !fb::WriteFileAtomically(argv[3], kDone, sizeof kDone, &error)) {
    std::cerr << argv[3] << ": cannot be written: " << error << "\n";
    return 1;
  }
  return 0;
}

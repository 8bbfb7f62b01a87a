// fb_firmware_images SOURCE PROGRAM_FOLDER [STAMP]: writes the firmware files that SOURCE
// describes below PROGRAM_FOLDER, then touches STAMP when given.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "tools/firmware_images/firmware_images.h"

int main(int argc, char** argv) {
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
  if (!fb::tools::ParseFirmwareSource(text.str(), sections, &error) ||
      !fb::tools::BuildFirmwareFiles(sections, files, &error)) {
    std::cerr << argv[1] << ": " << error << "\n";
    return 1;
  }
  const std::filesystem::path root = argv[2];
  for (const auto& [relative, bytes] : files) {
    std::filesystem::path path = root / relative;
    std::error_code ec;
    std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::cerr << path << ": cannot be written\n";
      return 1;
    }
  }
  if (argc > 3) std::ofstream(argv[3]) << "done\n";
  return 0;
}

// The update file's readers on whatever bytes the file holds: the header versions, the version
// texts, and the stamping of a part (the input padded with 0xFF to a whole part).

#include <cstdint>
#include <vector>

#include "fusebay/link/firmware_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::uint8_t> file(data, data + size);
  int major = 0, minor = 0;
  fb::firmware::FileVersion(file, true, major, minor);
  fb::firmware::FileVersion(file, false, major, minor);
  fb::firmware::VersionInBlock(file, "Briskcut 3300U CV", major, minor);
  fb::LastUsedByte(file, static_cast<int>(size) - 1);
  if (file.size() < fb::firmware::kPartSize) file.resize(fb::firmware::kPartSize, 0xFF);
  std::vector<std::uint8_t> part(fb::firmware::kPartSize);
  fb::firmware::PreparePart(file, 0, part);
  return 0;
}

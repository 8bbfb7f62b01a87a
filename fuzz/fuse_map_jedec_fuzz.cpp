// The fuse-map editor's JEDEC reader. The first byte picks the map's geometry, the rest is the
// file. A file that loads is written again and must read back to the same fuses.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/buffer/fuse_map/jedec_file.h"

namespace {

const std::vector<int> kGeometries[] = {
    {32, 64, 8, 1, 64, 1, 8, 1, 64, 1, 2, 1, 0},
    {40, 64, 8, 1, 64, 1, 8, 1, 64, 1, 2, 1, 0},
    {44, 132, 20, 1, 64, 1, 0},
    {8, 2, 0},
    {},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  fb::CFuseMap map;
  if (!map.SetBuffSize(kGeometries[data[0] % std::size(kGeometries)])) std::abort();
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  int security = -1;
  const bool loaded = fb::jedec::LoadJedecText(map, text, security);
  if (security != -1 && security != 0 && security != 1) std::abort();
  std::vector<std::uint8_t> fuses(static_cast<std::size_t>(map.Size()));
  if (!map.GetBinData(0, map.Size(), fuses.data())) std::abort();
  for (std::uint8_t f : fuses)
    if (f > 1) std::abort();
  if (!loaded) return 0;

  std::string written;
  if (!fb::jedec::FormatJedec(map, "DEVICE", "MAKER", map.Size(), 24, written)) std::abort();
  fb::CFuseMap back;
  if (!back.SetBuffSize(kGeometries[data[0] % std::size(kGeometries)])) std::abort();
  back.FillValues(0);
  int again = -1;
  if (!fb::jedec::LoadJedecText(back, written, again)) std::abort();
  std::vector<std::uint8_t> read(fuses.size());
  if (!back.GetBinData(0, back.Size(), read.data()) || read != fuses) std::abort();
  return 0;
}

// Plug-in answers as the host receives them: a fake serial-number plug-in and a fake data source
// answer from the input (numbers, texts with or without their NUL, results). Whatever they answer,
// a refused step leaves the buffer as it was and the marks stay inside their zones.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fusebay/buffer/zone_buffer.h"
#include "fusebay/common/app_context.h"
#include "fusebay/common/user_prompt.h"
#include "fusebay/operations/extern_data_source.h"
#include "fusebay/operations/sn_plugin_host.h"

namespace {

// A cursor over the fuzz input that does not own the bytes. Every fake answer draws from this one
// object, so the order in which the host calls the plug-in decides which bytes each answer gets.
struct Input {
  const std::uint8_t* p = nullptr;
  std::size_t left = 0;
  // Gives 0 once the input is used up, so answers go on without reading past the end.
  std::uint8_t Byte() {
    if (!left) return 0;
    --left;
    return *p++;
  }
  // The first byte is the highest: 01 02 03 04 gives 0x01020304.
  std::uint32_t Word() {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = (v << 8) | Byte();
    return v;
  }
  int Int() { return static_cast<int>(Word()); }
  // Small numbers most of the time, wild ones sometimes.
  int Num() {
    // Of the 256 kinds, 200 give a value from -8 to 247, 40 give 0 to 65535, and the last 16 give
    // any int, negative ones included.
    const std::uint8_t kind = Byte();
    if (kind < 200) return static_cast<int>(Byte()) - 8;
    if (kind < 240) return static_cast<int>(Word() & 0xFFFF);
    return Int();
  }
  // Writes up to size bytes; every byte may be non-zero, so the text may lack its NUL.
  void Text(char* out, int size) {
    // A byte of 5 gives 40 characters, cut to size if that is smaller. OR with 0x20 keeps each one
    // non-zero, so a text that fills its field has no terminator; a byte of 0 leaves the field
    // untouched.
    const int n = std::min<int>(Byte() * 8, size);
    for (int i = 0; i < n; ++i) out[i] = static_cast<char>(Byte() | 0x20);
  }
} in;

class Silent : public fb::IUserPrompt {
 public:
  fb::PromptAnswer Ask(const std::string&, const std::string&, fb::PromptButtons, fb::PromptIcon) override {
    return fb::PromptAnswer::Ok;
  }
};

// The last size MaxBytes told the host. Before limits its writes by it, so the two have to agree.
int maxBytes = 0;

void Title(char* t) { in.Text(t, fb::kSnTitleBytes); }
void Description(char* t) { in.Text(t, fb::kSnDescriptionBytes); }
int MaxBytes() { return maxBytes = in.Num(); }
void DeviceInfo(char* chip, char* maker) {
  in.Text(chip, fb::kSnChipNameBytes);
  in.Text(maker, fb::kSnMakerBytes);
}
unsigned char Before(int, int* zone, unsigned char* data, int* length, int* address) {
  *zone = in.Num();
  *length = in.Num();
  *address = in.Num();
  // A well-behaved plug-in writes within the buffer it was given.
  const int room = std::max(maxBytes, 0) + fb::kSnDataSlack;
  // Only the write is limited, not the reported length: a length of 5000 still reaches the host as
  // 5000, and one of -3 writes nothing.
  const int n = std::min(std::max(*length, 0), room);
  for (int i = 0; i < n; ++i) data[i] = static_cast<unsigned char>(i);
  return in.Byte();
}
unsigned char After(int, char* message) {
  in.Text(message, fb::kSnMessageBytes);
  return in.Byte();
}
// Negative picks turn into huge unsigned values, -8 into 4294967288, which tests the host's range
// arithmetic near overflow.
int Range(int, int* zone, unsigned* address, unsigned* length) {
  *zone = in.Num();
  *address = static_cast<unsigned>(in.Num());
  *length = static_cast<unsigned>(in.Num());
  return in.Num();
}
// The data is overwritten even when the answer is a refusal, so the host has to keep refused bytes
// out of the zones.
unsigned char Extern(int, int size, unsigned char* data) {
  const std::uint8_t v = in.Byte();
  std::memset(data, v, static_cast<std::size_t>(size));
  return in.Byte() & 1;
}

// Copies the bytes, since a view would change along with the buffer and the comparison would prove
// nothing.
std::array<std::vector<std::uint8_t>, fb::kZoneCount> Snapshot(const fb::CZoneBuffer& b) {
  std::array<std::vector<std::uint8_t>, fb::kZoneCount> s;
  for (int z = 0; z < fb::kZoneCount; ++z) s[z].assign(b.ZoneBytes(z).begin(), b.ZoneBytes(z).end());
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  in = Input{data, size};
  fb::CZoneBuffer buffer;
  for (int z = 0; z < fb::kZoneCount; ++z) {
    fb::TZoneOption o;
    // One byte shapes a zone. 0xE5 gives an enabled zone of 16 << 7 = 2048 bytes in byte style,
    // with a start address of 16 times the next input byte. Sizes run from 16 to 2048.
    const std::uint8_t shape = in.Byte();
    o.ZoneEnable = (shape & 3) != 0;
    o.Size = 16u << (shape >> 5);
    o.InitAdr = (shape & 4) ? 0x10u * in.Byte() : 0;
    o.Style = (shape & 8) ? fb::HEX_WORD_Style : fb::HEX_BYTE_Style;
    o.InitBits = 16;
    if (!buffer.AssignZone(z, &o)) std::abort();
  }
  Silent prompt;
  fb::AppContext app;
  app.prompt = &prompt;
  fb::CSnPluginHost host(app);
  fb::SnEntryPoints e;
  e.SN_GetTitle = Title;
  e.SN_GetDescription = Description;
  e.SN_GetMaxSNBytes = MaxBytes;
  e.SN_GetDeviceInfo = DeviceInfo;
  e.SN_GetDataBeforeProgramming = Before;
  e.SN_DoAfterProgramming = After;
  e.SN_GetSNRange = Range;
  host.Attach(e);

  std::string text, maker;
  host.CallSnGetTitle(text);
  host.CallSnGetDeviceInfo(text, maker);
  // The text may come back longer than the plug-in's field, but by no more than three bytes for
  // each of its bytes.
  if (text.size() > fb::kSnChipNameBytes * 3u) std::abort();

  host.MarkSnRanges(buffer);
  if (buffer.GetSolidSections().size() > static_cast<std::size_t>(fb::kMaxSolidSections)) std::abort();

  // The flag is true for chip 1 only. The buffer is compared just when the step was refused, and
  // the after-programming call follows either way.
  for (int chip = 0; chip < 3; ++chip) {
    const auto before = Snapshot(buffer);
    if (!host.GetSnDataBeforeProgramming(buffer, chip, chip == 1) && Snapshot(buffer) != before) std::abort();
    host.DoSnAfterProgramming(chip, text);
  }

  fb::CExternDataSource source(app);
  source.Attach(Extern);
  // Taken afresh, because accepted serial numbers may have changed the buffer in the loop above.
  const auto before = Snapshot(buffer);
  if (!source.FillFromLoaded(buffer, nullptr) && Snapshot(buffer) != before) std::abort();
  return 0;
}

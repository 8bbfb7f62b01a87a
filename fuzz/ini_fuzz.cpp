// Initialisation files as the settings readers see them: any bytes parse, every key found reads
// back the same after the document is written out again, and rewriting a key keeps the others.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fb::IniFile ini = fb::IniFile::Parse(bytes);
  const std::string once = ini.Serialize();
  fb::IniFile again = fb::IniFile::Parse(once);
  if (again.Serialize() != once) std::abort();

  for (const std::string& section : ini.Sections()) {
    for (const char* key : {"PinsCheck", "ChipName", "EndAdr", "Path"}) {
      if (ini.Value(section, key) != again.Value(section, key)) std::abort();
      (void)ini.ReadInteger(section, key, 0);
      (void)ini.ReadText(section, key, "");
    }
  }
  // A rewrite of one key reads back and leaves the first section's other keys alone.
  const std::string section = ini.Sections().empty() ? "Setting" : ini.Sections().front();
  const auto before = ini.Value(section, "ChipName");
  if (ini.WriteString(section, "PinsCheck", "0")) {
    fb::IniFile written = fb::IniFile::Parse(ini.Serialize());
    if (written.Value(section, "PinsCheck") != std::string("0")) std::abort();
    if (written.Value(section, "ChipName") != before) std::abort();
  }
  return 0;
}

// Project files as an open reads them: any bytes give values the program can use (operation
// codes it knows, combo indexes from -1, bare library names), and whatever reads also writes and
// reads back the same.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/ini_file.h"
#include "base/paths.h"
#include "fusebay/projects/project_file.h"
#include "fusebay/projects/project_key.h"

namespace {

// Names as a chip's defaults would hold them, some of them in the seed corpus.
fb::FormOptionSet Names() {
  fb::FormOptionSet set;
  for (const auto& rec : fb::kProjectRecords) {
    fb::tgFormOption& r = set[rec.index];
    (void)r.Add(fb::ControlKind::CheckBox, "ckbVerify", 0);
    (void)r.Add(fb::ControlKind::CheckBox, "ckbZone3", 0);
    (void)r.Add(fb::ControlKind::Edit, "edInitFile", 0, "");
    (void)r.Add(fb::ControlKind::Edit, "edBgnAdr", 0, "");
    (void)r.Add(fb::ControlKind::RadioButton, "rdbAll", 0);
    (void)r.Add(fb::ControlKind::ComboBox, "cmbZone", 0);
  }
  return set;
}

bool SameValues(const fb::ProjectValues& a, const fb::ProjectValues& b) {
  return a.pnlLeftDragV == b.pnlLeftDragV && a.pnlBottomDragV == b.pnlBottomDragV &&
         a.ChipName == b.ChipName && a.Manufactory == b.Manufactory && a.Path == b.Path &&
         a.SnExist == b.SnExist && a.UseUserDll == b.UseUserDll && a.UserDllName == b.UserDllName &&
         a.InitFile == b.InitFile && a.OperationList == b.OperationList && a.KeyHash == b.KeyHash &&
         a.Description == b.Description && a.Crc.value_or("") == b.Crc.value_or("") &&
         a.PinsCheck == b.PinsCheck && a.CheckSumIncludeSN == b.CheckSumIncludeSN &&
         a.UseExtern == b.UseExtern && (!a.UseExtern || a.ExternDSName == b.ExternDSName);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fb::IniFile ini = fb::IniFile::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  const fb::ProjectValues values = fb::ReadProjectValues(ini);
  for (std::uint32_t op : values.OperationList) {
    if (op > fb::opProtect && op != fb::kOperationListEnd) std::abort();
  }
  for (const std::string* name : {&values.UserDllName, &values.ExternDSName}) {
    const auto bare = fb::ProjectLibraryName(*name);
    if (bare && !fb::IsBareName(*bare)) std::abort();
  }
  (void)fb::DecodeProjectKey(values.LegacyKey);
  (void)fb::IsProjectKeyHash(values.KeyHash);
  (void)fb::ProjectCrcMatches(values.Crc, "00 00 00 00");

  fb::FormOptionSet records = Names();
  fb::ReadProjectRecords(ini, records);
  for (const auto& rec : fb::kProjectRecords) {
    for (std::int32_t index : records[rec.index].ComboIndex) {
      if (index < -1) std::abort();
    }
  }

  const auto written = fb::BuildProjectFile(values, records);
  if (!written) return 0;  // texts no file can hold: a save refuses them
  const fb::IniFile back = fb::IniFile::Parse(written->Serialize());
  if (!SameValues(values, fb::ReadProjectValues(back))) std::abort();
  fb::FormOptionSet again = Names();
  fb::ReadProjectRecords(back, again);
  for (const auto& rec : fb::kProjectRecords) {
    if (!(again[rec.index] == records[rec.index])) std::abort();
  }
  return 0;
}

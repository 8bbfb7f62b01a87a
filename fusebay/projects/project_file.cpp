/*
 * Turns a project's values and form option records into an INI document and back, and derives the
 * names of the data files that sit beside the project. BuildProjectFile sends its writes through
 * one Writer, which carries on after a refused value but then withholds the whole document.
 * Reading refuses nothing by itself: missing or unusable entries become defaults or empty
 * optionals, and ProjectFileWhole judges the values afterwards. The records are read separately,
 * because the control names they already hold are the keys looked up.
 */
#include "fusebay/projects/project_file.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <limits>

#include "base/ccrc.h"
#include "base/paths.h"
#include "base/text.h"

namespace fb {
namespace fs = std::filesystem;

namespace {

// This exact spelling is the section name on disk, for writing and reading alike. With another
// one, existing projects would appear to have no CRC key and ProjectFileWhole would refuse them.
constexpr const char* kSecurity = "Secrity";
constexpr const char* kKeyCheck = "KeyCRC";
constexpr const char* kFuseCheck = "FuseCRC";

// The check covers the characters of the hash as stored, not decoded bytes, so the text read back
// can be checked directly.
std::string KeyCheckText(std::string_view keyHash) {
  return ProjectCheckText({reinterpret_cast<const std::uint8_t*>(keyHash.data()), keyHash.size()});
}

// Takes the full 64-bit number so that the test comes before the narrowing to 32 bits: 4294967297
// would otherwise wrap round to 1.
bool IsOperationCode(std::int64_t v) {
  return (v >= opReadId && v <= opProtect) || v == kOperationListEnd;
}

// Collects the writes of one document; the first failure names the key.
class Writer {
 public:
  explicit Writer(std::vector<std::string>* problems) : problems_(problems) {}
  void Bool(const char* s, std::string_view k, bool v) { Note(ini_.WriteBool(s, k, v), s, k); }
  void Int(const char* s, std::string_view k, std::int64_t v) { Note(ini_.WriteInteger(s, k, v), s, k); }
  void Text(const char* s, std::string_view k, std::string_view v) { Note(ini_.WriteText(s, k, v), s, k); }
  void Raw(const char* s, std::string_view k, std::string_view v) { Note(ini_.WriteString(s, k, v), s, k); }
  // Moves the document out, so it is called once, after the last write.
  std::optional<IniFile> Result() { return ok_ ? std::optional<IniFile>(std::move(ini_)) : std::nullopt; }

 private:
  // Each refused write adds its own entry, so one build reports all bad keys; ok_ never returns to
  // true.
  void Note(bool written, std::string_view s, std::string_view k) {
    if (written) return;
    ok_ = false;
    if (problems_) problems_->push_back("[" + std::string(s) + "] " + std::string(k));
  }
  IniFile ini_;
  std::vector<std::string>* problems_;
  bool ok_ = true;
};

// The prefix plus a letter for the control kind names the section, and the control's name is the
// key: prefix "X" puts check boxes in [XC] and edits in [XT].
void WriteRecord(Writer& w, const std::string& prefix, const tgFormOption& r) {
  const std::string c = prefix + "C", t = prefix + "T", ra = prefix + "R", b = prefix + "B";
  const int nc = r.Count(ControlKind::CheckBox), nt = r.Count(ControlKind::Edit);
  const int nr = r.Count(ControlKind::RadioButton), nb = r.Count(ControlKind::ComboBox);
  for (int i = 0; i < kFormOptionEntries; ++i) {
    const auto u = static_cast<std::size_t>(i);
    if (i < nc) w.Bool(c.c_str(), r.CheckName[u], r.CheckState[u] != 0);
    if (i < nt) w.Text(t.c_str(), r.EditName[u], r.EditText[u]);
    if (i < nr) w.Bool(ra.c_str(), r.RadioName[u], r.RadioState[u] != 0);
    if (i < nb) w.Int(b.c_str(), r.ComboName[u], r.ComboIndex[u]);
  }
}

// keepDefault: a missing key leaves the record's value (the chip's default) as it is.
void ReadRecord(const IniFile& ini, const std::string& prefix, bool stateDefault, bool keepDefault, tgFormOption& r) {
  // The record must arrive with its counts and control names set; only states, texts and indexes
  // change here. Without keepDefault a missing check box or radio button takes stateDefault, an
  // edit becomes empty and a combo box gets 0.
  const std::string c = prefix + "C", t = prefix + "T", ra = prefix + "R", b = prefix + "B";
  for (int i = 0; i < r.Count(ControlKind::CheckBox); ++i) {
    const auto u = static_cast<std::size_t>(i);
    r.CheckState[u] = ini.ReadBool(c, r.CheckName[u], keepDefault ? r.CheckState[u] != 0 : stateDefault) ? 1 : 0;
  }
  for (int i = 0; i < r.Count(ControlKind::Edit); ++i) {
    const auto u = static_cast<std::size_t>(i);
    r.EditText[u] = ini.ReadText(t, r.EditName[u], keepDefault ? r.EditText[u] : std::string());
  }
  for (int i = 0; i < r.Count(ControlKind::RadioButton); ++i) {
    const auto u = static_cast<std::size_t>(i);
    r.RadioState[u] = ini.ReadBool(ra, r.RadioName[u], keepDefault ? r.RadioState[u] != 0 : stateDefault) ? 1 : 0;
  }
  for (int i = 0; i < r.Count(ControlKind::ComboBox); ++i) {
    const auto u = static_cast<std::size_t>(i);
    const std::int32_t fallback = keepDefault ? r.ComboIndex[u] : 0;
    // -1 is "no item"; anything else outside an index gives the default.
    const std::int64_t v = ini.ReadInteger(b, r.ComboName[u], fallback);
    // Tested as 64 bits before the cast: 3000000000 and -2 both give the fallback. The upper bound
    // is that of the type, not the number of items in the combo box.
    r.ComboIndex[u] = v >= -1 && v <= std::numeric_limits<std::int32_t>::max()
                          ? static_cast<std::int32_t>(v)
                          : fallback;
  }
}

// A start field as the load dialog takes it: one to eight hexadecimal digits.
bool IsStartText(std::string_view text) {
  // Eight digits keep the value within 32 bits (FFFFFFFF). A prefix as in "0x10" is refused,
  // because x is no hexadecimal digit.
  return !text.empty() && text.size() <= 8 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

void WriteDataFileOpen(Writer& w, const ProjectDataFileOpen& o) {
  w.Int("OpenSave", "LoadFormat", o.format);
  w.Int("OpenSave", "LoadStyle", o.style);
  w.Int("OpenSave", "ClearBuff", o.clear);
  w.Bool("OpenSave", "LoadReport", o.report);
  w.Text("OpenSave", "BuffBgn", o.bufferStart);
  w.Text("OpenSave", "FileBgn", o.fileStart);
}

// All of it or none: a part missing or out of range is a project that does not say.
std::optional<ProjectDataFileOpen> ReadDataFileOpen(const IniFile& ini) {
  ProjectDataFileOpen o;
  // -1 lies outside all three ranges tested below, so a missing number is refused by the same test
  // as a wrong one.
  const std::int64_t format = ini.ReadInteger("OpenSave", "LoadFormat", -1);
  const std::int64_t style = ini.ReadInteger("OpenSave", "LoadStyle", -1);
  const std::int64_t clear = ini.ReadInteger("OpenSave", "ClearBuff", -1);
  // Fetched as an optional because ReadBool alone would hide a missing key behind its default.
  const std::optional<std::string> report = ini.Value("OpenSave", "LoadReport");
  o.bufferStart = ini.ReadText("OpenSave", "BuffBgn", "");
  o.fileStart = ini.ReadText("OpenSave", "FileBgn", "");
  if (format < 0 || format >= ProjectDataFileOpen::kFormats || style < 0 || style >= ProjectDataFileOpen::kStyles ||
      clear < 0 || clear >= ProjectDataFileOpen::kClearModes || !report || !IsStartText(o.bufferStart) ||
      !IsStartText(o.fileStart))
    return std::nullopt;
  o.format = static_cast<int>(format);
  o.style = static_cast<int>(style);
  o.clear = static_cast<int>(clear);
  o.report = ini.ReadBool("OpenSave", "LoadReport", o.report);
  return o;
}

}  // namespace

OperationCodes ProjectValues::EmptyOperationList() {
  OperationCodes ops{};
  ops.fill(kOperationListEnd);
  return ops;
}

fs::path ProjectBaseName(const fs::path& project) {
  const std::string name = project.filename().string();
  // Only the file name is searched, so a dot in a folder's name cuts nothing. The last dot counts:
  // "job.v2.ini" gives "job.v2".
  const auto dot = name.rfind('.');
  if (dot == std::string::npos) return project;
  return project.parent_path() / name.substr(0, dot);
}

fs::path ProjectZoneFile(const fs::path& project, int zone) {
  fs::path p = ProjectBaseName(project);
  // Appended with += because / would start a new path component: zone 2 of "job.ini" is
  // "job_2.oda" in the same folder.
  p += "_" + std::to_string(zone) + ".oda";
  return p;
}

fs::path ProjectSnFile(const fs::path& project) {
  fs::path p = ProjectBaseName(project);
  p += "_sn0.oda";
  return p;
}

fs::path ProjectInitFile(const fs::path& project, const ProjectValues& v) {
  // A shared file's path is used exactly as stored, not resolved against the project's folder.
  return v.SharedInitFile && !v.InitFile.empty() ? fs::path(v.InitFile) : ProjectSnFile(project);
}

std::optional<IniFile> BuildProjectFile(const ProjectValues& v, const FormOptionSet& records,
                                        std::vector<std::string>* problems) {
  Writer w(problems);
  w.Bool("Windows", "pnlLeftDragV", v.pnlLeftDragV);
  w.Bool("Windows", "pnlBottomDragV", v.pnlBottomDragV);
  w.Text("Chip", "ChipName", v.ChipName);
  w.Text("Chip", "Manufactory", v.Manufactory);
  w.Text("OpenSave", "Path", v.Path);
  // When absent, no load keys are written, and ReadDataFileOpen then returns nullopt again.
  if (v.PathOpenedWith) WriteDataFileOpen(w, *v.PathOpenedWith);
  for (const auto& rec : kProjectRecords) WriteRecord(w, rec.prefix, records[rec.index]);
  w.Bool("AutoINC", "Exist", v.SnExist);
  w.Bool("AutoINC", "UseUserDll", v.UseUserDll);
  w.Text("AutoINC", "UserDllName", v.UserDllName);
  w.Text("AutoINC", "InitFile", v.InitFile);
  if (v.SharedInitFile) w.Bool("AutoINC", "SharedInitFile", true);
  // All slots are written, end marks included, so the key count does not depend on the list's
  // length.
  for (int i = 0; i < kOperationListSize; ++i) {
    w.Int("Operation", "Index" + std::to_string(i), v.OperationList[static_cast<std::size_t>(i)]);
  }
  // The checks go before CRC, which every project has: a file cut before CRC is refused whole.
  if (!v.KeyHash.empty()) {
    w.Raw(kSecurity, "KeyHash", v.KeyHash);
    // Computed afresh from KeyHash; a KeyCrc read earlier is not carried over.
    w.Raw(kSecurity, kKeyCheck, KeyCheckText(v.KeyHash));
  }
  w.Text(kSecurity, "Description", v.Description);
  if (v.FuseCrc) w.Raw(kSecurity, kFuseCheck, *v.FuseCrc);
  // Written even without a value, as empty text, because ProjectFileWhole takes a missing key for
  // a cut file.
  w.Raw(kSecurity, "CRC", v.Crc.value_or(""));
  w.Bool("Setting", "PinsCheck", v.PinsCheck);
  w.Bool("Setting", "CheckSumIncludeSN", v.CheckSumIncludeSN);
  w.Bool("ExternDataSource", "UseExtern", v.UseExtern);
  // The name is dropped while the external source is off, so switching it off and saving forgets
  // it.
  if (v.UseExtern) w.Text("ExternDataSource", "ExternDSName", v.ExternDSName);
  return w.Result();
}

ProjectValues ReadProjectValues(const IniFile& ini) {
  ProjectValues v;
  v.pnlLeftDragV = ini.ReadBool("Windows", "pnlLeftDragV", v.pnlLeftDragV);
  v.pnlBottomDragV = ini.ReadBool("Windows", "pnlBottomDragV", v.pnlBottomDragV);
  v.ChipName = ini.ReadText("Chip", "ChipName", "");
  v.Manufactory = ini.ReadText("Chip", "Manufactory", "");
  v.Path = ini.ReadText("OpenSave", "Path", "");
  v.PathOpenedWith = ReadDataFileOpen(ini);
  v.SnExist = ini.ReadBool("AutoINC", "Exist", false);
  v.UseUserDll = ini.ReadBool("AutoINC", "UseUserDll", false);
  v.UserDllName = ini.ReadText("AutoINC", "UserDllName", "");
  v.InitFile = ini.ReadText("AutoINC", "InitFile", "");
  v.SharedInitFile = ini.ReadBool("AutoINC", "SharedInitFile", false);
  for (int i = 0; i < kOperationListSize; ++i) {
    const std::int64_t code = ini.ReadInteger("Operation", "Index" + std::to_string(i), kOperationListEnd);
    // An unknown code becomes the end mark, just as a missing key does, so no unlisted number
    // reaches the operation list.
    v.OperationList[static_cast<std::size_t>(i)] =
        IsOperationCode(code) ? static_cast<std::uint32_t>(code) : kOperationListEnd;
  }
  v.KeyHash = ini.ReadString(kSecurity, "KeyHash", "");
  v.LegacyKey = ini.ReadString(kSecurity, "Key", "");
  v.Description = ini.ReadText(kSecurity, "Description", "");
  // These three stay optional so that a missing key can be told from an empty one.
  v.Crc = ini.Value(kSecurity, "CRC");
  v.KeyCrc = ini.Value(kSecurity, kKeyCheck);
  v.FuseCrc = ini.Value(kSecurity, kFuseCheck);
  v.PinsCheck = ini.ReadBool("Setting", "PinsCheck", true);
  v.CheckSumIncludeSN = ini.ReadBool("Setting", "CheckSumIncludeSN", true);
  v.CheckSumConfig = ini.ReadBool("Setting", "CheckSumConfig", true);
  v.UseExtern = ini.ReadBool("ExternDataSource", "UseExtern", false);
  v.ExternDSName = ini.ReadText("ExternDataSource", "ExternDSName", "");
  return v;
}

void ReadProjectRecords(const IniFile& ini, FormOptionSet& records) {
  for (const auto& rec : kProjectRecords) {
    // In the foSetting record a missing check box or radio button reads as on, in the others as
    // off, unless missingKeepsDefault leaves the record's own value.
    ReadRecord(ini, rec.prefix, rec.index == foSetting, rec.missingKeepsDefault, records[rec.index]);
  }
}

bool ProjectCrcMatches(const std::optional<std::string>& stored, std::string_view computed) {
  // A missing check never matches, not even an empty computed one. Blanks at the ends are ignored;
  // the rest must agree character for character.
  return stored.has_value() && TrimBlanks(*stored) == TrimBlanks(computed);
}

std::string ProjectCheckText(std::span<const std::uint8_t> bytes) { return CCRC::Text(CCRC::Signature(bytes)); }

bool ProjectFileWhole(const ProjectValues& v) {
  // Only the presence of CRC is tested here; its value is left to ProjectCrcMatches. A file
  // without KeyCRC is accepted, but a KeyCRC whose KeyHash is gone fails, since it is compared
  // with the check of an empty text.
  if (!v.Crc) return false;
  // A key whose check does not match was damaged: no password would ever open it again.
  return !v.KeyCrc || TrimBlanks(*v.KeyCrc) == KeyCheckText(v.KeyHash);
}

std::optional<std::string> ProjectLibraryName(std::string_view stored) {
  // Both separators are searched because the stored name may be a Windows path, which a POSIX path
  // class would not split: "C:\lib\sn.dll" gives "sn.dll".
  const auto cut = stored.find_last_of("\\/");
  std::string name(cut == std::string_view::npos ? stored : stored.substr(cut + 1));
  if (!IsBareName(name)) return std::nullopt;
  return name;
}

}  // namespace fb

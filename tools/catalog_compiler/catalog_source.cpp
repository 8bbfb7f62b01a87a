/*
 * Turns the readable catalogue text into the bytes of a model's index and data files and of
 * algorithm files. SourceParser reads a text line by line and stores each setting as numbered
 * tag/value pairs in a CatalogSource, in source order. The build functions then work from that
 * structure: BuildModelCatalog picks the chips of one model and checks their algorithms, and
 * BuildAlgorithm merges header opcodes into the behaviour descriptor. Both put default pairs
 * before the given ones, so that a later pair of the same tag wins. Loading must come first, since
 * chips refer to algorithms by file name and are resolved only at build time.
 */
#include "tools/catalog_compiler/catalog_source.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <system_error>

#include "fusebay/link/basic_info.h"
#include "fusebay/link/catalog_reader.h"

namespace fb::catalog {
namespace {

// Decides how Emit turns a value into pairs. A NumberList gives one pair per number, all with the
// same tag, while a CharList packs its numbers into the bytes of a single pair.
enum class Kind { Text, Number, Timeout, NumberList, CharList };

// Tags are numbered separately for chip records and algorithm headers: 17 is Family in a record
// but PinOffset in a header.
struct Key {
  int tag;
  Kind kind;
};

// The position is the operation's index, from which tags are computed: Erase is at 11, so its
// opcode has tag 32 + 11 = 43 and its time-out 64 + 11 = 75. The roles table in MergedDescriptor
// follows the same order, so the two must change together.
constexpr std::string_view kOpNames[kOpcodeCount] = {
    "PowerOn", "PowerOff", "Read0", "Program0", "Read1",   "Program1",  "Read2",  "Program2", "Read3",
    "Program3", "ReadId",  "Erase", "ExtraA",   "Protect", "Unprotect", "ExtraB", "Spare16"};

// The position is the offset inside a zone's block of 16 tags, so End of zone 0 is 32 + 6 = 38 and
// End of zone 1 is 54. FindKey and CompleteRecord treat positions 0 and 7 as text by number, so
// reordering the names changes their kinds too.
constexpr std::string_view kZoneFields[8] = {"Name",     "WordMode", "WordCount", "InitMaskValue",
                                             "InitBits", "Begin",    "End",       "Option"};

// One row of the fixed name tables below, which FindKey searches from the top.
struct NamedKey {
  std::string_view name;
  Key key;
};

// CompleteRecord walks this table as well, so a new row also adds an empty or 0 pair to the record
// of each chip that leaves the setting out. The adapter settings are therefore kept out of it and
// handled in FindKey.
constexpr NamedKey kRecordKeys[] = {
    {"Family", {17, Kind::Text}},
    {"ChipType", {18, Kind::Text}},
    {"Maker", {19, Kind::Text}},
    {"IdText", {20, Kind::Text}},
    {"SpecialKey", {21, Kind::Text}},
    {"ConfigFile", {22, Kind::Text}},
    {"DefaultFile", {23, Kind::Text}},
    {"NoRetry", {96, Kind::Number}},
    {"Tag97Flag", {97, Kind::Number}},
    {"ReadBlockSize", {98, Kind::Number}},
    {"WriteBlockSize", {99, Kind::Number}},
    {"AddressWidth", {100, Kind::Number}},
    {"Tag101Flag", {101, Kind::Number}},
    {"ProgramZerosBeforeErase", {102, Kind::Number}},
    {"RecommendVerify", {103, Kind::Number}},
    {"SpecialKey2", {104, Kind::Text}},
    {"NoVerifyText", {105, Kind::Text}},
    {"NoInnerFlashTarget", {106, Kind::Number}},
    {"NoCardTarget", {107, Kind::Number}},
    {"DefaultFileZone", {112, Kind::Text}},
    {"EraseParamText", {113, Kind::Text}},
    {"AlgorithmFile", {131, Kind::Text}},
    {"Adapter", {132, Kind::Text}},
    {"Tag144Text", {144, Kind::Text}},
    {"Tag145Text", {145, Kind::Text}},
    {"ExemptPinText", {146, Kind::Text}},
    {"Tag147Flag", {147, Kind::Number}},
    {"ChipParamKey", {162, Kind::Text}},
    {"ChipParams", {167, Kind::Text}},
};

// Text and Number rows also serve as the defaults of CompleteHeader; the list rows do not, and are
// written only when the source gives them.
constexpr NamedKey kHeaderKeys[] = {
    {"HeaderTag0Text", {0, Kind::Text}},
    {"HeaderTag1Text", {1, Kind::Text}},
    {"HeaderTag20Text", {20, Kind::Text}},
    {"PinCount", {16, Kind::Number}},
    {"PinOffset", {17, Kind::Number}},
    {"PinSideSwap", {18, Kind::Number}},
    {"Tag19Value", {19, Kind::Number}},
    {"PowerPins.Kind1", {96, Kind::NumberList}},
    {"PowerPins.Supply", {97, Kind::NumberList}},
    {"PowerPins.Ground", {98, Kind::NumberList}},
    {"PowerPins.Bcd", {101, Kind::NumberList}},
    {"Tag99Pins", {99, Kind::NumberList}},
    {"ExemptSocketPins", {100, Kind::CharList}},
    {"PinRecord", {112, Kind::CharList}},
    {"Tag113Values", {113, Kind::CharList}},
};

// Carriage returns count as blanks, so sources with CRLF line ends parse like those with LF. The
// result is a view into the same text.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// Splits at blanks and commas in any mixture, so "1, 2,,3" gives three words and a value of only
// separators gives none. The words point into the argument's text and must not outlive it.
std::vector<std::string_view> Words(std::string_view s) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  auto sep = [](char c) { return c == ' ' || c == '\t' || c == ','; };
  while (i < s.size()) {
    while (i < s.size() && sep(s[i])) ++i;
    std::size_t start = i;
    while (i < s.size() && !sep(s[i])) ++i;
    // Trailing separators leave start at the end of the text, which would otherwise add an empty
    // word.
    if (i > start) words.push_back(s.substr(start, i - start));
  }
  return words;
}

// Decimal (optionally negative) or 0x hexadecimal.
bool SourceNumber(std::string_view s, std::int64_t& out) {
  // The sign comes before the base prefix, so "-0x10" is read as -16.
  bool negative = !s.empty() && s.front() == '-';
  if (negative) s.remove_prefix(1);
  int base = 10;
  // At least one character must follow the prefix. A bare "0x" is parsed as decimal, stops at the
  // x and is refused.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  // Parsing into an unsigned type makes from_chars refuse a second minus sign, and 64 bits leave
  // room to check the 32-bit limit afterwards.
  std::uint64_t v = 0;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, base);
  if (s.empty() || ec != std::errc() || ptr != s.data() + s.size() || v > 0xFFFFFFFFull) return false;
  out = negative ? -static_cast<std::int64_t>(v) : static_cast<std::int64_t>(v);
  // The accepted range runs from -2^31 to 2^32 - 1, covering signed and unsigned 32-bit values. A
  // value below it has already been stored in out when false is returned.
  return out >= -0x80000000ll;
}

// "<n>ms" and "<n>s" become the header's millisecond unit; a plain number is written as it is.
bool TimeoutValue(std::string_view s, std::int64_t& out) {
  // Zero stands for "no unit given".
  std::int64_t scale = 0;
  // Tested before the plain "s", because "20ms" also ends in s and would leave "20m" as the
  // number.
  if (s.size() > 2 && s.substr(s.size() - 2) == "ms") {
    scale = 1;
    s.remove_suffix(2);
  } else if (s.size() > 1 && s.back() == 's') {
    scale = 1000;
    s.remove_suffix(1);
  }
  if (!SourceNumber(s, out)) return false;
  if (scale == 0) return true;
  std::int64_t ms = out * scale;
  // The milliseconds must fit in the low 24 bits, or they would run into the unit marker set in
  // bit 24.
  if (out < 0 || ms > 0xFFFFFF) return false;
  // "5s" becomes 5000 ms and is stored as 16777216 + 5000 = 16782216.
  out = (std::int64_t{1} << 24) | ms;
  return true;
}

// Looks in the fixed table first, then tries "Tag.<n>", then the names built from an index.
// Nullopt means the name is unknown, which the callers report as an error.
std::optional<Key> FindKey(std::string_view name, bool header) {
  std::optional<Key> key;
  const NamedKey* first = header ? std::begin(kHeaderKeys) : std::begin(kRecordKeys);
  const NamedKey* last = header ? std::end(kHeaderKeys) : std::end(kRecordKeys);
  for (const NamedKey* k = first; k != last; ++k)
    if (k->name == name) return k->key;
  std::int64_t n = 0;
  // "Tag.<n>" reaches a tag by its number and passes the value on as text, unchecked. This is why
  // MergedDescriptor still has to verify that pin and opcode values are numbers.
  if (name.substr(0, 4) == "Tag." && SourceNumber(name.substr(4), n) && n >= 0 && n < 100000)
    return Key{static_cast<int>(n), Kind::Text};
  if (header) {
    for (int i = 0; i < kOpcodeCount; ++i) {
      // Program1 breaks the 32 + i rule and has a tag of its own; CompleteHeader and
      // MergedDescriptor make the same exception.
      if (name == "Opcode." + std::string(kOpNames[i]))
        return Key{i == kOpProgram1 ? kTagProgram1Opcode : 32 + i, Kind::Number};
      if (name == "Timeout." + std::string(kOpNames[i])) return Key{64 + i, Kind::Timeout};
    }
    return key;
  }
  // Zone names exist only for chip records, since a header lookup has returned by now.
  for (int k = 0; k < kZoneCount; ++k)
    for (int f = 0; f < 8; ++f)
      if (name == "Zone" + std::to_string(k) + "." + std::string(kZoneFields[f]))
        return Key{32 + 16 * k + f, f == 0 || f == 7 ? Kind::Text : Kind::Number};
  for (int n2 = 1; n2 <= 8; ++n2) {
    // The eight choices take tags 115 to 122 and the eight texts 123 to 130, ending just below
    // AlgorithmFile at 131.
    if (name == "AdapterChoice" + std::to_string(n2)) return Key{114 + n2, Kind::Text};
    if (name == "AdapterText" + std::to_string(n2)) return Key{122 + n2, Kind::Text};
  }
  return key;
}

// Parser for one source text. Run feeds lines to Section or Assignment; the open section is
// remembered as an index into out_, and at most one of chip_ and algorithm_ is set. An error ends
// the run at once, leaving what was already appended in out_.
class SourceParser {
 public:
  SourceParser(const std::string& fileName, CatalogSource& out, std::string* error)
      : file_(fileName), out_(out), error_(error) {}

  // Counts lines from 1 for the messages and accepts a last line without a newline.
  bool Run(std::string_view text) {
    std::size_t pos = 0;
    while (pos < text.size()) {
      std::size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      std::string_view line = Trim(text.substr(pos, nl - pos));
      pos = nl + 1;
      ++line_;
      // Comes before the comment and section tests, so lines starting with # or [ and empty lines
      // inside a block reach the descriptor parser instead of being interpreted here.
      if (inBehaviour_) {
        if (line == "}") {
          if (!EndBehaviour()) return false;
        } else {
          behaviour_ += std::string(line) + "\n";
        }
        continue;
      }
      if (line.empty() || line.front() == '#') continue;
      if (line.front() == '[') {
        if (!Section(line)) return false;
      } else if (!Assignment(line)) {
        return false;
      }
    }
    // The text ended while still collecting, so the block was never parsed and the algorithm would
    // lack its behaviour.
    if (inBehaviour_) return Fail("behaviour block without its closing \"}\"");
    return true;
  }

 private:
  // Returns false so that callers can report and leave in one statement.
  bool Fail(const std::string& message) {
    if (error_) *error_ = file_ + ":" + std::to_string(line_) + ": " + message;
    return false;
  }

  std::string Where() const { return file_ + ":" + std::to_string(line_); }
  // An index stays valid when push_back moves the vector's elements, which a stored pointer would
  // not.
  ChipSource& Chip() { return out_.chips[chip_]; }
  AlgorithmSource& Algorithm() { return out_.algorithms[algorithm_]; }

  bool Section(std::string_view line) {
    if (line.back() != ']') return Fail("section line must end with ]");
    // A lone "[" has failed the test above, so the line has at least two characters and the length
    // cannot wrap.
    std::string_view body = line.substr(1, line.size() - 2);
    std::size_t blank = body.find(' ');
    std::string_view kind = body.substr(0, blank);
    std::string name = blank == std::string_view::npos ? "" : std::string(Trim(body.substr(blank + 1)));
    if (name.empty()) return Fail("section without a name");
    // Closes the previous section. After a [maker] line both stay unset, so a setting placed
    // directly below it is refused by Assignment.
    chip_ = algorithm_ = kNone;
    if (kind == "maker") {
      // Applies to the chips that follow until the next maker line. It does not carry over to
      // another text, as each has its own parser.
      maker_ = name;
    } else if (kind == "chip") {
      if (maker_.empty()) return Fail("chip before any [maker ...] section");
      out_.chips.push_back({maker_, name, "", "", {}, {}, Where()});
      chip_ = out_.chips.size() - 1;
    } else if (kind == "algorithm") {
      out_.algorithms.push_back({});
      algorithm_ = out_.algorithms.size() - 1;
      Algorithm().fileName = name;
      Algorithm().where = Where();
    } else {
      return Fail("unknown section kind: " + std::string(kind));
    }
    return true;
  }

  // Handles a line inside a chip or algorithm section: either the opening of a behaviour block or
  // a "Key = value" pair.
  bool Assignment(std::string_view line) {
    if (chip_ == kNone && algorithm_ == kNone) return Fail("setting outside a [chip] or [algorithm] section");
    if (algorithm_ != kNone && line.substr(0, 9) == "Behaviour") {
      if (Trim(line.substr(9)) != "{") return Fail("expected \"Behaviour {\"");
      inBehaviour_ = true;
      // The descriptor text starts with this line, which the source therefore does not write
      // itself.
      behaviour_ = "fbsim 1\n";
      // Kept because line_ moves on to the closing brace before the block is parsed.
      behaviourLine_ = line_;
      return true;
    }
    // Only the first = separates, so a value may contain further ones. An empty value is allowed
    // here and becomes an empty text for a Text key.
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) return Fail("expected \"Key = value\"");
    std::string_view name = Trim(line.substr(0, eq));
    std::string_view value = Trim(line.substr(eq + 1));
    if (chip_ != kNone) return ChipKey(name, value);
    return AlgorithmKey(name, value);
  }

  // Models, Series and Type describe the chip's place in the index and go into fields of their
  // own; other names become record pairs.
  bool ChipKey(std::string_view name, std::string_view value) {
    if (name == "Models") {
      for (auto w : Words(value)) {
        // Checked here so that a misspelt model is an error, not a chip silently missing from a
        // catalogue. Repeated Models lines add up.
        if (!AlgorithmFolderOf(w)) return Fail("unknown model: " + std::string(w));
        Chip().models.emplace_back(w);
      }
      return true;
    }
    // A later Series or Type line replaces the earlier one.
    if (name == "Series") return Chip().series = value, true;
    if (name == "Type") return Chip().type = value, true;
    auto key = FindKey(name, false);
    if (!key) return Fail("unknown chip setting: " + std::string(name));
    return Emit(Chip().record, *key, value);
  }

  // Folders and Params extend what earlier lines gave, so a long list can be spread over several
  // lines.
  bool AlgorithmKey(std::string_view name, std::string_view value) {
    if (name == "Folders") {
      for (auto w : Words(value)) {
        if (std::find(std::begin(kAlgorithmFolders), std::end(kAlgorithmFolders), w) == std::end(kAlgorithmFolders))
          return Fail("unknown algorithm folder: " + std::string(w));
        Algorithm().folders.emplace_back(w);
      }
      return true;
    }
    if (name == "Params") {
      for (auto w : Words(value)) {
        std::uint8_t b = 0;
        auto [ptr, ec] = std::from_chars(w.data(), w.data() + w.size(), b, 16);
        // Each byte needs exactly two hex digits without a prefix: "0A" is accepted, while "A"
        // fails on its length and "1G" because parsing stops early.
        if (w.size() != 2 || ec != std::errc() || ptr != w.data() + 2) return Fail("Params takes hex bytes");
        Algorithm().params += static_cast<char>(b);
      }
      return true;
    }
    auto key = FindKey(name, true);
    if (!key) return Fail("unknown algorithm setting: " + std::string(name));
    return Emit(Algorithm().header, *key, value);
  }

  // Appends the pairs for one setting without looking for earlier ones of the same tag; repeated
  // settings are kept in order and the last one counts when read back.
  bool Emit(std::vector<TagValue>& pairs, const Key& key, std::string_view value) {
    std::int64_t n = 0;
    switch (key.kind) {
      case Kind::Text:
        pairs.push_back({key.tag, std::string(value)});
        return true;
      case Kind::Number:
        if (!SourceNumber(value, n)) return Fail("not a number: " + std::string(value));
        // Numbers are rewritten in decimal, so "0x40" is stored as "64". MergedDescriptor relies
        // on this, as it reads values back in base 10.
        pairs.push_back({key.tag, std::to_string(n)});
        return true;
      case Kind::Timeout:
        if (!TimeoutValue(value, n)) return Fail("not a time-out: " + std::string(value));
        pairs.push_back({key.tag, std::to_string(n)});
        return true;
      case Kind::NumberList:
        // "8, 40" gives two pairs with the same tag, and an empty value gives none.
        for (auto w : Words(value)) {
          if (!SourceNumber(w, n)) return Fail("not a number: " + std::string(w));
          pairs.push_back({key.tag, std::to_string(n)});
        }
        return true;
      case Kind::CharList: {
        // Values at every other character; the characters between are filler.
        std::string chars;
        for (auto w : Words(value)) {
          // Zero is refused because it would be a NUL byte, which ends a string in the written
          // file.
          if (!SourceNumber(w, n) || n == 0 || n < -128 || n > 255)
            return Fail("character list values are 1..255 or -128..-1");
          // Negative values wrap to their byte, so "5, -1" gives the bytes 05 2E FF 2E once the
          // fillers are added.
          chars += static_cast<char>(static_cast<std::uint8_t>(n & 0xFF));
          chars += '.';
        }
        // Marked raw so that the writer copies the bytes as they are; those above 0x7F are not
        // UTF-8 text and could not be converted.
        pairs.push_back({key.tag, chars, true});
        return true;
      }
    }
    return false;
  }

  // Hands the collected text to the descriptor parser when the closing brace is reached.
  bool EndBehaviour() {
    inBehaviour_ = false;
    std::string error;
    if (!sim::ParseDescriptor(behaviour_, Algorithm().behaviour, &error)) {
      // Makes the message point at the line that opened the block instead of its closing brace.
      line_ = behaviourLine_;
      return Fail("behaviour: " + error);
    }
    return true;
  }

  std::string file_;
  CatalogSource& out_;
  std::string* error_;
  int line_ = 0;
  std::string maker_;
  // Marks "no section open", since 0 is a valid index.
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t chip_ = kNone;
  std::size_t algorithm_ = kNone;
  bool inBehaviour_ = false;
  std::string behaviour_;
  int behaviourLine_ = 0;
};

bool Fail(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

// Reads the file in binary, so line ends arrive unchanged and Trim deals with the carriage
// returns.
bool ReadText(const std::filesystem::path& path, std::string& out, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, "cannot read " + path.string());
  out.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

// Compares names exactly, including case. The pointer refers into source and is valid only while
// its algorithms are not changed.
const AlgorithmSource* FindAlgorithm(const CatalogSource& source, const std::string& name) {
  for (const auto& a : source.algorithms)
    if (a.fileName == name) return &a;
  return nullptr;
}

}  // namespace

// Three models share one folder. ChipKey also uses the nullopt result as its test for an unknown
// model.
std::optional<std::string_view> AlgorithmFolderOf(std::string_view model) {
  if (model == "B3K" || model == "R8" || model == "R5") return "B3K";
  if (model == "Tiny") return "Tiny";
  return std::nullopt;
}

bool ParseCatalogSource(std::string_view text, const std::string& fileName, CatalogSource& out,
                        std::string* error) {
  return SourceParser(fileName, out, error).Run(text);
}

// Gathers the sources into one CatalogSource and stops at the first failing file. Chips are read
// before algorithms, which works because references between them are checked only in
// BuildModelCatalog.
bool LoadCatalogSources(const std::filesystem::path& folder, CatalogSource& out, std::string* error) {
  std::vector<std::filesystem::path> files{folder / "chips.txt"};
  std::vector<std::filesystem::path> algorithms;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder / "algorithms", ec))
    if (entry.path().extension() == ".txt") algorithms.push_back(entry.path());
  // A missing folder sets ec instead of throwing and is reported here.
  if (ec) return Fail(error, "cannot list " + (folder / "algorithms").string());
  // Directory order is unspecified; sorting gives the same algorithm order and the same first
  // error on each machine.
  std::sort(algorithms.begin(), algorithms.end());
  files.insert(files.end(), algorithms.begin(), algorithms.end());
  for (const auto& file : files) {
    std::string text;
    if (!ReadText(file, text, error) || !ParseCatalogSource(text, file.filename().string(), out, error))
      return false;
  }
  // The check runs over all files together, and the message names the later of the two. Without it
  // FindAlgorithm would silently use the first.
  for (std::size_t i = 0; i < out.algorithms.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (out.algorithms[i].fileName == out.algorithms[j].fileName)
        return Fail(error, out.algorithms[i].where + ": algorithm " + out.algorithms[i].fileName + " given twice");
  return true;
}

std::optional<std::string> RecordValue(const ChipSource& chip, int tag) {
  std::optional<std::string> value;
  // Goes on after a match so that the last pair wins, as when the pairs are applied in order.
  for (const auto& pair : chip.record)
    if (pair.tag == tag) value = pair.value;
  return value;
}

namespace {

// Adds a pair only if the source did not give the tag and no default exists for it yet, so
// overlapping tag ranges in the callers do no harm.
void AddDefault(std::vector<TagValue>& out, const std::vector<TagValue>& given, int tag, Kind kind) {
  for (const auto& p : given)
    if (p.tag == tag) return;
  for (const auto& p : out)
    if (p.tag == tag) return;
  out.push_back({tag, kind == Kind::Text ? "" : "0", false});
}

std::vector<TagValue> Completed(std::vector<TagValue> defaults, const std::vector<TagValue>& given) {
  // Only the defaults are sorted by tag. The source's own pairs keep their order after them, which
  // matters for lists and for repeated tags.
  std::sort(defaults.begin(), defaults.end(), [](const TagValue& a, const TagValue& b) { return a.tag < b.tag; });
  defaults.insert(defaults.end(), given.begin(), given.end());
  return defaults;
}

}  // namespace

std::vector<TagValue> CompleteRecord(const ChipSource& chip) {
  std::vector<TagValue> defaults;
  for (const auto& k : kRecordKeys) AddDefault(defaults, chip.record, k.key.tag, k.key.kind);
  for (int zone = 0; zone < kZoneCount; ++zone)
    for (int f = 0; f < 8; ++f)
      AddDefault(defaults, chip.record, 32 + 16 * zone + f, f == 0 || f == 7 ? Kind::Text : Kind::Number);
  return Completed(std::move(defaults), chip.record);
}

std::vector<TagValue> CompleteHeader(const AlgorithmSource& algorithm) {
  std::vector<TagValue> defaults;
  // A list key left out stays absent, because a default of 0 would add an entry to a NumberList.
  for (const auto& k : kHeaderKeys)
    if (k.key.kind == Kind::Text || k.key.kind == Kind::Number)
      AddDefault(defaults, algorithm.header, k.key.tag, k.key.kind);
  for (int i = 0; i < kOpcodeCount; ++i) {
    AddDefault(defaults, algorithm.header, i == kOpProgram1 ? kTagProgram1Opcode : 32 + i, Kind::Number);
    // A time-out left out is written as a plain 0, without the millisecond marker.
    AddDefault(defaults, algorithm.header, 64 + i, Kind::Number);
  }
  return Completed(std::move(defaults), algorithm.header);
}

// Collects the chips of one model in source order, resolves each one's algorithm and passes the
// result to WriteCatalog. The first chip that fails a check ends the build.
bool BuildModelCatalog(const CatalogSource& source, std::string_view model, CatalogFiles& out,
                       std::string* error) {
  auto folder = AlgorithmFolderOf(model);
  if (!folder) return Fail(error, "unknown model: " + std::string(model));
  std::vector<MakerEntry> makers;
  for (const ChipSource& chip : source.chips) {
    // A chip without a Models line matches no model and so appears in no catalogue.
    if (std::find(chip.models.begin(), chip.models.end(), model) == chip.models.end()) continue;
    // 131 is the AlgorithmFile tag. The value must equal the name in an [algorithm] section.
    auto algorithmName = RecordValue(chip, 131);
    const AlgorithmSource* algorithm = algorithmName ? FindAlgorithm(source, *algorithmName) : nullptr;
    if (!algorithm)
      return Fail(error, chip.where + ": " + chip.name + " names no algorithm of the sources");
    if (std::find(algorithm->folders.begin(), algorithm->folders.end(), *folder) == algorithm->folders.end())
      return Fail(error, chip.where + ": algorithm " + *algorithmName + " is not in Bin\\" +
                             std::string(*folder) + "\\, which model " + std::string(model) + " uses");
    // Only neighbouring chips are grouped: makers in the order A, A, B, A give three groups. Chips
    // of other models were skipped above and do not split a group.
    if (makers.empty() || makers.back().name != chip.maker) makers.push_back({chip.maker, {}});
    // The name is compared within the current group only, so different makers may use the same
    // chip name.
    for (const auto& other : makers.back().chips)
      if (other.name == chip.name) return Fail(error, chip.where + ": " + chip.name + " listed twice");
    makers.back().chips.push_back({chip.name, chip.series, chip.type, CompleteRecord(chip)});
  }
  return WriteCatalog(makers, out, error);
}

// Starts from a copy of the behaviour, fills in the socket and opcodes from the header and
// validates the result as a whole.
bool MergedDescriptor(const AlgorithmSource& algorithm, sim::Descriptor& out, std::string* error) {
  out = algorithm.behaviour;
  std::array<int, kOpcodeCount> opcodes{};
  // The chip's seat in the socket comes from the header's pin count and offset.
  for (const auto& pair : algorithm.header) {
    if (pair.tag != 16 && pair.tag != 17) continue;
    std::uint32_t& field = pair.tag == 16 ? out.socket.pins : out.socket.offset;
    // A pin count in the behaviour overrides both header tags. The test reads the source's copy,
    // because out.socket.pins may already have been filled from tag 16 when tag 17 follows.
    if (algorithm.behaviour.socket.pins != 0) continue;
    auto [ptr, ec] = std::from_chars(pair.value.data(), pair.value.data() + pair.value.size(), field);
    if (ec != std::errc() || ptr != pair.value.data() + pair.value.size())
      return Fail(error, algorithm.where + ": pin tag " + std::to_string(pair.tag) + " is not a number");
  }
  for (const auto& pair : algorithm.header) {
    int i = pair.tag == kTagProgram1Opcode ? kOpProgram1 : pair.tag - 32;
    // 37 is where Program1 would fall by the 32 + i rule. It is skipped so that only the separate
    // tag can set that opcode.
    if (pair.tag == 37 || i < 0 || i >= kOpcodeCount) continue;
    int& op = opcodes[static_cast<std::size_t>(i)];
    auto [ptr, ec] = std::from_chars(pair.value.data(), pair.value.data() + pair.value.size(), op);
    if (ec != std::errc() || ptr != pair.value.data() + pair.value.size())
      return Fail(error, algorithm.where + ": opcode tag " + std::to_string(pair.tag) + " is not a number");
  }
  using sim::Role;
  // Indexed like kOpNames. The second value is the number in names such as Read2, or -1 where the
  // operation has none.
  const std::pair<Role, int> roles[kOpSpare16] = {
      {Role::PowerOn, -1}, {Role::PowerOff, -1}, {Role::Read, 0},   {Role::Program, 0},
      {Role::Read, 1},     {Role::Program, 1},   {Role::Read, 2},   {Role::Program, 2},
      {Role::Read, 3},     {Role::Program, 3},   {Role::ReadId, -1}, {Role::Erase, -1},
      {Role::ExtraA, -1},  {Role::Protect, -1},  {Role::Unprotect, -1}, {Role::ExtraB, -1}};
  for (int i = 0; i < kOpSpare16; ++i) {
    int op = opcodes[static_cast<std::size_t>(i)];
    // 0 means the operation has no opcode, the same value CompleteHeader writes for one left out.
    if (op == 0) continue;
    if (op < 0 || op > 0xFF) return Fail(error, algorithm.where + ": opcode " + std::to_string(op) + " above 0xFF");
    sim::OpcodeEntry entry{static_cast<std::uint8_t>(op), roles[i].first, roles[i].second};
    // The behaviour may already list the opcode. An equal entry is accepted and not added again,
    // while a different role is refused, as when Read0 and Read1 both give 5.
    if (const auto* known = out.FindOpcode(entry.opcode)) {
      if (!(*known == entry))
        return Fail(error, algorithm.where + ": opcode " + std::to_string(op) + " has two roles");
      continue;
    }
    out.opcodes.push_back(entry);
  }
  std::string why;
  // Runs after merging, so the check covers the header's socket values and opcodes too.
  if (!sim::ValidateDescriptor(out, &why)) return Fail(error, algorithm.where + ": " + why);
  return true;
}

// The descriptor's text form travels as the file's code block, between the completed header and
// the parameters.
bool BuildAlgorithm(const AlgorithmSource& algorithm, std::string& file, std::string* error) {
  sim::Descriptor descriptor;
  if (!MergedDescriptor(algorithm, descriptor, error)) return false;
  AlgorithmImage image{CompleteHeader(algorithm), sim::WriteDescriptor(descriptor), algorithm.params};
  if (!WriteAlgorithm(image, file, error))
    return Fail(error, algorithm.where + ": " + (error ? *error : std::string()));
  return true;
}

}  // namespace fb::catalog

/*
 * Turns a text description into the bytes of firmware files, held in memory. ParseFirmwareSource
 * cuts the text into sections of string keys, checking line syntax and file names;
 * BuildFirmwareFiles then picks a builder by section kind, and the builder reads and range-checks
 * its keys through Section. Builders start from an image of 0xFF, place their texts at fixed
 * offsets and pad with bytes from a generator seeded by the file name, so the same description
 * gives the same files.
 */
#include "tools/firmware_images/firmware_images.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "fusebay/link/firmware_file.h"
#include "sim/core/firmware_marks.h"

namespace fb::tools {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\r')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A null error drops the message; the result is still false, so a check can return this call
// directly.
bool Fail(std::string* error, int line, const std::string& what) {
  if (error) *error = "line " + std::to_string(line) + ": " + what;
  return false;
}

// Filler of our own: a fixed generator seeded by the file name.
class Filler {
 public:
  explicit Filler(std::string_view seed) {
    for (char c : seed) state_ = (state_ ^ static_cast<std::uint8_t>(c)) * 16777619u;
    // Xorshift maps zero to zero, so a zero state would yield nothing but zero bytes.
    if (state_ == 0) state_ = 1;
  }
  std::uint8_t Next() {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return static_cast<std::uint8_t>(state_ >> 11);
  }

 private:
  std::uint32_t state_ = 2166136261u;
};

// Typed access to one section's keys. It keeps a reference and the error pointer, so both must
// outlive it; messages give the line of the section's header, not of the key.
class Section {
 public:
  Section(const FirmwareSection& s, std::string* error) : s_(s), error_(error) {}

  // out may already be overwritten when this returns false, so use it only after true. max itself
  // is allowed.
  bool Number(const char* key, std::size_t& out, std::size_t max) const {
    auto it = s_.keys.find(key);
    if (it == s_.keys.end()) return Fail(error_, s_.line, std::string("missing ") + key);
    std::string_view v = it->second;
    int base = 10;
    if (v.starts_with("0x") || v.starts_with("0X")) v.remove_prefix(2), base = 16;
    auto r = std::from_chars(v.data(), v.data() + v.size(), out, base);
    // The whole value must be consumed: 64k stops at k and is refused, as are a sign, a bare 0x
    // and a number too big for size_t.
    if (r.ec != std::errc() || r.ptr != v.data() + v.size() || v.empty())
      return Fail(error_, s_.line, std::string("bad number for ") + key);
    if (out > max) return Fail(error_, s_.line, std::string(key) + " is too large");
    return true;
  }
  bool Text(const char* key, std::string& out) const {
    auto it = s_.keys.find(key);
    if (it == s_.keys.end() || it->second.empty())
      return Fail(error_, s_.line, std::string("missing ") + key);
    out = it->second;
    return true;
  }
  // "1.2": one digit each side.
  bool Version(const char* key, char& major, char& minor) const {
    std::string v;
    if (!Text(key, v)) return false;
    // 1.2 gives '1' and '2'; 12 and 1.10 are refused.
    if (v.size() != 3 || v[1] != '.' || !std::isdigit(static_cast<unsigned char>(v[0])) ||
        !std::isdigit(static_cast<unsigned char>(v[2])))
      return Fail(error_, s_.line, std::string("bad version for ") + key);
    major = v[0];
    minor = v[2];
    return true;
  }
  const std::string& Name() const { return s_.name; }
  bool Error(const std::string& what) const { return Fail(error_, s_.line, what); }

 private:
  const FirmwareSection& s_;
  std::string* error_;
};

// text, then filler up to length bytes; the last byte is never 0xFF, so the used length is exact.
void Fill(std::vector<std::uint8_t>& out, std::size_t at, std::size_t length, std::string_view text,
          Filler& filler) {
  // Text longer than length is cut off; out must already hold at + length bytes.
  for (std::size_t i = 0; i < length; ++i)
    out[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : filler.Next();
  if (length > 0 && out[at + length - 1] == 0xFF) out[at + length - 1] = 0x5A;
}

void Put(std::vector<std::uint8_t>& out, std::size_t at, std::string_view text) {
  std::copy(text.begin(), text.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
}

// A BlockLength of 0 is accepted and leaves both data blocks at 0xFF, while the two firmware parts
// must not be empty.
bool BuildUpdate(const Section& s, std::vector<std::uint8_t>& out) {
  using namespace firmware;
  // Set through the checks below; initialised so no compiler has to prove that.
  char onMajor = 0, onMinor = 0, offMajor = 0, offMinor = 0;
  std::size_t onLength = 0, offLength = 0, blockLength = 0;
  const std::size_t partRoom = kPartFlashLength - kPartHeaderSize;
  if (!s.Version("OnlineVersion", onMajor, onMinor) || !s.Version("OfflineVersion", offMajor, offMinor) ||
      !s.Number("OnlineLength", onLength, partRoom) || !s.Number("OfflineLength", offLength, partRoom) ||
      !s.Number("BlockLength", blockLength, kBlockSize))
    return false;
  if (onLength == 0 || offLength == 0) return s.Error("a firmware part needs some bytes");
  out.assign(kUpdateFileSize, 0xFF);
  std::fill_n(out.begin(), kHeaderSize, 0);
  const std::string online = std::string(kOnlineTitle) + onMajor + '.' + onMinor;
  const std::string offline = std::string(kOfflineTitle) + offMajor + '.' + offMinor;
  Put(out, 0, "Fusebay firmware update\r\n");
  // The text starts 17 bytes ahead of the major digit's offset, so the digit lands there only with
  // a 17-character title; a title of another length needs another distance here.
  Put(out, kOnlineMajorAt - 17, online);
  Put(out, kOfflineMajorAt - 17, offline);
  // One generator serves the parts and blocks in turn, so a new OnlineLength also changes the
  // filler of what is written after it.
  Filler filler(s.Name());
  struct Part {
    std::size_t at, length;
    std::string title;
  } parts[] = {{kOnlinePartAt, onLength, online + " online firmware"},
               {kOfflinePartAt, offLength, offline + " offline firmware"}};
  for (const Part& p : parts) {
    std::fill_n(out.begin() + static_cast<std::ptrdiff_t>(p.at), kPartHeaderSize, 0);
    Put(out, p.at, p.title);
    Fill(out, p.at + kPartHeaderSize, p.length, "", filler);
  }
  Fill(out, kBlock35000At, blockLength, "Fusebay data block 35000\n", filler);
  Fill(out, kBlock34000At, blockLength, "Fusebay data block 34000\n", filler);
  return true;
}

bool BuildController(const Section& s, std::vector<std::uint8_t>& out) {
  std::string running;
  std::size_t low = 0, high = 0;
  const std::size_t lowRoom = 0x4000, highRoom = sim::kControllerImageSize - sim::kControllerHighPart;
  if (!s.Text("RunningName", running) || !s.Number("LowLength", low, lowRoom) ||
      !s.Number("HighLength", high, highRoom))
    return false;
  const std::string text = sim::ControllerProgramText(running);
  // Fill would cut a longer text, and both parts must carry it whole.
  if (low < text.size() || high < text.size()) return s.Error("a part is shorter than its name");
  out.assign(sim::kControllerImageSize, 0xFF);
  Filler filler(s.Name());
  Fill(out, sim::kControllerLowPart, low, text, filler);
  Fill(out, sim::kControllerHighPart, high, text, filler);
  return true;
}

// Length runs from 64 to 8192. The lead-in takes 30 bytes (a zero, 28 characters and a line feed),
// so it fits the smallest image.
bool BuildEeprom(const Section& s, std::vector<std::uint8_t>& out) {
  std::size_t board = 0, length = 0;
  if (!s.Number("Board", board, 1) || !s.Number("Length", length, 8192)) return false;
  if (length < 64) return s.Error("an EEPROM image needs at least 64 bytes");
  out.assign(length, 0xFF);
  Filler filler(s.Name());
  // Byte 0 stays 0: the boot mark is the program's last write.
  Fill(out, 0, length, std::string(1, '\0') + "Fusebay boot EEPROM, board " + std::to_string(board) + "\n",
       filler);
  return true;
}

// Serves both the pins and the stream kinds; Length counts the mark in text as well as the filler.
bool BuildStream(const Section& s, std::string_view text, std::vector<std::uint8_t>& out) {
  std::size_t length = 0;
  if (!s.Number("Length", length, firmware::kSlotLength)) return false;
  if (length < text.size()) return s.Error("Length is shorter than the stream's mark");
  out.assign(length, 0xFF);
  Filler filler(s.Name());
  Fill(out, 0, length, text, filler);
  return true;
}

}  // namespace

bool ParseFirmwareSource(std::string_view text, std::vector<FirmwareSection>& sections,
                         std::string* error) {
  sections.clear();
  int line = 0;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A last line without a line feed gives npos; the rest is then emptied to end the loop, as end
    // + 1 would wrap to 0 and read the same line again.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++line;
    std::string_view l = Trim(raw);
    if (l.empty() || l.front() == '#') continue;
    if (l.front() == '[') {
      auto space = l.find(' ');
      if (l.back() != ']' || space == std::string_view::npos) return Fail(error, line, "bad section");
      FirmwareSection s;
      // For [pins P.bit] the space is at 5: the kind is the 4 characters from 1, the name the 12 -
      // 5 - 2 = 5 characters from 6. Only the first space splits, so a name may contain others.
      s.kind = std::string(Trim(l.substr(1, space - 1)));
      s.name = std::string(Trim(l.substr(space + 1, l.size() - space - 2)));
      s.line = line;
      if (s.name.empty() || s.name.find_first_of("/\\") != std::string::npos)
        return Fail(error, line, "bad file name");
      sections.push_back(std::move(s));
      continue;
    }
    auto eq = l.find('=');
    if (eq == std::string_view::npos || sections.empty()) return Fail(error, line, "expected Key = value");
    // Splits at the first =, so a value may contain more of them. A repeated key replaces the
    // earlier value.
    sections.back().keys[std::string(Trim(l.substr(0, eq)))] = std::string(Trim(l.substr(eq + 1)));
  }
  return true;
}

// Stops at the first bad section, with files holding those built before it.
bool BuildFirmwareFiles(const std::vector<FirmwareSection>& sections,
                        std::map<std::string, std::vector<std::uint8_t>>& files, std::string* error) {
  files.clear();
  for (const FirmwareSection& fs : sections) {
    Section s(fs, error);
    std::vector<std::uint8_t> bytes;
    bool ok = false;
    std::string path = "Data/" + fs.name;
    if (fs.kind == "update") {
      ok = BuildUpdate(s, bytes);
      path = fs.name;
    } else if (fs.kind == "controller") {
      ok = BuildController(s, bytes);
    } else if (fs.kind == "eeprom") {
      ok = BuildEeprom(s, bytes);
    } else if (fs.kind == "pins") {
      std::string direction;
      if (!s.Text("Direction", direction)) return false;
      if (direction != "up" && direction != "down") return s.Error("Direction is up or down");
      ok = BuildStream(s, direction == "up" ? sim::kPullUpStreamMark : sim::kPullDownStreamMark, bytes);
    } else if (fs.kind == "stream") {
      ok = BuildStream(s, "fbstream " + fs.name + "\n", bytes);
    } else {
      return s.Error("unknown section kind " + fs.kind);
    }
    if (!ok) return false;
    // Duplicates are judged by path, so an update and a stream may share a name: only the update
    // lies outside Data.
    if (!files.emplace(path, std::move(bytes)).second) return s.Error("file " + fs.name + " twice");
  }
  return true;
}

}  // namespace fb::tools

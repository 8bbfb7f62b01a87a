/*
 * Builds one LinkvaneSettings from the ini text and the command line, and derives the lock folder
 * from it. StartupLinkvaneSettings sets the order: the file is laid over the built-in defaults,
 * the arguments overwrite what it set, and an empty simState is filled in last. ApplyKey stores a
 * value only once it has parsed, so a refused line leaves the earlier value in place. Bad lines of
 * the file are collected and passed over, while a bad argument stops the start. LockFolderFor
 * needs the finished settings, as its answer depends on the backend and simState.
 */
#include "platform/linkvane/linkvane_settings.h"

#include <charconv>
#include <fstream>
#include <sstream>

#include "base/private_folder.h"
#include "base/text.h"
#include "platform/linkvane/device_lock.h"

namespace fb::linkvane {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// The end pointer is compared because from_chars stops at the first character that is no digit:
// "12abc" would otherwise pass as 12. A minus sign is refused for an unsigned type, so "-1" fails
// and does not wrap. When the result is false, out may already hold a number above max.
bool ParseNumber(std::string_view text, unsigned long max, unsigned long& out) {
  text = Trim(text);
  int base = 10;
  // A bare "0x" stays decimal, stops at the x and fails. A leading zero alone does not mean octal:
  // "010" is 10.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  if (text.empty()) return false;
  auto r = std::from_chars(text.data(), text.data() + text.size(), out, base);
  return r.ec == std::errc() && r.ptr == text.data() + text.size() && out <= max;
}

bool ParseBackend(std::string_view text, Backend& out) {
  text = Trim(text);
  if (EqualsNoCase(text, "sim")) {
    out = Backend::Simulator;
    return true;
  }
  if (EqualsNoCase(text, "usb")) {
    out = Backend::Usb;
    return true;
  }
  return false;
}

// False stands for an unknown key as well as for a refused value; the caller reports both in the
// same words.
bool ApplyKey(LinkvaneSettings& s, std::string_view key, std::string_view value) {
  unsigned long n = 0;
  if (EqualsNoCase(key, "Backend")) return ParseBackend(value, s.backend);
  if (EqualsNoCase(key, "SimState")) {
    s.simState = Trim(value);
    return true;
  }
  if (EqualsNoCase(key, "LockFolder")) {
    // A relative folder would differ with the folder each program starts in.
    const std::string_view folder = Trim(value);
    if (!folder.empty() && folder.front() != '/') return false;
    s.lockFolder = folder;
    return true;
  }
  if (EqualsNoCase(key, "VendorId")) {
    const std::optional<std::uint16_t> id = ParseUsbId(value);
    if (!id) return false;
    s.vendorId = *id;
    return true;
  }
  if (EqualsNoCase(key, "ProductIds")) {
    // Gathered aside, so that one bad entry leaves the earlier list whole. "8613, 8614" gives two
    // IDs, "8613,,8614" fails at the empty entry, and "8613," passes because nothing is left after
    // the comma.
    std::vector<std::uint16_t> ids;
    while (!value.empty()) {
      auto comma = value.find(',');
      const std::optional<std::uint16_t> id = ParseUsbId(value.substr(0, comma));
      if (!id) return false;
      ids.push_back(*id);
      value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
    if (ids.empty()) return false;
    s.productIds = ids;
    return true;
  }
  if (EqualsNoCase(key, "Interface")) {
    if (!ParseNumber(value, 255, n)) return false;
    s.interfaceNumber = static_cast<int>(n);
    return true;
  }
  // "Pipe0 = 0x86" has the direction bit and lands in endpoints[0]; "Pipe2 = 0x86" is refused,
  // since that pipe writes.
  for (int pipe = 0; pipe < 4; ++pipe) {
    if (!EqualsNoCase(key, "Pipe" + std::to_string(pipe))) continue;
    if (!ParseNumber(value, 0xFF, n)) return false;
    // Pipes 0 and 1 read, 2 and 3 write: the endpoint's direction bit must say so.
    if (((n & 0x80) != 0) != (pipe < 2)) return false;
    s.endpoints[static_cast<std::size_t>(pipe)] = static_cast<std::uint8_t>(n);
    return true;
  }
  return false;
}

}  // namespace

std::optional<std::uint16_t> ParseUsbId(std::string_view text) {
  text = Trim(text);
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  unsigned long n = 0;
  // Measured after the prefix is gone: four hexadecimal digits reach 0xFFFF at most, so the cast
  // below loses nothing. "1234" is 0x1234 here, not decimal.
  if (text.empty() || text.size() > 4) return std::nullopt;
  auto r = std::from_chars(text.data(), text.data() + text.size(), n, 16);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size()) return std::nullopt;
  return static_cast<std::uint16_t>(n);
}

// A key given twice takes its last good value. Lines outside the section or without "=" are
// skipped without a report.
LinkvaneSettings ParseLinkvaneSettings(std::string_view text, std::vector<std::string>* problems) {
  LinkvaneSettings s;
  bool inSection = false;
  while (!text.empty()) {
    auto end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (line.empty() || line[0] == ';' || line[0] == '#') continue;
    if (line.front() == '[') {
      // Any other header ends the section, and so does one with text after its bracket, such as
      // "[Linkvane] ; usb". The section may come again further down.
      inSection = line.back() == ']' && EqualsNoCase(Trim(line.substr(1, line.size() - 2)), "Linkvane");
      continue;
    }
    auto eq = line.find('=');
    if (!inSection || eq == std::string_view::npos) continue;
    std::string_view key = Trim(line.substr(0, eq));
    if (!ApplyKey(s, key, line.substr(eq + 1)) && problems)
      problems->push_back(std::string(key) + " = " + std::string(Trim(line.substr(eq + 1))) +
                          ": not a value it takes; the default is used");
  }
  return s;
}

LinkvaneSettings LoadLinkvaneSettings(const std::filesystem::path& file,
                                      std::vector<std::string>* problems) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::stringstream text;
  // An empty file makes this insertion fail and leaves the text empty, which parses to the
  // defaults.
  text << in.rdbuf();
  return ParseLinkvaneSettings(text.str(), problems);
}

// Arguments are applied as they are met: the last of a repeated option wins, and on failure those
// before the bad one have already changed settings.
bool ApplyLinkvaneArguments(LinkvaneSettings& settings, const std::vector<std::string>& args,
                            std::string* error) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    for (std::string_view option : {std::string_view(kLinkOption), std::string_view(kSimStateOption)}) {
      std::string_view value;
      // The "=" must follow the option's name directly, so a longer option that merely begins with
      // "--link" is left alone.
      if (arg.starts_with(option) && arg.size() > option.size() && arg[option.size()] == '=') {
        value = arg.substr(option.size() + 1);
      } else if (arg == option) {
        if (i + 1 >= args.size()) {
          if (error) *error = std::string(option) + " needs a value";
          return false;
        }
        value = args[++i];
      } else {
        continue;
      }
      if (option == kLinkOption && !ParseBackend(value, settings.backend)) {
        if (error) *error = std::string(kLinkOption) + " takes sim or usb";
        return false;
      }
      if (option == kSimStateOption) settings.simState = value;
      break;
    }
  }
  return true;
}

std::filesystem::path DefaultSimStateFolder() {
  const std::filesystem::path state = UserStateFolder();
  // An empty path stays empty; appending to it would give a relative folder that moves with the
  // working directory.
  return state.empty() ? state : state / "fusebay" / "sim-state";
}

bool StartupLinkvaneSettings(const std::filesystem::path& programFolder, const std::vector<std::string>& args,
                             LinkvaneSettings& out, std::vector<std::string>* problems, std::string* error) {
  out = LoadLinkvaneSettings(programFolder / kSettingsFile, problems);
  if (!ApplyLinkvaneArguments(out, args, error)) return false;
  // Must wait for both sources, since either may name a folder or choose usb. Without a home
  // folder simState stays empty, and the units live in memory.
  if (out.backend == Backend::Simulator && out.simState.empty()) out.simState = DefaultSimStateFolder().string();
  return true;
}

std::filesystem::path LockFolderFor(const LinkvaneSettings& settings) {
  if (!settings.lockFolder.empty()) return settings.lockFolder;
  if (settings.backend == Backend::Simulator) {
    if (settings.simState.empty()) return {};
    // The folder the simulator itself uses (it resolves the name): a relative or linked name
    // reaches the same programmers, so it holds them through the same lock files.
    std::error_code ec;
    const auto absolute = std::filesystem::absolute(settings.simState, ec);
    if (ec) return settings.simState;
    // The weak form accepts a folder that does not exist yet: it resolves the part that does and
    // keeps the rest. If even that fails, the absolute name is still better than the one given.
    const auto canonical = std::filesystem::weakly_canonical(absolute, ec);
    return ec ? absolute : canonical;
  }
  return DefaultLockFolder();
}

}  // namespace fb::linkvane

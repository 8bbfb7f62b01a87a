/*
 * Reads, checks and writes the text that describes how a simulated chip behaves: a magic line,
 * then one statement a line. ParseDescriptor refuses bytes that are not text, lets LineParser fill
 * a Descriptor line by line, and passes the result to ValidateDescriptor. The parser judges the
 * form of single lines, while the validator judges ranges and how statements agree with each
 * other, so a descriptor built in code can be checked the same way. WriteDescriptor produces the
 * text form, and the validator calls it to measure the size. Name tables shared by both directions
 * keep the words read and written the same.
 */
#include "sim/descriptor/descriptor.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "sim/core/state_bounds.h"

namespace fb::sim {
namespace {

// Rows are searched in both directions, by FamilyName when writing and by FamilyFromName when
// parsing.
struct NamedFamily {
  Family family;
  std::string_view name;
};
// A family without a row here would be written as "generic" and read back as a different family,
// so a new one needs its row.
constexpr NamedFamily kFamilies[] = {
    {Family::Generic, "generic"}, {Family::Eprom, "eprom"},   {Family::SerialEeprom, "serial-eeprom"},
    {Family::Flash, "flash"},     {Family::Mcu, "mcu"},       {Family::Nand, "nand"},
    {Family::Sram, "sram"},       {Family::Logic, "logic"},   {Family::Hcs301, "hcs301"},
    {Family::Ds2460, "ds2460"},   {Family::Ds28e01, "ds28e01"}, {Family::CrcMcu, "crc-mcu"},
    {Family::Lpc900, "lpc900"},   {Family::Pld, "pld"},
};

struct NamedRole {
  Role role;
  std::string_view name;
};
// The same holds for roles: one without a row is written as "power-on" and cannot be named in a
// descriptor.
constexpr NamedRole kRoles[] = {
    {Role::PowerOn, "power-on"},
    {Role::PowerOff, "power-off"},
    {Role::Read, "read"},
    {Role::Program, "program"},
    {Role::ReadId, "read-id"},
    {Role::Erase, "erase"},
    {Role::Protect, "protect"},
    {Role::Unprotect, "unprotect"},
    {Role::ExtraA, "extra-a"},
    {Role::ExtraB, "extra-b"},
    {Role::AuthLoadSecret, "auth-load-secret"},
    {Role::AuthWriteBlock, "auth-write-block"},
    {Role::AuthReadHash, "auth-read-hash"},
    {Role::AuthWriteCode, "auth-write-code"},
    {Role::AuthMac, "auth-mac"},
    {Role::LogicArm, "logic-arm"},
    {Role::LogicRelease, "logic-release"},
    {Role::LogicMask, "logic-mask"},
    {Role::LogicLevels, "logic-levels"},
    {Role::LogicRead, "logic-read"},
};

// The longest result, "0xFFFFFFFF", needs 11 bytes with its closing zero and fits the buffer.
std::string Hex(std::uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", v);
  return buf;
}

// Two digits without a prefix, which is the one form ParseByte takes.
std::string HexByte(std::uint8_t v) {
  char buf[4];
  std::snprintf(buf, sizeof buf, "%02X", v);
  return buf;
}

// Decimal, or hex after 0x: "0x1F" is 31, and "010" is 10, since a leading zero does not mean
// octal. Signs and values above 32 bits are refused. After a failure out may hold the part that
// was read.
bool ParseU32(std::string_view s, std::uint32_t& out) {
  int base = 10;
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    s.remove_prefix(2);
    base = 16;
  }
  if (s.empty()) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out, base);
  // The whole token must be used up; "12z" converts to 12 but stops before the z and is refused.
  return ec == std::errc() && ptr == s.data() + s.size();
}

// Exactly two hex digits, so "0F" is 15 while "F" and "0x0F" are refused.
bool ParseByte(std::string_view s, std::uint8_t& out) {
  if (s.size() != 2) return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + 2, out, 16);
  return ec == std::errc() && ptr == s.data() + 2;
}

// Fills the caller's Descriptor in place, so a failed run leaves it partly filled. Its tokens and
// seen keys are views into the text given to Run, which must stay alive while the parser is used.
class LineParser {
 public:
  LineParser(Descriptor& d, std::string* error) : d_(d), error_(error) {}

  // Returns false so that a statement can report and leave in one step. Run counts a line before
  // parsing it, so the first line is 1.
  bool Fail(const std::string& message) {
    if (error_) *error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }

  bool Run(std::string_view text) {
    bool sawMagic = false;
    std::size_t pos = 0;
    // The comparison includes the end so that an empty text still yields one empty line. For "a\n"
    // the second pass sees an empty line at position 2 and sets pos to 3, which ends the loop.
    while (pos <= text.size()) {
      std::size_t nl = text.find('\n', pos);
      if (nl == std::string_view::npos) nl = text.size();
      std::string_view line = text.substr(pos, nl - pos);
      pos = nl + 1;
      ++line_;
      // A comment may start anywhere in a line, even inside a word, so no token can hold a '#'.
      // ValidateDescriptor refuses one in the read method for that reason.
      if (auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
      Split(line);
      if (tokens_.empty()) continue;
      // Blank and comment lines may come before the magic line, but a statement may not: the first
      // line with tokens has to be the magic.
      if (!sawMagic) {
        if (!Magic()) return false;
        sawMagic = true;
        continue;
      }
      if (!Statement()) return false;
    }
    if (!sawMagic) return Fail("no \"fbsim\" line");
    return true;
  }

 private:
  // A carriage return separates tokens like a blank, so texts with CR LF line ends parse the same.
  void Split(std::string_view line) {
    tokens_.clear();
    std::size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
      std::size_t start = i;
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
      if (i > start) tokens_.push_back(line.substr(start, i - start));
    }
  }

  // Run calls this with at least one token. The count is tested before the second token is read.
  bool Magic() {
    std::uint32_t version = 0;
    if (tokens_[0] != kDescriptorMagic || tokens_.size() != 2 || !ParseU32(tokens_[1], version))
      return Fail("expected \"fbsim <version>\"");
    if (version != static_cast<std::uint32_t>(kDescriptorVersion))
      return Fail("unsupported version " + std::string(tokens_[1]));
    d_.version = kDescriptorVersion;
    return true;
  }

  // Guards the statements that may appear once. Zones are checked for repeats by their number
  // instead, and repeated opcodes and replies are left to ValidateDescriptor.
  bool Once(std::string_view key) {
    if (std::find(seen_.begin(), seen_.end(), key) != seen_.end())
      return Fail("\"" + std::string(key) + "\" given twice");
    seen_.push_back(key);
    return true;
  }

  // Tells a missing token from one that is no number, so callers can ask for a position without
  // checking the count first.
  bool Number(std::size_t i, std::uint32_t& out) {
    if (i >= tokens_.size()) return Fail("missing number");
    if (!ParseU32(tokens_[i], out)) return Fail("not a number: " + std::string(tokens_[i]));
    return true;
  }

  // Takes all tokens from the given position to the end of the line. None at all is valid: "id"
  // alone gives an empty ID.
  bool Bytes(std::size_t from, std::vector<std::uint8_t>& out) {
    out.clear();
    for (std::size_t i = from; i < tokens_.size(); ++i) {
      std::uint8_t b = 0;
      if (!ParseByte(tokens_[i], b)) return Fail("not a two-digit hex byte: " + std::string(tokens_[i]));
      out.push_back(b);
    }
    return true;
  }

  bool RoleAt(std::size_t i, Role& role) {
    if (i >= tokens_.size()) return Fail("missing role");
    auto r = RoleFromName(tokens_[i]);
    if (!r) return Fail("unknown role: " + std::string(tokens_[i]));
    role = *r;
    return true;
  }

  // Statements may come in any order after the magic line; rules that tie two of them together
  // wait until the whole text is read.
  bool Statement() {
    std::string_view key = tokens_[0];
    if (key == "family") return Family();
    if (key == "addr-width") return AddressWidth();
    if (key == "id") return Once(key) && Bytes(1, d_.id);
    if (key == "id-check") return IdCheck();
    if (key == "op") return Op();
    if (key == "zone") return Zone();
    if (key == "erase") return Erase();
    if (key == "protect") return Protect();
    if (key == "otp-lock") return OtpLockStatement();
    if (key == "nand") return Nand();
    if (key == "lpc900") return Lpc900();
    if (key == "pld") return Pld();
    if (key == "pins") return Pins();
    if (key == "read-method") return ReadMethod();
    if (key == "reply") return Reply();
    return Fail("unknown statement: " + std::string(key));
  }

  bool Family() {
    if (!Once("family")) return false;
    // A wrong count and an unknown name both end as nullopt and share one message; the count test
    // also keeps tokens_[1] in range.
    auto f = tokens_.size() == 2 ? FamilyFromName(tokens_[1]) : std::nullopt;
    if (!f) return Fail("expected \"family <name>\"");
    d_.family = *f;
    return true;
  }

  bool AddressWidth() {
    std::uint32_t w = 0;
    if (!Once("addr-width") || !Number(1, w)) return false;
    if (tokens_.size() != 2) return Fail("expected \"addr-width <2|3>\"");
    // The cap keeps a large number from turning negative as an int. A width of 70000 becomes 1000,
    // which ValidateDescriptor still refuses.
    d_.addressWidth = static_cast<int>(std::min<std::uint32_t>(w, 1000));
    return true;
  }

  bool IdCheck() {
    if (!Once("id-check")) return false;
    if (tokens_.size() == 2 && tokens_[1] == "none") d_.idCheckAtPowerOn = false;
    else if (tokens_.size() == 2 && tokens_[1] == "power-on") d_.idCheckAtPowerOn = true;
    else return Fail("expected \"id-check none|power-on\"");
    return true;
  }

  bool Op() {
    std::uint32_t opcode = 0;
    OpcodeEntry e;
    if (!Number(1, opcode) || !RoleAt(2, e.role)) return false;
    // Tested before narrowing to a byte, or 0x141 would pass as opcode 0x41.
    if (opcode > 0xFF) return Fail("opcode above 0xFF");
    e.opcode = static_cast<std::uint8_t>(opcode);
    if (tokens_.size() == 4) {
      std::uint32_t zone = 0;
      if (!Number(3, zone)) return false;
      // A zone number out of range becomes 99 instead of failing here; ValidateDescriptor then
      // refuses the entry with a message that fits its role.
      e.zone = zone < kDescriptorZones ? static_cast<int>(zone) : 99;
    } else if (tokens_.size() != 3) {
      return Fail("expected \"op <opcode> <role> [zone]\"");
    }
    d_.opcodes.push_back(e);
    return true;
  }

  bool Zone() {
    std::uint32_t k = 0;
    if (!Number(1, k)) return false;
    if (k >= kDescriptorZones) return Fail("zone number above 3");
    // Zones are stored by number, so their lines may come in any order and present doubles as the
    // mark of a repeat.
    ZoneBehaviour& z = d_.zones[k];
    if (z.present) return Fail("zone " + std::to_string(k) + " given twice");
    z.present = true;
    if (!Number(2, z.begin) || !Number(3, z.end)) return false;
    // The defaults for blank and bits depend on "word", which may come later in the line, so the
    // loop notes only what was given.
    bool blankGiven = false, bitsGiven = false;
    for (std::size_t i = 4; i < tokens_.size(); ++i) {
      std::string_view t = tokens_[i];
      std::uint32_t v = 0;
      if (t == "word") {
        z.wordMode = true;
      } else if (t == "word-count") {
        z.wordCount = true;
      } else if (t == "write-only") {
        z.writeOnly = true;
      } else if (t == "blank") {
        // Moves on to the option's value, so the loop does not take it for an option of its own.
        if (!Number(++i, v)) return false;
        if (v > 0xFFFF) return Fail("blank value above 0xFFFF");
        z.blank = static_cast<std::uint16_t>(v);
        blankGiven = true;
      } else if (t == "bits") {
        if (!Number(++i, v)) return false;
        // Capped for the same reason as the address width; the real range depends on word mode and
        // is checked by ValidateDescriptor.
        z.bits = static_cast<int>(std::min<std::uint32_t>(v, 1000));
        bitsGiven = true;
      } else if (t == "program") {
        if (++i >= tokens_.size()) return Fail("missing program style");
        if (tokens_[i] == "overwrite") z.program = ProgramStyle::Overwrite;
        else if (tokens_[i] == "and") z.program = ProgramStyle::And;
        else return Fail("program style must be overwrite or and");
      } else {
        return Fail("unknown zone option: " + std::string(t));
      }
    }
    // Only the missing values are filled in. A zone with "bits 4" and no blank value gets 0xFF,
    // which is wider than its cells and is refused later, so narrow cells need a blank value such
    // as 0xF.
    if (!bitsGiven) z.bits = z.wordMode ? 16 : 8;
    if (!blankGiven) z.blank = z.wordMode ? 0xFFFF : 0xFF;
    return true;
  }

  // Parses the style first and then the options in any order. Whether a size goes with the style
  // is decided in ValidateDescriptor.
  bool Erase() {
    if (!Once("erase")) return false;
    if (tokens_.size() < 2) return Fail("missing erase style");
    EraseBehaviour& e = d_.erase;
    if (tokens_[1] == "none") e.style = EraseStyle::None;
    else if (tokens_[1] == "chip") e.style = EraseStyle::Chip;
    else if (tokens_[1] == "sector") e.style = EraseStyle::Sector;
    else return Fail("erase style must be none, chip or sector");
    for (std::size_t i = 2; i < tokens_.size(); ++i) {
      std::string_view t = tokens_[i];
      if (t == "size") {
        if (!Number(++i, e.sectorSize)) return false;
      } else if (t == "keep-protect") {
        e.keepsProtect = true;
      } else if (t == "zones") {
        if (++i >= tokens_.size()) return Fail("missing zone list");
        // A list replaces the zones set before it, so it starts from an empty mask.
        e.zoneMask = 0;
        std::string_view list = tokens_[i];
        for (std::size_t j = 0; j < list.size(); ++j) {
          char c = list[j];
          // Digits stand at even positions and commas at odd ones: "0,1,3" sets bits 1, 2 and 8,
          // which makes 0x0B. "01" fails at the second character, and "0," fails because nothing
          // follows the comma.
          bool digitSlot = j % 2 == 0;
          if (digitSlot && c >= '0' && c <= '3') e.zoneMask |= static_cast<std::uint8_t>(1u << (c - '0'));
          else if (!digitSlot && c == ',' && j + 1 < list.size()) continue;
          else return Fail("zone list must look like 0,1,3");
        }
      } else {
        return Fail("unknown erase option: " + std::string(t));
      }
    }
    return true;
  }

  // Options are accepted after "none" as well; ValidateDescriptor refuses them there.
  bool Protect() {
    if (!Once("protect")) return false;
    if (tokens_.size() < 2) return Fail("missing protect kind");
    ProtectBehaviour& p = d_.protect;
    if (tokens_[1] == "none") p.supported = false;
    else if (tokens_[1] == "lock") p.supported = true;
    else return Fail("protect must be none or lock");
    for (std::size_t i = 2; i < tokens_.size(); ++i) {
      std::string_view t = tokens_[i];
      if (t == "refuse-power-on") p.refusePowerOn = true;
      else if (t == "refuse-program") p.refuseProgram = true;
      else if (t == "refuse-erase") p.refuseErase = true;
      else if (t == "hide-reads") p.hideReads = true;
      else if (t == "password") p.password = true;
      else if (t == "lock-bits") p.lockBits = true;
      else if (t == "password-at-power-on") {
        std::uint32_t at = 0;
        if (!Number(++i, at)) return false;
        // The power-on's data fits one command packet.
        if (at >= kMaxIdBytes) return Fail("password-at-power-on past the power-on's data");
        p.powerOnPassword = static_cast<int>(at);
      } else return Fail("unknown protect option: " + std::string(t));
    }
    // Checked after the loop because "password" may follow the option that needs it.
    if (p.powerOnPassword >= 0 && !p.password) return Fail("password-at-power-on needs password");
    return true;
  }

  // The form is fixed: "otp-lock 1 by 3 0x10 2" has zone 1 locked by bit 2 of the byte at offset
  // 0x10 in zone 3.
  bool OtpLockStatement() {
    if (!Once("otp-lock")) return false;
    if (tokens_.size() != 6 || tokens_[2] != "by") return Fail("expected \"otp-lock <zone> by <zone> <offset> <bit>\"");
    std::uint32_t zone = 0, lockZone = 0, bit = 0;
    if (!Number(1, zone) || !Number(3, lockZone) || !Number(4, d_.otpLock.offset) || !Number(5, bit)) return false;
    if (zone >= kDescriptorZones || lockZone >= kDescriptorZones) return Fail("otp-lock: zone number above 3");
    if (bit > 7) return Fail("otp-lock: bit above 7");
    // The offset was already parsed into the descriptor; it is read back while the new value is
    // built, before the assignment replaces it.
    d_.otpLock = {true, static_cast<int>(zone), static_cast<int>(lockZone), d_.otpLock.offset, static_cast<int>(bit)};
    return true;
  }

  // The words page, spare and block must stand at their places, and the numbers sit between them.
  // Zero sizes pass here and are judged later.
  bool Nand() {
    if (!Once("nand")) return false;
    if (tokens_.size() != 7 || tokens_[1] != "page" || tokens_[3] != "spare" || tokens_[5] != "block")
      return Fail("expected \"nand page <n> spare <n> block <pages>\"");
    return Number(2, d_.nand.pageSize) && Number(4, d_.nand.spareSize) &&
           Number(6, d_.nand.pagesPerBlock);
  }

  bool Lpc900() {
    if (!Once("lpc900")) return false;
    if (tokens_.size() != 5 || tokens_[1] != "sector" || tokens_[3] != "page")
      return Fail("expected \"lpc900 sector <n> page <n>\"");
    return Number(2, d_.lpc900.sectorSize) && Number(4, d_.lpc900.pageSize);
  }

  // The row length is tied to the pld family, which may be named on a later line, so that check is
  // left to ValidateDescriptor.
  bool Pld() {
    if (!Once("pld")) return false;
    if (tokens_.size() != 3 || tokens_[1] != "row") return Fail("expected \"pld row <fuses>\"");
    return Number(2, d_.pld.rowLength);
  }

  bool Pins() {
    if (!Once("pins")) return false;
    if (tokens_.size() != 2 && (tokens_.size() != 4 || tokens_[2] != "offset"))
      return Fail("expected \"pins <count> [offset <rows>]\"");
    // The offset is read only when the line has four tokens; with two it keeps the value it had.
    return Number(1, d_.socket.pins) && (tokens_.size() == 2 || Number(3, d_.socket.offset));
  }

  bool ReadMethod() {
    if (!Once("read-method")) return false;
    if (tokens_.size() != 2) return Fail("expected \"read-method <name>\"");
    // Copies the characters, because the token is a view into the text and the descriptor may
    // outlive that.
    d_.readMethod.assign(tokens_[1]);
    return true;
  }

  bool Reply() {
    CannedReply r;
    std::uint32_t status = 0;
    if (!RoleAt(1, r.role) || !Number(2, status)) return false;
    if (status > 0xFF) return Fail("status above 0xFF");
    r.status = static_cast<std::uint8_t>(status);
    // Number(2) has succeeded, so there are at least three tokens and the subtraction cannot wrap
    // around.
    if (tokens_.size() - 3 > kMaxReplyBytes) return Fail("reply too long");
    if (!Bytes(3, r.payload)) return false;
    d_.replies.push_back(std::move(r));
    return true;
  }

  Descriptor& d_;
  std::string* error_;
  int line_ = 0;
  // Refilled for each line; the statement methods read the current line from here instead of
  // taking it as an argument.
  std::vector<std::string_view> tokens_;
  std::vector<std::string_view> seen_;
};

// The counterpart of LineParser::Fail for problems that belong to no single line.
bool Invalid(std::string* error, const std::string& message) {
  if (error) *error = message;
  return false;
}

}  // namespace

// Returns the first match, which is the only one in a validated descriptor. The pointer is into
// opcodes and does not survive a change to that vector.
const OpcodeEntry* Descriptor::FindOpcode(std::uint8_t opcode) const {
  for (const auto& e : opcodes)
    if (e.opcode == opcode) return &e;
  return nullptr;
}

// An entry for the exact zone wins over one without a zone, wherever they stand in the list. With
// 0x20 for no zone and 0x21 for zone 1, asking for zone 1 gives 0x21 and zone 2 gives 0x20.
std::optional<std::uint8_t> Descriptor::OpcodeFor(Role role, int zone) const {
  const OpcodeEntry* any = nullptr;
  for (const auto& e : opcodes) {
    if (e.role != role) continue;
    if (e.zone == zone) return e.opcode;
    if (e.zone == -1 && !any) any = &e;
  }
  if (any) return any->opcode;
  return std::nullopt;
}

// Null means that no reply is set for the role. Validation allows one reply a role, so the first
// match is enough.
const CannedReply* Descriptor::FindReply(Role role) const {
  for (const auto& r : replies)
    if (r.role == role) return &r;
  return nullptr;
}

std::string_view FamilyName(Family family) {
  for (const auto& f : kFamilies)
    if (f.family == family) return f.name;
  return "generic";
}

std::optional<Family> FamilyFromName(std::string_view name) {
  for (const auto& f : kFamilies)
    if (f.name == name) return f.family;
  return std::nullopt;
}

std::string_view RoleName(Role role) {
  for (const auto& r : kRoles)
    if (r.role == role) return r.name;
  return "power-on";
}

std::optional<Role> RoleFromName(std::string_view name) {
  for (const auto& r : kRoles)
    if (r.name == name) return r.role;
  return std::nullopt;
}

// These roles must name a zone. RoleTakesZone covers them and also the roles that may leave it
// out, where the entry keeps -1.
bool RoleNeedsZone(Role role) { return role == Role::Read || role == Role::Program; }

bool RoleTakesZone(Role role) {
  return RoleNeedsZone(role) || role == Role::AuthWriteBlock || role == Role::AuthReadHash ||
         role == Role::AuthWriteCode;
}

// Stops at the first problem. It does not rely on the parser's checks, so it repeats some of them,
// such as the reply length and the bit of the otp-lock.
bool ValidateDescriptor(const Descriptor& d, std::string* error) {
  if (d.version != kDescriptorVersion) return Invalid(error, "unsupported version");
  if (d.addressWidth != 2 && d.addressWidth != 3) return Invalid(error, "addr-width must be 2 or 3");
  if (d.id.size() > kMaxIdBytes) return Invalid(error, "more than 56 ID bytes");
  // WriteDescriptor puts the name out as it is, so a blank would split it into two tokens and a
  // '#' would cut it off. An empty name passes, since its line is then left out.
  for (char c : d.readMethod)
    if (c <= ' ' || c > '~' || c == '#') return Invalid(error, "read-method must be one word");
  for (std::size_t i = 0; i < d.opcodes.size(); ++i) {
    const OpcodeEntry& e = d.opcodes[i];
    std::string name = "op " + Hex(e.opcode) + ": ";
    if (e.opcode == 0) return Invalid(error, name + "opcode 0 means none");
    if (RoleNeedsZone(e.role) && (e.zone < 0 || e.zone >= kDescriptorZones))
      return Invalid(error, name + "needs a zone 0..3");
    if (RoleTakesZone(e.role) && (e.zone < -1 || e.zone >= kDescriptorZones))
      return Invalid(error, name + "zone must be 0..3");
    if (!RoleTakesZone(e.role) && e.zone != -1) return Invalid(error, name + "takes no zone");
    // Compares with the earlier entries only, which covers each pair once. A role may appear again
    // with another zone, so reading zone 0 and reading zone 1 can have separate opcodes.
    for (std::size_t j = 0; j < i; ++j) {
      if (d.opcodes[j].opcode == e.opcode) return Invalid(error, name + "opcode listed twice");
      if (d.opcodes[j].role == e.role && d.opcodes[j].zone == e.zone)
        return Invalid(error, name + "role listed twice");
    }
  }
  for (int k = 0; k < kDescriptorZones; ++k) {
    const ZoneBehaviour& z = d.zones[k];
    std::string name = "zone " + std::to_string(k) + ": ";
    if (!z.present) {
      // WriteDescriptor leaves out absent zones, so settings in one would be lost in the text.
      if (!(z == ZoneBehaviour{})) return Invalid(error, name + "absent zone with settings");
      continue;
    }
    // The end belongs to the zone, so equal begin and end are allowed and give a zone of one
    // address.
    if (z.end < z.begin) return Invalid(error, name + "end below begin");
    int maxBits = z.wordMode ? 16 : 8;
    if (z.bits < 1 || z.bits > maxBits) return Invalid(error, name + "bits out of range");
    // Bits above the cell's width must be zero: 0xFF in a cell of 7 bits leaves 1 after the shift
    // and is refused.
    if ((static_cast<std::uint32_t>(z.blank) >> z.bits) != 0)
      return Invalid(error, name + "blank value wider than the cell");
  }
  // A chip the simulated socket cannot keep is no chip of the simulation.
  std::array<std::uint64_t, kSocketZones> zoneBytes{};
  // The last byte counts too, hence the added 1. Absent zones stay at 0 bytes.
  for (int k = 0; k < kDescriptorZones; ++k)
    if (const ZoneBehaviour& z = d.zones[k]; z.present) zoneBytes[static_cast<std::size_t>(k)] = z.LastByte() - z.FirstByte() + 1;
  if (std::string problem = ChipBoundProblem(zoneBytes); !problem.empty()) return Invalid(error, problem);
  // Refuses when exactly one of the two holds: a sector style without a size, or a size with
  // another style.
  if ((d.erase.style == EraseStyle::Sector) != (d.erase.sectorSize != 0))
    return Invalid(error, "erase: a size goes with sector erase, and only with it");
  // The low four bits stand for zones 0 to 3. An erase that reaches no zone is refused as well.
  if (d.erase.zoneMask == 0 || d.erase.zoneMask > 0x0F)
    return Invalid(error, "erase: the zone list must name zones 0..3");
  if (!d.protect.supported && !(d.protect == ProtectBehaviour{}))
    return Invalid(error, "protect: options without lock");
  if (d.protect.lockBits && !d.zones[3].present) return Invalid(error, "protect: lock bits need zone 3");
  if (const OtpLock& o = d.otpLock; o.present) {
    const auto zone = static_cast<std::size_t>(o.zone), lockZone = static_cast<std::size_t>(o.lockZone);
    // The ranges are tested before the zone numbers are used as indexes further down.
    if (o.zone < 0 || o.zone >= kDescriptorZones || o.lockZone < 0 || o.lockZone >= kDescriptorZones ||
        o.zone == o.lockZone || o.bit < 0 || o.bit > 7)
      return Invalid(error, "otp-lock: two different zones 0..3 and a bit 0..7");
    // The offset counts from the lock zone's first byte. If that zone covers bytes 0x100 to 0x17F,
    // the highest offset allowed is 0x7F.
    if (!d.zones[zone].present || !d.zones[lockZone].present || d.zones[lockZone].wordMode ||
        o.offset > d.zones[lockZone].LastByte() - d.zones[lockZone].FirstByte())
      return Invalid(error, "otp-lock: the locked zone, and the lock bit's byte zone, inside a byte zone");
  } else if (!(d.otpLock == OtpLock{})) {
    return Invalid(error, "otp-lock: settings without the statement");
  }
  bool anyNand = d.nand.pageSize || d.nand.spareSize || d.nand.pagesPerBlock;
  // The spare size may be 0, but once any of the three is set the other two must be above 0.
  if (anyNand && !(d.nand.pageSize && d.nand.pagesPerBlock))
    return Invalid(error, "nand: page size and pages per block must be above 0");
  if ((d.family == Family::Pld) != (d.pld.rowLength != 0) || (d.family == Family::Pld && !d.zones[0].present))
    return Invalid(error, "pld: a pld family chip has zone 0 and a row length, and only it");
  // Half the pins make the rows used, out of 24: 28 pins take 14 and leave an offset of up to 10,
  // and 48 pins leave none. The limit of 48 is tested first, so the subtraction cannot go below
  // zero.
  if (d.socket.pins % 2 != 0 || d.socket.pins > 48 ||
      (d.socket.pins == 0 ? d.socket.offset != 0 : d.socket.offset > 24 - d.socket.pins / 2))
    return Invalid(error, "pins: an even count up to 48 that fits the socket with its offset");
  // FindReply returns the first entry for a role, so a second one could never be reached.
  for (std::size_t i = 0; i < d.replies.size(); ++i) {
    if (d.replies[i].payload.size() > kMaxReplyBytes) return Invalid(error, "reply too long");
    for (std::size_t j = 0; j < i; ++j)
      if (d.replies[j].role == d.replies[i].role)
        return Invalid(error, "reply " + std::string(RoleName(d.replies[i].role)) + " given twice");
  }
  // The written form can be longer than the text that was parsed, because zones are written with
  // their blank value, bits and program style spelled out. A text within the limit can therefore
  // still fail here.
  if (WriteDescriptor(d).size() > kMaxDescriptorBytes)
    return Invalid(error, "descriptor larger than a code block");
  return true;
}

// Clears out first, so nothing of an earlier descriptor remains. When it returns false, out may
// hold what was parsed before the problem.
bool ParseDescriptor(std::string_view bytes, Descriptor& out, std::string* error) {
  out = Descriptor{};
  if (bytes.size() > kMaxDescriptorBytes) return Invalid(error, "larger than a code block");
  int line = 1;
  // Runs over the whole text before parsing, so tokens quoted in error messages consist of
  // printable characters. It counts lines itself because the parser has not started yet.
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (c == '\n') ++line;
    else if (c != '\r' && c != '\t' && (u < 0x20 || u > 0x7E))
      return Invalid(error, "line " + std::to_string(line) + ": not a text byte");
  }
  LineParser parser(out, error);
  if (!parser.Run(bytes)) return false;
  // Problems found from here on carry no line number, as they may come from several statements
  // together.
  return ValidateDescriptor(out, error);
}

// Writes the statements in a fixed order and leaves out many that are unset, so comments and the
// layout of a parsed text are not kept. It checks nothing itself.
std::string WriteDescriptor(const Descriptor& d) {
  std::string s;
  s += std::string(kDescriptorMagic) + " " + std::to_string(d.version) + "\n";
  s += "family " + std::string(FamilyName(d.family)) + "\n";
  s += "addr-width " + std::to_string(d.addressWidth) + "\n";
  if (!d.id.empty()) {
    s += "id";
    for (auto b : d.id) s += " " + HexByte(b);
    s += "\n";
  }
  if (d.idCheckAtPowerOn) s += "id-check power-on\n";
  for (const auto& e : d.opcodes) {
    s += "op " + Hex(e.opcode) + " " + std::string(RoleName(e.role));
    // An entry with zone -1 is written without a number, which is how the parser takes an opcode
    // for no zone in particular.
    if (e.zone >= 0) s += " " + std::to_string(e.zone);
    s += "\n";
  }
  for (int k = 0; k < kDescriptorZones; ++k) {
    const ZoneBehaviour& z = d.zones[k];
    if (!z.present) continue;
    s += "zone " + std::to_string(k) + " " + Hex(z.begin) + " " + Hex(z.end);
    if (z.wordMode) s += " word";
    if (z.wordCount) s += " word-count";
    // Written even when they equal the defaults, so the line does not depend on how the parser
    // fills in missing values.
    s += " blank " + Hex(z.blank) + " bits " + std::to_string(z.bits);
    s += z.program == ProgramStyle::And ? " program and" : " program overwrite";
    if (z.writeOnly) s += " write-only";
    s += "\n";
  }
  if (!(d.erase == EraseBehaviour{})) {
    static constexpr const char* kStyles[] = {"none", "chip", "sector"};
    // The names must stand in the order of the EraseStyle values, since the value is the index.
    // The remainder keeps an unexpected value above 2 inside the table.
    s += "erase " + std::string(kStyles[static_cast<int>(d.erase.style) % 3]);
    if (d.erase.sectorSize) s += " size " + Hex(d.erase.sectorSize);
    // A mask of all four zones is left out; 0x0B is written as "zones 0,1,3", the form Erase
    // reads.
    if (d.erase.zoneMask != 0x0F) {
      s += " zones ";
      bool first = true;
      for (int k = 0; k < kDescriptorZones; ++k) {
        if (!(d.erase.zoneMask & (1u << k))) continue;
        if (!first) s += ",";
        s += std::to_string(k);
        first = false;
      }
    }
    if (d.erase.keepsProtect) s += " keep-protect";
    s += "\n";
  }
  if (d.protect.supported) {
    s += "protect lock";
    if (d.protect.refusePowerOn) s += " refuse-power-on";
    if (d.protect.refuseProgram) s += " refuse-program";
    if (d.protect.refuseErase) s += " refuse-erase";
    if (d.protect.hideReads) s += " hide-reads";
    if (d.protect.password) s += " password";
    // Offset 0 is a real position, so a negative value is what stands for no password at power-on.
    if (d.protect.powerOnPassword >= 0) s += " password-at-power-on " + std::to_string(d.protect.powerOnPassword);
    if (d.protect.lockBits) s += " lock-bits";
    s += "\n";
  }
  if (const OtpLock& o = d.otpLock; o.present)
    s += "otp-lock " + std::to_string(o.zone) + " by " + std::to_string(o.lockZone) + " " + Hex(o.offset) + " " +
         std::to_string(o.bit) + "\n";
  // One value above zero is enough to write all three, since the nand statement has no form with
  // fewer.
  if (d.nand.pageSize || d.nand.spareSize || d.nand.pagesPerBlock) {
    s += "nand page " + std::to_string(d.nand.pageSize) + " spare " + std::to_string(d.nand.spareSize) +
         " block " + std::to_string(d.nand.pagesPerBlock) + "\n";
  }
  if (d.lpc900.sectorSize || d.lpc900.pageSize)
    s += "lpc900 sector " + std::to_string(d.lpc900.sectorSize) + " page " + std::to_string(d.lpc900.pageSize) + "\n";
  if (d.pld.rowLength) s += "pld row " + std::to_string(d.pld.rowLength) + "\n";
  if (d.socket.pins) {
    s += "pins " + std::to_string(d.socket.pins);
    // An offset of 0 is left out, which gives the short form of two tokens that Pins accepts.
    if (d.socket.offset) s += " offset " + std::to_string(d.socket.offset);
    s += "\n";
  }
  if (!d.readMethod.empty()) s += "read-method " + d.readMethod + "\n";
  for (const auto& r : d.replies) {
    s += "reply " + std::string(RoleName(r.role)) + " " + Hex(r.status);
    // The payload closes the line because Reply takes all tokens after the status as bytes.
    for (auto b : r.payload) s += " " + HexByte(b);
    s += "\n";
  }
  return s;
}

}  // namespace fb::sim

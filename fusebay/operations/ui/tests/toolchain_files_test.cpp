// Files as a user's own tools make them: gpasm for every PIC of the catalogue (code, data EEPROM,
// ID words, configuration word), sdcc for 8051s, objcopy's and srec_cat's forms of a binary, each
// also indented, with CR LF line ends, in lower case or holding data past the chip's end. Each is
// opened with the load dialog as it comes up, programmed with the program dialog's default boxes,
// and the chip compared zone by zone with what the tool's own conventions put where: a PIC's word
// address times two, its EEPROM from 0x4200, its ID words from 0x4000 and its configuration word at
// 0x400E; an 8051's code addresses as they are.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "base/messages.h"
#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/mainwindow/ui/tests/main_window_rig.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "sim/chip/chip_core.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using testing::Bytes;
using testing::ReadDialogRig;

enum class Tool { Gpasm, Sdcc, Objcopy, SrecCat };
enum class Variant { AsMade, Indented, Crlf, LowerCase, PastTheEnd };

const char* ToolName(Tool t) {
  switch (t) {
    case Tool::Gpasm: return "gpasm";
    case Tool::Sdcc: return "sdcc";
    case Tool::Objcopy: return "objcopy";
    case Tool::SrecCat: return "srec_cat";
  }
  return "";
}

bool Installed(const std::string& tool) { return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0; }

bool RunTool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

std::string Quoted(const fs::path& p) { return "'" + p.string() + "'"; }

std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteText(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::string Hex(unsigned v, int digits) {
  char s[16];
  std::snprintf(s, sizeof s, "0x%0*X", digits, v);
  return s;
}

// A text file as an editor or another tool leaves it.
std::string Varied(std::string text, Variant v) {
  std::string out;
  switch (v) {
    case Variant::Indented:
      for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        out += (at % 2 ? "\t" : "   ") + text.substr(at, end - at + 1);
        at = end + 1;
      }
      return out;
    case Variant::Crlf:
      for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n') out += '\r';
        out += c;
      }
      return out;
    case Variant::LowerCase:
      for (char& c : text)
        if (c >= 'A' && c <= 'F') c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      return text;
    case Variant::AsMade:
    case Variant::PastTheEnd:
      break;
  }
  return text;
}

struct ToolFile {
  const char* maker;
  const char* chip;
  Tool tool;
  Variant variant = Variant::AsMade;
  // objcopy's output target or srec_cat's output option; the compilers need none.
  const char* format = "";
  // The file's name, with the extension its tool's users give it.
  const char* file = "";
};

// What the chip must hold: bytes of a zone from an offset.
struct Held {
  int zone;
  std::uint32_t offset;
  Bytes bytes;
};

struct Made {
  fs::path file;
  fs::path made;  // as the tool made it
  std::vector<Held> held;
  bool pastTheEnd = false;  // the load's report must warn
};

class ToolchainFiles : public ::testing::Test {
 protected:
  fs::path dir_ = testing::FreshTestFolder("toolchain");
  std::mt19937 random_{71};

  // The source built by the tool into the file the tool makes, and that file as the row varies it.
  // The tools name their output by their own extension (gpasm .hex, sdcc .ihx) whatever -o says.
  Made Compiled(const ToolFile& t, const std::string& tool, const std::string& text, const char* sourceExtension,
                const char* madeExtension) {
    const fs::path source = dir_ / (std::string(t.file) + sourceExtension);
    WriteText(source, text);
    Made m{dir_ / t.file, dir_ / (std::string(t.file) + ".made" + madeExtension), {}, t.variant == Variant::PastTheEnd};
    EXPECT_TRUE(RunTool(tool + " -o " + Quoted(m.made) + " " + Quoted(source))) << text;
    WriteText(m.file, Varied(ReadText(m.made), t.variant));
    return m;
  }

  // gpasm: random code words from word 0, data EEPROM bytes, ID words and a configuration word by
  // the include file's names. Past the end: assembled for a larger PIC, one more word at 0x800.
  Made Gpasm(const ToolFile& t, const CBasicInfo& chip) {
    std::string processor = chip.ChipName;
    std::transform(processor.begin(), processor.end(), processor.begin(), [](char c) { return static_cast<char>(std::tolower(c)); });
    if (processor.starts_with("pic")) processor.erase(0, 3);  // the assembler's name: 16f628a
    if (t.variant == Variant::PastTheEnd) processor = "16f648a";
    std::string asmText = "\tprocessor " + processor + "\n\tinclude <p" + processor + ".inc>\n";
    asmText += "\t__config _INTOSC_OSC_NOCLKOUT & _WDT_OFF & _LVP_OFF\n\t__idlocs 0x1A2B\n\torg 0\n";
    const auto codeBytes = static_cast<std::uint32_t>(chip.Zone[0].Size);
    Bytes code(codeBytes);
    for (std::uint32_t i = 0; i < codeBytes; i += 2) {
      code[i] = 0x3F;
      code[i + 1] = 0xFF;
    }
    for (std::uint32_t w = 0; w < 64; ++w) {
      const unsigned word = random_() & 0x3FFF;
      asmText += "\tdw " + Hex(word, 4) + "\n";
      code[2 * w] = static_cast<std::uint8_t>(word >> 8);
      code[2 * w + 1] = static_cast<std::uint8_t>(word);
    }
    // The last word of the chip's code, and with it the span's end.
    const std::uint32_t last = codeBytes / 2 - 1;
    asmText += "\torg " + Hex(last, 4) + "\n\tdw 0x2ABC\n";
    code[2 * last] = 0x2A;
    code[2 * last + 1] = 0xBC;
    Bytes eeprom(static_cast<std::size_t>(chip.Zone[1].Size), 0xFF);
    asmText += "\torg 0x2100\n";
    for (std::size_t i = 0; i < 16; ++i) {
      eeprom[i] = static_cast<std::uint8_t>(random_());
      asmText += "\tde " + Hex(eeprom[i], 2) + "\n";
    }
    if (t.variant == Variant::PastTheEnd) asmText += "\torg 0x800\n\tdw 0x1234\n";
    asmText += "\tend\n";
    Made m = Compiled(t, "gpasm", asmText, ".asm", ".hex");
    m.held.push_back({0, 0, code});
    m.held.push_back({1, 0, eeprom});
    // ID words 1, A, 2, B from __idlocs, one nibble each; the word 0x3FFC & 0x3FFB & 0x3F7F.
    m.held.push_back({3, 0, {0x00, 0x01, 0x00, 0x0A, 0x00, 0x02, 0x00, 0x0B}});
    m.held.push_back({3, 0xE, {0x3F, 0x78}});
    return m;
  }

  // The bytes of an Intel HEX file as srec_cat reads them, over a zone: the independent reading.
  Bytes ImageOf(const fs::path& hex, std::uint32_t size) {
    const fs::path bin = hex.string() + ".oracle.bin";
    EXPECT_TRUE(RunTool("srec_cat " + Quoted(hex) + " -intel -crop 0 " + std::to_string(size) + " -fill 0xFF 0 " +
                    std::to_string(size) + " -o " + Quoted(bin) + " -binary"));
    const std::string s = ReadText(bin);
    return Bytes(s.begin(), s.end());
  }

  // sdcc: a table of random bytes in code memory, read by main. Past the end: four more bytes at
  // the chip's end address.
  Made Sdcc(const ToolFile& t, const CBasicInfo& chip) {
    const auto size = static_cast<std::uint32_t>(chip.Zone[0].Size);
    std::string c = "__code const unsigned char table[200] = {";
    for (int i = 0; i < 200; ++i) c += std::to_string(random_() & 0xFF) + (i < 199 ? "," : "};\n");
    if (t.variant == Variant::PastTheEnd)
      c += "__code __at (" + Hex(size, 4) + ") const unsigned char beyond[4] = {1, 2, 3, 4};\n";
    c += "volatile unsigned char sink;\nvoid main(void) {\n  for (;;) sink = table[sink % 200]";
    c += t.variant == Variant::PastTheEnd ? " + beyond[sink & 3];\n}\n" : ";\n}\n";
    Made m = Compiled(t, "sdcc -mmcs51", c, ".c", ".ihx");
    m.held.push_back({0, 0, ImageOf(m.made, size)});
    return m;
  }

  // objcopy's or srec_cat's form of a binary as long as the chip's code.
  Made Converted(const ToolFile& t, const CBasicInfo& chip) {
    const auto size = static_cast<std::uint32_t>(chip.Zone[0].Size);
    Bytes image(size);
    for (auto& b : image) b = static_cast<std::uint8_t>(random_());
    const fs::path bin = dir_ / (std::string(t.file) + ".bin");
    WriteText(bin, std::string(image.begin(), image.end()));
    Made m{dir_ / t.file, dir_ / (std::string(t.file) + ".made"), {}, false};
    const fs::path& made = m.made;
    const std::string command = t.tool == Tool::Objcopy
                                    ? "objcopy -I binary -O " + std::string(t.format) + " " + Quoted(bin) + " " + Quoted(made)
                                    : "srec_cat " + Quoted(bin) + " -binary -o " + Quoted(made) + " " + t.format;
    EXPECT_TRUE(RunTool(command)) << command;
    WriteText(m.file, Varied(ReadText(made), t.variant));
    m.held.push_back({0, 0, image});
    return m;
  }
};

TEST_F(ToolchainFiles, OpenedAsShownProgrammedAndHeldAsTheToolMeantThem) {
  const ToolFile rows[] = {
      {"MICROCHIP", "PIC16F628A", Tool::Gpasm, Variant::AsMade, "", "pic.hex"},
      {"MICROCHIP", "PIC16F628A", Tool::Gpasm, Variant::Indented, "", "pic-indented.hex"},
      {"MICROCHIP", "PIC16F628A", Tool::Gpasm, Variant::Crlf, "", "pic-crlf.hex"},
      {"MICROCHIP", "PIC16F628A", Tool::Gpasm, Variant::LowerCase, "", "pic-lower.HEX"},
      {"MICROCHIP", "PIC16F628A", Tool::Gpasm, Variant::PastTheEnd, "", "pic-larger.hex"},
      {"ATMEL", "AT89S52", Tool::Sdcc, Variant::AsMade, "", "main.ihx"},
      {"ATMEL", "AT89S52", Tool::Sdcc, Variant::Indented, "", "main-indented.ihx"},
      {"ATMEL", "AT89S52", Tool::Sdcc, Variant::PastTheEnd, "", "main-larger.ihx"},
      {"ATMEL", "AT89S52", Tool::Objcopy, Variant::AsMade, "ihex", "objcopy.hex"},
      {"ATMEL", "AT89S52", Tool::Objcopy, Variant::Crlf, "srec", "objcopy.srec"},
      // With its symbol records.
      {"ATMEL", "AT89S52", Tool::Objcopy, Variant::AsMade, "tekhex", "objcopy.tek"},
      {"ATMEL", "AT89S52", Tool::SrecCat, Variant::LowerCase, "-tektronix", "srec_cat.tek"},
      {"ATMEL", "AT89S52", Tool::SrecCat, Variant::Indented, "-tektronix-extended", "srec_cat.tex"},
      {"NXP", "P89V51RD2", Tool::Sdcc, Variant::Crlf, "", "rd2.ihx"},
      {"NXP", "P89V51RD2", Tool::SrecCat, Variant::AsMade, "-motorola", "rd2.s19"},
      {"NXP", "P89LPC932A1", Tool::Sdcc, Variant::LowerCase, "", "lpc.ihx"},
      {"INFINEON", "XC888", Tool::Sdcc, Variant::AsMade, "", "xc888.ihx"},
      {"ATMEL", "AT24C02", Tool::SrecCat, Variant::Indented, "-intel", "eeprom.hex"},
      {"ATMEL", "AT24C02", Tool::Objcopy, Variant::LowerCase, "srec", "eeprom.s19"},
      // Past 64 KiB: extended linear address records, and S2 records.
      {"ATMEL", "AT27C010", Tool::Objcopy, Variant::Crlf, "ihex", "eprom.hex"},
      {"ATMEL", "AT27C010", Tool::SrecCat, Variant::AsMade, "-motorola", "eprom.mot"},
  };
  // Every PIC of the catalogue has its gpasm rows.
  catalog::CatalogSource source;
  std::string error;
  ASSERT_TRUE(catalog::LoadCatalogSources(fs::path(std::getenv("FB_SOURCE_DIR")) / "data" / "catalog", source, &error))
      << error;
  std::set<std::string> pics, picRows;
  for (const catalog::ChipSource& c : source.chips) {
    constexpr int kSpecialKey2 = 104;
    if (catalog::RecordValue(c, kSpecialKey2) == "OldPICStyle") pics.insert(c.name);
  }
  for (const ToolFile& t : rows)
    if (t.tool == Tool::Gpasm) picRows.insert(t.chip);
  EXPECT_EQ(picRows, pics);

  std::set<std::string> missing;
  for (const char* tool : {"gpasm", "sdcc", "objcopy", "srec_cat"})
    if (!Installed(tool)) missing.insert(tool);
  // srec_cat reads sdcc's files for the comparison.
  if (missing.count("srec_cat")) missing.insert("sdcc");

  ReadDialogRig r(testing::MatchingSocket());
  TfrmMain& w = r.rig.Start();
  std::string selected;
  int ran = 0;
  for (const ToolFile& t : rows) {
    if (missing.count(ToolName(t.tool))) continue;
    SCOPED_TRACE(std::string(t.chip) + " " + t.file);
    if (selected != t.chip) {
      testing::ModalWatch notices;  // a chip's notices, read and closed
      ASSERT_EQ(w.SelectChip(t.maker, t.chip), 1);
      selected = t.chip;
    }
    const CBasicInfo& chip = *w.pBasicInfo();
    const Made m = t.tool == Tool::Gpasm ? Gpasm(t, chip) : t.tool == Tool::Sdcc ? Sdcc(t, chip) : Converted(t, chip);
    // A fresh chip in the socket for every file.
    const sim::Descriptor d = r.Descriptor();
    r.unit().UpdateState([&](sim::UnitState& s) { sim::SeatBlankChip(s, d, s.socket.name); });

    r.rig.prompt.asked.clear();
    ASSERT_NO_FATAL_FAILURE(testing::LoadAsShown([&] { w.Loading().OpenDataFile(); }, m.file));
    bool warned = false;
    for (const auto& a : r.rig.prompt.asked) warned = warned || a.text.find(Msg(S_OverflowWarning)) != std::string::npos;
    EXPECT_EQ(m.pastTheEnd, warned) << (r.rig.prompt.asked.empty() ? "no report" : r.rig.prompt.asked.back().text);

    const testing::Programmed p = testing::Program(r);
    ASSERT_TRUE(p.ran);
    ASSERT_TRUE(p.passed) << p.line;
    for (const Held& h : m.held) {
      const Bytes chipBytes = testing::ChipZone(r, h.zone, h.offset, static_cast<std::uint32_t>(h.bytes.size()));
      ASSERT_EQ(chipBytes.size(), h.bytes.size()) << "zone " << h.zone;
      const auto diff = std::mismatch(h.bytes.begin(), h.bytes.end(), chipBytes.begin());
      EXPECT_TRUE(diff.first == h.bytes.end())
          << "zone " << h.zone << " differs at offset 0x" << std::hex << (h.offset + (diff.first - h.bytes.begin()))
          << ": the tool meant 0x" << int(*diff.first) << ", the chip holds 0x" << int(*diff.second);
    }
    ++ran;
  }
  EXPECT_GT(ran, 0);
  if (!missing.empty()) {
    std::string names;
    for (const std::string& n : missing) names += " " + n;
    GTEST_SKIP() << "SKIP: the files of" << names << " were not made: not installed (scripts/setup.sh installs them)";
  }
}

}  // namespace
}  // namespace fb

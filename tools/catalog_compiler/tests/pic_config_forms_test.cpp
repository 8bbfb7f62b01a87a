// Every PIC of the catalogue against the chip's bits as the assembler's processor include file
// names them (package gputils): each named configuration value reads in the chip's form, in each
// language, as its named mode, and the form's choice of that mode gives the value back.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "fusebay/common/testing/fakes.h"
#include "fusebay/link/basic_info.h"
#include "platform/setform/cfg_form_file.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb::catalog {
namespace {

namespace fs = std::filesystem;

const fs::path kIncludes = "/usr/share/gputils/header";

struct NamedValue {
  std::string name, comment;
  std::uint32_t value = 0;
};

// One configuration register of an include file: its address and its options, in groups of the
// values of one setting.
struct ConfigRegister {
  std::uint32_t address = 0;
  std::vector<std::vector<NamedValue>> groups;
};

struct IncludeFile {
  std::map<std::string, std::uint32_t> equates;  // every NAME EQU H'...'
  std::vector<ConfigRegister> registers;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The options follow a line ";----- CONFIG Options ---" (CONFIG1, CONFIG2 ... on chips with
// more words), one setting per run of lines between blank lines.
IncludeFile ReadInclude(const fs::path& file) {
  IncludeFile inc;
  std::ifstream in(file);
  const std::regex equ(R"(^\s*(\w+)\s+EQU\s+H'([0-9A-Fa-f]+)'\s*(?:;\s*(.*))?$)");
  const std::regex head(R"(^;-----\s+(\w+)\s+Options)");
  std::string line, section;
  std::vector<NamedValue> group;
  auto endGroup = [&] {
    if (!group.empty() && !inc.registers.empty()) inc.registers.back().groups.push_back(group);
    group.clear();
  };
  std::smatch m;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (std::regex_search(line, m, head)) {
      endGroup();
      section = m[1];
      inc.registers.push_back({inc.equates.at("_" + section), {}});
      continue;
    }
    if (line.starts_with(";-----")) {
      endGroup();
      section.clear();
    }
    if (!std::regex_match(line, m, equ)) {
      if (line.find_first_not_of(" \t") == std::string::npos) endGroup();
      continue;
    }
    const auto value = static_cast<std::uint32_t>(std::stoul(m[2], nullptr, 16));
    if (section.empty()) {
      inc.equates[m[1]] = value;
      continue;
    }
    group.push_back({m[1], m[3], value});
  }
  endGroup();
  return inc;
}

// What a language's form must say of a named value, as the include file's name and description
// give it: a switch's state first (On, 开启), other modes by their name first (LP, INTOSC), the
// function of RA6 where the mode sets it (I/O or CLKOUT), and the MCLR pin's function. Each entry:
// a pattern and whether the choice's text must match it (true) or must not (false).
struct Said {
  std::string pattern;
  bool present = true;
};

std::vector<Said> WhatTheFormSays(const NamedValue& v, bool chinese) {
  std::vector<Said> said;
  const bool pinFunction = v.comment.find("pin function is") != std::string::npos;
  const bool on = v.name.ends_with("_ON"), off = v.name.ends_with("_OFF");
  // The Chinese form names a pin's function alone (数字输入, 复位), the English one after the state.
  if ((on || off) && !(chinese && pinFunction))
    said.push_back({"^" + std::string(on ? (chinese ? "开启" : "On") : (chinese ? "关闭" : "Off"))});
  if (!on && !off) said.push_back({"^" + v.comment.substr(0, v.comment.find_first_of(" :,"))});
  if (v.comment.find("pin function is digital input") != std::string::npos)
    said.push_back({chinese ? "数字输入" : "digital input"});
  if (v.comment.find("pin function is MCLR") != std::string::npos) said.push_back({chinese ? "复位" : "is MCLR"});
  const std::string io = chinese ? "RA6(和RA7)?为I/O" : "I/O on RA6";
  const std::string clkout = chinese ? "RA6输出CLKOUT" : "CLKOUT on RA6";
  if (v.comment.find("I/O function on RA6") != std::string::npos) said.insert(said.end(), {{io}, {clkout, false}});
  if (v.comment.find("CLKOUT function on RA6") != std::string::npos) said.insert(said.end(), {{clkout}, {io, false}});
  return said;
}

TEST(PicConfigurationForms, EveryNamedValueReadsAsItsModeAndIsWrittenBack) {
  if (!fs::is_directory(kIncludes)) GTEST_SKIP() << "SKIP: gputils is not installed (" << kIncludes << ")";
  const fs::path sources = fs::path(std::getenv("FB_SOURCE_DIR")) / "data" / "cfg";
  CatalogSource catalog;
  std::string error;
  ASSERT_TRUE(LoadCatalogSources(fs::path(std::getenv("FB_SOURCE_DIR")) / "data" / "catalog", catalog, &error)) << error;
  testing::FakeApp app;
  CBasicInfo info(app.ctx);
  int chips = 0;
  for (const ChipSource& chip : catalog.chips) {
    const std::string model(chip.models.front());
    app.state.Folders.LibFolder = "Lib\\" + model + "\\";
    app.state.Folders.BinFolder = "Bin\\" + std::string(*AlgorithmFolderOf(model)) + "\\";
    ASSERT_TRUE(info.LoadChip(chip.name, chip.maker)) << chip.name;
    if (!info.Rules.Has(ChipRule::OldPicStyle) || info.Rules.maker != ChipMaker::Microchip) continue;
    SCOPED_TRACE(chip.name + " " + info.ConfigFile);
    ++chips;
    // The assembler names a PIC16F628A "16f628a", its include file p16f628a.inc.
    std::string processor = Lower(chip.name);
    if (processor.starts_with("pic")) processor.erase(0, 3);
    const fs::path include = kIncludes / ("p" + processor + ".inc");
    ASSERT_TRUE(fs::exists(include)) << include;
    const IncludeFile inc = ReadInclude(include);
    ASSERT_FALSE(inc.registers.empty());
    setform::CfgForm enu, chs;
    ASSERT_TRUE(setform::ReadCfgFormFile(sources / "ENU" / info.ConfigFile, enu, &error)) << error;
    ASSERT_TRUE(setform::ReadCfgFormFile(sources / "CHS" / info.ConfigFile, chs, &error)) << error;
    // A word address of the chip is two bytes of the configuration zone's image.
    const auto zone3 = static_cast<std::uint32_t>(info.Zone[3].Begin);
    auto itemAt = [&](const setform::CfgForm& form, std::uint32_t word) -> const setform::CfgItem* {
      const std::uint32_t at = (word - zone3) * 2;
      for (const setform::CfgItem& item : form.items)
        if (static_cast<std::uint32_t>(item.address) <= at && at + 2 <= static_cast<std::uint32_t>(item.address + item.length))
          return &item;
      return nullptr;
    };
    for (const char* word : {"_IDLOC0", "_IDLOC1", "_IDLOC2", "_IDLOC3", "_DEVID1"}) {
      if (inc.equates.count(word)) {
        EXPECT_NE(itemAt(enu, inc.equates.at(word)), nullptr) << word;
      }
    }

    for (const ConfigRegister& reg : inc.registers) {
      const setform::CfgItem* item = itemAt(enu, reg.address);
      const setform::CfgItem* itemChs = itemAt(chs, reg.address);
      ASSERT_TRUE(item && itemChs && item->length == 2) << std::hex << reg.address;
      std::uint32_t ones = 0;
      for (const auto& group : reg.groups)
        for (const NamedValue& v : group) ones |= v.value;
      std::set<std::size_t> fieldsMet;
      for (const auto& group : reg.groups) {
        std::uint32_t mask = 0;
        for (const NamedValue& v : group) mask |= ones & ~v.value;
        SCOPED_TRACE(group.front().name);
        // One field holds the setting's bits, all of them and no other.
        std::size_t f = 0;
        while (f < item->fields.size() && (item->fields[f].ItemMask() & mask) == 0) ++f;
        ASSERT_LT(f, item->fields.size()) << "no field for bits " << std::hex << mask;
        const setform::CfgField& field = item->fields[f];
        EXPECT_EQ(field.ItemMask(), mask) << field.caption;
        fieldsMet.insert(f);
        std::set<std::uint32_t> named;
        for (const NamedValue& v : group) {
          std::vector<std::uint8_t> image = enu.defaults;
          setform::SetItemValue(*item, image, v.value);
          const std::uint32_t read = setform::FieldValue(*item, field, image);
          const setform::CfgChoice* choice = field.Find(read);
          ASSERT_NE(choice, nullptr) << v.name << " reads as an unnamed value " << read;
          // Each language's choice says the named mode.
          ASSERT_EQ(itemChs->fields.size(), item->fields.size());
          const setform::CfgChoice* choiceChs = itemChs->fields[f].Find(read);
          ASSERT_NE(choiceChs, nullptr) << v.name << " reads as an unnamed value in Chinese " << read;
          for (const auto& [text, chinese] : {std::pair{choice->text, false}, std::pair{choiceChs->text, true}})
            for (const Said& s : WhatTheFormSays(v, chinese))
              EXPECT_EQ(std::regex_search(text, std::regex(s.pattern)), s.present)
                  << v.name << " (" << v.comment << ") reads as " << text << (s.present ? ", without " : ", with ")
                  << s.pattern;
          named.insert(read);
          // The form's choice, on a word with every other setting as it is erased.
          std::vector<std::uint8_t> chosen = enu.defaults;
          setform::SetItemValue(*item, chosen, ones);
          setform::SetFieldValue(*item, field, chosen, choice->value);
          EXPECT_EQ(setform::ItemValue(*item, chosen), v.value) << v.name << " chosen as " << choice->text;
        }
        // No mode the chip does not have, and the Chinese form the same bits and values.
        std::set<std::uint32_t> offered;
        for (const setform::CfgChoice& c : field.choices) offered.insert(c.value);
        EXPECT_EQ(offered, named) << field.caption;
        ASSERT_EQ(itemChs->fields.size(), item->fields.size());
        const setform::CfgField& fieldChs = itemChs->fields[f];
        EXPECT_EQ(fieldChs.ItemMask(), field.ItemMask());
        std::set<std::uint32_t> offeredChs;
        for (const setform::CfgChoice& c : fieldChs.choices) offeredChs.insert(c.value);
        EXPECT_EQ(offeredChs, offered) << fieldChs.caption;
      }
      EXPECT_EQ(fieldsMet.size(), item->fields.size()) << "a field over bits the chip does not name";
    }
  }
  EXPECT_GE(chips, 1);
}

}  // namespace
}  // namespace fb::catalog

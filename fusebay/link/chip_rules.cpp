/*
 * Translates the texts of a chip record into a ChipRules value by walking one constant table. For
 * each row RowMatches picks the text field, Matches compares it in the row's way, and RulesFor
 * writes the row's effect into the member that fits its type. Rows are independent, so one text
 * may set several rules. The LPC900 sub-family does not come from that table: LpcSubFamily finds
 * it by searching the chip name for number strings. Nothing is kept between calls.
 */
#include "fusebay/link/chip_rules.h"

#include <initializer_list>
#include <variant>

#include "fusebay/link/catalog_reader.h"

namespace fb {
namespace {

// Where a key text stands in the record, and how it is compared there.
enum class Field : std::uint8_t { Family, ChipType, Maker, Key, Key2, EitherKey, Name, ConfigFile };
// Exact, Prefix and Contains look at the whole field, "&" included: a second key
// "PIC16F716&MB95F_SECRET" satisfies the ListItem row for MB95F_SECRET but not the Exact row for
// PIC16F716.
enum class Match : std::uint8_t {
  Exact,
  Prefix,   // the field begins with the text
  Contains,  // the text occurs in the field
  ListItem   // one of the field's "&"-separated items is the text
};

using Effect = std::variant<ChipFamily, ChipKind, ChipMaker, FuseMap, ChipRule>;

// One test and one effect. The type held in effect decides which ChipRules member is written, so a
// text with two consequences needs two rows: "GAL16V8X" has one for its fuse map and one for
// FuseRowsX.
struct KeyRow {
  Field field;
  Match match;
  std::string_view text;
  Effect effect;
};

using enum Field;
using enum Match;

// Every catalogue text that changes how a chip is handled. Several spellings may name one rule.
constexpr KeyRow kKeyTable[] = {
    {Family, Exact, "P89LPC9xx", ChipFamily::Lpc900},
    {Family, Exact, "P89V5xX2", ChipFamily::P89v5},
    {Family, Exact, "SPMC65PXX", ChipFamily::Spmc65},

    {ChipType, Exact, "MCU", ChipKind::Mcu},
    {ChipType, Exact, "PLD/GAL", ChipKind::PldGal},
    {ChipType, Exact, "SRAM", ChipKind::Sram},
    {ChipType, Exact, "TTL/CMOS", ChipKind::Logic},

    {Maker, Exact, "MOTOROLA", ChipMaker::Motorola},
    {Maker, Exact, "FREESCALE", ChipMaker::Motorola},
    {Maker, Exact, "HOLTEK", ChipMaker::Holtek},
    {Maker, Exact, "MICROCHIP", ChipMaker::Microchip},
    {Maker, Exact, "SUNPLUS", ChipMaker::Sunplus},
    {Maker, Exact, "FUJITSU", ChipMaker::Fujitsu},

    {ConfigFile, Exact, "PIC16F62xA.cfg", ChipRule::Pic16f62xaConfig},

    {Key, Exact, "GAL16V8", FuseMap::Gal16v8},
    {Key, Exact, "GAL16V8X", FuseMap::Gal16v8},
    {Key, Exact, "ATF16V8", FuseMap::Gal16v8},
    {Key, Exact, "ATF16LV8C", FuseMap::Atf16lv8c},
    {Key, Exact, "GAL20V8", FuseMap::Gal20v8},
    {Key, Exact, "GAL20V8X", FuseMap::Gal20v8},
    {Key, Exact, "ATF20V8", FuseMap::Gal20v8},
    {Key, Exact, "GAL22V10", FuseMap::Gal22v10},
    {Key, Exact, "GAL16V8X", ChipRule::FuseRowsX},
    {Key, Exact, "GAL20V8X", ChipRule::FuseRowsX},
    {Key, Exact, "ATF16V8", ChipRule::FuseRowsX},
    {Key, Exact, "ATF20V8", ChipRule::FuseRowsX},

    {Key, Exact, "NO_READ", ChipRule::NoRead},
    {Key, Prefix, "INFINEON_MCU_XC8XX", ChipRule::Xc8xx},
    {Key, Exact, "INFINEON_MCU_XC8XX_ICP", ChipRule::Xc8xxIcp},
    {Key, Exact, "PROGRAM_UNCHECKED", ChipRule::ProgramUnchecked},
    {Key, Exact, "AT91SAM7", ChipRule::At91sam7},
    {Key, Exact, "CYPSOC", ChipRule::Cypsoc},
    {Key, Exact, "DS2460", ChipRule::Ds2460},
    {Key, Exact, "DS28E01_MAC", ChipRule::Ds28e01Mac},
    {Key, Exact, "HCS301", ChipRule::Hcs301},
    {Key, Exact, "M30626FHPGP", ChipRule::M30626},
    {Key, Exact, "A25L016_OTP", ChipRule::OtpSector},
    {Key, Exact, "SS_NO_VERIFY", ChipRule::SsNoVerify},
    {Key, Exact, "HR6P67P4DL_CFG", ChipRule::Hr6p67Config},
    {Key, Exact, "PIC24FJXX", ChipRule::Pic24},
    {Key, Exact, "MAXII_EPM570", ChipRule::MaxII},
    {Key, Exact, "EPM3032A", ChipRule::Epm3032a},
    {Key, Exact, "NoCheckPin", ChipRule::NoCheckPin},
    {Key, Exact, "AVRCalibration", ChipRule::AvrCalibration},
    {Key, Exact, "PICCalibration", ChipRule::PicCalibration},
    {Key, Prefix, "R5F_POWERON_PARAMETER", ChipRule::R5fPowerOn},
    {Key, Exact, "MB95F_SECRET", ChipRule::Mb95fSecret},
    {Key2, ListItem, "MB95F_SECRET", ChipRule::Mb95fSecret},
    {Key2, Exact, "RENESAS_NO_BIN", ChipRule::RenesasNoBin},
    {Key2, Exact, "ADAPTER_POWER_SN", ChipRule::AdapterPowerSn},
    {Key2, Exact, "ADAPTER_POWER_PIN", ChipRule::AdapterPowerPin},
    {Key2, Exact, "PIC16F716", ChipRule::Pic16f716},
    {Key2, ListItem, "MotoNRBVBlock", ChipRule::MotoNrbvBlock},
    {Key, Exact, "Hispeed", ChipRule::Hispeed},
    {Key, Exact, "Lowspeed", ChipRule::Lowspeed},

    {Name, Prefix, "P89LPC954", ChipRule::Lpc954},
    {Name, Contains, "P89LPC952", ChipRule::Lpc952Config},
    {Name, Contains, "P89LPC954", ChipRule::Lpc952Config},
    {Key, Exact, "Calibration", ChipRule::Calibration},
    {Name, Contains, "ATF16V8", ChipRule::Atf16v8Checksum},
    {Name, Exact, "P89LPC902FD", ChipRule::Lpc902Card},
    {Name, Exact, "P89LPC902FN", ChipRule::Lpc902Card},

    {EitherKey, Exact, "EraseBeforeID", ChipRule::EraseBeforeId},
    {EitherKey, Exact, "IAPLock", ChipRule::IapLock},
    {EitherKey, Exact, "PowerOnlyOneTime", ChipRule::PowerOnlyOneTime},
    {EitherKey, Exact, "NoPowerOnInProcedure", ChipRule::NoPowerOnInProcedure},
    {EitherKey, Exact, "OldPICStyle", ChipRule::OldPicStyle},
    {EitherKey, Exact, "NANDFLASH", ChipRule::NandFlash},
};

// Compares case-sensitively in the first three modes. A longer text can satisfy a Prefix row and
// an Exact row together: "INFINEON_MCU_XC8XX_ICP" sets both Xc8xx and Xc8xxIcp, while
// "INFINEON_MCU_XC8XX" sets only the first.
bool Matches(Match match, std::string_view field, std::string_view text) {
  switch (match) {
    case Exact: return field == text;
    case Prefix: return field.starts_with(text);
    case Contains: return field.find(text) != std::string_view::npos;
    case ListItem: return ListContains(field, text);
  }
  return false;
}

bool RowMatches(const KeyRow& row, const ChipKeyTexts& t) {
  switch (row.field) {
    case Family: return Matches(row.match, t.family, row.text);
    case ChipType: return Matches(row.match, t.chipType, row.text);
    case Maker: return Matches(row.match, t.maker, row.text);
    case Key: return Matches(row.match, t.specialKey, row.text);
    case Key2: return Matches(row.match, t.specialKey2, row.text);
    case Name: return Matches(row.match, t.chipName, row.text);
    case ConfigFile: return Matches(row.match, t.configFile, row.text);
    // The keys are tested one by one and never joined; with an Exact row one of them must be the
    // text and nothing else.
    case EitherKey: return Matches(row.match, t.specialKey, row.text) || Matches(row.match, t.specialKey2, row.text);
  }
  return false;
}

// Joins several lambdas into one callable: the using declaration puts their call operators into
// one overload set, from which std::visit picks by the type held. A new alternative in Effect does
// not compile until RulesFor has a lambda for it.
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Clang 14 does not deduce aggregate bases without it.
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// family is the number LpcSubFamily returns when one of the entries, which are pieces of chip
// names, is found.
struct LpcTable {
  int family;
  std::initializer_list<std::string_view> entries;
};

// In the order they are tried.
const LpcTable kLpcTables[] = {
    {2, {"9201", "9211", "922A1", "9241", "9251", "9301", "931A1", "9321", "9331", "9341", "9351", "9361", "9402"}},
    {4, {"933", "934", "935", "936", "938", "9381"}},
    {5, {"970", "971", "972", "980", "982", "983", "985"}},
    {6, {"9102", "9103", "9107"}},
    {7, {"9151", "9161", "9171"}},
};

}  // namespace

// "P89LPC9351" gives 2 through the entry "9351". "P89LPC935FA" lacks that entry, goes on to the
// second table and gives 4, since "935" is followed by a letter.
int LpcSubFamily(std::string_view name) {
  for (const LpcTable& table : kLpcTables)
    for (std::string_view entry : table.entries) {
      const std::size_t at = name.find(entry);
      if (at == std::string_view::npos) continue;
      const std::size_t after = at + entry.size();
      // The end of the name is tested first, so name[after] is never read past it. The digit test
      // keeps a short entry from matching inside a longer number: "938" fails in "9381", which has
      // its own entry.
      if (after == name.size() || name[after] < '0' || name[after] > '9') return table.family;
    }
  return 0;
}

ChipRules RulesFor(const ChipKeyTexts& texts) {
  ChipRules rules;
  // The walk does not stop at a match, so rule bits add up. For family, kind, maker and fuseMap
  // the last match would win; their rows are Exact with different texts on one field, so at most
  // one applies. A Prefix or Contains row added for them would make the order count.
  for (const KeyRow& row : kKeyTable) {
    if (!RowMatches(row, texts)) continue;
    std::visit(Overloaded{[&](ChipFamily f) { rules.family = f; }, [&](ChipKind k) { rules.kind = k; },
                          [&](ChipMaker m) { rules.maker = m; }, [&](FuseMap f) { rules.fuseMap = f; },
                          [&](ChipRule r) { rules.Set(r); }},
               row.effect);
  }
  // Worked out for every chip, whatever its family: a name such as "X970" gets 5 even when family
  // is Other. The number therefore means something only together with ChipFamily::Lpc900.
  rules.lpcFamily = LpcSubFamily(texts.chipName);
  return rules;
}

}  // namespace fb

#include "fusebay/link/chip_rules.h"

#include <variant>

#include "fusebay/link/catalog_reader.h"

namespace fb {
namespace {

// Where a key text stands in the record, and how it is compared there.
enum class Field : std::uint8_t { Family, ChipType, Maker, Key, Key2, EitherKey, Name };
enum class Match : std::uint8_t {
  Exact,
  Prefix,   // the field begins with the text
  ListItem  // one of the field's "&"-separated items is the text
};

using Effect = std::variant<ChipFamily, ChipKind, ChipMaker, FuseMap, ChipRule>;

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

    {ChipType, Exact, "MCU", ChipKind::Mcu},
    {ChipType, Exact, "PLD/GAL", ChipKind::PldGal},
    {ChipType, Exact, "SRAM", ChipKind::Sram},
    {ChipType, Exact, "TTL/CMOS", ChipKind::Logic},

    {Maker, Exact, "MOTOROLA", ChipMaker::Motorola},
    {Maker, Exact, "FREESCALE", ChipMaker::Motorola},
    {Maker, Exact, "HOLTEK", ChipMaker::Holtek},

    {Key, Exact, "GAL16V8", FuseMap::Gal16v8},
    {Key, Exact, "GAL16V8X", FuseMap::Gal16v8},
    {Key, Exact, "ATF16V8", FuseMap::Gal16v8},
    {Key, Exact, "ATF16LV8C", FuseMap::Atf16lv8c},
    {Key, Exact, "GAL20V8", FuseMap::Gal20v8},
    {Key, Exact, "GAL20V8X", FuseMap::Gal20v8},
    {Key, Exact, "ATF20V8", FuseMap::Gal20v8},
    {Key, Exact, "GAL22V10", FuseMap::Gal22v10},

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

    {EitherKey, Exact, "EraseBeforeID", ChipRule::EraseBeforeId},
    {EitherKey, Exact, "IAPLock", ChipRule::IapLock},
    {EitherKey, Exact, "PowerOnlyOneTime", ChipRule::PowerOnlyOneTime},
    {EitherKey, Exact, "NoPowerOnInProcedure", ChipRule::NoPowerOnInProcedure},
    {EitherKey, Exact, "OldPICStyle", ChipRule::OldPicStyle},
    {EitherKey, Exact, "NANDFLASH", ChipRule::NandFlash},
};

bool Matches(Match match, std::string_view field, std::string_view text) {
  switch (match) {
    case Exact: return field == text;
    case Prefix: return field.starts_with(text);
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
    case EitherKey: return Matches(row.match, t.specialKey, row.text) || Matches(row.match, t.specialKey2, row.text);
  }
  return false;
}

template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};
// Spelled out for compilers without deduction for aggregates (clang before 17).
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

ChipRules RulesFor(const ChipKeyTexts& texts) {
  ChipRules rules;
  for (const KeyRow& row : kKeyTable) {
    if (!RowMatches(row, texts)) continue;
    std::visit(Overloaded{[&](ChipFamily f) { rules.family = f; }, [&](ChipKind k) { rules.kind = k; },
                          [&](ChipMaker m) { rules.maker = m; }, [&](FuseMap f) { rules.fuseMap = f; },
                          [&](ChipRule r) { rules.Set(r); }},
               row.effect);
  }
  return rules;
}

}  // namespace fb

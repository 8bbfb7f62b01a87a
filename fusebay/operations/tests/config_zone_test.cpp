// Every chip of the default catalogue with a configuration zone, on the simulated programmer: a
// zone-3 image whose bytes all differ (as far as the chip's cells keep them) goes to the chip the
// way that chip takes zone 3, the chip holds each byte where the buffer has it, gives it back and
// is verified against it. Word zones are addressed by byte on both sides of the link.

#include <algorithm>
#include <functional>
#include <cstdlib>
#include <set>

#include "fusebay/buffer/fuse_map/fuse_map.h"
#include "fusebay/mainwindow/config_words.h"
#include "fusebay/operations/content_boxes.h"
#include "fusebay/operations/program_pld_module.h"
#include "fusebay/operations/read_run.h"
#include "fusebay/operations/read_setup.h"
#include "fusebay/operations/tests/engine_rig.h"
#include "platform/setform/config_text.h"
#include "protocol/pld_security.h"
#include "platform/setform/setform.h"
#include "tools/catalog_compiler/catalog_source.h"

namespace fb {
namespace {

using testing::EngineRig;
using Bytes = std::vector<std::uint8_t>;

struct CatalogueChip {
  std::string name, maker;
};

// The chips whose record has a configuration zone (its name is set).
std::vector<CatalogueChip> ChipsWithZone3() {
  catalog::CatalogSource source;
  std::string error;
  const char* root = std::getenv("FB_SOURCE_DIR");
  EXPECT_NE(root, nullptr);
  EXPECT_TRUE(catalog::LoadCatalogSources(std::filesystem::path(root ? root : ".") / "data" / "catalog", source, &error))
      << error;
  std::vector<CatalogueChip> out;
  for (const catalog::ChipSource& chip : source.chips) {
    const auto name = catalog::RecordValue(chip, 32 + 16 * 3);
    if (name && !name->empty()) out.push_back({chip.name, chip.maker});
  }
  return out;
}

// The bits the chip keeps of byte i of zone 3.
std::uint8_t KeptBits(const CBasicInfo& chip, std::size_t i) {
  const tgZoneInfo& z = chip.Zone[3];
  // An LPC900 sector's security byte keeps three flags.
  if (chip.Rules.family == ChipFamily::Lpc900 && i >= 4) return 7;
  const unsigned cell = (1u << std::clamp(z.InitBits, 1, 16)) - 1;
  if (z.WordMode) return static_cast<std::uint8_t>(i % 2 == 0 ? cell >> 8 : cell);
  return static_cast<std::uint8_t>(cell);
}

std::uint8_t BlankByte(const CBasicInfo& chip, std::size_t i) {
  const tgZoneInfo& z = chip.Zone[3];
  return static_cast<std::uint8_t>(z.WordMode && i % 2 == 0 ? z.InitMaskValue >> 8 : z.InitMaskValue);
}

// No byte is blank and no two are equal, unless the bits a cell keeps leave no other value.
Bytes DistinctImage(const CBasicInfo& chip) {
  Bytes image(static_cast<std::size_t>(chip.Zone[3].Size));
  std::set<std::uint8_t> used;
  for (std::size_t i = 0; i < image.size(); ++i) {
    const std::uint8_t keep = KeptBits(chip, i), blank = BlankByte(chip, i);
    int chosen = -1;
    for (int pass = 0; pass < 2 && chosen < 0; ++pass)
      for (unsigned k = 0; k < 256 && chosen < 0; ++k) {
        const auto v = static_cast<std::uint8_t>((0x5A + 0x35 * i + k) & keep);
        if (v != blank && (pass == 1 || !used.count(v))) chosen = v;
      }
    image[i] = static_cast<std::uint8_t>(chosen);
    used.insert(image[i]);
  }
  return image;
}

// The items of the chip's configuration form, as the operation dialogs get them.
std::vector<ConfigParameterItem> FormItems(const CBasicInfo& chip) {
  const auto place = FindConfigForm(chip, "Cfg\\ENU\\");
  if (!place) return {};
  setform::CSetform form;
  // Without the plug-ins (they are windows): the items are the file's.
  const std::filesystem::path file = place->file;
  EXPECT_TRUE(form.Cfg_CreateCFGForm(file, file.parent_path(), setform::kLanguageEnglish, nullptr, nullptr));
  std::vector<char> text(setform::kMaxConfigText + 1, '\0');
  form.Cfg_GetConfigString(text.data(), text.size());
  std::vector<ConfigParameterItem> items;
  for (const ConfigWordItem& i : ConfigWordItems(text.data(), ConfigImageLength(chip)))
    items.push_back({.code = i.code, .text = i.text, .address = i.address, .length = i.length, .shown = i.shown});
  return items;
}

// The boxes of the program dialog with every configuration item ticked, the code range not.
ProgramSettings ItemBoxes(const CBasicInfo& chip, const std::vector<ConfigParameterItem>& items,
                          std::vector<ParameterBoxItem>& ticked) {
  const ContentBoxLayout layout = LayoutContentBoxes(chip, true, items);
  ProgramSettings s;
  s.BeginText = layout.beginText;
  s.EndText = layout.endText;
  for (int k = 0; k < kParameterBoxCount; ++k) {
    const auto i = static_cast<std::size_t>(k);
    if (!layout.shown[i] || !layout.item[i]) continue;
    s.ParameterBoxes[i] = layout.parameters[i];
    s.ParameterBoxes[i].Checked = true;
    ticked.push_back(DecodeParameterBox(s.ParameterBoxes[i], k));
  }
  return s;
}

void SetOperations(ProgramSettings& s, std::initializer_list<std::uint32_t> ops) {
  s.Operations.fill(kOperationListEnd);
  std::copy(ops.begin(), ops.end(), s.Operations.begin());
}

bool Programmed(const std::vector<ParameterBoxItem>& programmed, const ParameterBoxItem& item) {
  return std::any_of(programmed.begin(), programmed.end(),
                     [&](const ParameterBoxItem& p) { return p.address == item.address; });
}

// The read dialog's boxes in s.Mode: the configuration items it offers, ticked where tick says
// (the data zones are not what these tests are about); false when none is.
bool TickItems(const CBasicInfo& chip, const std::vector<ConfigParameterItem>& items,
               const std::function<bool(const ParameterBoxItem&)>& tick, ReadSettings& s) {
  const ReadParameterBoxes boxes = PlanReadParameterBoxes(chip, items, s.Mode);
  bool any = false;
  for (std::size_t k = 0; k < boxes.boxes.size() && k < kParameterBoxCount; ++k) {
    const ReadParameterBox& b = boxes.boxes[k];
    if (!b.shown || b.tag < kTagConfigItem) continue;
    const ParameterBoxItem item = DecodeParameterBox({true, b.tag, b.hint, b.caption}, static_cast<int>(k));
    const bool ticked = tick(item);
    s.ParameterBoxes[k] = {ticked, b.tag, b.hint, b.caption};
    any = any || ticked;
  }
  return any;
}

// Zone 3 of the chip in the socket (the secrets of the authentication chips are kept apart).
Bytes SocketZone3(EngineRig& e) {
  return e.rig().SocketBytes(3, 0, static_cast<std::uint32_t>(e.info().Zone[3].Size));
}

// The items of the chip's form through the operation engine, the read run and the socket.
void ProgramByItems(EngineRig& e, const Bytes& image) {
  const CBasicInfo& chip = e.info();
  const std::vector<ConfigParameterItem> items = FormItems(chip);
  std::vector<ParameterBoxItem> ticked;
  ProgramSettings s = ItemBoxes(chip, items, ticked);
  ASSERT_FALSE(ticked.empty()) << "no configuration item reaches the chip";
  ASSERT_TRUE(e.z.buffer.StoreData(3, 0, static_cast<std::uint32_t>(image.size()), image.data()));

  CProgramModule& engine = e.Build();
  SetOperations(s, {opProgram, opVerify});
  engine.SetSettings(s);
  ASSERT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();

  // The chip holds every programmed byte where the buffer has it.
  const bool ds2460 = chip.Rules.Has(ChipRule::Ds2460), ds28e01 = chip.Rules.Has(ChipRule::Ds28e01Mac);
  const Bytes socket = SocketZone3(e);
  const sim::SocketState held = e.rig().unit().State().socket;
  for (const ParameterBoxItem& item : ticked) {
    for (std::uint32_t i = item.address; i < item.address + item.length; ++i) {
      if (ds2460) {
        // The three secrets, never readable memory.
        if (i >= 8 && i < 32) {
          EXPECT_EQ(held.secret.at(i - 8), image[i]) << "secret byte " << i;
        }
        continue;
      }
      if (ds28e01 && i >= 16 && i < 24) continue;  // the chip's own block
      EXPECT_EQ(socket[i], image[i]) << "zone 3 byte " << i;
    }
  }
  if (ds28e01) {
    EXPECT_EQ(held.secret, Bytes(image.begin(), image.begin() + 8)) << "the secret went with the writes";
  }

  // What the read dialog offers for reading comes back into a buffer that held something else.
  e.state().Settings.PinsCheck = false;
  e.z.buffer.SetReadOnly(false);
  const Bytes other(image.size(), BlankByte(chip, 1));
  ASSERT_TRUE(e.z.buffer.StoreData(3, 0, static_cast<std::uint32_t>(other.size()), other.data()));
  CReadRun read(ReadRunLinks{.app = e.rig().app.ctx, .comm = e.comm(), .buffer = e.z.buffer, .hintBar = e.status,
                             .progressBar = &e.progress, .showReport = nullptr});
  ReadSettings r;
  r.Mode = ReadMode::Read;
  if (TickItems(chip, items, [](const ParameterBoxItem&) { return true; }, r) && chip.Capabilities.read) {
    ASSERT_EQ(read.Run(r).code, ec::Ok) << e.status.Last();
    const Bytes back = e.z.Zone(3);
    for (std::size_t k = 0; k < kParameterBoxCount; ++k) {
      const ParameterBoxItem item = DecodeParameterBox(r.ParameterBoxes[k], static_cast<int>(k));
      if (!item.ticked || item.kind != ParameterBoxItem::Config || !Programmed(ticked, item)) continue;
      for (std::uint32_t i = item.address; i < item.address + item.length; ++i) {
        if (ds28e01 && i >= 16 && i < 24) continue;
        EXPECT_EQ(back[i], image[i]) << "read back: zone 3 byte " << i;
      }
    }
  }
  ASSERT_TRUE(e.z.buffer.StoreData(3, 0, static_cast<std::uint32_t>(image.size()), image.data()));

  // The verify dialog compares the programmed items it offers where the program run put them, as
  // the program run compares them: an LPC900 security byte by the flags the chip keeps.
  if (chip.Rules.family == ChipFamily::Lpc900) {
    Bytes unkept = image;
    for (std::size_t i = 4; i < unkept.size(); ++i) unkept[i] |= 0xF8;
    ASSERT_TRUE(e.z.buffer.StoreData(3, 0, static_cast<std::uint32_t>(unkept.size()), unkept.data()));
  }
  ReadSettings v;
  v.Mode = ReadMode::Verify;
  const auto programmed = [&](const ParameterBoxItem& item) { return Programmed(ticked, item); };
  if (TickItems(chip, items, programmed, v) && chip.Capabilities.verifyStep && !ds2460 && !ds28e01) {
    EXPECT_EQ(read.Run(v).code, ec::Ok) << e.status.Last();
  }
  ASSERT_TRUE(e.z.buffer.StoreData(3, 0, static_cast<std::uint32_t>(image.size()), image.data()));

  // A verify of the items passes, and fails once the chip differs in one of them.
  const auto verified = std::find_if(ticked.begin(), ticked.end(), [](const ParameterBoxItem& i) { return i.Verified(); });
  if (!chip.Capabilities.verifyStep || (verified == ticked.end() && !ds2460)) return;
  SetOperations(s, {opVerify});
  engine.SetSettings(s);
  ASSERT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();
  if (ds2460) {
    e.rig().unit().UpdateState([](sim::UnitState& u) { u.socket.secret[0] ^= 0x01; });
  } else {
    const std::uint32_t at = verified->address + (ds28e01 ? 0u : verified->length - 1);
    e.rig().SetSocketByte(3, at, static_cast<std::uint8_t>(socket[at] ^ 0x01));
  }
  EXPECT_EQ(engine.RunOperations(1), ec::Verify) << "a chip that differs verifies as an error";
}

// A PLD's security fuse goes with the encrypt step after Program, set to the one value that sets
// it. A map-driven chip's design asks for it in zone 3 byte 0 of the buffer: any other value there
// refuses the run before anything is sent.
void ProgramSecurityFuse(EngineRig& e, Bytes image) {
  ASSERT_TRUE(e.z.buffer.StoreData(3, 0, static_cast<std::uint32_t>(image.size()), image.data()));
  CFuseMap fuses;
  auto engine = e.BuildPld(fuses);
  TContentBox code, encrypt, sound;
  encrypt.Checked = true;
  engine->SetContentBoxes(code, encrypt, sound);
  engine->OperationList.fill(kOperationListEnd);
  engine->OperationList[0] = opProgram;
  const std::uint8_t fuse = kPldSecuritySet;
  if (e.info().Rules.Has(ChipRule::Epm3032a)) {
    ASSERT_NE(image[0], fuse);
    const Bytes before = SocketZone3(e);
    EXPECT_EQ(engine->RunOperations(), ec::SecurityNotAsked);
    EXPECT_EQ(SocketZone3(e), before);
    image[0] = fuse;
    ASSERT_TRUE(e.z.buffer.StoreData(3, 0, 1, image.data()));
  }
  ASSERT_EQ(engine->RunOperations(), ec::Ok) << e.status.Last();
  EXPECT_EQ(SocketZone3(e)[0], fuse);

  ASSERT_EQ(e.comm().PowerOn(true, nullptr, 0), ec::Ok);
  std::uint8_t back = 0xEE;
  ASSERT_EQ(e.comm().ReadZone(0, 1, &back, 3, nullptr, 0), ec::Ok);
  EXPECT_EQ(back, fuse);
  tgVerifyResult list;
  EXPECT_EQ(e.comm().VerifyZone(0, 1, &fuse, &list, 3, nullptr, true, 0), ec::Ok);
  e.rig().SetSocketByte(3, 0, static_cast<std::uint8_t>(fuse ^ 1));
  list = {};
  EXPECT_EQ(e.comm().VerifyZone(0, 1, &fuse, &list, 3, nullptr, true, 0), ec::Verify);
  ASSERT_EQ(e.comm().PowerOff(true), ec::Ok);
}

// An XC8xx locks itself with zone 3 byte 0 as its password, sent with protect, unprotect and the
// power-on; it never reads back, and a locked chip refuses another byte at the power-on already.
void ProgramPassword(EngineRig& e, const Bytes& image) {
  ASSERT_TRUE(e.z.buffer.StoreData(3, 0, static_cast<std::uint32_t>(image.size()), image.data()));
  CProgramModule& engine = e.Build();
  ProgramSettings s;
  auto run = [&](std::uint32_t op) {
    SetOperations(s, {op});
    engine.SetSettings(s);
    return engine.RunOperations(1);
  };
  ASSERT_EQ(run(opProtect), ec::Ok) << e.status.Last();
  EXPECT_TRUE(e.rig().unit().State().socket.protect);
  EXPECT_EQ(e.rig().unit().State().socket.secret, Bytes{image[0]});
  EXPECT_EQ(run(opUnProtect), ec::Ok) << "the chip took the buffer's password";
  ASSERT_EQ(run(opProtect), ec::Ok);
  const std::uint8_t other = static_cast<std::uint8_t>(image[0] ^ 0x01);
  ASSERT_TRUE(e.z.buffer.SetData(3, 0, 1, &other, true));
  EXPECT_EQ(run(opUnProtect), ec::ChipProtected);
  EXPECT_TRUE(e.rig().unit().State().socket.protect);
}

TEST(ConfigurationZones, EveryChipWithAZone3GetsItsImageGivesItBackAndIsVerified) {
  const std::vector<CatalogueChip> chips = ChipsWithZone3();
  EXPECT_GE(chips.size(), 20u);
  std::set<std::string> routes;
  for (const CatalogueChip& c : chips) {
    SCOPED_TRACE(c.name);
    EngineRig e;
    e.z.Select(c.name, c.maker);
    const CBasicInfo& chip = e.info();
    ASSERT_TRUE(chip.Zone[3].Present);
    const Bytes image = DistinctImage(chip);
    if (chip.Rules.Pld()) {
      routes.insert("security fuse");
      ProgramSecurityFuse(e, image);
    } else if (chip.Rules.Has(ChipRule::Xc8xx)) {
      routes.insert("password");
      ProgramPassword(e, image);
    } else {
      routes.insert("items");
      ProgramByItems(e, image);
    }
  }
  EXPECT_EQ(routes, (std::set<std::string>{"items", "security fuse", "password"}));
}

// A word zone is addressed by byte in the host's commands and frames, and the programmer takes it
// so: the words land where the buffer has them in zone 3 (at a word address far from 0) and in a
// code range that starts inside zone 0.
TEST(ConfigurationZones, WordZonesMeetTheProgrammerAtTheirByteAddresses) {
  int wordZones = 0;
  for (const CatalogueChip& c : ChipsWithZone3()) {
    EngineRig e;
    e.z.Select(c.name, c.maker);
    if (!e.info().Zone[3].WordMode) continue;
    SCOPED_TRACE(c.name);
    ++wordZones;
    const CBasicInfo& chip = e.info();
    const Bytes image = DistinctImage(chip);
    const auto size = static_cast<std::uint32_t>(image.size());
    const auto base = static_cast<std::uint32_t>(chip.Zone[3].Begin) * 2;
    ASSERT_EQ(e.comm().PowerOn(true, nullptr, 0), ec::Ok);
    ASSERT_EQ(e.comm().ProgramZone(0, size, image.data(), 3, nullptr, base), ec::Ok);
    EXPECT_EQ(SocketZone3(e), image);
    Bytes back(size);
    ASSERT_EQ(e.comm().ReadZone(0, static_cast<int>(size), back.data(), 3, nullptr, static_cast<int>(base)), ec::Ok);
    EXPECT_EQ(back, image);
    // One word on: the chip's second word is the image's first.
    ASSERT_EQ(e.comm().ReadZone(0, 2, back.data(), 3, nullptr, static_cast<int>(base + 2)), ec::Ok);
    EXPECT_EQ(Bytes(back.begin(), back.begin() + 2), Bytes(image.begin() + 2, image.begin() + 4));
    tgVerifyResult list;
    EXPECT_EQ(e.comm().VerifyZone(0, static_cast<int>(size), image.data(), &list, 3, nullptr, true, static_cast<int>(base)),
              ec::Ok);
    e.rig().SetSocketByte(3, 5, static_cast<std::uint8_t>(image[5] ^ 1));
    list = {};
    EXPECT_EQ(e.comm().VerifyZone(0, static_cast<int>(size), image.data(), &list, 3, nullptr, true, static_cast<int>(base)),
              ec::Verify);
    ASSERT_EQ(e.comm().PowerOff(true), ec::Ok);

    if (!chip.Zone[0].Present || !chip.Zone[0].WordMode) continue;
    // A code range from word 0x100: the engine sends byte offset 0x200.
    const auto code = testing::Pattern(0x200, 9);
    Bytes words = code;
    for (std::size_t i = 0; i < words.size(); i += 2) words[i] &= 0x3F;
    ASSERT_TRUE(e.z.buffer.StoreData(0, 0x200, 0x200, words.data()));
    CProgramModule& engine = e.Build();
    engine.SetSettings(EngineRig::CodeRange("100", "1FF", {opProgram, opVerify}));
    ASSERT_EQ(engine.RunOperations(1), ec::Ok) << e.status.Last();
    EXPECT_EQ(e.rig().SocketBytes(0, 0x200, 0x200), words);
    EXPECT_EQ(e.rig().SocketBytes(0, 0x1FE, 2), (Bytes{0x3F, 0xFF})) << "nothing before the range";
  }
  EXPECT_GE(wordZones, 2);
}

}  // namespace
}  // namespace fb

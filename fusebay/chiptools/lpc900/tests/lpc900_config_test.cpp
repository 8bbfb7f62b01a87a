// The LPC900 configuration codecs: every dialog reads zone 3 into its controls and writes them
// back; what a dialog does not show survives a "set".
#include "fusebay/chiptools/lpc900/lpc900_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace fb {
namespace {

using Zone = std::vector<std::uint8_t>;

int GroupOf(const Lpc900DialogTable& t, const char* button, int* choice = nullptr) {
  for (std::size_t g = 0; g < t.groups.size(); ++g)
    for (std::size_t c = 0; c < t.groups[g].choices.size(); ++c)
      if (std::strcmp(t.groups[g].choices[c].name, button) == 0) {
        if (choice) *choice = static_cast<int>(c);
        return static_cast<int>(g);
      }
  ADD_FAILURE() << "no button " << button;
  return 0;
}

bool Checked(const Lpc900DialogTable& t, const Lpc900ConfigState& s, const char* button) {
  int c = 0;
  const int g = GroupOf(t, button, &c);
  return s.choice[static_cast<std::size_t>(g)] == c;
}

void Check(const Lpc900DialogTable& t, Lpc900ConfigState& s, const char* button) {
  int c = 0;
  const int g = GroupOf(t, button, &c);
  s.choice[static_cast<std::size_t>(g)] = c;
}

std::size_t BoxOf(const Lpc900DialogTable& t, const char* name) {
  for (std::size_t i = 0; i < t.boxes.size(); ++i)
    if (std::strcmp(t.boxes[i].name, name) == 0) return i;
  ADD_FAILURE() << "no box " << name;
  return 0;
}

// Decode, then "set" unchanged.
Zone RoundTrip(const Lpc900DialogTable& t, const Zone& zone, int sectors = 8) {
  const Lpc900ConfigState s = DecodeLpc900Config(t, zone, sectors);
  auto out = EncodeLpc900Config(t, s, zone, Lpc900ShownRows(t, sectors));
  EXPECT_TRUE(out.has_value());
  return out.value_or(Zone{});
}

TEST(Lpc900Config, GeneralDialogReadsAndWritesWholeBytes) {
  const Lpc900DialogTable t = Lpc900Table(Lpc900Form::Config900, 0, false);
  Zone zone{0x63, 0x5A, 0x12, 0x00, 7, 7, 7, 7, 7, 7, 7, 7};
  const Lpc900ConfigState s = DecodeLpc900Config(t, zone, 8);
  for (const char* b : {"rdbWDTDisable", "rdbInnerReset", "rdbCheckVolEnable", "rdbWDSDisable", "rdbInnerFreq"})
    EXPECT_TRUE(Checked(t, s, b)) << b;
  EXPECT_EQ(s.bootVector, "12");
  EXPECT_EQ(RoundTrip(t, zone)[0], 0x63);

  struct Case {
    Zone in;
    Zone out;
  } cases[] = {
      // Oscillator code 5 has no button: the default (external clock, 7) is written.
      {{0x05, 0, 0, 0}, {0x07, 0, 0, 0}},
      // UCFG1 bit 3 and status bits 1-4 always come out 0; UCFG2 is never written.
      {{0xFB, 0xA5, 0x00, 0xFF}, {0xF3, 0xA5, 0x00, 0xE1}},
      // The boot vector is written only while "Status Byte.0 =1" is ticked.
      {{0x07, 0, 0x33, 0x00}, {0x07, 0, 0x33, 0x00}},
  };
  for (const Case& c : cases) EXPECT_EQ(RoundTrip(t, c.in, 0), c.out);
  Lpc900ConfigState off = DecodeLpc900Config(t, Zone{0x07, 0, 0x33, 0x00}, 0);
  off.bootVector = "44";
  EXPECT_EQ(EncodeLpc900Config(t, off, Zone{0x07, 0, 0x33, 0x00}, 0).value()[2], 0x33);
  off.boxes[BoxOf(t, "ckbBootStatus")] = true;
  EXPECT_EQ(EncodeLpc900Config(t, off, Zone{0x07, 0, 0x33, 0x00}, 0).value()[2], 0x44);
  off.bootVector = "";  // empty writes 0 here
  EXPECT_EQ(EncodeLpc900Config(t, off, Zone{0x07, 0, 0x33, 0x00}, 0).value()[2], 0x00);
  off.bootVector = "G1";
  EXPECT_FALSE(EncodeLpc900Config(t, off, Zone{0x07, 0, 0x33, 0x00}, 0).has_value());
  // The sub-family picks the crystal caption.
  EXPECT_STREQ(Lpc900Table(Lpc900Form::Config900, 4, false).groups.back().choices.back().caption, "4M～18MHz");
  EXPECT_STREQ(t.groups.back().choices.back().caption, "4M～12MHz");
}

TEST(Lpc900Config, SectorSelectorOfTheGeneralDialog) {
  Zone zone{0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7, 7};
  CLpc900SectorFlags flags;
  flags.Load(zone, 8);
  EXPECT_EQ(flags.InitialItem(), 8);  // all equal: "All Sectors"
  EXPECT_EQ(flags.Flags(0), 7);
  EXPECT_EQ(flags.Flags(8), 0);  // "All Sectors" has an entry of its own
  zone[9] = 3;
  flags.Load(zone, 8);
  EXPECT_EQ(flags.InitialItem(), 0);
  flags.Store(8, kSecMovc);
  EXPECT_TRUE(std::all_of(flags.Entries().begin(), flags.Entries().begin() + 8, [](std::uint8_t e) { return e == 1; }));
  flags.Store(3, kSecIsp);
  EXPECT_EQ(flags.Flags(3), 4);
  flags.Store(99, 7);  // no such item: nothing
  // A zone with more security bytes than sectors keeps them all; a short one gets zeros.
  flags.Load(Zone(4 + 70, 1), 8);
  EXPECT_EQ(flags.Entries().size(), 70u);
  flags.Load(Zone{0, 0, 0, 0, 5}, 8);
  EXPECT_EQ(flags.Entries().size(), 9u);
  EXPECT_EQ(flags.Flags(1), 0);

  const Lpc900DialogTable t = Lpc900Table(Lpc900Form::Config900, 0, false);
  Lpc900ConfigState s = DecodeLpc900Config(t, zone, 8);
  flags.Load(zone, 8);
  flags.Store(8, kSecMovc);
  s.flags.assign(flags.Entries().begin(), flags.Entries().end());
  const Zone out = EncodeLpc900Config(t, s, zone, 0).value();
  ASSERT_EQ(out.size(), zone.size());
  for (std::size_t k = 4; k < out.size(); ++k) EXPECT_EQ(out[k], 0x01);
}

TEST(Lpc900Config, PerFamilyDialogsKeepWhatTheyDoNotShow) {
  // Each unshown bit set, each shown one varied: a "set" unchanged gives the zone back.
  struct Case {
    Lpc900Form form;
    int subFamily;
    bool lpc954;
    Zone zone;
    int sectors;
  } cases[] = {
      {Lpc900Form::Lpc98x, 5, false, {0xF3, 0x7D, 0x12, 0x9E, 0xF9, 0xFA}, 2},
      {Lpc900Form::Lpc952, 0, false, {0xFB, 0xDF, 0x12, 0x9F, 0xFF, 0xF8, 0x01, 0x02}, 8},
      {Lpc900Form::Lpc952, 0, true, Zone(20, 0xFB), 16},
      {Lpc900Form::Lpc9102, 6, false, {0xF4, 0xFF, 0xAB, 0x1E, 0x0F, 0xF0, 0, 0}, 4},
      {Lpc900Form::Lpc9151, 7, false, {0xDB, 0x7F, 0x01, 0x7F, 0x03}, 1},
      {Lpc900Form::Lpc9151, 2, false, {0xE9, 0xFF, 0xFF, 0xFF, 0x05, 0x06}, 2},
  };
  for (const Case& c : cases) {
    const Lpc900DialogTable t = Lpc900Table(c.form, c.subFamily, c.lpc954);
    EXPECT_EQ(RoundTrip(t, c.zone, c.sectors), c.zone) << t.objectName;
  }
}

TEST(Lpc900Config, PerFamilyEdgeCases) {
  // 98X: UCFG2 bits other than 7 and 1 survive a change of the watchdog.
  const Lpc900DialogTable lpc98x = Lpc900Table(Lpc900Form::Lpc98x, 5, false);
  Zone z98{0x03, 0x7D, 0, 0, 0};
  Lpc900ConfigState s98 = DecodeLpc900Config(lpc98x, z98, 1);
  Check(lpc98x, s98, "rdbWDTEnable");
  EXPECT_EQ(EncodeLpc900Config(lpc98x, s98, z98, 1).value()[1], 0xFD);
  EXPECT_EQ(Lpc900ShownRows(lpc98x, 3), 3);
  EXPECT_EQ(Lpc900ShownRows(lpc98x, 0), 1);
  EXPECT_EQ(Lpc900ShownRows(lpc98x, 9), -1);  // more sectors than rows: refused

  // 9151: brown-out bits 00 show 2.2 V, and a set writes bit 3.
  const Lpc900DialogTable lpc9151 = Lpc900Table(Lpc900Form::Lpc9151, 7, false);
  const Zone bod{0x03, 0, 0, 0};
  EXPECT_TRUE(Checked(lpc9151, DecodeLpc900Config(lpc9151, bod, 1), "rdbBOE01"));
  EXPECT_EQ(RoundTrip(lpc9151, bod, 1)[0], 0x0B);
  EXPECT_EQ(lpc9151.groups.back().choices.size(), 3u);  // sub-family 7: no crystal buttons
  EXPECT_EQ(Lpc900Table(Lpc900Form::Lpc9151, 2, false).groups.back().choices.size(), 6u);

  // 9102: oscillator code 0 shows the internal RC oscillator and writes code 3.
  const Lpc900DialogTable lpc9102 = Lpc900Table(Lpc900Form::Lpc9102, 6, false);
  EXPECT_TRUE(Checked(lpc9102, DecodeLpc900Config(lpc9102, Zone{0xF0, 0, 0, 0}, 4), "rdbInnerFreq"));
  EXPECT_EQ(RoundTrip(lpc9102, Zone{0xF0, 0, 0, 0}, 4)[0], 0xF3);

  // Ticking "no ISP/IAP erase" of a row sets bit 2 of that row's byte and no other bit.
  const Lpc900DialogTable lpc952 = Lpc900Table(Lpc900Form::Lpc952, 0, false);
  Zone z952(12, 0);
  z952[0] = 0x03;
  Lpc900ConfigState s952 = DecodeLpc900Config(lpc952, z952, 8);
  s952.flags[5] |= kSecIsp;
  Zone want = z952;
  want[9] = 0x04;
  EXPECT_EQ(EncodeLpc900Config(lpc952, s952, z952, 8).value(), want);
  // An empty boot vector is a conversion error here: nothing is written.
  s952.bootVector.clear();
  EXPECT_FALSE(EncodeLpc900Config(lpc952, s952, z952, 8).has_value());
}

TEST(Lpc900Config, ResetPinModeReadsAndWritesTheSameBits) {
  const Lpc900DialogTable t = Lpc900Table(Lpc900Form::Lpc952, 0, false);
  struct Case {
    std::uint8_t ucfg1, ucfg2;
    const char* mode;
  } cases[] = {{0x03, 0x00, "rdbCheckRPE1"}, {0x03, 0x01, "rdbCheckRPE2"}, {0x43, 0x00, "rdbCheckRPE3"}, {0x43, 0x01, "rdbCheckRPE4"}};
  for (const Case& c : cases) {
    const Zone zone{c.ucfg1, c.ucfg2, 0, 0};
    EXPECT_TRUE(Checked(t, DecodeLpc900Config(t, zone, 0), c.mode)) << c.mode;
    // "Set" unchanged keeps the mode.
    EXPECT_EQ(RoundTrip(t, zone, 0), zone) << c.mode;
    // Choosing the mode from another one gives the same bits.
    Lpc900ConfigState s = DecodeLpc900Config(t, Zone{0x03, 0, 0, 0}, 0);
    Check(t, s, c.mode);
    EXPECT_EQ(EncodeLpc900Config(t, s, Zone{0x03, 0, 0, 0}, 0).value(), zone) << c.mode;
  }
}

TEST(Lpc900Config, ShortOrEmptyZonesAreNeverOverrun) {
  for (Lpc900Form form : {Lpc900Form::Config900, Lpc900Form::Lpc98x, Lpc900Form::Lpc952, Lpc900Form::Lpc9151, Lpc900Form::Lpc9102}) {
    const Lpc900DialogTable t = Lpc900Table(form, 0, false);
    Lpc900ConfigState s = DecodeLpc900Config(t, {}, 8);
    EXPECT_EQ(s.bootVector, "00");
    for (auto& f : s.flags) f = 7;
    EXPECT_EQ(EncodeLpc900Config(t, s, {}, 8).value(), Zone{}) << t.objectName;
    EXPECT_EQ(EncodeLpc900Config(t, s, Zone(2, 0), 8).value().size(), 2u);
  }
}

}  // namespace
}  // namespace fb

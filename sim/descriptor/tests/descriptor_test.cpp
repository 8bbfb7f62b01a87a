/*
 * Exercises the descriptor's text form in both directions and the limits on what it may describe.
 * Sample texts go through ParseDescriptor into a Descriptor, whose fields are then compared
 * directly or written out with WriteDescriptor and parsed again. Refused texts are judged by a
 * fragment of the error message, so changing a message's wording can fail a test. The tests share
 * only the constant kFlash and build their own descriptors, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "sim/descriptor/descriptor.h"

namespace fb::sim {
namespace {

// The sample mixes the notations the parser has to take: a leading and a trailing comment, hex
// opcodes with 0x, one decimal opcode, and ID and reply bytes as bare hex pairs. It has a zone 3
// because lock-bits is refused without one.
const char* kFlash = R"(# a comment line
fbsim 1
family flash
addr-width 3
id EF 40 17
id-check power-on
op 0x40 power-on
op 0x41 power-off
op 0x42 read 0      # trailing comment
op 0x43 program 0
op 74 read-id
op 0x4B erase
zone 0 0 0x7FFFFF program and
zone 3 0x2000 0x2007 word word-count bits 14 blank 0x3FFF
erase sector size 4096 zones 0,3 keep-protect
protect lock refuse-power-on refuse-erase hide-reads lock-bits
nand page 2048 spare 64 block 64
pins 32 offset 2
reply extra-a 0xB2 00 0D
)";

TEST(Descriptor, ParsesEveryStatement) {
  Descriptor d;
  std::string error;
  ASSERT_TRUE(ParseDescriptor(kFlash, d, &error)) << error;
  EXPECT_EQ(d.family, Family::Flash);
  EXPECT_EQ(d.addressWidth, 3);
  EXPECT_EQ(d.id, (std::vector<std::uint8_t>{0xEF, 0x40, 0x17}));
  EXPECT_TRUE(d.idCheckAtPowerOn);
  ASSERT_EQ(d.opcodes.size(), 6u);
  // The sample writes this opcode as decimal 74, which is 0x4A.
  EXPECT_EQ(d.FindOpcode(0x4A)->role, Role::ReadId);
  EXPECT_EQ(d.FindOpcode(0x42)->zone, 0);
  EXPECT_EQ(d.FindOpcode(0x99), nullptr);
  // OpcodeFor gives an optional; an empty one compares unequal to 0x43, so an absent opcode fails
  // the check without being dereferenced.
  EXPECT_EQ(d.OpcodeFor(Role::Program, 0), 0x43);
  // The only program entry names zone 0, and no entry with zone -1 stands in for the others, so
  // zone 1 has no opcode.
  EXPECT_FALSE(d.OpcodeFor(Role::Program, 1));

  const ZoneBehaviour& z0 = d.zones[0];
  EXPECT_TRUE(z0.present);
  EXPECT_EQ(z0.end, 0x7FFFFFu);
  EXPECT_EQ(z0.blank, 0xFF);  // byte-zone defaults
  EXPECT_EQ(z0.bits, 8);
  EXPECT_EQ(z0.program, ProgramStyle::And);
  const ZoneBehaviour& z3 = d.zones[3];
  EXPECT_TRUE(z3.wordMode && z3.wordCount);
  EXPECT_EQ(z3.bits, 14);
  // 0x3FFF is fourteen one bits, the widest blank value that a cell of 14 bits admits.
  EXPECT_EQ(z3.blank, 0x3FFF);
  EXPECT_FALSE(d.zones[1].present);

  EXPECT_EQ(d.erase.style, EraseStyle::Sector);
  EXPECT_EQ(d.erase.sectorSize, 4096u);
  // The list 0,3 sets bits 0 and 3 of the mask: 1 + 8 = 9. Without the list the mask would not be
  // the default 0x0F here.
  EXPECT_EQ(d.erase.zoneMask, 0x09);
  EXPECT_TRUE(d.erase.keepsProtect);
  EXPECT_TRUE(d.protect.supported && d.protect.refusePowerOn && d.protect.refuseErase && d.protect.hideReads &&
              d.protect.lockBits);
  EXPECT_FALSE(d.protect.refuseProgram);
  EXPECT_EQ(d.nand, (NandGeometry{2048, 64, 64}));
  EXPECT_EQ(d.socket, (SocketFit{32, 2}));
  // Stops the test on a null pointer, because the next two lines dereference the result.
  ASSERT_NE(d.FindReply(Role::ExtraA), nullptr);
  EXPECT_EQ(d.FindReply(Role::ExtraA)->status, 0xB2);
  EXPECT_EQ(d.FindReply(Role::ExtraA)->payload, (std::vector<std::uint8_t>{0x00, 0x0D}));
}

TEST(Descriptor, WriterOutputParsesBackToTheSameDescriptor) {
  Descriptor d;
  ASSERT_TRUE(ParseDescriptor(kFlash, d));
  std::string text = WriteDescriptor(d);
  Descriptor again;
  std::string error;
  ASSERT_TRUE(ParseDescriptor(text, again, &error)) << error << "\n" << text;
  EXPECT_EQ(again, d);
  // The sample text itself can't be the yardstick, since a Descriptor keeps neither comments nor
  // number notation. Writing the reparsed descriptor must instead reproduce the first output byte
  // for byte.
  EXPECT_EQ(WriteDescriptor(again), text);

  // A minimal descriptor and one with CR LF line ends behave alike.
  Descriptor minimal;
  ASSERT_TRUE(ParseDescriptor("fbsim 1\r\nfamily sram\r\n", minimal, &error)) << error;
  EXPECT_EQ(minimal.family, Family::Sram);
  Descriptor back;
  // The same object receives three parses in this test. A successful parse must therefore leave
  // nothing of the earlier contents: the OTP zones 1 and 3 would otherwise survive into the PLD
  // comparison.
  ASSERT_TRUE(ParseDescriptor(WriteDescriptor(minimal), back));
  EXPECT_EQ(back, minimal);

  // A one-time-programmable zone with its lock bit.
  Descriptor otp;
  // Read as: zone 1 is locked by zone 3, byte offset 1, bit 0. Zone 3 spans addresses 0 to 1, so
  // offset 1 is the last byte the lock may use.
  ASSERT_TRUE(ParseDescriptor("fbsim 1\nzone 1 0x200 0x23F\nzone 3 0 1\notp-lock 1 by 3 1 0\n", otp, &error)) << error;
  EXPECT_EQ(otp.otpLock, (OtpLock{true, 1, 3, 1, 0}));
  ASSERT_TRUE(ParseDescriptor(WriteDescriptor(otp), back));
  EXPECT_EQ(back, otp);

  // A PLD with its row length.
  Descriptor pld;
  // Zone 0 has 2048 fuse bytes, which at 64 per row makes 32 rows, with indexes 0 to 31.
  ASSERT_TRUE(ParseDescriptor("fbsim 1\nfamily pld\nzone 0 0 2047 blank 1\npld row 64\n", pld, &error)) << error;
  EXPECT_EQ(pld.pld.rowLength, 64u);
  ASSERT_TRUE(ParseDescriptor(WriteDescriptor(pld), back));
  EXPECT_EQ(back, pld);
}

TEST(Descriptor, OptionalZoneEntriesCoverTheOtherZones) {
  Descriptor d;
  std::string error;
  // The entry without a zone comes first, so taking the first entry of the role would give 0x4A
  // for zone 3 too. The lookup has to prefer the entry that names the zone.
  ASSERT_TRUE(ParseDescriptor("fbsim 1\nfamily ds28e01\nop 0x4A auth-write-block\n"
                              "op 0x4B auth-write-block 3\n",
                              d, &error))
      << error;
  EXPECT_EQ(d.OpcodeFor(Role::AuthWriteBlock, 3), 0x4B);
  EXPECT_EQ(d.OpcodeFor(Role::AuthWriteBlock, 1), 0x4A);
}

TEST(Descriptor, MalformedBlocksAreRefusedWithTheLine) {
  // The text is a std::string so that the row with an embedded NUL keeps its full 22 bytes; a
  // plain C string would end at the NUL and hide it from the parser.
  struct Row {
    std::string text;
    std::string errorPart;
  };
  // Each row breaks one rule, and several sit just past a limit. With 40 pins and offset 5, the
  // chip needs 20 + 5 = 25 rows where a 48-pin socket has 24. An otp-lock offset of 2 falls behind
  // a two-byte zone 3. The three row-length cases each leave out one of the PLD family, zone 0 and
  // the pld statement, which have to appear together.
  const Row rows[] = {
      {"", "no \"fbsim\" line"},
      {"family flash\n", "expected \"fbsim <version>\""},
      {"fbsim 2\n", "unsupported version 2"},
      {"fbsim 1\nfamily rocket\n", "line 2"},
      {"fbsim 1\nfamily flash\nfamily eprom\n", "given twice"},
      {"fbsim 1\nwhatever 1\n", "unknown statement"},
      {"fbsim 1\naddr-width 4\n", "addr-width must be 2 or 3"},
      {"fbsim 1\nop 0x140 read 0\n", "opcode above 0xFF"},
      {"fbsim 1\nop 0 power-on\n", "opcode 0"},
      {"fbsim 1\nop 0x42 read\n", "needs a zone"},
      {"fbsim 1\nop 0x42 read 4\n", "zone"},
      {"fbsim 1\nop 0x40 power-on 1\n", "takes no zone"},
      {"fbsim 1\nop 0x40 power-on\nop 0x40 power-off\n", "opcode listed twice"},
      {"fbsim 1\nop 0x40 power-on\nop 0x41 power-on\n", "role listed twice"},
      {"fbsim 1\nop 0x40 jump\n", "unknown role"},
      {"fbsim 1\nop zz power-on\n", "not a number"},
      {"fbsim 1\nzone 0 10 5\n", "end below begin"},
      {"fbsim 1\nzone 0 0 5\nzone 0 0 5\n", "given twice"},
      {"fbsim 1\nzone 0 0 5 bits 9\n", "bits out of range"},
      {"fbsim 1\nzone 0 0 5 word bits 14 blank 0xFFFF\n", "wider than the cell"},
      {"fbsim 1\nzone 0 0 5 program maybe\n", "program style"},
      {"fbsim 1\nzone 0 0 5 fast\n", "unknown zone option"},
      {"fbsim 1\nzone 0 0 5 blank\n", "missing number"},
      {"fbsim 1\nerase sector\n", "size goes with sector"},
      {"fbsim 1\nerase chip size 16\n", "size goes with sector"},
      {"fbsim 1\nerase chip zones 0,,1\n", "zone list"},
      {"fbsim 1\nerase chip zones 0,\n", "zone list"},
      {"fbsim 1\nerase chip zones 4\n", "zone list"},
      {"fbsim 1\nprotect none hide-reads\n", "options without lock"},
      {"fbsim 1\nprotect lock hide-reads lock-bits\n", "lock bits need zone 3"},
      {"fbsim 1\nnand page 2048 spare 64\n", "expected \"nand"},
      {"fbsim 1\nnand page 0 spare 64 block 64\n", "above 0"},
      {"fbsim 1\nid EF 4\n", "two-digit hex byte"},
      {"fbsim 1\npins 40 offset\n", "expected \"pins"},
      {"fbsim 1\npins 41\n", "even count"},
      {"fbsim 1\npins 40 offset 5\n", "fits the socket"},
      {"fbsim 1\nreply extra-a 0x1A0\n", "status above"},
      {"fbsim 1\nfamily pld\nzone 0 0 63\n", "row length"},
      {"fbsim 1\nfamily pld\npld row 8\n", "row length"},
      {"fbsim 1\nzone 0 0 63\npld row 8\n", "row length"},
      {"fbsim 1\nfamily pld\nzone 0 0 63\npld 8\n", "expected \"pld row"},
      {"fbsim 1\nreply extra-a 0xA0\nreply extra-a 0xA1\n", "given twice"},
      {"fbsim 1\nzone 1 0 63\nzone 3 0 1\notp-lock 1 3 1 0\n", "expected \"otp-lock"},
      {"fbsim 1\nzone 1 0 63\nzone 3 0 1\notp-lock 1 by 3 2 0\n", "inside a byte zone"},
      {"fbsim 1\nzone 1 0 63\notp-lock 1 by 3 0 0\n", "inside a byte zone"},
      {"fbsim 1\nzone 1 0 63\nzone 3 0 1\notp-lock 1 by 3 1 8\n", "bit above 7"},
      {std::string("fbsim 1\nfamily flash\0\n", 22), "line 2: not a text byte"},
      {"fbsim 1\nfamily \xE9\n", "not a text byte"},
  };
  for (const Row& row : rows) {
    Descriptor d;
    std::string error;
    EXPECT_FALSE(ParseDescriptor(row.text, d, &error)) << row.text;
    EXPECT_NE(error.find(row.errorPart), std::string::npos) << row.text << " -> " << error;
  }
}

TEST(Descriptor, SizeLimitsHold) {
  // The filler is one long comment, harmless in content, so the size alone is the reason to refuse
  // it.
  std::string big = "fbsim 1\n" + std::string(kMaxDescriptorBytes, '#');
  Descriptor d;
  std::string error;
  EXPECT_FALSE(ParseDescriptor(big, d, &error));

  std::string id = "fbsim 1\nid";
  // The loop runs to kMaxIdBytes inclusive and so adds 57 bytes, one more than allowed; the
  // message has to name the limit, 56.
  for (std::size_t i = 0; i <= kMaxIdBytes; ++i) id += " 01";
  EXPECT_FALSE(ParseDescriptor(id, d, &error));
  EXPECT_NE(error.find("56"), std::string::npos);

  // Built in code: the same rules, and a descriptor too large for a code block is refused.
  Descriptor built;
  // Each payload is exactly at its own limit, so no single reply is at fault. The limit applies to
  // the text: a byte takes two hex digits and a space, so 3 * 2048 bytes need 18432 characters,
  // above 16384, while two replies would need 12288.
  built.replies.push_back({Role::ExtraA, 0xA0, std::vector<std::uint8_t>(kMaxReplyBytes, 0)});
  built.replies.push_back({Role::ExtraB, 0xA0, std::vector<std::uint8_t>(kMaxReplyBytes, 0)});
  built.replies.push_back({Role::PowerOn, 0xA0, std::vector<std::uint8_t>(kMaxReplyBytes, 0)});
  EXPECT_FALSE(ValidateDescriptor(built, &error));
  EXPECT_NE(error.find("larger than a code block"), std::string::npos);
}

// A chip the simulated socket cannot keep is no chip of the simulation: each zone at most as large
// as the catalogue's largest (128 MiB, a word zone counted in bytes), the zones together at most
// that and its spare area, as the 1 Gbit NAND flash of the catalogue has. Seated by insert or by a
// socket that follows the chip selected, such a chip would be saved into a state no load takes.
TEST(Descriptor, AChipLargerThanTheSocketKeepsIsRefused) {
  struct Row {
    const char* zones;
    const char* refused;  // empty: taken
  };
  // The pairs straddle the limits. End 0x7FFFFFF gives 134217728 bytes, exactly 128 MiB, and a
  // word zone reaches that at 0x3FFFFFF. One more cell adds one byte, or two in a word zone.
  // Beside a full zone 0, zone 1 may take 4 MiB; end 0x400000 is one byte over.
  const Row rows[] = {
      {"zone 0 0 0x7FFFFFF\nzone 1 0 0x3FFFFF\n", ""},
      {"zone 0 0 0x3FFFFFF word bits 16 blank 0xFFFF\n", ""},
      {"zone 0 0 0x8000000\n", "a zone of 134217729 bytes, larger than any chip takes"},
      {"zone 0 0 0x4000000 word bits 16 blank 0xFFFF\n", "a zone of 134217730 bytes"},
      {"zone 0 0 0x7FFFFFF\nzone 1 0 0x400000\n", "more than a simulated socket holds"},
      {"zone 0 0 0x7FFFFFF\nzone 1 0 0x7FFFFFF\nzone 2 0 0x7FFFFFF\n", "more than a simulated socket holds"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.zones);
    Descriptor d;
    std::string error;
    const bool taken = ParseDescriptor(std::string("fbsim 1\nfamily flash\n") + row.zones, d, &error);
    // An empty string starts with its terminator, so !*row.refused is true exactly for the rows
    // that must be taken.
    EXPECT_EQ(taken, !*row.refused) << error;
    if (*row.refused) {
      EXPECT_NE(error.find(row.refused), std::string::npos) << error;
    }
  }
}

TEST(Descriptor, NamesRoundTrip) {
  for (int i = 0; i <= static_cast<int>(Family::Ds28e01); ++i) {
    auto f = static_cast<Family>(i);
    EXPECT_EQ(FamilyFromName(FamilyName(f)), f);
  }
  // Role numbers its values from 0 without gaps and LogicRead is the last, so the casts reach each
  // role. A role appended after it needs this bound moved.
  for (int i = 0; i <= static_cast<int>(Role::LogicRead); ++i) {
    auto r = static_cast<Role>(i);
    EXPECT_EQ(RoleFromName(RoleName(r)), r);
  }
}

}  // namespace
}  // namespace fb::sim

// The authentication chips end to end: the SHA-1 compression they use, the DS2460's secret
// confirmation and the DS28E01's coded block writes, on the catalogue's chips in the simulator.

#include "fusebay/link/frame_builder.h"
#include "fusebay/link/sha1_transform.h"
#include "fusebay/link/tests/zone_rig.h"
#include "sim/chip/auth_code.h"

namespace fb {
namespace {

using testing::Pattern;
using testing::ZoneRig;

using Block = std::array<std::uint8_t, 64>;
using Code = std::array<std::uint8_t, 20>;

// The compression function as FIPS 180-4 (6.1.2, steps 1 to 3) writes it, without step 4's
// addition; the chips then take E, D, C, B, A, each least significant byte first.
Code ReferenceCode(const Block& m) {
  auto rotl = [](std::uint32_t x, int n) { return (x << n) | (x >> (32 - n)); };
  std::uint32_t W[80];
  for (int t = 0; t < 16; ++t)
    W[t] = static_cast<std::uint32_t>(m[4 * t] << 24 | m[4 * t + 1] << 16 | m[4 * t + 2] << 8 | m[4 * t + 3]);
  for (int t = 16; t < 80; ++t) W[t] = rotl(W[t - 3] ^ W[t - 8] ^ W[t - 14] ^ W[t - 16], 1);
  std::uint32_t a = 0x67452301, b = 0xefcdab89, c = 0x98badcfe, d = 0x10325476, e = 0xc3d2e1f0;
  for (int t = 0; t < 80; ++t) {
    std::uint32_t f = t < 20 ? (b & c) ^ (~b & d) : t < 40 || t >= 60 ? b ^ c ^ d : (b & c) ^ (b & d) ^ (c & d);
    std::uint32_t K = t < 20 ? 0x5a827999 : t < 40 ? 0x6ed9eba1 : t < 60 ? 0x8f1bbcdc : 0xca62c1d6;
    std::uint32_t T = rotl(a, 5) + f + e + K + W[t];
    e = d, d = c, c = rotl(b, 30), b = a, a = T;
  }
  Code out{};
  const std::uint32_t v[5] = {e, d, c, b, a};
  for (int i = 0; i < 20; ++i) out[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v[i / 4] >> (8 * (i % 4)));
  return out;
}

Code Transform(const Block& block) {
  Code out{};
  Sha1Transform(block, out);
  return out;
}

// A message of fewer than 56 bytes padded into its one SHA-1 block.
Block Padded(std::string_view message) {
  Block block{};
  std::copy(message.begin(), message.end(), block.begin());
  block[message.size()] = 0x80;
  const std::uint64_t bits = message.size() * 8;
  for (int i = 0; i < 8; ++i) block[static_cast<std::size_t>(63 - i)] = static_cast<std::uint8_t>(bits >> (8 * i));
  return block;
}

TEST(Sha1Transform, IsTheCompressionWithoutTheFinalAddition) {
  // Published digests of one-block messages: the digest is the initial values plus the working
  // variables, which the transform gives last variable first.
  const std::uint32_t initial[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
  struct Vector {
    std::string_view message;
    std::uint32_t digest[5];
  } vectors[] = {
      {"abc", {0xA9993E36, 0x4706816A, 0xBA3E2571, 0x7850C26C, 0x9CD0D89D}},
      {"", {0xDA39A3EE, 0x5E6B4B0D, 0x3255BFEF, 0x95601890, 0xAFD80709}},
  };
  for (const Vector& v : vectors) {
    SCOPED_TRACE(std::string(v.message));
    Code code = Transform(Padded(v.message));
    for (int word = 0; word < 5; ++word) {
      std::uint32_t value = 0;
      for (int j = 0; j < 4; ++j) value |= std::uint32_t{code[static_cast<std::size_t>(4 * (4 - word) + j)]} << (8 * j);
      EXPECT_EQ(value + initial[word], v.digest[word]) << "word " << word;
    }
  }
  // Any block, the zero block among them: the host, the simulated chip and the reference agree.
  std::vector<Block> blocks{Block{}};
  for (unsigned seed = 1; seed < 20; ++seed) {
    auto bytes = Pattern(64, seed);
    Block b{};
    std::copy(bytes.begin(), bytes.end(), b.begin());
    blocks.push_back(b);
  }
  for (const Block& b : blocks) {
    EXPECT_EQ(Transform(b), ReferenceCode(b));
    EXPECT_EQ(sim::AuthCode(b), ReferenceCode(b));
  }
}

// Whether the simulator logged these bytes in clear on any pipe.
bool LoggedInClear(sim::Unit& unit, std::span<const std::uint8_t> bytes) {
  for (int pipe = 0; pipe <= sim::kVendorLog; ++pipe)
    for (const sim::TrafficEntry& e : unit.Traffic(pipe))
      if (std::search(e.bytes.begin(), e.bytes.end(), bytes.begin(), bytes.end()) != e.bytes.end()) return true;
  return false;
}

class Ds2460 : public ::testing::Test {
 protected:
  void SetUp() override {
    z.Select("DS2460", "MAXIM");
    // Three secrets and the selector, from zone 3 offset 8.
    for (std::uint32_t i = 0; i < 24; ++i) SetConfig(8 + i, static_cast<std::uint8_t>(0x30 + 7 * i));
  }
  void SetConfig(std::uint32_t offset, std::uint8_t value) { ASSERT_TRUE(z.buffer.StoreData(3, offset, 1, &value)); }
  std::vector<std::uint8_t> Secret(int which) {
    auto zone3 = z.Zone(3);
    return {zone3.begin() + 8 * which, zone3.begin() + 8 * which + 8};
  }

  ZoneRig z;
  testing::RecordingProgress progress;
};

TEST_F(Ds2460, SecretsAreProgrammedOnlyWithASelector) {
  progress.SetMaxValue(1000);
  const auto zone3 = z.Zone(3);
  SetConfig(32, 0);
  ASSERT_EQ(z.comm().PowerOn(true, nullptr, 0), ec::Ok);
  z.rig().link.Clear();
  // No selector: the progress moves by the zone and nothing is written. The secrets are programmed
  // as the configuration item that holds them, at zone 3 address 8.
  EXPECT_EQ(z.comm().ProgramZone(0, 24, zone3.data() + 8, 3, &progress, 8), ec::Ok);
  EXPECT_EQ(progress.Progress(), 64);
  EXPECT_TRUE(z.rig().link.transfers.empty());
  EXPECT_TRUE(z.rig().unit().State().socket.secret.empty());
  // The runs learn it before they start.
  EXPECT_TRUE(z.comm().ZoneWriteSkipped(3, 8));
  EXPECT_FALSE(z.comm().ZoneWriteSkipped(0, 0x80));

  SetConfig(32, 2);
  EXPECT_FALSE(z.comm().ZoneWriteSkipped(3, 8));
  auto source = z.Zone(3);
  const auto keep = source;
  EXPECT_EQ(z.comm().ProgramZone(0, 24, source.data() + 8, 3, &progress, 8), ec::Ok);
  EXPECT_EQ(source, keep);
  // The 25 bytes from offset 8 went: the chip keeps the three secrets.
  std::vector<std::uint8_t> secrets(keep.begin() + 8, keep.begin() + 32);
  EXPECT_EQ(z.rig().unit().State().socket.secret, secrets);
  EXPECT_EQ(z.rig().link.CountFrames(0x1F), 4);
  EXPECT_FALSE(LoggedInClear(z.rig().unit(), Secret(1))) << "secret frames are masked";

  // Zone 3 reads back 8 bytes, whatever length is asked.
  std::vector<std::uint8_t> back(64, 0x77);
  z.rig().link.Clear();
  EXPECT_EQ(z.comm().ReadZone(0, 64, back.data(), 3, nullptr, 0), ec::Ok);
  EXPECT_EQ(std::count(back.begin(), back.end(), 0x77), 56);
}

TEST_F(Ds2460, MacConfirmsTheSelectedSecret) {
  bool match = false;
  // Selector 0: no secret in use, nothing to confirm and nothing sent; no match is claimed.
  SetConfig(32, 0);
  z.rig().link.Clear();
  match = true;
  EXPECT_EQ(z.comm().Ds2460Mac(match), ec::NoSecretInUse);
  EXPECT_FALSE(match);
  EXPECT_TRUE(z.rig().link.transfers.empty());

  SetConfig(32, 2);
  auto zone3 = z.Zone(3);
  ASSERT_EQ(z.comm().PowerOn(true, nullptr, 0), ec::Ok);
  ASSERT_EQ(z.comm().ProgramZone(0, 24, zone3.data() + 8, 3, nullptr, 8), ec::Ok);
  z.rig().link.Clear();
  EXPECT_EQ(z.comm().Ds2460Mac(match), ec::Ok);
  EXPECT_TRUE(match);
  // Selector 2: zone 3 bytes 16..19 and 20..23 in block bytes 0..3 and 48..51.
  Block block{};
  std::copy_n(zone3.begin() + 16, 4, block.begin());
  std::copy_n(zone3.begin() + 20, 4, block.begin() + 48);
  block[55] = 0x80;
  block[62] = 0x01;
  block[63] = 0xB8;
  std::vector<std::uint8_t> frame{0x12, 0x3C, 0x18, 0x00, 0x00, 0x00, 0x02};
  Code code = ReferenceCode(block);
  frame.insert(frame.end(), code.begin(), code.end());
  frame.push_back(link::FrameCheck(frame));
  ASSERT_EQ(z.rig().link.Frames().size(), 1u);
  EXPECT_EQ(z.rig().link.Frames()[0], frame);
  EXPECT_FALSE(LoggedInClear(z.rig().unit(), code)) << "the code is masked too";

  // A secret the chip does not hold.
  SetConfig(16, static_cast<std::uint8_t>(zone3[16] ^ 0xFF));
  EXPECT_EQ(z.comm().Ds2460Mac(match), ec::Ok);
  EXPECT_FALSE(match);
  SetConfig(16, zone3[16]);
  // A failed exchange is never a match.
  match = true;
  z.rig().link.failWrite = [](int, std::span<const std::uint8_t>) { return true; };
  EXPECT_EQ(z.comm().Ds2460Mac(match), ec::Communication);
  EXPECT_FALSE(match);
}

class Ds28e01 : public ::testing::Test {
 protected:
  void SetUp() override {
    z.Select("DS28E01", "MAXIM");
    secret = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    ASSERT_TRUE(z.buffer.StoreData(3, 0, 8, secret.data()));
    auto config = Pattern(24, 3);
    ASSERT_TRUE(z.buffer.StoreData(3, 8, 24, config.data()));
    auto code = Pattern(128, 5);
    ASSERT_TRUE(z.buffer.StoreData(0, 0, 128, code.data()));
    ASSERT_EQ(z.comm().PowerOn(true, nullptr, 0), ec::Ok);
    z.rig().link.Clear();
    z.rig().unit().ClearTraffic();
  }
  // Opcode, length and address of each command sent.
  std::vector<std::array<std::uint32_t, 3>> Sent() {
    std::vector<std::array<std::uint32_t, 3>> out;
    for (const auto& c : z.rig().link.Commands())
      out.push_back({c[2], static_cast<std::uint32_t>(c[8] | c[9] << 8), static_cast<std::uint32_t>(c[12] | c[13] << 8)});
    return out;
  }
  std::vector<std::uint8_t> Chip(int zone, std::uint32_t offset, std::uint32_t length) {
    return z.rig().SocketBytes(zone, offset, length);
  }

  ZoneRig z;
  std::vector<std::uint8_t> secret;
  testing::RecordingProgress progress;
};

TEST_F(Ds28e01, ZoneZeroIsWrittenBlockByBlockWithItsCodes) {
  progress.SetMaxValue(1000);
  auto source = z.Zone(0);
  EXPECT_EQ(z.comm().ProgramZone(0, 128, source.data(), 0, &progress, 0), ec::Ok);
  EXPECT_EQ(Chip(0, 0, 128), z.Zone(0));
  EXPECT_EQ(z.rig().unit().State().socket.secret, secret);
  EXPECT_EQ(progress.Progress(), 128);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 1u + 16 * 3);
  EXPECT_EQ(sent[0], (std::array<std::uint32_t, 3>{0x4E, 8, 0}));
  for (std::uint32_t b = 0; b < 16; ++b) {
    EXPECT_EQ(sent[1 + 3 * b], (std::array<std::uint32_t, 3>{0x4A, 8, 8 * b}));
    EXPECT_EQ(sent[2 + 3 * b], (std::array<std::uint32_t, 3>{0x48, 64, 8 * b}));
    EXPECT_EQ(sent[3 + 3 * b], (std::array<std::uint32_t, 3>{0x4C, 20, 8 * b}));
  }
  // The secret never shows in the log: not as loaded, not inside the hash inputs.
  EXPECT_FALSE(LoggedInClear(z.rig().unit(), std::span(secret).first(4)));
  EXPECT_FALSE(LoggedInClear(z.rig().unit(), std::span(secret).last(4)));
}

TEST_F(Ds28e01, ZoneThreeWritesBlocksOneAndThreeFromItsSecondBlockOn) {
  auto source = z.Zone(3);
  // Below 0x88 is the secret's block: nothing happens.
  EXPECT_EQ(z.comm().ProgramZone(0, 32, source.data(), 3, nullptr, 0x80), ec::Ok);
  EXPECT_TRUE(z.rig().link.transfers.empty());
  EXPECT_EQ(z.comm().ProgramZone(0, 24, source.data() + 8, 3, nullptr, 0x88), ec::Ok);
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 7u);
  EXPECT_EQ(sent[1], (std::array<std::uint32_t, 3>{0x4B, 8, 0x88}));
  EXPECT_EQ(sent[2], (std::array<std::uint32_t, 3>{0x49, 64, 8}));
  EXPECT_EQ(sent[3], (std::array<std::uint32_t, 3>{0x4D, 20, 0x88}));
  EXPECT_EQ(sent[4], (std::array<std::uint32_t, 3>{0x4B, 8, 0x98}));
  EXPECT_EQ(sent[6], (std::array<std::uint32_t, 3>{0x4D, 20, 0x98}));
  EXPECT_EQ(Chip(3, 8, 8), std::vector<std::uint8_t>(source.begin() + 8, source.begin() + 16));
  EXPECT_EQ(Chip(3, 24, 8), std::vector<std::uint8_t>(source.begin() + 24, source.end()));
  EXPECT_EQ(Chip(3, 0, 8), std::vector<std::uint8_t>(8, 0)) << "the secret is not memory";
  EXPECT_EQ(Chip(3, 16, 8), std::vector<std::uint8_t>(8, 0)) << "block 2 is not written";
}

// A range writes only the blocks it touches, each whole from the buffer: the chip's other bytes
// stay as they are.
TEST_F(Ds28e01, ARangeWritesTheBlocksItTouchesWhole) {
  z.rig().unit().UpdateState([](sim::UnitState& s) { s.socket.zones[0].memory.Write(0, std::vector<std::uint8_t>(128, 0x5C)); });
  progress.SetMaxValue(1000);
  auto source = z.Zone(0);
  EXPECT_EQ(z.comm().ProgramZone(0x13, 2, source.data() + 0x13, 0, &progress, 0), ec::Ok);
  EXPECT_EQ(Chip(0, 0x10, 8), std::vector<std::uint8_t>(source.begin() + 0x10, source.begin() + 0x18));
  EXPECT_EQ(Chip(0, 0, 0x10), std::vector<std::uint8_t>(0x10, 0x5C));
  EXPECT_EQ(Chip(0, 0x18, 0x68), std::vector<std::uint8_t>(0x68, 0x5C));
  EXPECT_EQ(progress.Progress(), 8) << "the bar follows what is written";
  auto sent = Sent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[1], (std::array<std::uint32_t, 3>{0x4A, 8, 0x10}));
  EXPECT_EQ(WrittenSpan(z.info().Capabilities, {0x13, 2}, 128), (ZoneSpan{0x10, 8}));
  EXPECT_EQ(WrittenSpan(z.info().Capabilities, {0x0F, 0x70}, 128), (ZoneSpan{0x08, 0x78}));
  EXPECT_EQ(WrittenSpan(z.info().Capabilities, {0x79, 2}, 0x7C), (ZoneSpan{0x78, 4})) << "cut at the zone's end";
  EXPECT_EQ(WrittenSpan(ChipCapabilities{}, {0x13, 2}, 128), (ZoneSpan{0x13, 2})) << "other chips write the range";
}

TEST_F(Ds28e01, AFailingStepEndsTheZoneAndASizeOffTheBlocksIsRefused) {
  // The third code does not get through: two blocks are written, the rest is not.
  int codes = 0;
  z.rig().link.failWrite = [&](int pipe, std::span<const std::uint8_t> bytes) {
    return pipe == 3 && bytes.size() == 20 && ++codes == 3;
  };
  auto source = z.Zone(0);
  EXPECT_EQ(z.comm().ProgramDs28e01(0, 0, 128, nullptr), ec::Program);
  EXPECT_EQ(Chip(0, 0, 16), std::vector<std::uint8_t>(source.begin(), source.begin() + 16));
  EXPECT_EQ(Chip(0, 16, 8), std::vector<std::uint8_t>(8, 0xFF));
  z.rig().link.failWrite = nullptr;

  // A zone that ends inside a block: refused before anything is sent.
  z.info().Zone[0].Size = 20;
  z.rig().link.Clear();
  EXPECT_EQ(z.comm().ProgramDs28e01(0, 0, 128, nullptr), ec::BadRequest);
  EXPECT_TRUE(z.rig().link.transfers.empty());
}

}  // namespace
}  // namespace fb

// The ".qve" wrapper: round trips, what it refuses, and the key file's place and safety rules.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "base/testing/test_folder.h"
#include "platform/sealgen/qve_file.h"
#include "platform/sealgen/sealgen_key.h"

namespace fb::sealgen {
namespace {

// The lowest round count SealQve accepts, so the many seals below cost as little time as possible.
constexpr std::uint32_t kFast = kQveMinRounds;

// 13 is odd, so the values repeat only after 256 bytes and a shift by fewer bytes shows in a
// comparison. Bytes(3) is 5, 18, 31.
std::vector<std::uint8_t> Bytes(std::size_t n) {
  std::vector<std::uint8_t> v(n);
  for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<std::uint8_t>(i * 13 + 5);
  return v;
}

TEST(QveFile, RoundTripsAndSealsAnewEachTime) {
  // Zero bytes must still make a valid file: it holds the overhead alone, and opening it gives an
  // empty container, not a refusal.
  for (std::size_t n : {0u, 1u, 59u, 5000u}) {
    auto container = Bytes(n);
    auto a = SealQve(container, "pass phrase", kFast);
    // Sealing adds a fixed number of bytes and no padding, so offsets counted from either end of a
    // file are exact.
    ASSERT_EQ(a.size(), n + kQveOverhead) << n;
    auto opened = OpenQve(a, "pass phrase");
    ASSERT_TRUE(opened) << n;
    EXPECT_EQ(*opened, container);
    // Fresh salt and nonce: the same container never seals to the same bytes.
    EXPECT_NE(SealQve(container, "pass phrase", kFast), a) << n;
  }
  // An empty vector is how SealQve reports a refusal. It cannot be mistaken for a sealed empty
  // container, which still has kQveOverhead bytes.
  EXPECT_TRUE(SealQve(Bytes(10), "", kFast).empty());
  EXPECT_TRUE(SealQve(Bytes(10), "k", kQveMinRounds - 1).empty());
  EXPECT_TRUE(SealQve(Bytes(10), "k", kQveMaxRounds + 1).empty());
}

TEST(QveFile, RefusesWrongKeysChangedBytesAndShortFiles) {
  const auto container = Bytes(300);
  const auto file = SealQve(container, "right", kFast);
  ASSERT_FALSE(file.empty());
  EXPECT_FALSE(OpenQve(file, "wrong"));
  // A mere prefix of the right passphrase must fail like any other wrong one.
  EXPECT_FALSE(OpenQve(file, "righ"));
  EXPECT_FALSE(OpenQve(file, ""));

  // Each case spoils one part of a good file that is then opened with the right passphrase, so the
  // refusal can come only from that change. The offsets follow the header: signature from 0,
  // version at 3, rounds in 4 to 7 with the high byte last, salt from 8. The sealed bytes start at
  // kQveHeaderSize and the tag ends the file.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
  } cases[] = {
      {"signature", [](auto& f) { f[0] ^= 1; }},
      {"version", [](auto& f) { f[3] = 2; }},
      {"rounds", [](auto& f) { f[4] ^= 1; }},
      {"rounds below the least", [](auto& f) { f[4] = f[5] = f[6] = f[7] = 0; }},
      {"rounds above the most", [](auto& f) { f[7] = 0xFF; }},
      {"salt", [](auto& f) { f[8] ^= 0x80; }},
      {"nonce", [](auto& f) { f[35] ^= 0x01; }},
      {"first sealed byte", [](auto& f) { f[kQveHeaderSize] ^= 0x01; }},
      {"last sealed byte", [](auto& f) { f[f.size() - kQveTagSize - 1] ^= 0x01; }},
      {"tag", [](auto& f) { f.back() ^= 0x01; }},
      {"cut by one", [](auto& f) { f.pop_back(); }},
      {"one byte more", [](auto& f) { f.push_back(0); }},
      {"header and tag only", [](auto& f) { f.erase(f.begin() + kQveHeaderSize, f.end() - kQveTagSize); }},
      {"one byte under the overhead", [](auto& f) { f.resize(kQveOverhead - 1); }},
      {"empty", [](auto& f) { f.clear(); }},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case, or the changes would pile up and hide which one was refused.
    auto spoilt = file;
    c.spoil(spoilt);
    EXPECT_FALSE(OpenQve(spoilt, "right")) << c.what;
  }
}

// Opened in the file's own bytes, piece after piece (sizes about the pieces' edges): the container
// lands at the front; a refused file is wiped whole, its decrypted bytes with it.
TEST(QveFile, OpensInPlaceAndWipesWhatItRefuses) {
  constexpr std::size_t kPiece = 64 * 1024;
  // 65535 bytes stop one short of a piece, 65536 fill it exactly, and 131079 make two full pieces
  // and 7 bytes more.
  for (std::size_t n : {std::size_t{0}, std::size_t{59}, kPiece - 1, kPiece, 2 * kPiece + 7}) {
    SCOPED_TRACE(n);
    const auto container = Bytes(n);
    auto file = SealQve(container, "right", kFast);
    // 99 is none of the sizes tried, so a length left unwritten fails the check below, even for
    // the empty container.
    std::size_t length = 99;
    ASSERT_TRUE(OpenQveInPlace(file, "right", &length));
    ASSERT_EQ(length, n);
    EXPECT_TRUE(std::equal(container.begin(), container.end(), file.begin()));
    // Two ways to be refused: an intact file with the wrong passphrase, and the right passphrase
    // with the last byte of the tag changed.
    for (const char* passphrase : {"wrong", "right"}) {
      auto spoilt = SealQve(container, "right", kFast);
      // Compared as a std::string, since == on two const char* would compare addresses.
      if (std::string(passphrase) == "right") spoilt.back() ^= 1;
      EXPECT_FALSE(OpenQveInPlace(spoilt, passphrase, &length)) << passphrase;
      EXPECT_TRUE(std::all_of(spoilt.begin(), spoilt.end(), [](std::uint8_t b) { return b == 0; })) << passphrase;
    }
  }
}

// What the head and the length alone tell, before the rest of a file is read.
TEST(QveFile, TheHeadIsJudgedWithoutTheRest) {
  const auto file = SealQve(Bytes(300), "right", kFast);
  // A view into file, which must stay alive and keep its size while head is used.
  const std::span<const std::uint8_t> head = std::span(file).first(kQveHeaderSize);
  EXPECT_TRUE(QveHeadFits(head, file.size()));
  EXPECT_TRUE(QveHeadFits(head, std::uint64_t{1} << 30));  // only the opening can tell a longer file
  // The length is judged too: a good head does not help a file too short to hold even an empty
  // container.
  EXPECT_FALSE(QveHeadFits(head, kQveOverhead - 1));
  EXPECT_FALSE(QveHeadFits(head.first(kQveHeaderSize - 1), file.size()));
  const std::vector<std::uint8_t> zeros(kQveHeaderSize, 0);
  EXPECT_FALSE(QveHeadFits(zeros, std::uint64_t{1} << 30));
  // Sets one header byte in a copy and judges that copy. The span points into the local copy, so
  // it is used up before the lambda returns.
  auto fits = [&](std::size_t at, std::uint8_t value) {
    auto spoilt = file;
    spoilt[at] = value;
    return QveHeadFits(std::span(spoilt).first(kQveHeaderSize), spoilt.size());
  };
  EXPECT_FALSE(fits(0, 'X'));  // signature
  EXPECT_FALSE(fits(3, 2));    // version
  EXPECT_FALSE(fits(5, 0));    // rounds below the least
  EXPECT_FALSE(fits(7, 1));    // rounds above the most
}

// The container's first and last bytes from the file's head and tail alone, at any length (the
// last bytes rarely start on a block). A wrong passphrase reads other bytes, unnoticed here.
TEST(QveFile, PeekReadsTheContainersEndsFromTheFilesEnds) {
  // The last 16 bytes start at 43, 44, 984 and 4085, none a multiple of 16. At 59 bytes the first
  // 42 and the last 16 leave just one byte between them.
  for (std::size_t n : {std::size_t{59}, std::size_t{60}, std::size_t{1000}, std::size_t{4101}}) {
    SCOPED_TRACE(n);
    const auto container = Bytes(n);
    const auto file = SealQve(container, "right", kFast);
    // The head must reach 42 sealed bytes past the header, and the tail must hold 16 sealed bytes
    // in front of the tag, to match the sizes of first and last.
    const auto head = std::span(file).first(kQveHeaderSize + 42);
    const auto tail = std::span(file).last(16 + kQveTagSize);
    std::vector<std::uint8_t> first(42), last(16);
    ASSERT_TRUE(PeekQve(head, tail, file.size(), "right", first, last));
    EXPECT_EQ(first, std::vector(container.begin(), container.begin() + 42));
    EXPECT_EQ(last, std::vector(container.end() - 16, container.end()));
    ASSERT_TRUE(PeekQve(head, tail, file.size(), "wrong", first, last));
    EXPECT_NE(first, std::vector(container.begin(), container.begin() + 42));
    EXPECT_FALSE(PeekQve(head, tail, file.size(), "", first, last));
    // One byte short of the 42 that first asks for.
    EXPECT_FALSE(PeekQve(head.first(kQveHeaderSize + 41), tail, file.size(), "right", first, last));
    EXPECT_FALSE(PeekQve(head, tail, kQveOverhead + 41, "right", first, last)) << "more than the file seals";
    auto spoilt = file;
    spoilt[0] = 'X';
    EXPECT_FALSE(PeekQve(std::span(spoilt).first(head.size()), tail, file.size(), "right", first, last));
  }
}

TEST(SealgenKey, PlaceAndSafetyRules) {
  // The first folder counts only when it is absolute; otherwise the key is looked for under
  // .config in the second one, and with neither there is no path.
  EXPECT_EQ(SealgenKeyFile("/x", "/home/u"), "/x/fusebay/Sealgen.key");
  EXPECT_EQ(SealgenKeyFile("relative", "/home/u"), "/home/u/.config/fusebay/Sealgen.key");
  EXPECT_EQ(SealgenKeyFile(nullptr, "/home/u"), "/home/u/.config/fusebay/Sealgen.key");
  EXPECT_EQ(SealgenKeyFile(nullptr, nullptr), "");

  const auto folder = testing::FreshTestFolder("key");
  auto write = [&](const char* name, const std::string& text, mode_t mode) {
    auto path = folder / name;
    // The temporary stream closes at the end of this statement, so the text is written before
    // chmod runs. Setting the mode separately makes it exact whatever the umask.
    std::ofstream(path, std::ios::binary) << text;
    ::chmod(path.c_str(), mode);
    return path;
  };
  // An empty key stands for a refusal. Modes 0600 and 0400 pass, but a read bit for the group is
  // enough to refuse the same text.
  struct Case {
    const char* what;
    std::filesystem::path file;
    std::string key;
  } cases[] = {
      {"first line", write("lines", "secret words\nsecond\n", 0600), "secret words"},
      {"Windows line end", write("crlf", "abc\r\n", 0400), "abc"},
      {"no line end", write("bare", "abc", 0600), "abc"},
      {"empty", write("empty", "", 0600), ""},
      {"readable by the group", write("group", "abc", 0640), ""},
      {"readable by all", write("all", "abc", 0644), ""},
      {"too long", write("long", std::string(5000, 'k'), 0600), ""},
      {"missing", folder / "missing", ""},
      {"a folder", folder, ""},
  };
  // The target reads well by its own name, as the "no line end" case shows, so the refusal below
  // is due to the link.
  std::filesystem::create_symlink(folder / "bare", folder / "link");
  for (const Case& c : cases) EXPECT_EQ(ReadSealgenKey(c.file), c.key) << c.what;
  EXPECT_EQ(ReadSealgenKey(folder / "link"), "") << "a symbolic link";
}

}  // namespace
}  // namespace fb::sealgen

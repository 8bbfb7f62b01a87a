// What an import holds in memory: a container whose head states a large inner block costs that
// block once, not twice. This program counts what operator new hands out and gets back
// (heap_meter.h), so it runs apart from the other tests.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <optional>

#include "base/testing/heap_meter.h"
#include "base/testing/test_folder.h"
#include "platform/sealgen/qve_file.h"
#include "platform/wirebus/wirebus_links.h"
#include "vaultdesk/core/container.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/core/testing/sample_project.h"
#include "vaultdesk/core/vault_core.h"

namespace fb::vault {
namespace {

// A plain container's head stating an inner block of stated bytes, its key at the end of a file
// that long, nothing stored between (a sparse file): what a forged head looks like.
std::filesystem::path ForgedContainer(const std::filesystem::path& path, std::uint64_t stated) {
  const std::vector<std::uint8_t> whole = ScrambleInner(InnerOfImage(testing::SampleImage("FORGED", 2000)));
  std::vector<std::uint8_t> head(whole.begin(), whole.begin() + kContainerHead);
  // Bytes 38..41 lie in one run of the rolling XOR, whose key position the plain zero byte 32
  // chose: a plain bit changed there changes the same scrambled bit.
  const std::uint64_t was = whole.size() - kContainerFixed;
  for (std::size_t i = 0; i < 4; ++i) head[38 + i] ^= static_cast<std::uint8_t>((was ^ stated) >> (8 * i));
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(head.data()), static_cast<std::streamsize>(head.size()));
  }
  const std::uint64_t size = stated + kContainerFixed;
  std::filesystem::resize_file(path, size);
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(size - kContainerKey));
  out.write(reinterpret_cast<const char*>(whole.data() + whole.size() - kContainerKey), kContainerKey);
  return path;
}

// The most an import of file held at once, beyond what was held before; the import is refused.
std::size_t HeldByRefusedImport(const std::filesystem::path& file, testing::RecordingFeedback& feedback) {
  VirtualClock clock;
  VaultCore core(wirebus::SimLinkFactory(std::make_shared<sim::Simulator>(
                     clock, std::vector<sim::UnitConfig>{sim::UnitConfig::Named("Briskcut 3300U")})),
                 clock, feedback);
  const std::size_t before = fb::testing::HeapInUse();
  fb::testing::ResetHeapPeak();
  EXPECT_FALSE(core.ImportProjectFile(file));
  return fb::testing::HeapPeak() - before;
}

TEST(VaultImportMemory, AStatedBlockIsHeldOnce) {
  constexpr std::uint64_t kStated = std::uint64_t{32} << 20;
  const auto file = ForgedContainer(fb::testing::FreshTestFolder("memory") / "forged.qv4", kStated);
  testing::RecordingFeedback feedback;
  const std::size_t held = HeldByRefusedImport(file, feedback);
  EXPECT_TRUE(feedback.Said(msg::kImportFailed) || feedback.Said(msg::kProjectFormat));
  EXPECT_GE(held, kStated) << "the stated block was read";
  EXPECT_LT(held, kStated + kStated / 4) << "the stated block was held more than once";
}

// A sealed file the library opens: the container it seals takes the file's own bytes, not a
// second buffer of its size. The container holds no project, so the import ends after the open.
TEST(VaultImportMemory, ASealedFileIsHeldOnce) {
  constexpr std::uint64_t kSealed = std::uint64_t{32} << 20;
  const auto folder = fb::testing::FreshTestFolder("memory");
  const auto config = std::filesystem::absolute(folder / "config");
  std::filesystem::create_directories(config / "fusebay");
  const auto keyFile = config / "fusebay" / "Sealgen.key";
  std::ofstream(keyFile) << "right\n";
  ::chmod(keyFile.c_str(), 0600);
  std::optional<std::string> oldConfig;
  if (const char* old = std::getenv("XDG_CONFIG_HOME")) oldConfig = old;
  ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  const auto file = folder / "large.qve";
  {
    const std::vector<std::uint8_t> sealed = sealgen::SealQve(
        ScrambleInner(InnerOfImage(std::vector<std::uint8_t>(kSealed, 0xA5))), "right", sealgen::kQveMinRounds);
    ASSERT_FALSE(sealed.empty());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(sealed.data()), static_cast<std::streamsize>(sealed.size()));
  }
  testing::RecordingFeedback feedback;
  const std::size_t held = HeldByRefusedImport(file, feedback);
  if (oldConfig) ::setenv("XDG_CONFIG_HOME", oldConfig->c_str(), 1);
  else ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_TRUE(feedback.Said(msg::kProjectFormat)) << "the file was not opened";
  EXPECT_GE(held, kSealed) << "the file was not read";
  EXPECT_LT(held, kSealed + kSealed / 4) << "the file was held more than once";
}

}  // namespace
}  // namespace fb::vault

// The configuration form's use of a plug-in, with a scripted plug-in that misbehaves: the host
// checks the style and the ranges, hands zeroed blocks with a margin and takes only the style's
// length back.

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <fstream>

#include "fusebay/common/testing/fakes.h"
#include "base/testing/test_folder.h"
#include "fusebay/mainwindow/config_words.h"
#include "platform/setform/setform.h"

namespace fb::setform {
namespace {

using Bytes = std::vector<std::uint8_t>;

std::filesystem::path ScriptedFolder() {
  return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "bdll";
}

class ScriptedPluginTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = testing::FreshTestFolder("cfg");
    std::ofstream(folder / "chip.cfg") << "fbcfg 1\nimage 2\nplugin Scripted.so\n";
    buffer.DefineZone(0, 0x20, 0, 0x11);
    buffer.DefineZone(1, 0x20, 0, 0x22);
    buffer.DisableZone(2);
    buffer.DefineZone(3, 2, 0, 0xFF);
    ASSERT_TRUE(setform.Cfg_CreateCFGForm(
        folder / "chip.cfg", ScriptedFolder(), kLanguageEnglish,
        [this](int code, const CfgZoneRange* r, int i, std::uint8_t* d) {
          ++sets;
          return SetBufferCallback(buffer, code, r, i, d);
        },
        [this](int code, const CfgZoneRange* r, int i, std::uint8_t* d) {
          ++gets;
          // What the host's buffer beyond the range holds must not reach the plug-in.
          const int result = GetBufferCallback(buffer, code, r, i, d);
          return result;
        }))
        << setform.LoadError();
    ASSERT_EQ(setform.Plugins().size(), 1u) << (setform.PluginErrors().empty() ? "" : setform.PluginErrors()[0]);
    EXPECT_EQ(setform.Plugins()[0].title, "Scripted");
    handle = dlopen((ScriptedFolder() / "Scripted.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(handle, nullptr);
    script = reinterpret_cast<ScriptFn>(dlsym(handle, "Test_Script"));
    received = reinterpret_cast<ReceivedFn>(dlsym(handle, "Test_Received"));
    ASSERT_TRUE(script && received);
  }
  void TearDown() override {
    if (handle) dlclose(handle);
  }
  Bytes Received() {
    int n = 0;
    const std::uint8_t* p = received(&n);
    return Bytes(p, p + n);
  }

  using ScriptFn = void (*)(const int*, int, bool, int, int);
  using ReceivedFn = const std::uint8_t* (*)(int*);
  std::filesystem::path folder;
  testing::FakeZoneData buffer;
  CSetform setform;
  int sets = 0, gets = 0;
  void* handle = nullptr;
  ScriptFn script = nullptr;
  ReceivedFn received = nullptr;
};

TEST_F(ScriptedPluginTest, BadStylesTransferNothing) {
  struct Row {
    int style[3];
    int result;
  } rows[] = {
      {{1, 0, 4}, 0x102},  {{1, 0, 4}, 0x201},  {{1, 0, 4}, 0},        {{4, 0, 4}, 0x101},
      {{-1, 0, 4}, 0x101}, {{1, -1, 4}, 0x101}, {{1, 0, 0}, 0x101},    {{1, 0, -4}, 0x101},
      {{1, 0, 65537}, 0x101},
  };
  for (const Row& r : rows) {
    script(r.style, r.result, true, 4, 0xA5);
    EXPECT_EQ(setform.RunPlugin(0), PluginRun::BadStyle) << r.style[0] << " " << r.style[1] << " " << r.style[2];
  }
  EXPECT_EQ(gets + sets, 0);
  EXPECT_EQ(buffer.Zone(1), Bytes(0x20, 0x22));
}

TEST_F(ScriptedPluginTest, RangesTheBufferDoesNotHaveTransferNothing) {
  for (const auto& style : {std::array{2, 0, 4}, std::array{1, 0x1E, 4}, std::array{0, 0x7FFFFFF0, 0x100}}) {
    script(style.data(), 0x101, true, 4, 0xA5);
    EXPECT_EQ(setform.RunPlugin(0), PluginRun::NoBlock);
  }
  EXPECT_EQ(sets, 0);
  EXPECT_EQ(buffer.Zone(0), Bytes(0x20, 0x11));
}

// A plug-in that copies more than its style says (as one of ours does) reads zeros past the block
// and writes into the margin only: the buffer takes the style's length.
TEST_F(ScriptedPluginTest, OnlyTheStylesLengthCrosses) {
  const int style[3] = {1, 4, 4};
  script(style, 0x101, true, 6, 0xA5);
  EXPECT_EQ(setform.RunPlugin(0), PluginRun::Stored);
  EXPECT_EQ(Received(), (Bytes{0x22, 0x22, 0x22, 0x22, 0, 0}));
  Bytes expected(0x20, 0x22);
  for (int i = 4; i < 8; ++i) expected[static_cast<std::size_t>(i)] = 0xA5;
  EXPECT_EQ(buffer.Zone(1), expected);

  script(style, 0x101, false, 6, 0x5A);
  EXPECT_EQ(setform.RunPlugin(0), PluginRun::Cancelled);
  EXPECT_EQ(buffer.Zone(1), expected);

  buffer.SetReadOnly(true);
  script(style, 0x101, true, 4, 0x5A);
  EXPECT_EQ(setform.RunPlugin(0), PluginRun::NotStored);
  EXPECT_EQ(buffer.Zone(1), expected);
  EXPECT_EQ(setform.RunPlugin(7), PluginRun::NoPlugin);
}

}  // namespace
}  // namespace fb::setform

/*
 * Drives the Corvane and Tarnwick plug-ins the way a host does and checks the bytes and texts that
 * come back. Most tests load a private copy of the library, create a form in a language, hand it a
 * block, show the form and read the block again. Showing the form blocks in a modal loop, so the
 * action that clicks its buttons is queued beforehand and has to end that loop. One test goes past
 * the loader to the raw exports, and the last one checks which files the loader refuses.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>
#include <QTest>
#include <dlfcn.h>
#include <link.h>

#include <array>
#include <cstring>
#include <fstream>

#include "base/paths.h"
#include "base/text.h"
#include "base/testing/test_folder.h"
#include "fusebay/controls/ui/tests/render_support.h"
#include "platform/setform/bdll_library.h"

namespace fb::setform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A private copy of the plug-in, so each test starts from a library that was never called (a
// loaded library stays mapped, and the loader tells copies apart by their file).
std::unique_ptr<BDllLibrary> Fresh(const std::string& name) {
  const auto folder = testing::FreshTestFolder("dll");
  std::filesystem::copy_file(ProgramFolder() / "DLL" / name, folder / name);
  std::string error;
  auto lib = BDllLibrary::Load(folder, name, &error);
  // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
  // The caller gets the null and has to check it where a crash would hide the message.
  EXPECT_NE(lib, nullptr) << error;
  return lib;
}

// Acts on the plug-in's form once it is shown modally.
void WhenShown(std::function<void(QWidget&)> act) {
  // A zero timer fires only once an event loop runs, here the modal loop inside ShowForm. So
  // WhenShown must be called before ShowForm, and act must close the form or ShowForm does not
  // return.
  QTimer::singleShot(0, [act] {
    QWidget* form = QApplication::activeModalWidget();
    ASSERT_NE(form, nullptr);
    act(*form);
  });
}
// Looks the button up by object name, so it works in either language. A failed ASSERT leaves only
// this helper, not the test.
void Click(QWidget& form, const char* button) {
  auto* b = form.findChild<QPushButton*>(button);
  ASSERT_NE(b, nullptr) << button;
  b->click();
}

// The buffer is longer than the block and filled with 0xEE, so a caller can look at byte n to see
// whether the plug-in wrote past its block.
Bytes GetBlock(BDllLibrary& lib, std::size_t n) {
  Bytes out(n + kBDllMargin, 0xEE);
  lib.GetData(0, out.data());
  return out;
}

// The plug-ins hand out GBK text while the literals in this file are UTF-8, so the two compare
// only after conversion.
std::string Utf8(const std::string& gbk) {
  std::string s;
  EXPECT_TRUE(GbkToUtf8(gbk, s));
  return s;
}

TEST(BDllPlugins, BeforeAnyFormShowIsRefusedAndStyleAnswers) {
  for (const char* name : {"Corvane.so", "Tarnwick.so"}) {
    auto lib = Fresh(name);
    ASSERT_TRUE(lib);
    EXPECT_FALSE(lib->ShowForm()) << name;
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    BDllStyle style;
    EXPECT_TRUE(lib->Style(style)) << "the style needs no form";
    Bytes untouched(8, 0xEE);
    lib->GetData(0, untouched.data());
    EXPECT_EQ(untouched, Bytes(8, 0xEE)) << "no form, nothing copied";
    EXPECT_EQ(lib->Title(), "");
  }
  auto corvane = Fresh("Corvane.so");
  BDllStyle s;
  ASSERT_TRUE(corvane->Style(s));
  // Corvane's 33 bytes are one count byte and 32 code bytes, which puts them at 0x1F00..0x1F20 of
  // zone 1.
  EXPECT_EQ((std::array{s.zone, s.address, s.length}), (std::array{1, 0x1F00, 33}));
  auto tarnwick = Fresh("Tarnwick.so");
  ASSERT_TRUE(tarnwick->Style(s));
  EXPECT_EQ((std::array{s.zone, s.address, s.length}), (std::array{0, 0x1FC, 4}));
}

TEST(BDllPlugins, TextsByLanguage) {
  struct Row {
    const char* name;
    int language;
    const char* title;
    const char* description;
  } rows[] = {
      {"Corvane.so", 67, "序列码", "设置/清除序列码"}, {"Corvane.so", 69, "Serial Number", "Set/Clr Serial Number"},
      {"Tarnwick.so", 67, "加密", "加密芯片"},         {"Tarnwick.so", 69, "Security", "Encrypt Chip"},
  };
  for (const Row& r : rows) {
    auto lib = Fresh(r.name);
    lib->CreateForm(r.language);
    EXPECT_EQ(Utf8(lib->Title()), r.title);
    EXPECT_EQ(Utf8(lib->Description()), r.description);
  }
  // 67 selects Chinese and 69 English; 70 is neither, and the form is still created but has no
  // title.
  for (const char* name : {"Corvane.so", "Tarnwick.so"}) {
    auto lib = Fresh(name);
    lib->CreateForm(70);
    EXPECT_EQ(lib->Title(), "") << name;
  }
}

// The raw exports, where the loader's zeroed buffers would hide an untouched output.
TEST(BDllPlugins, UnknownLanguageLeavesTheOutputUntouched) {
  const auto folder = testing::FreshTestFolder("raw");
  std::filesystem::copy_file(ProgramFolder() / "DLL" / "Corvane.so", folder / "Corvane.so");
  // RTLD_NODELETE keeps the library mapped after dlclose. The form created below is not destroyed
  // by this test, and its code lies in the library.
  void* h = dlopen((folder / "Corvane.so").c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  ASSERT_NE(h, nullptr) << dlerror();
  auto create = reinterpret_cast<void (*)(int)>(dlsym(h, "BDll_CreateForm"));
  auto title = reinterpret_cast<void (*)(char*)>(dlsym(h, "BDll_GetTitle"));
  auto description = reinterpret_cast<void (*)(char*)>(dlsym(h, "BDll_GetDescription"));
  ASSERT_TRUE(create && title && description);
  ASSERT_NE(dlsym(h, "_frmCorvane"), nullptr) << "the current form is exported";
  create(70);
  EXPECT_NE(*static_cast<void**>(dlsym(h, "_frmCorvane")), nullptr);
  // Seven letters and the terminator fill the array exactly. Both exports get the same buffer, so
  // one comparison afterwards covers both; a real title would not fit, which is why this works
  // only with an unknown language.
  char out[8] = "abcdefg";
  title(out);
  description(out);
  EXPECT_STREQ(out, "abcdefg");
  dlclose(h);
}

TEST(BDllPlugins, NewFormDiscardsTheBlock) {
  for (const char* name : {"Corvane.so", "Tarnwick.so"}) {
    auto lib = Fresh(name);
    lib->CreateForm(69);
    // 64 bytes are more than either block takes (33 or 5), so the plug-in cannot read past the end
    // of the input.
    Bytes in(64, 0x5A);
    lib->SetData(0, in.data());
    lib->SetData(1, Bytes(64, 0x11).data());  // another index does nothing
    const std::size_t n = std::string(name) == "Corvane.so" ? 33 : 5;
    Bytes got = GetBlock(*lib, n);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n)), Bytes(n, 0x5A));
    EXPECT_EQ(got[n], 0xEE) << "exactly the block is copied";
    Bytes other(64, 0xEE);
    lib->GetData(1, other.data());
    EXPECT_EQ(other, Bytes(64, 0xEE));
    // Creating a form again, even in the same language, starts from a block of zeros. A host has
    // to call SetData after CreateForm, not before.
    lib->CreateForm(69);
    got = GetBlock(*lib, n);
    EXPECT_EQ(Bytes(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(n)), Bytes(n, 0));
  }
}

// The count byte is 7 and not 32, so a test can see OK rewrite it. The codes run from 0xA1 to
// 0xC0, all different and none zero.
Bytes CorvaneBlock() {
  Bytes b(33);
  b[0] = 7;
  for (int i = 1; i <= 32; ++i) b[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0xA0 + i);
  return b;
}

// The four showings build on one another: each starts from the block the one before left, so their
// order matters.
TEST(BDllPlugins, CorvaneOkClearAndCancel) {
  auto lib = Fresh("Corvane.so");
  QWidget owner;
  owner.resize(600, 400);
  owner.show();
  lib->SetMainHwnd(&owner);
  lib->CreateForm(67);
  lib->SetData(0, CorvaneBlock().data());

  QWidget* shownParent = nullptr;
  WhenShown([&](QWidget& form) {
    shownParent = form.parentWidget();
    EXPECT_EQ(form.windowTitle(), "序列码");
    EXPECT_EQ(form.findChild<QPushButton*>("BtnClear")->text(), "清空序列码");
    const QImage image = testing::Render(form);
    testing::SaveScreenshot(image, "corvane_form_chs");
    Click(form, "BtnOK");
  });
  EXPECT_TRUE(lib->ShowForm());
  EXPECT_EQ(shownParent, &owner) << "the form is shown over the host's window";
  Bytes expected = CorvaneBlock();
  // OK sets the count to the full 32 although nothing was typed; the codes themselves stay.
  expected[0] = 32;
  Bytes got = GetBlock(*lib, 33);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 33), expected);

  // A changed code in the editor, then Cancel: the block stays as it was.
  WhenShown([](QWidget& form) {
    QWidget* edit = form.findChild<QWidget*>("HexEdit1");
    ASSERT_NE(edit, nullptr);
    edit->setFocus();
    // No code in the block is 0x00, so wherever the caret stands, these two digits would show in
    // the block if Cancel kept them.
    QTest::keyClicks(edit, "00");
    Click(form, "BtnCancel");
  });
  EXPECT_FALSE(lib->ShowForm());
  got = GetBlock(*lib, 33);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 33), expected);

  // A typed byte and OK: the byte at the editor's caret changes, nothing else.
  WhenShown([](QWidget& form) {
    QWidget* edit = form.findChild<QWidget*>("HexEdit1");
    edit->setFocus();
    // Two hex digits make one byte, and 0x5C is not among the codes, so exactly one position must
    // differ. The loop below counts differences without fixing where the caret starts.
    QTest::keyClicks(edit, "5c");
    Click(form, "BtnOK");
  });
  EXPECT_TRUE(lib->ShowForm());
  got = GetBlock(*lib, 33);
  EXPECT_EQ(got[0], 32);
  int changed = 0;
  for (std::size_t i = 1; i < 33; ++i)
    if (got[i] != expected[i]) {
      ++changed;
      EXPECT_EQ(got[i], 0x5C);
    }
  EXPECT_EQ(changed, 1);

  // Clear also ends the dialog as accepted, and it zeroes the count byte along with the codes.
  WhenShown([](QWidget& form) { Click(form, "BtnClear"); });
  EXPECT_TRUE(lib->ShowForm());
  got = GetBlock(*lib, 33);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 33), Bytes(33, 0));
}

TEST(BDllPlugins, CorvaneEnglishTexts) {
  auto lib = Fresh("Corvane.so");
  lib->CreateForm(69);
  WhenShown([](QWidget& form) {
    EXPECT_EQ(form.windowTitle(), "Serial number");
    EXPECT_EQ(form.findChild<QLabel*>("lblInfor")->text(), "For secrecy,Please set the serial number of chip");
    EXPECT_EQ(form.findChild<QPushButton*>("BtnClear")->text(), "Clear SN.");
    EXPECT_EQ(form.font().pointSize(), 8);
    testing::SaveScreenshot(testing::Render(form), "corvane_form_enu");
    // Closing the window without pressing a button counts as a cancel, so ShowForm returns false.
    form.close();
  });
  EXPECT_FALSE(lib->ShowForm());
}

TEST(BDllPlugins, TarnwickOkKeepsTheFifthByte) {
  auto lib = Fresh("Tarnwick.so");
  lib->CreateForm(69);
  const Bytes in = {1, 2, 3, 4, 5};
  lib->SetData(0, in.data());
  WhenShown([](QWidget& form) {
    EXPECT_EQ(form.windowTitle(), "Security");
    // isHidden tells whether the label itself was hidden, whatever the state of its window.
    EXPECT_TRUE(form.findChild<QLabel*>("lbl1")->isHidden());
    EXPECT_EQ(form.findChild<QLabel*>("lbl2")->text(), "0x1FC = 0x21;0x1FD = 0x43;0x1FE = 0x65;0x1FF = 0x87;");
    testing::SaveScreenshot(testing::Render(form), "tarnwick_form_enu");
    Click(form, "BtnOK");
  });
  EXPECT_TRUE(lib->ShowForm());
  Bytes got = GetBlock(*lib, 5);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), (Bytes{0x21, 0x43, 0x65, 0x87, 0x05}));

  // OK overwrote the first four bytes, so the input is set again before checking that BtnClose
  // leaves all five alone.
  lib->SetData(0, in.data());
  WhenShown([](QWidget& form) {
    EXPECT_EQ(form.findChild<QPushButton*>("BtnClose")->text(), "Cancel");
    Click(form, "BtnClose");
  });
  EXPECT_FALSE(lib->ShowForm());
  got = GetBlock(*lib, 5);
  EXPECT_EQ(Bytes(got.begin(), got.begin() + 5), in);
}

TEST(BDllPlugins, TarnwickChineseScreenshot) {
  auto lib = Fresh("Tarnwick.so");
  lib->CreateForm(67);
  WhenShown([](QWidget& form) {
    EXPECT_EQ(form.windowTitle(), "加密芯片");
    EXPECT_FALSE(form.findChild<QLabel*>("lbl3")->isHidden());
    testing::SaveScreenshot(testing::Render(form), "tarnwick_form_chs");
    Click(form, "BtnClose");
  });
  EXPECT_FALSE(lib->ShowForm());
}

TEST(BDllPlugins, LoaderTakesOnlyBareNamesOfCompleteLibraries) {
  const auto folder = testing::FreshTestFolder("loader");
  std::string error;
  // The path leads to a library that exists, so the refusal can only come from the name not being
  // bare.
  EXPECT_EQ(BDllLibrary::Load(ProgramFolder() / "DLL", "../DLL/Corvane.so", &error), nullptr);
  EXPECT_NE(error.find("bare"), std::string::npos) << error;
  EXPECT_EQ(BDllLibrary::Load(folder, "Corvane.so", &error), nullptr);
  EXPECT_NE(error.find("no such file"), std::string::npos) << error;
  std::filesystem::create_directory(folder / "dir.so");
  EXPECT_EQ(BDllLibrary::Load(folder, "dir.so", &error), nullptr);
  { std::ofstream(folder / "junk.so") << "not a library"; }
  // The braces around the stream close it first, so the text is in the file when the loader opens
  // it.
  EXPECT_EQ(BDllLibrary::Load(folder, "junk.so", &error), nullptr);
  // A shared library without the interface (zlib: no start-up code of its own).
  void* h = dlopen("libz.so.1", RTLD_NOW);
  // The link map gives the path zlib was really loaded from, so the test need not know where the
  // system keeps it.
  link_map* map = nullptr;
  ASSERT_TRUE(h && dlinfo(h, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name);
  std::filesystem::copy_file(map->l_name, folder / "plain.so");
  EXPECT_EQ(BDllLibrary::Load(folder, "plain.so", &error), nullptr);
  // The message names an export the library lacks, which tells a valid library without the
  // interface from a file that is no library.
  EXPECT_NE(error.find("BDll_SetMainHwnd"), std::string::npos) << error;
}

}  // namespace
}  // namespace fb::setform

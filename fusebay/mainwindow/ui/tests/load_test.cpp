// Loading data files from the main window on the simulated programmer: every format through the
// load dialog with each load style and window, word zones, the checksum question, bad files,
// reload and the zones' own open buttons.

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QTest>
#include <QTreeView>
#include <QLabel>
#include <QListWidget>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>

#include "base/messages.h"
#include "fusebay/common/ui/testing/form_testing.h"
#include "base/testing/fifo_without_writer.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/frm_setting.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::LoadSeen;
using testing::LoadSettings;
using testing::MainWindowRig;
using testing::ModalWatch;
using testing::RunLoadCommand;
using testing::Slice;
using testing::ZoneBytes;

bool HaveSrecCat() { return std::system("command -v srec_cat >/dev/null 2>&1") == 0; }

fs::path Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir / name, std::ios::binary) << bytes;
  return dir / name;
}

Bytes Random(std::size_t n, unsigned seed) {
  std::mt19937 rng(seed);
  Bytes b(n);
  for (auto& x : b) x = static_cast<std::uint8_t>(rng());
  return b;
}

// The bytes a load style takes from an address.
bool Picks(int style, std::uint32_t a) {
  switch (style) {
    case 1: return a % 2 == 0;
    case 2: return a % 2 == 1;
    case 3: return a % 4 < 2;
    case 4: return a % 4 >= 2;
    case 5: case 6: case 7: case 8: return a % 4 == static_cast<std::uint32_t>(style - 5);
    default: return true;
  }
}

int Unit(int style) { return style == 0 ? 1 : style <= 4 ? 2 : 4; }

std::string LoadedLabel(const fs::path& file) { return Msg(S_OpenFile) + file.string(); }

class LoadTest : public ::testing::Test {
 protected:
  TfrmMain& Start(const char* maker, const char* chip) {
    TfrmMain& w = rig_.Start();
    EXPECT_EQ(1, w.SelectChip(maker, chip));
    return w;
  }
  LoadSeen Open(TfrmMain& w, const fs::path& file, const LoadSettings& s) {
    return RunLoadCommand([&] { w.Loading().OpenDataFile(); }, file, s);
  }
  bool Asked(MsgId id) const {
    for (const auto& a : rig_.prompt.asked)
      if (a.text == Msg(id)) return true;
    return false;
  }

  MainWindowRig rig_;
  fs::path dir_ = testing::FreshTestFolder("files");
};

TEST_F(LoadTest, EveryFormatWithEachStyleAndWindow) {
  if (!HaveSrecCat()) GTEST_SKIP() << "srec_cat is not installed";
  TfrmMain& w = Start("ATMEL", "AT24C02");  // one zone of 256 bytes
  const Bytes image = Random(1024, 5);
  const fs::path bin = Write(dir_, "image.bin", std::string(image.begin(), image.end()));
  struct Format {
    const char* name;
    const char* srec;  // srec_cat's output format; null: the binary itself
    int tag;
  } formats[] = {
      {"image.bin", nullptr, lffBinary},          {"image.hex", "-intel", lffIntelHex},
      {"image.s19", "-motorola", lffSRecord},     {"image.tek", "-tektronix", lffTektronix},
      {"image.tkx", "-tektronix-extended", lffTekExtended},
  };
  struct Window {
    std::uint32_t file, buff;
  } windows[] = {{0, 0}, {0x40, 0x10}};
  for (const Format& f : formats) {
    fs::path file = bin;
    if (f.srec) {
      file = dir_ / f.name;
      const std::string cmd = "srec_cat '" + bin.string() + "' -binary -o '" + file.string() + "' " + f.srec;
      ASSERT_EQ(0, std::system(cmd.c_str())) << cmd;
    }
    for (int style = 0; style <= 8; ++style) {
      for (const Window& win : windows) {
        SCOPED_TRACE(::testing::Message() << f.name << " style " << style << " window " << win.file);
        LoadSettings s;
        s.style = style;
        s.buff = QString::asprintf("%X", win.buff);
        s.file = QString::asprintf("%X", win.file);
        const LoadSeen seen = Open(w, file, s);
        ASSERT_EQ(1, seen.answeredLoads);
        EXPECT_EQ(f.tag, seen.detected);
        EXPECT_TRUE(seen.loaded);
        Bytes expected(256, 0xFF);  // cleared with 0xFF
        std::uint32_t at = win.buff;
        for (std::uint32_t a = win.file; a < win.file + (256 - win.buff) * Unit(style) && a < image.size(); ++a)
          if (Picks(style, a)) expected[at++] = image[a];
        EXPECT_EQ(expected, ZoneBytes(w, 0));
        EXPECT_EQ(LoadedLabel(file), testing::Named<QLabel>(w, "lblFile")->text().toStdString());
      }
    }
  }
  // Holtek OTP: its records say where their data go.
  std::string otp = {0x65, 9, 0, 0x20, 0, 0, 0, 'a', 'b', 'c', 'd', 0};
  const fs::path otpFile = Write(dir_, "image.otp", otp);
  const LoadSeen seen = Open(w, otpFile, LoadSettings{});
  EXPECT_EQ(lffHoltekOtp, seen.detected);
  EXPECT_EQ((Bytes{'a', 'b', 'c', 'd'}), Slice(w, 0, 0x20, 4));
}

// A data file whose name is GBK on disk (copied from a Chinese Windows system), which Qt's dialog
// does not list: File > Open lists it by its name, opens it, and Reload reads it again.
TEST_F(LoadTest, AFileNamedInGbkIsListedOpenedAndReloaded) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  const Bytes image = Random(256, 8);
  const std::string gbkName = "\xB9\xCC\xBC\xFE.bin";  // "固件.bin"
  Write(dir_, gbkName, std::string(image.begin(), image.end()));
  Write(dir_, "\xB9\xCC\xBC\xFE.txt", "not taken by the type chosen");
  QStringList listed;
  auto file = testing::ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
    d.selectNameFilter(d.nameFilters().filter("*.bin").value(0));
    listed = testing::ActivateFirstGbkNamed(d, dir_);
  });
  auto load = testing::ModalAnswer::For<TfrmLoadOption>([](TfrmLoadOption& d) { testing::Named<QPushButton>(d, "BtnLoad")->click(); });
  w.Loading().OpenDataFile();
  EXPECT_EQ(listed, QStringList{"固件.bin"});
  ASSERT_EQ(1, load->answered());
  EXPECT_EQ(image, ZoneBytes(w, 0));
  EXPECT_EQ(LoadedLabel(dir_ / "固件.bin"), testing::Named<QLabel>(w, "lblFile")->text().toStdString());
  w.MenuItem("menuClearBuff")->trigger();
  w.Loading().ReloadDataFile();
  EXPECT_EQ(image, ZoneBytes(w, 0));
}

TEST_F(LoadTest, WordZoneStartsAreDoubledAndShownSo) {
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A");  // zone 0 of 2K words, configuration words at 0x2000
  std::string hex;
  // Two bytes at 0x200 (word 0x100); the configuration words sit at their Base (0x4000) past the
  // file start, so the first one is read from 0x4200.
  hex += ":020200003412B6\n:020000040000FA\n:02420000AB050C\n:00000001FF\n";
  const fs::path file = Write(dir_, "pic.hex", hex);
  LoadSettings s;
  s.buff = "100";
  s.file = "100";
  s.clear = 1;
  const LoadSeen seen = Open(w, file, s);
  ASSERT_TRUE(seen.loaded);
  EXPECT_EQ("00000200", seen.buff.toStdString());
  EXPECT_EQ("00000200", seen.file.toStdString());
  const Bytes zone0 = ZoneBytes(w, 0);
  EXPECT_EQ(0x12, zone0[0x200]);  // high byte first, masked to 14 bits
  EXPECT_EQ(0x34, zone0[0x201]);
  EXPECT_EQ(0x3F, zone0[0]);  // the rest cleared to the zone's fill
  EXPECT_EQ((Bytes{0x05, 0xAB}), Slice(w, 3, 0, 2));
  EXPECT_EQ(0x100u, w.State().LastBufferStart[0]);  // as typed
  // The remembered fields keep what the dialog showed last.
  const tgFormOption& record = w.FormOptions()[foLoadOption];
  EXPECT_EQ("00000200", record.EditText[static_cast<std::size_t>(record.Find(ControlKind::Edit, "edBuffBgn"))]);
}

TEST_F(LoadTest, ChecksumErrorAsksAndObeys) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  const fs::path file = Write(dir_, "bad.hex", ":0400000011223344AA\n:00000001FF\n");
  w.State().Folders.LastDataFile.clear();
  rig_.prompt.answers = {PromptAnswer::No};
  LoadSettings s;
  s.clear = 0;
  LoadSeen seen = Open(w, file, s);
  EXPECT_FALSE(seen.loaded);
  ASSERT_GE(rig_.prompt.asked.size(), 2u);
  EXPECT_EQ("校验和", rig_.prompt.asked[0].title);
  EXPECT_EQ(PromptButtons::YesNo, rig_.prompt.asked[0].buttons);
  EXPECT_TRUE(Asked(S_LoadCheckSumEro));
  EXPECT_EQ(0xFF, ZoneBytes(w, 0)[0]);
  EXPECT_NE(LoadedLabel(file), testing::Named<QLabel>(w, "lblFile")->text().toStdString());

  rig_.prompt.asked.clear();
  rig_.prompt.answers = {PromptAnswer::Yes};
  seen = Open(w, file, s);
  EXPECT_TRUE(seen.loaded);
  EXPECT_EQ(1u, rig_.prompt.asked.size());  // the question only
  EXPECT_EQ((Bytes{0x11, 0x22, 0x33, 0x44}), Slice(w, 0, 0, 4));
  EXPECT_EQ(LoadedLabel(file), testing::Named<QLabel>(w, "lblFile")->text().toStdString());
}

TEST_F(LoadTest, BadFilesReportTheirErrorsMessage) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  struct Row {
    const char* name;
    std::string bytes;
    int format;
    MsgId message;
  } rows[] = {
      {"chars.hex", ":04000000112233ZZ00\n", lffIntelHex, S_LoadInvalideChar},
      {"none.s19", "no records here\n", lffSRecord, S_HexloaderZero},
      {"tek.tek", "/00000201010203\n", lffTektronix, S_LoadCheckSumEro},
      // An OTP record beyond the zone: no reader text for it, the general message.
      {"far.otp", std::string({0x65, 6, 0, 0, 0x10, 0, 0, 1, 0}), lffHoltekOtp, S_CannotLoad},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rig_.prompt.asked.clear();
    testing::Named<QLabel>(w, "lblFile")->setText("before");
    LoadSettings s;
    s.format = r.format;
    const LoadSeen seen = Open(w, Write(dir_, r.name, r.bytes), s);
    EXPECT_FALSE(seen.loaded);
    ASSERT_EQ(1u, rig_.prompt.asked.size());
    EXPECT_EQ(Msg(r.message), rig_.prompt.asked[0].text);
    EXPECT_EQ(Msg(S_Hint), rig_.prompt.asked[0].title);
    // The file is not shown as loaded: the cleared buffer holds no file.
    EXPECT_EQ(Msg(S_OpenFile) + "无.", testing::Named<QLabel>(w, "lblFile")->text().toStdString());
  }

  // A file gone when the load starts: said so, and the dialog stays open for another choice.
  rig_.prompt.asked.clear();
  const fs::path gone = Write(dir_, "gone.bin", "abc");
  bool stillOpen = false;
  LoadSettings s;
  s.act = [&](TfrmLoadOption& d) {
    fs::remove(gone);
    testing::Named<QPushButton>(d, "BtnLoad")->click();
    stillOpen = d.isVisible();
    testing::Named<QPushButton>(d, "BtnCancel")->click();
  };
  Open(w, gone, s);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_EQ(Msg(S_HexloaderNotExist), rig_.prompt.asked[0].text);

  // A FIFO is no data file, and nothing waits for someone to write into it.
  rig_.prompt.asked.clear();
  testing::FifoWithoutWriter fifo(dir_ / "pipe.hex");
  ASSERT_TRUE(fifo.Created());
  stillOpen = false;
  s.act = [&](TfrmLoadOption& d) {
    testing::Named<QPushButton>(d, "BtnLoad")->click();
    stillOpen = d.isVisible();
    testing::Named<QPushButton>(d, "BtnCancel")->click();
  };
  LoadSeen seen;
  EXPECT_TRUE(fifo.ReturnsWithoutWaiting([&] { seen = Open(w, fifo.Path(), s); }));
  EXPECT_FALSE(seen.loaded);
  EXPECT_TRUE(stillOpen);
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_EQ(Msg(S_CannotLoad), rig_.prompt.asked[0].text);
}

TEST_F(LoadTest, EnterLoadsAndTheReportComesOnceTheDialogIsGone) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  const fs::path file = Write(dir_, "data.hex", ":0400000001020304F2\n:00000001FF\n");
  TfrmLoadOption* dialog = nullptr;
  bool dialogShownAtReport = true;
  rig_.prompt.onAsk = [&](const auto&) { dialogShownAtReport = dialog && dialog->isVisible(); };
  LoadSettings s;
  s.report = true;
  s.act = [&](TfrmLoadOption& d) {
    dialog = &d;
    QTest::keyClick(&d, Qt::Key_Return);
  };
  const LoadSeen seen = Open(w, file, s);
  rig_.prompt.onAsk = nullptr;
  EXPECT_TRUE(seen.loaded);
  // The open command's own title and type list, each list shown once.
  EXPECT_EQ(QString::fromStdString(Msg(S_Open_File_Title)), seen.fileDialogTitle);
  ASSERT_FALSE(seen.fileDialogFilters.isEmpty());
  EXPECT_EQ(QString("十六进制文件 (*.hex)"), seen.fileDialogFilters.front());
  EXPECT_EQ(6, seen.fileDialogFilters.size());
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_FALSE(dialogShownAtReport);
  EXPECT_EQ((Bytes{1, 2, 3, 4}), Slice(w, 0, 0, 4));
}

TEST_F(LoadTest, ReloadRepeatsTheLastLoadWithoutTheDialog) {
  TfrmMain& w = Start("ATMEL", "AT24C02");
  QAction* reload = w.MenuItem("menuReLoad");
  EXPECT_FALSE(reload->isEnabled());
  std::string bytes;
  for (int i = 0; i < 64; ++i) bytes.push_back(static_cast<char>(i));
  const fs::path file = Write(dir_, "data.bin", bytes);
  LoadSettings s;
  s.style = 1;  // low bytes of words
  s.buff = "8";
  s.file = "4";
  ASSERT_TRUE(Open(w, file, s).loaded);
  EXPECT_TRUE(reload->isEnabled());
  const Bytes loaded = ZoneBytes(w, 0);
  EXPECT_EQ(4, loaded[8]);
  EXPECT_EQ(6, loaded[9]);

  const Bytes zeros(256, 0);
  testing::HexView(w).SetData(0, 0, 256, zeros.data(), clDefault, true);
  {
    ModalWatch watch;
    reload->trigger();
    testing::Pump();
    EXPECT_EQ(0, watch.seen());
  }
  EXPECT_EQ(loaded, ZoneBytes(w, 0));

  // Gone since: said so, and nothing else changes.
  fs::remove(file);
  rig_.prompt.asked.clear();
  reload->trigger();
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_EQ(Msg(S_HexloaderNotExist), rig_.prompt.asked[0].text);
  EXPECT_EQ(loaded, ZoneBytes(w, 0));

  // A chip selection forgets the file.
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  EXPECT_FALSE(reload->isEnabled());
  EXPECT_TRUE(w.State().Folders.LastDataFile.empty());
}

TEST_F(LoadTest, ZoneButtonOpensIntoItsZone) {
  TfrmMain& w = Start("ATMEL", "AT89S52");  // code zone and a lock-bit zone 3
  const QString label = testing::Named<QLabel>(w, "lblFile")->text();
  const fs::path file = Write(dir_, "lock.bin", "\x5A");
  LoadSettings s;
  s.buff = "0";
  s.file = "0";
  const LoadSeen seen = RunLoadCommand([&] { w.Editing().ZoneButton(3, 1); }, file, s);
  ASSERT_TRUE(seen.loaded);
  EXPECT_EQ(QString::fromStdString(Msg(S_Open_File_Title)), seen.fileDialogTitle);
  EXPECT_EQ(QString("Intel Hex File (*.hex)"), seen.fileDialogFilters.value(0));  // the chip's list
  EXPECT_EQ(0x5A, ZoneBytes(w, 3)[0]);
  EXPECT_EQ(0xFF, ZoneBytes(w, 0)[0]);
  EXPECT_EQ(label, testing::Named<QLabel>(w, "lblFile")->text());  // a zone's own file is not the buffer's file

  // Refused while the project is protected.
  w.Editing().SetProjectProtection(true, false);
  rig_.prompt.asked.clear();
  ModalWatch watch;
  w.Editing().ZoneButton(3, 1);
  testing::Pump();
  EXPECT_EQ(0, watch.seen());
  ASSERT_EQ(1u, rig_.prompt.asked.size());
  EXPECT_EQ(Msg(S_ProjectReadonly), rig_.prompt.asked[0].text);
}

// One Intel HEX data record.
std::string HexDataLine(std::uint16_t address, const Bytes& data) {
  unsigned sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
  std::string line = QString::asprintf(":%02X%04X00", static_cast<unsigned>(data.size()), address).toStdString();
  for (std::uint8_t b : data) {
    line += QString::asprintf("%02X", b).toStdString();
    sum += b;
  }
  return line + QString::asprintf("%02X\n", (0x100 - (sum & 0xFF)) & 0xFF).toStdString();
}

TEST_F(LoadTest, OldPicFilesKeepTheirZonesAtTheirOffsetsAndReportPastTheirLimit) {
  // Zone 1's data EEPROM as the low bytes of the words from 0x4200; zone 3's ID words from 0x4000
  // and its configuration word at 0x400E (the catalogue's option texts).
  TfrmMain& w = Start("MICROCHIP", "PIC16F628A");
  const std::string core = HexDataLine(0x0000, {0x34, 0x12}) + HexDataLine(0x4000, {0x01, 0x00, 0x02, 0x00}) +
                           HexDataLine(0x4200, {0xE1, 0x00, 0xE2, 0x00, 0xE3, 0x00});
  // The same data as a binary file in that layout: as long as the layout (what Save writes), or
  // longer.
  std::string image(0x4300, '\xFF');
  auto place = [&](std::size_t at, const Bytes& b) { std::copy(b.begin(), b.end(), image.begin() + at); };
  place(0x0000, {0x34, 0x12});
  place(0x4000, {0x01, 0x00, 0x02, 0x00});
  place(0x4200, {0xE1, 0x00, 0xE2, 0x00, 0xE3, 0x00});
  struct Row {
    const char* name;
    std::string content;
    bool warned;
  } rows[] = {
      {"inside.hex", core + ":00000001FF\n", false},
      // Past zone 1's words (0x4200 + 2 x 128): the warning, though the data sit in no zone's window.
      {"beyond.hex", core + HexDataLine(0x4310, {0x55}) + ":00000001FF\n", true},
      // Below the layout's end but in no zone: a larger chip's code from word 0x800, data between
      // the configuration words and the EEPROM's.
      {"code-past-the-end.hex", core + HexDataLine(0x1000, {0x55, 0x00}) + ":00000001FF\n", true},
      {"gap.hex", core + HexDataLine(0x4010, {0x55, 0x00}) + ":00000001FF\n", true},
      {"last-code-word.hex", core + HexDataLine(0x0FFE, {0x55, 0x00}) + ":00000001FF\n", false},
      {"inside.bin", image, false},
      {"beyond.bin", image + std::string(0x11, '\x55'), true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    rig_.prompt.asked.clear();
    const fs::path file = Write(dir_, r.name, r.content);
    LoadSettings s;
    s.report = true;
    s.clear = 1;
    s.buff = "0";
    s.file = "0";
    const LoadSeen seen = Open(w, file, s);
    ASSERT_TRUE(seen.loaded);
    EXPECT_EQ((Bytes{0xE1, 0xE2, 0xE3}), Slice(w, 1, 0, 3));
    EXPECT_EQ((Bytes{0x12, 0x34}), Slice(w, 0, 0, 2));
    EXPECT_EQ((Bytes{0x00, 0x01, 0x00, 0x02}), Slice(w, 3, 0, 4));
    ASSERT_EQ(1u, rig_.prompt.asked.size());
    EXPECT_EQ(r.warned, rig_.prompt.asked[0].text.find(Msg(S_OverflowWarning)) != std::string::npos)
        << rig_.prompt.asked[0].text;
  }
}

TEST_F(LoadTest, A25l016TakesItsOtpLockBitFromTheFile) {
  TfrmMain& w = Start("AMIC", "A25L016");
  // A binary image of the array and the OTP sector, whose last byte clears the lock bit.
  std::string image(0x200040, '\xFF');
  image[0x20003F] = '\xFE';
  const fs::path bin = Write(dir_, "a25.bin", image);
  LoadSettings s;
  s.clear = 1;
  ASSERT_TRUE(Open(w, bin, s).loaded);
  EXPECT_EQ(0xFE, Slice(w, 1, 0x3F, 1)[0]);
  EXPECT_EQ(0xFE, Slice(w, 3, 1, 1)[0]) << "bit 0 from the file, the other bits kept";

  // An Intel HEX file with the report: its span decides; here it sets the bit again.
  const std::string hex = std::string(":020000040020DA\n") + HexDataLine(0x0038, {0, 0, 0, 0, 0, 0, 0, 0x01}) +
                          ":00000001FF\n";
  s.report = true;
  ASSERT_TRUE(Open(w, Write(dir_, "otp.hex", hex), s).loaded);
  EXPECT_EQ(0xFF, Slice(w, 3, 1, 1)[0]);
  // A file that stops short of the lock byte leaves it.
  s.report = false;
  const std::string shortImage(0x20003F, '\x00');
  ASSERT_TRUE(Open(w, Write(dir_, "short.bin", shortImage), s).loaded);
  EXPECT_EQ(0xFF, Slice(w, 3, 1, 1)[0]);
}

// Answers the next file dialog with a path while command runs (Save, a zone's save button).
void SaveWith(const std::function<void()>& command, const fs::path& file) {
  auto answer = testing::ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
    d.selectFile(QString::fromStdString(file.string()));
    static_cast<QDialog&>(d).accept();
  });
  command();
  ASSERT_EQ(1, answer->answered());
  ASSERT_TRUE(fs::exists(file));
}

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The byte an Intel HEX text holds at an address (data and extended linear address records), -1
// where it holds none.
int HexByteAt(const std::string& text, std::uint32_t address) {
  std::uint32_t base = 0;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const std::uint32_t count = byte(0), offset = byte(1) << 8 | byte(2), type = byte(3);
    if (type == 4) base = (byte(4) << 8 | byte(5)) << 16;
    if (type == 0 && address >= base + offset && address < base + offset + count)
      return static_cast<int>(byte(4 + address - base - offset));
  }
  return -1;
}

std::vector<std::string> AskedTexts(const testing::MainWindowRig& rig) {
  std::vector<std::string> texts;
  for (const auto& a : rig.prompt.asked) texts.push_back(a.text);
  return texts;
}

// A file Fusebay saved opens to the OTP lock it had: the sector's last byte goes into the file with
// the status byte's lock bit, whatever the buffer holds there, and a load that changes the lock
// says so with its report.
TEST_F(LoadTest, A25l016FileOpensToTheOtpLockItWasSavedWith) {
  TfrmMain& w = Start("AMIC", "A25L016");
  Bytes sector(64);
  for (std::size_t i = 0; i < sector.size(); ++i) sector[i] = static_cast<std::uint8_t>(0x40 + 2 * i);  // 40 42 .. BE
  struct Row {
    const char* name;
    std::uint8_t status;  // the second status byte; bit 0 clear: the sector is locked
    std::uint8_t inFile;  // the sector's last byte in the file
    bool toldLocked;
  } rows[] = {
      {"open.bin", 0xFF, 0xBF, false},
      {"locked.hex", 0xFE, 0xBE, true},
  };
  LoadSettings defaults;  // as the dialog comes up after a chip selection
  defaults.clear = 1;
  defaults.report = true;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(1, w.SelectChip("AMIC", "A25L016"));
    ASSERT_TRUE(testing::HexView(w).SetData(1, 0, 64, sector.data(), clDefault, true));
    ASSERT_TRUE(testing::HexView(w).SetData(3, 1, 1, &r.status, clDefault, true));
    const fs::path file = dir_ / r.name;
    rig_.prompt.asked.clear();
    ASSERT_NO_FATAL_FAILURE(SaveWith([&] { w.MenuItem("menuSaveFile")->trigger(); }, file));
    const std::string text = ReadAll(file);
    if (file.extension() == ".bin") {
      ASSERT_EQ(0x200040u, text.size());
      EXPECT_EQ(r.inFile, static_cast<std::uint8_t>(text[0x20003F]));
      EXPECT_EQ(0xBC, static_cast<std::uint8_t>(text[0x20003E]));
    } else {
      EXPECT_EQ(r.inFile, HexByteAt(text, 0x20003F));
      EXPECT_EQ(0xBC, HexByteAt(text, 0x20003E));
    }
    EXPECT_EQ(0xBE, Slice(w, 1, 0x3F, 1)[0]) << "the buffer keeps its byte";

    ASSERT_EQ(1, w.SelectChip("AMIC", "A25L016"));
    rig_.prompt.asked.clear();
    ASSERT_TRUE(Open(w, file, defaults).loaded);
    EXPECT_EQ((Bytes{0xFF, r.status}), ZoneBytes(w, 3));
    EXPECT_EQ(r.inFile, Slice(w, 1, 0x3F, 1)[0]);
    EXPECT_EQ(Bytes(sector.begin(), sector.end() - 1), Slice(w, 1, 0, 63));
    ASSERT_EQ(1u, rig_.prompt.asked.size());
    EXPECT_EQ(r.toldLocked, rig_.prompt.asked[0].text.find(Txt(T_OtpLockFromFile)) != std::string::npos)
        << rig_.prompt.asked[0].text;
  }
  // An open chip's file over a locked buffer opens it again, and says so; alone when no report is
  // shown.
  defaults.report = false;
  rig_.prompt.asked.clear();
  ASSERT_TRUE(Open(w, dir_ / "open.bin", defaults).loaded);
  EXPECT_EQ((Bytes{0xFF, 0xFF}), ZoneBytes(w, 3));
  EXPECT_EQ(std::vector<std::string>{Txt(T_OtpUnlockFromFile)}, AskedTexts(rig_));
}

// Reading a file again reads what opening it read: an old PIC's data EEPROM from its own place in
// the file, and an LPC900's configuration record, come back after the buffers were cleared.
TEST_F(LoadTest, ReloadReadsTheZonesOpenReads) {
  struct Row {
    const char* maker;
    const char* chip;
    std::string text;
    int zone;
    Bytes bytes;
  } rows[] = {
      {"MICROCHIP", "PIC16F628A", HexDataLine(0x0000, {0x34, 0x12}) + HexDataLine(0x4200, {0xE1, 0x00, 0xE2, 0x00}) + ":00000001FF\n",
       1, {0xE1, 0xE2}},
      {"NXP", "P89LPC932A1", HexDataLine(0x0000, {0x02}) + HexDataLine(0xFFF0, {0x63, 0xFC, 0x1E}) + ":00000001FF\n", 3,
       {0x63, 0xFC, 0x1E}},
  };
  TfrmMain& w = rig_.Start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.chip);
    ASSERT_EQ(1, w.SelectChip(r.maker, r.chip));
    LoadSettings s;
    s.clear = 1;
    ASSERT_TRUE(Open(w, Write(dir_, std::string(r.chip) + ".hex", r.text), s).loaded);
    ASSERT_EQ(r.bytes, Slice(w, r.zone, 0, r.bytes.size()));
    const Bytes code = ZoneBytes(w, 0);
    w.MenuItem("menuClearBuff")->trigger();
    ASSERT_NE(r.bytes, Slice(w, r.zone, 0, r.bytes.size()));
    {
      ModalWatch watch;
      w.MenuItem("menuReLoad")->trigger();
      testing::Pump();
    }
    EXPECT_EQ(r.bytes, Slice(w, r.zone, 0, r.bytes.size()));
    EXPECT_EQ(code, ZoneBytes(w, 0));
  }
}

// A zone saved with its own button loads back with its own button with the dialog as it comes up:
// P89LPC932A1's data EEPROM at 0x2000 saved as a binary file, which maps byte addresses from 0.
// A raw dump of the zone, and a file as long whose first bytes are not the padding, load from 0.
TEST_F(LoadTest, AZoneSavedWithItsButtonLoadsBackWithIt) {
  TfrmMain& w = Start("NXP", "P89LPC932A1");
  const Bytes eeprom = Random(0x200, 7);
  ASSERT_TRUE(testing::HexView(w).SetData(2, 0, 0x200, eeprom.data(), clDefault, true));
  const fs::path saved = dir_ / "eeprom.bin";
  ASSERT_NO_FATAL_FAILURE(SaveWith([&] { w.Editing().ZoneButton(2, 0); }, saved));
  EXPECT_EQ(0x2200u, fs::file_size(saved));

  Bytes unlike = Random(0x2200, 8);
  const std::string dump(eeprom.rbegin(), eeprom.rend());
  struct Row {
    fs::path file;
    Bytes zone;
  } rows[] = {
      {saved, eeprom},
      {Write(dir_, "dump.bin", dump), Bytes(eeprom.rbegin(), eeprom.rend())},
      {Write(dir_, "image.bin", std::string(unlike.begin(), unlike.end())), Bytes(unlike.begin(), unlike.begin() + 0x200)},
  };
  LoadSettings s;  // the fields as shown
  s.clear = 1;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.file.filename().string());
    w.MenuItem("menuClearBuff")->trigger();
    const LoadSeen seen = RunLoadCommand([&] { w.Editing().ZoneButton(2, 1); }, r.file, s);
    ASSERT_TRUE(seen.loaded);
    EXPECT_EQ(QString("00002000"), seen.shownBuff);
    EXPECT_EQ(QString("00000000"), seen.shownFile);
    EXPECT_EQ(r.zone, ZoneBytes(w, 2));
  }
}

// What Save writes opens with the dialog as it comes up, whatever was opened before: DS2460's code
// zone (0x80 to 0xEF) in a HEX file shows its buffer start as its file start, which is the format's
// and not a start the user typed, so the binary file opened next is read from its start. A start
// the user types is remembered.
TEST_F(LoadTest, ATextFormatsFileStartIsNotRememberedAsTyped) {
  TfrmMain& w = Start("MAXIM", "DS2460");
  const Bytes code = Random(112, 9);
  ASSERT_TRUE(testing::HexView(w).SetData(0, 0, 112, code.data(), clDefault, true));
  for (const char* name : {"code.hex", "code.bin"})
    ASSERT_NO_FATAL_FAILURE(SaveWith([&] { w.MenuItem("menuSaveFile")->trigger(); }, dir_ / name));
  EXPECT_EQ(112u, fs::file_size(dir_ / "code.bin"));
  ASSERT_EQ(1, w.SelectChip("MAXIM", "DS2460"));

  LoadSettings s;
  s.clear = 1;
  s.report = true;
  struct Step {
    const char* name;
    QString shownFile;
  } steps[] = {{"code.hex", "00000080"}, {"code.bin", "00000000"}, {"code.hex", "00000080"}, {"code.bin", "00000000"}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const LoadSeen seen = Open(w, dir_ / step.name, s);
    EXPECT_TRUE(seen.loaded);
    EXPECT_EQ(QString("00000080"), seen.shownBuff);
    EXPECT_EQ(step.shownFile, seen.shownFile);
    EXPECT_EQ(code, ZoneBytes(w, 0));
  }
  // A reload types nothing either.
  ASSERT_TRUE(Open(w, dir_ / "code.hex", s).loaded);
  w.MenuItem("menuClearBuff")->trigger();
  w.MenuItem("menuReLoad")->trigger();
  EXPECT_EQ(code, ZoneBytes(w, 0));
  EXPECT_EQ(QString("00000000"), Open(w, dir_ / "code.bin", s).shownFile);
  s.file = "10";
  EXPECT_TRUE(Open(w, dir_ / "code.bin", s).loaded);
  s.file = QString();
  EXPECT_EQ(QString("00000010"), Open(w, dir_ / "code.bin", s).shownFile);
}

// A file dialog beside its list of file types, opened.
void SaveTypesShot(QFileDialog& d, const std::string& name) {
  auto* types = d.findChild<QComboBox*>("fileTypeCombo");
  ASSERT_NE(types, nullptr);
  types->showPopup();
  testing::Pump();
  testing::SaveWindowsShot({{d.windowTitle(), d.grab()}, {QString(), types->view()->window()->grab()}}, name);
  types->hidePopup();
}

// The data-file dialogs start on the chip's own types: a fuse-map chip's JEDEC files come first
// when opening and saving alike. The chip's lists name the types alike in either language, in the
// open dialog (a zone's file) and in the save dialog; the open command's own list is the forms'.
TEST_F(LoadTest, FileDialogsStartOnTheChipsTypes) {
  const QStringList memoryOpen = {"Intel Hex File (*.hex)", "Bin File (*.bin)", "S-record File (*.s19 *.mot *.srec)",
                                  "All Support File (*.hex *.bin *.otp *.jed *.s19)", "All Files (*.*)"};
  const QStringList memorySave = {"Intel Hex File (*.hex)", "Bin File (*.bin)"};
  const QStringList pld = {"JED File (*.jed)", "All Files (*.*)"};
  struct Case {
    const char* language;
    const char* maker;
    const char* chip;
    QString opened;  // the open command's first type
    QStringList chipOpen, save;
  } cases[] = {
      {"cnsVersion", "ATMEL", "AT89S52", "十六进制文件 (*.hex)", memoryOpen, memorySave},
      {"enVersion", "ATMEL", "AT89S52", "Hex Files (*.hex)", memoryOpen, memorySave},
      {"cnsVersion", "LATTICE", "GAL16V8", pld[0], pld, pld},
      {"enVersion", "LATTICE", "GAL16V8", pld[0], pld, pld},
  };
  TfrmMain& w = rig_.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.chip);
    w.MenuItem(c.language)->trigger();
    ASSERT_EQ(1, w.SelectChip(c.maker, c.chip));
    const bool memory = std::string(c.chip) == "AT89S52";
    const std::string suffix = c.language[0] == 'e' ? "-en" : "-zh";
    auto shown = [](const std::function<void()>& command, const std::string& shot) {
      QStringList filters;
      QString first;
      auto answer = testing::ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
        filters = d.nameFilters();
        first = d.selectedNameFilter();
        if (!shot.empty()) SaveTypesShot(d, shot);
        d.reject();
      });
      command();
      EXPECT_EQ(1, answer->answered()) << shot;
      EXPECT_EQ(filters.value(0), first) << shot;
      return filters;
    };
    auto menu = [&w](const char* name) { return [&w, name] { w.findChild<QAction*>(name)->trigger(); }; };
    // A zone's file is opened with the chip's list (the open command's own list then replaces it).
    const QStringList chipOpen = memory ? shown([&w] { w.Editing().ZoneButton(0, 1); }, "zone-open-dialog-types" + suffix)
                                        : shown(menu("menuOpenFile"), "");
    EXPECT_EQ(c.chipOpen, chipOpen);
    EXPECT_EQ(c.opened, shown(menu("menuOpenFile"), memory ? "open-dialog-types" + suffix : "").value(0));
    EXPECT_EQ(c.save, shown(menu("menuSaveFile"), memory ? "save-dialog-types" + suffix : ""));
  }
  w.MenuItem("cnsVersion")->trigger();
}

// The data-file dialogs are Qt's own, and their size, type and date columns show their texts
// whole once the folder is listed.
TEST_F(LoadTest, FileDialogColumnsFitWhatTheyShow) {
  TfrmMain& w = Start("ATMEL", "AT89S52");
  Write(dir_, "firmware-with-a-long-name.hex", std::string(23040, ':'));  // "22.5 KiB"
  Write(dir_, "b.bin", std::string(7, 'x'));
  w.FileDialogs().OpenDialogFolder = w.FileDialogs().SaveDialogFolder = dir_.string();
  for (const char* command : {"menuOpenFile", "menuSaveFile"}) {
    SCOPED_TRACE(command);
    bool nonNative = false, listed = false;
    std::vector<int> cut;
    auto answer = testing::ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      nonNative = d.testOption(QFileDialog::DontUseNativeDialog);
      auto* view = d.findChild<QTreeView*>("treeView");
      auto fits = [view](int column) {
        const QAbstractItemView* items = view;  // the column's content width is public here
        return view->header()->sectionSize(column) >= items->sizeHintForColumn(column);
      };
      auto whole = [view] { return view->header()->length() <= view->viewport()->width(); };
      if (view) {
        listed = QTest::qWaitFor(
            [&] { return view->model()->rowCount(view->rootIndex()) > 0 && fits(1) && fits(2) && fits(3) && whole(); },
            5000);
        for (int column = 1; column <= 3; ++column)
          if (!fits(column)) cut.push_back(column);
        if (!whole()) cut.push_back(-1);  // the last columns off the dialog's right edge
      }
      testing::SaveFormShot(d, std::string(command) + "-dialog");
      d.reject();
    });
    w.findChild<QAction*>(command)->trigger();
    EXPECT_EQ(1, answer->answered());
    EXPECT_TRUE(nonNative);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(cut.empty()) << "cut columns: " << ::testing::PrintToString(cut);
  }
}

// An LPC900's configuration record at 0xFFF0 lands at the start of zone 3 in every load dialog,
// however many came before.
TEST_F(LoadTest, Lpc900ConfigurationRecordLoadsTheSameEveryTime) {
  TfrmMain& w = Start("NXP", "P89LPC932A1");
  const Bytes config = {0x63, 0xFC, 0x1E, 0x00, 0x01, 0x02};
  const fs::path file = Write(dir_, "lpc.hex", HexDataLine(0xFFF0, config) + ":00000001FF\n");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    const Bytes zeros(ZoneBytes(w, 3).size(), 0);
    testing::HexView(w).SetData(3, 0, static_cast<std::uint32_t>(zeros.size()), zeros.data(), clDefault, true);
    rig_.prompt.asked.clear();
    LoadSettings s;
    s.report = true;
    s.clear = 1;
    s.buff = "0";
    s.file = "0";
    ASSERT_TRUE(RunLoadCommand([&] { w.Editing().ZoneButton(3, 1); }, file, s).loaded);
    EXPECT_EQ(config, Slice(w, 3, 0, config.size()));
    ASSERT_EQ(1u, rig_.prompt.asked.size());
    EXPECT_EQ(std::string::npos, rig_.prompt.asked[0].text.find(Msg(S_OverflowWarning)))
        << rig_.prompt.asked[0].text;
  }
}

// The open command takes an LPC900 hex file's configuration record into zone 3, where the save
// command writes it; a file without one leaves the configuration as it was, whatever the clear.
TEST_F(LoadTest, Lpc900OpenCommandTakesTheConfigurationRecord) {
  TfrmMain& w = Start("NXP", "P89LPC932A1");
  const Bytes config = {0x63, 0xFC, 0x1E, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08};
  const Bytes before(config.size(), 0x5A);
  const std::string code = HexDataLine(0x0000, {0x02, 0x00, 0x30});
  struct Row {
    const char* name;
    std::string text;
    Bytes zone3;
  } rows[] = {
      {"with.hex", code + HexDataLine(0xFFF0, config) + ":00000001FF\n", config},
      {"without.hex", code + ":00000001FF\n", before},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_TRUE(testing::HexView(w).SetData(3, 0, static_cast<std::uint32_t>(before.size()), before.data(), clDefault, true));
    const LoadSeen seen = Open(w, Write(dir_, r.name, r.text), LoadSettings{});
    ASSERT_TRUE(seen.loaded);
    EXPECT_EQ((Bytes{0x02, 0x00, 0x30}), Slice(w, 0, 0, 3));
    EXPECT_EQ(r.zone3, ZoneBytes(w, 3));
  }
}

// A NAND window that does not start at 0 (Chip > Program Range, 2 MiB from 1 MiB): a binary image
// fills the main window from its first byte, which the view shows at the window's start, and only
// bytes past the main window go to the spare area, which the load says. A window past the chip's
// end is refused by the dialog.
TEST_F(LoadTest, ANandWindowTakesABinaryImageFromItsFirstByte) {
  TfrmMain& w = Start("SAMSUNG", "K9F1G08U0D");
  w.State().ChipRequest.Manufactory = "SAMSUNG";
  w.State().ChipRequest.ChipName = "K9F1G08U0D";
  auto window = [&](const char* start, bool accepted) {
    QString problem;
    auto range = testing::ModalAnswer::For<TfrmNandBgnEnd>([&](TfrmNandBgnEnd& d) {
      testing::Named<QLineEdit>(d, "edBgn")->setText(start);
      testing::Named<QComboBox>(d, "cmbSizes")->setCurrentIndex(1);  // 2M Bytes
      testing::Named<QPushButton>(d, "BtnOK")->click();
      problem = d.Problem();
      if (d.isVisible()) testing::Named<QPushButton>(d, "BtnCancel")->click();
    });
    w.MenuItem("menuSetNandBuff")->trigger();
    ASSERT_EQ(1, range->answered());
    EXPECT_EQ(accepted, problem.isEmpty()) << start << ": " << problem.toStdString();
  };
  ASSERT_NO_FATAL_FAILURE(window("07F00000", false));  // its end would pass the chip's 128 MiB
  EXPECT_EQ(w.State().NandRange.BgnAdr, 0u);
  ASSERT_NO_FATAL_FAILURE(window("00100000", true));
  ASSERT_EQ(testing::HexView(w).GetZoneBgnAdr(0), 0x100000u);
  ASSERT_EQ(testing::HexView(w).GetZoneSizes(0), 0x200000u);
  const std::uint32_t spare = testing::HexView(w).GetZoneSizes(1);
  ASSERT_EQ(spare, 0x10000u);

  // Words that hold their own file offsets.
  std::string image(0x200000, '\0');
  for (std::uint32_t at = 0; at < image.size(); at += 4)
    for (int k = 0; k < 4; ++k) image[at + static_cast<std::uint32_t>(k)] = static_cast<char>(at >> (8 * k));
  LoadSettings s;
  s.clear = 3;
  rig_.prompt.asked.clear();
  ASSERT_TRUE(Open(w, Write(dir_, "window.bin", image), s).loaded);
  EXPECT_EQ(Bytes(image.begin(), image.end()), ZoneBytes(w, 0)) << "the window's first byte is the file's first";
  EXPECT_EQ(Bytes(spare, 0xFF), ZoneBytes(w, 1)) << "the spare area keeps its erased bytes";
  EXPECT_TRUE(rig_.prompt.asked.empty()) << rig_.prompt.asked.front().text;

  // One page's spare bytes past the main window: they go to the spare area, and the load says so.
  const std::string pageSpare(64, '\xA5');
  ASSERT_TRUE(Open(w, Write(dir_, "longer.bin", image + pageSpare), s).loaded);
  EXPECT_EQ(Bytes(image.begin(), image.end()), ZoneBytes(w, 0));
  Bytes expected(spare, 0xFF);
  std::fill_n(expected.begin(), pageSpare.size(), 0xA5);
  EXPECT_EQ(expected, ZoneBytes(w, 1));
  const std::string said = Txt(T_NandSpareFromFile, {"2097152", "64", ZoneName(w.pBasicInfo()->Zone[1].Name)});
  ASSERT_FALSE(rig_.prompt.asked.empty());
  EXPECT_EQ(said, rig_.prompt.asked.back().text);
}

}  // namespace
}  // namespace fb

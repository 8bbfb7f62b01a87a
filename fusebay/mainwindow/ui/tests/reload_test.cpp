// Reload in the main window on the simulated programmer: it makes the Open of the last data file
// again as it was made, with that Open's format, start fields and zones, whatever a zone's own load
// did since; a zone's own load alone does not offer it; a project keeps the load fields of the file
// it names. And Save names the chip's own types.

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <fstream>
#include <string>
#include <vector>

#include "base/ini_file.h"
#include "base/messages.h"
#include "fusebay/mainwindow/ui/features/project_files.h"
#include "fusebay/mainwindow/ui/tests/chip_doors.h"
#include "fusebay/mainwindow/ui/tests/load_rig.h"
#include "fusebay/mainwindow/ui/tests/project_window_test.h"

namespace fb {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::LoadSettings;
using testing::ModalAnswer;
using testing::RunLoadCommand;
using testing::ZoneBytes;

fs::path Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
  std::ofstream(dir / name, std::ios::binary) << bytes;
  return dir / name;
}

// Bytes of the upper half, so that a binary file holds no line a text format would count.
std::string Pattern(std::size_t n, unsigned seed) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(0x80 | ((i * 13 + seed * 29 + (i >> 7)) & 0x7F));
  return s;
}

// One data record of a 16-bit address, in Intel HEX or Motorola S-record form.
std::string Record(bool srecord, std::uint16_t address, const std::string& data) {
  unsigned sum = 0;
  std::string line;
  if (srecord) {
    const unsigned count = static_cast<unsigned>(data.size()) + 3;
    sum = count + (address >> 8) + (address & 0xFF);
    line = QString::asprintf("S1%02X%04X", count, address).toStdString();
  } else {
    sum = static_cast<unsigned>(data.size()) + (address >> 8) + (address & 0xFF);
    line = QString::asprintf(":%02X%04X00", static_cast<unsigned>(data.size()), address).toStdString();
  }
  for (char c : data) {
    line += QString::asprintf("%02X", static_cast<unsigned char>(c)).toStdString();
    sum += static_cast<unsigned char>(c);
  }
  const unsigned check = srecord ? (~sum & 0xFF) : ((0x100 - (sum & 0xFF)) & 0xFF);
  return line + QString::asprintf("%02X\n", check).toStdString();
}

// The bytes as a text file of records from the address, 32 to a line.
std::string RecordFile(bool srecord, std::uint16_t address, const std::string& data) {
  std::string text = srecord ? "S0030000FC\n" : "";
  for (std::size_t at = 0; at < data.size(); at += 32)
    text += Record(srecord, static_cast<std::uint16_t>(address + at), data.substr(at, 32));
  return text + (srecord ? "S9030000FC\n" : ":00000001FF\n");
}

std::vector<Bytes> Buffer(TfrmMain& w) {
  std::vector<Bytes> zones;
  for (int k = 0; k < kZoneCount; ++k) zones.push_back(ZoneBytes(w, k));
  return zones;
}

std::vector<std::string> Told(const testing::MainWindowRig& rig) {
  std::vector<std::string> texts;
  for (const auto& a : rig.prompt.asked) texts.push_back(a.text);
  return texts;
}

// The load dialog as it comes up after a chip selection, with its report.
LoadSettings AsShown() {
  LoadSettings s;
  s.clear = 1;
  s.report = true;
  return s;
}

// A load: the Open command (zone -1) or a zone's own open button, of a file, with the dialog set so.
struct Load {
  int zone;
  std::string name, content;
  LoadSettings settings = AsShown();
};

class ReloadTest : public testing::ProjectWindowTest {
 protected:
  bool Run(TfrmMain& w, const Load& load) {
    const fs::path file = Write(dir_, load.name, load.content);
    const std::function<void()> command = load.zone < 0 ? std::function<void()>([&w] { w.Loading().OpenDataFile(); })
                                                        : [&w, &load] { w.Editing().ZoneButton(load.zone, 1); };
    const testing::LoadSeen seen = RunLoadCommand(command, file, load.settings);
    EXPECT_EQ(1, seen.answeredLoads) << load.name;
    return seen.loaded;
  }
  void Reload(TfrmMain& w) {
    testing::ModalWatch unseen;
    w.MenuItem("menuReLoad")->trigger();
    testing::Pump();
    EXPECT_EQ(0, unseen.seen()) << "the reload shows no dialog";
  }
};

// Reload after Clear All Buffers gives what the Open gave, and tells what it told, whatever zones'
// own loads came before or after it; the file changed on disk, Reload gives what an Open of it gives.
TEST_F(ReloadTest, MakesTheOpenAgainAsItWasMade) {
  const std::string code = Pattern(0x80, 1), zone = Pattern(0x100, 2), changed = Pattern(0x80, 8);
  LoadSettings typed = AsShown();
  typed.buff = "100";  // words: bytes 0x200 on
  typed.file = "100";
  LoadSettings binary = AsShown();
  binary.format = lffBinary;
  struct Row {
    const char* name;
    const char* maker;
    const char* chip;
    std::vector<Load> before;
    Load open;
    std::string changed;  // the opened file's new content
    std::vector<Load> after;
  } rows[] = {
      // The S-record's text would go into the buffer as bytes.
      {"a zone's binary file after an S-record", "ATMEL", "AT27C010", {},
       {-1, "code.s19", RecordFile(true, 0, code)}, RecordFile(true, 0, changed), {{0, "zone.bin", zone}}},
      // The S-record would be read as Intel HEX and hold nothing.
      {"a zone's Intel HEX file after an S-record", "ATMEL", "AT27C010", {},
       {-1, "code.s19", RecordFile(true, 0, code)}, RecordFile(true, 0, changed),
       {{0, "zone.hex", RecordFile(false, 0x40, zone)}}},
      // The whole file would be read from the data EEPROM's start.
      {"the data EEPROM's binary file after the code's", "NXP", "P89LPC932A1", {},
       {-1, "code.hex", RecordFile(false, 0, code)}, RecordFile(false, 0, changed), {{2, "eeprom.bin", zone}}},
      {"zones' files before and after the one opened", "NXP", "P89LPC932A1", {{2, "eeprom.bin", zone}},
       {-1, "code.hex", RecordFile(false, 0, code)}, RecordFile(false, 0, changed),
       {{2, "eeprom.bin", zone}, {0, "zone.bin", zone}}},
      // A word zone's start fields show the doubled start once loaded; doubled again they miss.
      {"typed starts of a word zone", "MICROCHIP", "PIC16F628A", {},
       {-1, "pic.hex", RecordFile(false, 0x200, code), typed}, RecordFile(false, 0x200, changed),
       {{1, "eeprom.bin", code}}},
      // The format chosen, not the one the name suggests.
      {"a format other than the name's", "ATMEL", "AT24C02", {}, {-1, "raw.hex", zone, binary}, changed,
       {{0, "zone.hex", RecordFile(false, 0, code)}}},
  };
  TfrmMain& w = rig_.Start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_EQ(1, w.SelectChip(r.maker, r.chip));
    for (const Load& l : r.before) ASSERT_TRUE(Run(w, l));
    w.MenuItem("menuClearBuff")->trigger();
    rig_.prompt.asked.clear();
    ASSERT_TRUE(Run(w, r.open));
    const std::vector<Bytes> opened = Buffer(w);
    const std::vector<std::string> told = Told(rig_);
    const QString label = testing::Named<QLabel>(w, "lblFile")->text();
    for (const Load& l : r.after) ASSERT_TRUE(Run(w, l));

    w.MenuItem("menuClearBuff")->trigger();
    ASSERT_NE(opened, Buffer(w));
    rig_.prompt.asked.clear();
    Reload(w);
    EXPECT_EQ(opened, Buffer(w));
    EXPECT_EQ(told, Told(rig_));
    EXPECT_EQ(label, testing::Named<QLabel>(w, "lblFile")->text());

    // The same Open of the changed file gives what Reload gives.
    Write(dir_, r.open.name, r.changed);
    w.MenuItem("menuClearBuff")->trigger();
    rig_.prompt.asked.clear();
    Reload(w);
    const std::vector<Bytes> reloaded = Buffer(w);
    const std::vector<std::string> toldAgain = Told(rig_);
    EXPECT_NE(opened, reloaded);
    w.MenuItem("menuClearBuff")->trigger();
    rig_.prompt.asked.clear();
    ASSERT_TRUE(Run(w, {r.open.zone, r.open.name, r.changed, r.open.settings}));
    EXPECT_EQ(Buffer(w), reloaded);
    EXPECT_EQ(Told(rig_), toldAgain);
  }
}

// A zone's own load is no Open: whether its dialog loads or is closed without loading, Reload
// makes the Open again; with no Open before it, Reload is not offered.
TEST_F(ReloadTest, AZoneLoadLeavesReloadAsTheOpenLeftIt) {
  TfrmMain& w = Start("NXP", "P89LPC932A1");
  QAction* reload = w.MenuItem("menuReLoad");
  ASSERT_TRUE(Run(w, {-1, "code.hex", RecordFile(false, 0, Pattern(0x80, 3))}));
  const std::vector<Bytes> opened = Buffer(w);
  Load cancelled{2, "eeprom.bin", Pattern(0x200, 4)};
  cancelled.settings.act = [](TfrmLoadOption& d) { testing::Named<QPushButton>(d, "BtnCancel")->click(); };
  EXPECT_FALSE(Run(w, cancelled));
  w.MenuItem("menuClearBuff")->trigger();
  Reload(w);
  EXPECT_EQ(opened, Buffer(w));

  ASSERT_EQ(1, w.SelectChip("NXP", "P89LPC932A1"));
  ASSERT_FALSE(reload->isEnabled());
  ASSERT_TRUE(Run(w, {2, "eeprom.bin", Pattern(0x200, 5)}));
  EXPECT_FALSE(reload->isEnabled());
  w.MenuItem("menuClearBuff")->trigger();
  const std::vector<Bytes> cleared = Buffer(w);
  w.Loading().ReloadDataFile();
  EXPECT_EQ(cleared, Buffer(w)) << "nothing to reload";
}

// A project names the last data file and keeps the load dialog's states beside it, as the file's
// Open left them (a zone's own load since remembers its own for the next dialog only): opened
// again, Reload reads the file as it was opened, before and after a zone's own load.
TEST_F(ReloadTest, AProjectKeepsTheLoadFieldsOfTheFileItNames) {
  TfrmMain& w = Start("NXP", "P89LPC932A1");
  const std::string code = RecordFile(false, 0, Pattern(0x80, 6));
  ASSERT_TRUE(Run(w, {-1, "code.hex", code}));
  const std::vector<Bytes> opened = Buffer(w);
  const tgFormOption openFields = w.FormOptions()[foLoadOption];
  ASSERT_TRUE(Run(w, {2, "eeprom.bin", Pattern(0x200, 7)}));
  ASSERT_NE(openFields, w.FormOptions()[foLoadOption]) << "the zone's dialog remembers its own";
  const fs::path project = dir_ / "board.opj";
  ASSERT_TRUE(Projects().SaveProject(project.string()));
  ASSERT_EQ(1, w.SelectChip("ATMEL", "AT24C02"));
  ASSERT_TRUE(OpenByCommand(project));
  EXPECT_EQ(openFields, w.FormOptions()[foLoadOption]);
  w.MenuItem("menuClearBuff")->trigger();
  Reload(w);
  EXPECT_EQ(opened, Buffer(w));
  ASSERT_TRUE(Run(w, {2, "eeprom.bin", Pattern(0x200, 9)}));
  w.MenuItem("menuClearBuff")->trigger();
  Reload(w);
  EXPECT_EQ(opened, Buffer(w));
}

// A project keeps what Reload makes again: opened again (another chip chosen in between), Reload
// makes the file's Open as it was made, with its format and its start fields as typed.
TEST_F(ReloadTest, AfterAProjectsOpenReloadMakesTheFilesOpenAgain) {
  const std::string code = Pattern(0x40, 10);
  LoadSettings typed = AsShown();
  typed.buff = "100";  // words: bytes 0x200 on
  typed.file = "100";
  const struct Row {
    const char* name;
    const char* maker;
    const char* chip;
    Load open;
  } rows[] = {
      {"typed starts of a word zone", "MICROCHIP", "PIC16F628A", {-1, "pic.hex", RecordFile(false, 0x200, code), typed}},
      {"Intel HEX records in a .bin file", "ATMEL", "AT27C010", {-1, "hexdata.bin", RecordFile(false, 0x40, code)}},
      {"S-records in a .hex file", "ATMEL", "AT27C010", {-1, "srecdata.hex", RecordFile(true, 0x40, code)}},
  };
  TfrmMain& w = rig_.Start();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NO_FATAL_FAILURE(testing::ChooseInBrowser(w, r.maker, r.chip));
    const std::vector<Bytes> blank = Buffer(w);
    ASSERT_TRUE(Run(w, r.open));
    const std::vector<Bytes> opened = Buffer(w);
    ASSERT_NE(blank, opened);
    const fs::path project = dir_ / (std::string(r.chip) + ".opj");
    ASSERT_TRUE(SaveProjectByCommand(project));
    ASSERT_NO_FATAL_FAILURE(testing::ChooseInBrowser(w, "ATMEL", "AT24C02"));
    ASSERT_TRUE(OpenByCommand(project));
    w.MenuItem("menuClearBuff")->trigger();
    ASSERT_EQ(blank, Buffer(w));
    Reload(w);
    EXPECT_EQ(opened, Buffer(w));
  }
}

// A project saved by an earlier version names the file without the choices its Open was made
// with: its remembered load states hold the start fields as the dialog showed them after the load,
// a word zone's typed starts doubled. Reload reads the file where that Open put it; states that no
// typed start gives are refused with a line, the buffer left as it was: never a blank zone loaded
// under success.
TEST_F(ReloadTest, AProjectOfAnEarlierVersionReloadsItsOpenOrSaysItCannot) {
  const std::string code = Pattern(0x40, 13);
  LoadSettings typed = AsShown();
  typed.buff = "100";  // words: bytes 0x200 on
  typed.file = "100";
  TfrmMain& w = rig_.Start();
  ASSERT_NO_FATAL_FAILURE(testing::ChooseInBrowser(w, "MICROCHIP", "PIC16F628A"));
  const std::vector<Bytes> blank = Buffer(w);
  ASSERT_TRUE(Run(w, {-1, "pic200.hex", RecordFile(false, 0x200, code), typed}));
  const std::vector<Bytes> opened = Buffer(w);
  ASSERT_NE(blank, opened);
  const fs::path project = dir_ / "earlier.opj";
  ASSERT_TRUE(SaveProjectByCommand(project));
  // As the earlier version wrote it.
  IniFile ini;
  ASSERT_TRUE(ini.Load(project));
  for (const char* key : {"LoadFormat", "LoadStyle", "ClearBuff", "LoadReport", "BuffBgn", "FileBgn"}) {
    ASSERT_TRUE(ini.Value("OpenSave", key).has_value()) << key;
    ini.RemoveKey("OpenSave", key);
  }
  ASSERT_TRUE(ini.Save(project));
  std::ifstream in(project, std::ios::binary);
  const std::string earlier((std::istreambuf_iterator<char>(in)), {});
  in.close();

  ASSERT_NO_FATAL_FAILURE(testing::ChooseInBrowser(w, "ATMEL", "AT24C02"));
  ASSERT_TRUE(OpenByCommand(project));
  w.MenuItem("menuClearBuff")->trigger();
  ASSERT_EQ(blank, Buffer(w));
  Reload(w);
  EXPECT_EQ(opened, Buffer(w));

  // Start fields no typed start gives (hand-edited, or of a zone's own load): Reload says so.
  std::string odd = earlier;
  ASSERT_NE(std::string::npos, odd.find("00000200"));
  for (std::size_t at; (at = odd.find("00000200")) != std::string::npos;) odd.replace(at, 8, "00000201");
  std::ofstream(project, std::ios::binary) << odd;
  ASSERT_NO_FATAL_FAILURE(testing::ChooseInBrowser(w, "ATMEL", "AT24C02"));
  ASSERT_TRUE(OpenByCommand(project));
  w.MenuItem("menuClearBuff")->trigger();
  rig_.prompt.asked.clear();
  Reload(w);
  EXPECT_EQ(blank, Buffer(w));
  EXPECT_EQ(std::vector<std::string>{Txt(T_ReloadCannotRepeat, {(dir_ / "pic200.hex").string()})}, Told(rig_));
}

// An Open whose load dialog is cancelled is no Open of the file: the last file opened stays the
// one Reload reads and a project names, as the label and the buffer keep it.
TEST_F(ReloadTest, AnOpenCancelledInTheLoadDialogLeavesTheLastFile) {
  TfrmMain& w = rig_.Start();
  const Load first{-1, "first.hex", RecordFile(false, 0, Pattern(0x80, 11))};
  ASSERT_TRUE(Run(w, first));
  const std::vector<Bytes> opened = Buffer(w);
  const QString label = testing::Named<QLabel>(w, "lblFile")->text();
  Load cancelled{-1, "second.bin", Pattern(0x100, 12)};
  cancelled.settings.act = [](TfrmLoadOption& d) { testing::Named<QPushButton>(d, "BtnCancel")->click(); };
  EXPECT_FALSE(Run(w, cancelled));
  EXPECT_EQ(label, testing::Named<QLabel>(w, "lblFile")->text());
  EXPECT_EQ(opened, Buffer(w));
  w.MenuItem("menuClearBuff")->trigger();
  Reload(w);
  EXPECT_EQ(opened, Buffer(w));
  const fs::path project = dir_ / "board.opj";
  ASSERT_TRUE(SaveProjectByCommand(project));
  IniFile saved;
  ASSERT_TRUE(saved.Load(project));
  EXPECT_EQ(saved.ReadText("OpenSave", "Path", ""), (dir_ / first.name).string());
}

// Save refuses a type it does not write by naming the types it writes for this chip, in either
// language.
TEST_F(ReloadTest, SaveNamesTheChipsOwnTypes) {
  struct Case {
    const char* language;
    const char* maker;
    const char* chip;
    const char* told;
  } cases[] = {
      {"cnsVersion", "ATMEL", "AT27C010", "无法按扩展名 \".s19\" 保存: 此芯片的数据可保存为 .hex, .bin."},
      {"enVersion", "ATMEL", "AT27C010", "Cannot save by the extension \".s19\": this chip's data are saved as .hex, .bin."},
      {"cnsVersion", "ALTERA", "EPM3032A", "无法按扩展名 \".s19\" 保存: 此芯片的数据可保存为 .hex, .bin, .pof."},
      {"enVersion", "ALTERA", "EPM3032A",
       "Cannot save by the extension \".s19\": this chip's data are saved as .hex, .bin, .pof."},
  };
  TfrmMain& w = rig_.Start();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language) + " " + c.chip);
    w.MenuItem(c.language)->trigger();
    ASSERT_EQ(1, w.SelectChip(c.maker, c.chip));
    rig_.prompt.asked.clear();
    auto answer = ModalAnswer::For<QFileDialog>([&](QFileDialog& d) {
      d.selectFile(QString::fromStdString((dir_ / "image.s19").string()));
      static_cast<QDialog&>(d).accept();
    });
    w.MenuItem("menuSaveFile")->trigger();
    ASSERT_EQ(1, answer->answered());
    EXPECT_EQ(std::vector<std::string>{c.told}, Told(rig_));
    EXPECT_FALSE(fs::exists(dir_ / "image.s19"));
  }
  w.MenuItem("cnsVersion")->trigger();
}

}  // namespace
}  // namespace fb

/*
 * Carries one chip through the whole offline path for the tests: the main window makes a project,
 * Vaultdesk stores it on the simulated programmer's medium, an entry of its menu is run, and the
 * chip is compared with the window. The steps depend on that order, since storing needs the file
 * that making left in the hand-over folder, and running finds the project by name on the medium.
 * Window, Vaultdesk and run share one simulated programmer. Steps that can fail explain themselves
 * in text, through a problem string or a returned sentence that is empty when all is well. Free
 * functions beside the journey compare two chips, or the work done to them, and turn the
 * programmer's display into UTF-8.
 */
#include "fusebay/app/tests/offline_journey.h"

#include <unistd.h>

#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <fstream>

#include "base/paths.h"
#include "base/text.h"
#include "fusebay/buffer/ui/bin_edit.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/features/window_frame.h"
#include "fusebay/mainwindow/ui/frm_main.h"
#include "fusebay/mainwindow/ui/tests/gal_layout.h"
#include "fusebay/operations/ui/tests/catalogue_chip_runs.h"
#include "fusebay/projects/ui/frm_off_save_to.h"
#include "libs/handover/vaultdesk_handover.h"
#include "libs/offline_image/image_reader.h"
#include "platform/linkvane/sim_linkvane.h"
#include "vaultdesk/core/testing/recording_feedback.h"
#include "vaultdesk/ui/vaultdesk_app.h"

namespace fb::testing {

namespace fs = std::filesystem;

// At least two digits, more where the value needs them: 10 gives 0x0A and 500 gives 0x1F4, so it
// serves for byte values and offsets alike.
std::string HexText(unsigned v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", v);
  return text;
}

// Gathers differences instead of stopping at the first, so one failure shows all zones that are
// wrong. Zones are walked by a's count, so b must have at least as many. An empty result means the
// chips agree, apart from the bytes the table expects to differ.
std::string ChipsDifference(const std::vector<Apart>& apartBytes, const std::vector<Pinned>& pinned, const sim::SocketState& a,
                            const sim::SocketState& b, const std::string& aName, const std::string& bName) {
  std::string said;
  for (std::size_t k = 0; k < a.zones.size(); ++k) {
    const sim::SparseMemory& x = a.zones[k].memory;
    const sim::SparseMemory& y = b.zones[k].memory;
    // Zones of different size cannot be compared byte by byte: the loops below index both buffers
    // by the first one's length.
    if (a.zones[k].present != b.zones[k].present || x.Size() != y.Size()) {
      said += "zone " + std::to_string(k) + " is not the same zone; ";
      continue;
    }
    std::vector<std::uint8_t> held(x.Size()), got(y.Size());
    x.Read(0, held);
    y.Read(0, got);
    std::vector<bool> apart(held.size());
    for (const Apart& d : apartBytes) {
      if (d.zone != static_cast<int>(k)) continue;
      // The end is clipped to the zone: offset 510 with length 8 in a 512-byte zone covers 510 and
      // 511. The offset itself is not clipped and must lie inside the zone.
      const std::uint32_t end = std::min<std::uint32_t>(d.offset + d.length, static_cast<std::uint32_t>(held.size()));
      // A range listed as different must really differ, in at least one byte, so a stale table row
      // is reported instead of hiding behind its own exemption.
      if (std::equal(held.begin() + d.offset, held.begin() + end, got.begin() + d.offset))
        said += "zone " + std::to_string(k) + " is alike where the table says " + d.reason + "; ";
      // The whole range is exempt below, including those of its bytes that happen to match.
      std::fill(apart.begin() + d.offset, apart.begin() + end, true);
    }
    for (std::uint32_t i = 0; i < held.size(); ++i) {
      if (held[i] == got[i] || apart[i]) continue;
      said += "zone " + std::to_string(k) + " byte " + HexText(i) + ": " + aName + " chip holds " + HexText(held[i]) +
              ", " + bName + " " + HexText(got[i]) + "; ";
      // One byte per zone is enough to say; a wholly different zone would otherwise fill the log.
      break;
    }
  }
  for (const Pinned& pin : pinned) {
    for (const auto* chip : {&a, &b}) {
      const std::uint8_t held = chip->zones[static_cast<std::size_t>(pin.zone)].memory.Get(pin.offset);
      // Bits outside the mask are free: with mask 0x03 and value 0x01, a held 0xFD passes. The
      // value must have no bits outside the mask, or no byte could match it.
      if ((held & pin.mask) != pin.value)
        said += (chip == &a ? aName : bName) + " chip holds " + HexText(held) + " at zone " + std::to_string(pin.zone) +
                " byte " + HexText(pin.offset) + ", though " + pin.reason + "; ";
    }
  }
  if (a.secret != b.secret) said += "the secrets differ; ";
  if (a.protect != b.protect)
    said += aName + " chip is " + (a.protect ? "" : "not ") + "locked, " + bName + (b.protect ? " is" : " is not") + "; ";
  return said;
}

// Reduces a work log to what two runs must share. Power-ons become a set, so their number and
// order do not count, while erases and protections keep both.
ChipWorkSeen SeenOf(const std::vector<sim::ChipWork>& work) {
  ChipWorkSeen seen;
  for (const sim::ChipWork& w : work) {
    switch (w.kind) {
      case sim::ChipWorkKind::PowerOn:
        // A power-on that did not finish is dropped here; erases and protections are kept whatever
        // their status.
        if (w.status == sim::kStatusDone) seen.powerOns.insert(w.bytes);
        break;
      case sim::ChipWorkKind::Erase:
      case sim::ChipWorkKind::EraseSector: seen.erases.push_back(w); break;
      case sim::ChipWorkKind::Protect:
      case sim::ChipWorkKind::Unprotect: seen.protections.push_back(w); break;
    }
  }
  return seen;
}

namespace {

std::string WorkList(const std::vector<sim::ChipWork>& work) {
  std::string text;
  for (const sim::ChipWork& w : work) text += (text.empty() ? "" : ", ") + sim::ChipWorkText(w);
  return text.empty() ? "none" : text;
}

std::string PowerOnList(const std::set<std::vector<std::uint8_t>>& data) {
  std::string text;
  // The set holds the bytes alone, so a record is rebuilt for the text; its status is done because
  // SeenOf admits no other.
  for (const auto& d : data) text += (text.empty() ? "" : ", ") + sim::ChipWorkText({sim::ChipWorkKind::PowerOn, d, 0, sim::kStatusDone});
  return text.empty() ? "none" : text;
}

}  // namespace

// Compares two logs reduced by SeenOf, kind by kind, and lists both sides of each kind that
// differs. The same erases in another order count as a difference.
std::string WorkDifference(const ChipWorkSeen& a, const ChipWorkSeen& b, const std::string& aName,
                           const std::string& bName) {
  std::string said;
  auto differ = [&](const char* what, const std::string& x, const std::string& y) {
    said += std::string(what) + ": " + aName + " " + x + "; " + bName + " " + y + ". ";
  };
  if (a.powerOns != b.powerOns) differ("power-ons", PowerOnList(a.powerOns), PowerOnList(b.powerOns));
  if (a.erases != b.erases) differ("erases", WorkList(a.erases), WorkList(b.erases));
  if (a.protections != b.protections) differ("protection", WorkList(a.protections), WorkList(b.protections));
  return said;
}

// Each display line ends with a bar, so text from neighbouring lines cannot run together in a
// search. A line that is not valid GBK is shown as its raw bytes.
std::string Shown(const sim::OfflineRunResult& r) {
  std::string text;
  for (const std::string& line : r.display) {
    std::string utf8;
    text += (GbkToUtf8(line, utf8) ? utf8 : line) + "|";
  }
  return text;
}

// The final line by itself, for checks on how a run ended that earlier screens must not influence.
std::string LastShown(const sim::OfflineRunResult& r) {
  if (r.display.empty()) return {};
  std::string utf8;
  return GbkToUtf8(r.display.back(), utf8) ? utf8 : r.display.back();
}

// Builds a private program folder and runtime folder and points the process at both before the
// window starts, so that the start already sees them. Both settings are process-wide, so two
// journeys must not overlap.
OfflineJourney::OfflineJourney(bool english)
    : dialogs_(MatchingSocket()),
      root_(FreshTestFolder("journey")),
      home_(root_ / "program"),
      // Short: the hand-over socket lives below it.
      runtime_("/tmp/fb-journey-" + std::to_string(::getpid())) {
  // The installation tree, but a Vaultdesk that does nothing: the test opens Vaultdesk itself.
  fs::create_directories(home_);
  // The real folder must be listed before SetProgramFolderForTesting redirects ProgramFolder to
  // home_.
  for (const auto& entry : fs::directory_iterator(ProgramFolder())) {
    const std::string name = entry.path().filename().string();
    // These names are not linked because a write through a symbolic link lands in its target. For
    // Vaultdesk that matters at once: the script written below would overwrite the installed
    // program.
    if (name == handover::kVaultdeskProgram || name == "Option.ini" || name == "Extern.prm" || name == "temp") continue;
    fs::create_symlink(entry.path(), home_ / name);
  }
  const fs::path standIn = home_ / handover::kVaultdeskProgram;
  std::ofstream(standIn) << "#!/bin/sh\n";
  fs::permissions(standIn, fs::perms::owner_all);
  SetProgramFolderForTesting(home_);
  // A process with the same number may have left a folder here.
  fs::remove_all(runtime_);
  fs::create_directories(runtime_);
  // The XDG rules want the runtime folder open to its owner alone.
  fs::permissions(runtime_, fs::perms::owner_all);
  runtimeEnv_.emplace("XDG_RUNTIME_DIR", runtime_.string());
  rig_.english = english;
  window_ = &rig_.Start();
}

OfflineJourney::~OfflineJourney() {
  // The window stops first, while its folders and environment are still in place; the redirections
  // are undone after it.
  rig_.Stop();
  // The language is the process's: the next test starts in Chinese, as the program does.
  if (rig_.english) (void)UseProgramLanguage(false);
  runtimeEnv_.reset();
  SetProgramFolderForTesting("");
  // With an error code a failed removal is ignored; the throwing form would end the process from a
  // destructor.
  std::error_code ec;
  fs::remove_all(runtime_, ec);
}

// Saves the window's data as an offline project through the real menu and dialog. Returns the
// handed-over file, or nothing with the reason in problem, which must not be null.
std::optional<fs::path> OfflineJourney::MakeProject(const std::string& name, sim::OfflineMedium medium,
                                                    std::string* problem) {
  const auto folder = handover::PrivateFolder();
  if (!folder) {
    *problem = "no private hand-over folder";
    return std::nullopt;
  }
  bool offered = true;
  // The answer is set up before the menu item is triggered, because the dialog is modal and
  // trigger does not return until it has closed.
  auto answer = ModalAnswer::For<TfrmOffSaveTo>([&](TfrmOffSaveTo& d) {
    Named<QLineEdit>(d, "edProjectName")->setText(QString::fromStdString(name));
    // As a person can: a medium the dialog has disabled is not chosen.
    auto* choice = Named<QRadioButton>(d, medium == sim::OfflineMedium::Cf ? "rdbCFCard" : "rdbInnerFlash");
    if (choice->isEnabled()) choice->setChecked(true);
    auto* ok = Named<QPushButton>(d, "BtnOK");
    // An OK button left disabled means no medium could be chosen; the dialog is then closed so
    // that the trigger can return.
    offered = ok->isEnabled();
    if (offered) ok->click();
    else Named<QPushButton>(d, "BtnClose")->click();
  });
  // Counted beforehand, so that a message from an earlier step is not taken for a refusal of this
  // one.
  const std::size_t said = rig_.prompt.asked.size();
  Window().MenuItem("menuOfflineProjectSave")->trigger();
  // Checked before offered, which still holds its initial true if the dialog never opened.
  if (answer->answered() != 1) {
    *problem = "the offline-project dialog did not open";
    return std::nullopt;
  }
  if (!offered) {
    *problem = "the dialog offers no medium";
    return std::nullopt;
  }
  if (rig_.prompt.asked.size() > said) {
    *problem = "the window said: " + rig_.prompt.asked.back().text;
    return std::nullopt;
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(*folder))
    if (entry.path().extension() == ".qv4") files.push_back(entry.path());
  // Exactly one project must be waiting: none means nothing was handed over, and with two it would
  // be unclear which is this one.
  if (files.size() != 1) {
    *problem = std::to_string(files.size()) + " files handed over";
    return std::nullopt;
  }
  return files.front();
}

// Runs Vaultdesk inside the test process on the handed-over file, then checks the result on the
// medium itself instead of relying on what Vaultdesk reports. On failure problem holds the
// messages it gave the person.
bool OfflineJourney::StoreWithVaultdesk(const fs::path& file, sim::OfflineMedium medium, std::string* problem) {
  // The project's name, as the medium will list it.
  std::optional<std::string> name;
  {
    std::ifstream in(file, std::ios::binary);
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    offline::OfflineImage image;
    if (offline::ReadOfflineImage(bytes, image) != offline::ImageFault::None || !image.name) {
      *problem = "the handed-over file is no project";
      return false;
    }
    // Taken from the file as stored, with no conversion, so it can be compared directly with the
    // names read back from the medium.
    name = image.name;
  }
  // A medium without a file system is formatted when Vaultdesk lists it, as the person agrees.
  vault::testing::RecordingFeedback feedback;
  vault::VaultdeskSetup setup;
  setup.language = handover::kLanguageChinese;
  setup.programFolder = home_;
  // Vaultdesk's links carry its own program's name, as in its own process.
  setup.links = [sim = rig_.sim, locks = rig_.locks]() -> std::unique_ptr<linkvane::ILinkvane> {
    auto link = std::make_unique<linkvane::SimLinkvane>(sim, locks);
    link->SetHolderName(handover::kVaultdeskProgram);
    return link;
  };
  setup.clock = &rig_.clock;
  setup.handoverMedium = medium == sim::OfflineMedium::Cf ? handover::Medium::Card : handover::Medium::Flash;
  setup.handoverFile = file;
  setup.privateFolder = file.parent_path();
  setup.feedback = &feedback;
  vault::VaultdeskApp vaultdesk(std::move(setup));
  vaultdesk.Start();
  // The download is run only if the hand-over armed it; either failure reports the same way.
  if (!vaultdesk.DownloadArmed() || !vaultdesk.RunDownload()) {
    // What Vaultdesk told the person.
    *problem = "Vaultdesk said:";
    for (int id : feedback.messages) *problem += " " + feedback.Text(id);
    for (const std::string& text : feedback.texts) *problem += " " + text;
    return false;
  }
  // A file left behind would also be counted by the next MakeProject.
  if (fs::exists(file)) {
    *problem = "Vaultdesk left the handed-over file";
    return false;
  }
  // Vaultdesk serves the hand-over and tells the person where a project could not go: it must be
  // on the medium now.
  std::vector<sim::StoredProject> stored;
  if (!sim::ReadStoredProjects(Programmer().State(), medium, stored, nullptr) ||
      std::none_of(stored.begin(), stored.end(), [&](const sim::StoredProject& p) { return p.image.name == name; })) {
    *problem = "the project is not on the medium; Vaultdesk said:";
    for (int id : feedback.messages) *problem += " " + feedback.Text(id);
    for (int id : feedback.statuses) *problem += " " + feedback.Text(id);
    return false;
  }
  return true;
}

sim::OfflineRunResult OfflineJourney::Run(const std::string& name, sim::OfflineMedium medium, int entry) {
  sim::OfflineRunRequest request{medium, {}, entry};
  // Projects are looked up by their GBK name; a name that cannot be converted is sent as it
  // stands.
  if (!Utf8ToGbk(name, request.project)) request.project = name;
  return sim::RunOfflineProject(Programmer(), request);
}

// Adds up the sizes of the zones present. A total of exactly 3 MiB still goes to FLASH, one byte
// more goes to the CF card, and a chip that rules out the inner FLASH goes to the card at any
// size.
sim::OfflineMedium OfflineJourney::MediumForChip() {
  // The simulated FLASH holds 4 MiB with its file system: a project of data larger than this goes on
  // the CF card.
  constexpr std::uint64_t kFlashRoom = 3u << 20;
  const CBasicInfo& chip = *Window().pBasicInfo();
  std::uint64_t bytes = 0;
  // A negative size counts as nothing; cast directly to unsigned it would become enormous and
  // force the CF card.
  for (const tgZoneInfo& z : chip.Zone) bytes += z.Present ? static_cast<std::uint64_t>(std::max(z.Size, 0)) : 0;
  return bytes > kFlashRoom || chip.NoInnerFlashTarget ? sim::OfflineMedium::Cf : sim::OfflineMedium::Flash;
}

// If making or storing fails, the returned result carries the reason in its detail and otherwise
// keeps its default values.
sim::OfflineRunResult OfflineJourney::MakeStoreAndRun(const std::string& name, sim::OfflineMedium medium) {
  sim::OfflineRunResult failed;
  const auto file = MakeProject(name, medium, &failed.detail);
  if (!file || !StoreWithVaultdesk(*file, medium, &failed.detail)) return failed;
  return Run(name, medium);
}

// Gives the entry's position in the project's menu, the number Run takes. The answer is -1 if a
// name has no GBK form, the medium cannot be read, or no such entry exists.
int OfflineJourney::EntryNamed(const std::string& project, sim::OfflineMedium medium, const std::string& entry) {
  std::string gbkProject, gbkEntry;
  if (!Utf8ToGbk(project, gbkProject) || !Utf8ToGbk(entry, gbkEntry)) return -1;
  std::vector<sim::StoredProject> stored;
  if (!sim::ReadStoredProjects(Programmer().State(), medium, stored, nullptr)) return -1;
  for (const sim::StoredProject& p : stored) {
    if (p.image.name != gbkProject || !p.image.menu) continue;
    for (std::size_t i = 0; i < p.image.menu->size(); ++i)
      if (offline::FieldText((*p.image.menu)[i].name) == gbkEntry) return static_cast<int>(i);
  }
  return -1;
}

// With one project of this name on the medium, a position in the list is the index Run takes. An
// empty list also stands for a medium that cannot be read.
std::vector<std::string> OfflineJourney::EntryNames(const std::string& project, sim::OfflineMedium medium) {
  std::string gbkProject;
  if (!Utf8ToGbk(project, gbkProject)) return {};
  std::vector<sim::StoredProject> stored;
  if (!sim::ReadStoredProjects(Programmer().State(), medium, stored, nullptr)) return {};
  std::vector<std::string> names;
  for (const sim::StoredProject& p : stored) {
    if (p.image.name != gbkProject || !p.image.menu) continue;
    for (const offline::MenuEntry& e : *p.image.menu) {
      std::string utf8;
      names.push_back(GbkToUtf8(offline::FieldText(e.name), utf8) ? utf8 : offline::FieldText(e.name));
    }
  }
  return names;
}

// Produces the bytes the chip should hold for a zone after programming. A fuse-map chip has no
// such bytes in the hex view, so they are worked out from the fuse map.
bool OfflineJourney::WindowZone(int zone, std::vector<std::uint8_t>& out) {
  const CBasicInfo& chip = *Window().pBasicInfo();
  const tgZoneInfo& z = chip.Zone[static_cast<std::size_t>(zone)];
  if (chip.Rules.Pld() && chip.Rules.fuseMap != FuseMap::None) {
    out.assign(static_cast<std::size_t>(std::max(z.Size, 0)), 0);
    if (zone == 3) return true;  // the security fuse, programmed (0) by the run's encrypt step
    // The fuse map as the chip takes it, by the tests' own layout table.
    return GalChipZone(chip, Named<TBinEdit>(Window(), "BinEdit1")->Map(), zone, out);
  }
  THexEditCtrl& hex = HexView(Window());
  out.assign(hex.GetZoneSizes(zone), 0);
  return hex.GetData(zone, 0, static_cast<std::uint32_t>(out.size()), out.data());
}

// Returns the first difference found, or an empty string. A null zone3 compares all of zone 3, an
// empty list skips it, and otherwise just the ranges count: {0, 8} and {14, 2} check bytes 0 to 7,
// 14 and 15. Zones in blankZones are held against blank cells instead of the window.
std::string OfflineJourney::ChipDifference(const std::vector<ByteRange>* zone3, const std::set<int>& blankZones) {
  const CBasicInfo* chip = Window().pBasicInfo();
  if (!chip) return "no chip selected";
  const sim::UnitState state = Programmer().State();
  if (!state.socket.inserted) return "the socket is empty";
  for (int k = 0; k < kZoneCount; ++k) {
    if (!chip->Zone[static_cast<std::size_t>(k)].Present) continue;
    if (k == 3 && zone3 && zone3->empty()) continue;
    std::vector<std::uint8_t> wanted;
    if (!WindowZone(k, wanted)) return "zone " + std::to_string(k) + " of the window cannot be read";
    const sim::SocketZone& zone = state.socket.zones[static_cast<std::size_t>(k)];
    if (!zone.present) return "the chip has no zone " + std::to_string(k);
    // Sized by the window's data, so cells the chip has beyond it are not compared.
    std::vector<std::uint8_t> held(wanted.size());
    zone.memory.Read(0, held);
    const bool blank = blankZones.contains(k);
    // The blank value is asked for cell by cell, as it may depend on the address.
    if (blank)
      for (std::size_t i = 0; i < wanted.size(); ++i) wanted[i] = zone.memory.BlankAt(static_cast<std::uint32_t>(i));
    std::vector<ByteRange> ranges{{0, static_cast<std::uint32_t>(wanted.size())}};
    if (k == 3 && zone3) ranges = *zone3;
    for (const ByteRange& r : ranges) {
      // Added as size_t, so a large offset plus length does not wrap at 32 bits; the end is then
      // clipped to the zone.
      const std::size_t end = std::min<std::size_t>(wanted.size(), std::size_t{r.offset} + r.length);
      for (std::size_t i = r.offset; i < end; ++i)
        if (wanted[i] != held[i])
          return "zone " + std::to_string(k) + " byte " + HexText(static_cast<unsigned>(i)) + ": the chip holds " +
                 HexText(held[i]) + (blank ? ", a blank chip " : ", the buffer ") + HexText(wanted[i]);
    }
  }
  return {};
}

// A copy, unaffected by later runs, so a test can keep it and put the chip back with InsertChip.
sim::SocketState OfflineJourney::Chip() { return Programmer().State().socket; }

// Replaces the whole socket state: zones, lock, secret and whether a chip is inserted at all.
void OfflineJourney::InsertChip(const sim::SocketState& chip) {
  Programmer().UpdateState([&](sim::UnitState& s) { s.socket = chip; });
}

void OfflineJourney::InsertBlankChip() {
  // The pin count has to be set before the chip is inserted, and a chip must already be selected
  // in the window.
  dialogs_.pins = Window().pBasicInfo()->PinCount;
  dialogs_.InsertBlankChip();
}

// Until a run has loaded its algorithm the socket counts as empty, and ChipDifference says so.
void OfflineJourney::InsertFreshChip() {
  // The next algorithm the programmer loads seats a blank chip of its type.
  Programmer().UpdateState([](sim::UnitState& s) { s.socket.inserted = false; });
}

}  // namespace fb::testing

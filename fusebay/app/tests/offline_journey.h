#pragma once
// The whole offline path as a person takes it, on one simulated programmer: an offline project
// made in Fusebay's main window (built as the program builds it) with its menu item and dialog,
// stored by Vaultdesk's windows from the file Fusebay hands over, and run by the programmer as it
// runs projects without the computer, against the chip in its socket; then the chip compared
// with the window's buffer.
//
// Fusebay starts Vaultdesk as a program; here the program folder's Vaultdesk is a stand-in that
// does nothing, and the test opens Vaultdesk's windows itself on the file and medium Fusebay
// handed over, on the same programmer and virtual clock.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/testing/scoped_process.h"
#include "fusebay/operations/ui/tests/read_dialog_rig.h"
#include "sim/offline/offline_run.h"

namespace fb::testing {

class OfflineJourney {
 public:
  // The window is started (in English when asked); the socket takes a blank chip of each type the
  // window selects.
  explicit OfflineJourney(bool english = false);
  ~OfflineJourney();

  TfrmMain& Window() { return *window_; }
  sim::Unit& Programmer() { return dialogs_.unit(); }
  // The window's operation dialogs, as the online path opens them.
  ReadDialogRig& Dialogs() { return dialogs_; }

  // Where a project of the selected chip goes: the CF card when the simulated FLASH has no room
  // for it or the chip's record allows no FLASH, else the FLASH.
  sim::OfflineMedium MediumForChip();

  // Make, store and run the project's run entry; the run's result (NotFound with the reason when
  // making or storing failed).
  sim::OfflineRunResult MakeStoreAndRun(const std::string& name, sim::OfflineMedium medium);

  // The steps apart. MakeProject: the menu item, the dialog filled in and accepted; the file
  // handed over, or nullopt with *problem. StoreWithVaultdesk: Vaultdesk's start on that file.
  std::optional<std::filesystem::path> MakeProject(const std::string& name, sim::OfflineMedium medium,
                                                   std::string* problem);
  bool StoreWithVaultdesk(const std::filesystem::path& file, sim::OfflineMedium medium, std::string* problem);
  // The menu entry of the stored project with this name (as the window's language wrote it).
  sim::OfflineRunResult Run(const std::string& name, sim::OfflineMedium medium, int entry = 0);
  int EntryNamed(const std::string& project, sim::OfflineMedium medium, const std::string& entry);
  // The stored project's menu, in order (UTF-8).
  std::vector<std::string> EntryNames(const std::string& project, sim::OfflineMedium medium);

  // Where the chip in the socket first differs from the window's data, zone by zone over the
  // zones of the selected chip (the fuse map for a chip edited as one); empty when it holds them.
  // zone3: the bytes of zone 3 the chip keeps (none: zone 3 is no memory of the chip); all of
  // them without it. blank: zones that must hold their blank value instead of the window's data.
  struct ByteRange {
    std::uint32_t offset = 0, length = 0;
  };
  std::string ChipDifference(const std::vector<ByteRange>* zone3 = nullptr, const std::set<int>& blank = {});
  // Takes the chip out of the socket: the next run meets a blank chip of its type.
  void InsertFreshChip();
  // A blank chip of the selected chip's type in the socket now, its pins touching, as a person
  // puts one in while a batch waits for it.
  void InsertBlankChip();
  // The chip in the socket, and another put in its place.
  sim::SocketState Chip();
  void InsertChip(const sim::SocketState& chip);
  // A zone as the chip holds it when programmed from the window; false when it cannot be read.
  bool WindowZone(int zone, std::vector<std::uint8_t>& out);

 private:
  ReadDialogRig dialogs_;
  MainWindowRig& rig_ = dialogs_.rig;
  std::filesystem::path root_, home_, runtime_;
  std::optional<ScopedEnv> runtimeEnv_;
  TfrmMain* window_ = nullptr;
};

// A number as the differences name bytes and places: "0x" and at least two hexadecimal digits.
std::string HexText(unsigned v);

// Bytes of a zone in which two chips may differ, and why.
struct Apart {
  int zone;
  std::uint32_t offset, length;
  const char* reason;
};

// Bits of a zone whose value a chip must hold whatever the data, and why.
struct Pinned {
  int zone;
  std::uint32_t offset;
  std::uint8_t mask, value;
  const char* reason;
};

// Where chip b first differs from chip a, zone by zone, then their pinned bits, secrets and lock;
// empty when they are alike but for the bytes apart, which must differ. aName, bName: whose chips
// they are ("the window's").
std::string ChipsDifference(const std::vector<Apart>& apart, const std::vector<Pinned>& pinned, const sim::SocketState& a,
                            const sim::SocketState& b, const std::string& aName, const std::string& bName);

// What a chip got beside its memory during a run, as two ways of doing the same work are compared:
// the power-on data it took (each once, whatever the number of power-ons), and its erases and its
// protects and unprotects in order, with what it answered.
struct ChipWorkSeen {
  std::set<std::vector<std::uint8_t>> powerOns;
  std::vector<sim::ChipWork> erases, protections;
};
ChipWorkSeen SeenOf(const std::vector<sim::ChipWork>& work);
// Where b differs from a, each kind of work named; empty when alike. aName, bName: whose they are.
std::string WorkDifference(const ChipWorkSeen& a, const ChipWorkSeen& b, const std::string& aName,
                           const std::string& bName);

// The texts the programmer showed during a run, in order, each followed by "|"; and the last one.
std::string Shown(const sim::OfflineRunResult& r);
std::string LastShown(const sim::OfflineRunResult& r);

}  // namespace fb::testing

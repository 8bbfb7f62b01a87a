#pragma once
// One programmer for Fusebay and Vaultdesk: the window lets go of it before it starts Vaultdesk
// (hand-over and view button) and takes it back once Vaultdesk has let go, or once the Vaultdesk
// it started has ended without opening it, looking twice a second while it waits; a start that
// finds it held says so instead of asking for the model, and takes it as soon as it is free. The
// next device command takes it back in any case.

#include <QTimer>
#include <cstdint>
#include <string>

#include "fusebay/common/programmer_share.h"
#include "fusebay/link/programmer_share.h"
#include "fusebay/mainwindow/ui/main_feature.h"

namespace fb {

struct MainWorkspace;

class ProgrammerSharing : public MainFeature, public IProgrammerShare {
 public:
  explicit ProgrammerSharing(MainWorkspace& ws);

  void LetGo() override;
  std::vector<int> ClaimFor(std::string_view borrower) override;
  bool Lent() override { return share_.Watching(); }
  void LentTo(std::int64_t process) override;
  void TakeBack() override;
  bool InUseGone() override;
  // The first showing found the programmer held by another program.
  void FoundHeldAtStart(const std::string& holder);
  // One look (the timer's): true when the programmer is open here again.
  bool Poll();
  bool Watching() const { return share_.Watching() || refreshPending_; }

 private:
  void Watch();
  // The model the programmer turned out to be, shown once no dialog is open.
  void RefreshModel();

  MainWorkspace& ws_;
  CProgrammerShare share_;
  QTimer timer_;
  std::uint8_t model_ = 0;  // what the window was set up for when the watch began
  std::string libFolder_;
  bool refreshPending_ = false;
};

}  // namespace fb

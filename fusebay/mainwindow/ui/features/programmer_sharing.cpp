/*
 * Runs the timer that waits for a lent or held programmer and then brings the window up to date.
 * LetGo and FoundHeldAtStart start a watch, which notes the model and library folder; Poll asks
 * the share object on each tick and, once the programmer is back, compares with those notes. A
 * changed model is refreshed only when no modal dialog is open.
 */
#include "fusebay/mainwindow/ui/features/programmer_sharing.h"

#include <QApplication>

#include "fusebay/common/link_host.h"
#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/basic_info.h"
#include "fusebay/mainwindow/ui/main_workspace.h"

namespace fb {
namespace {
constexpr int kLookMs = 500;
}  // namespace

ProgrammerSharing::ProgrammerSharing(MainWorkspace& ws) : ws_(ws), timer_(&ws.window) {
  timer_.setInterval(kLookMs);
  QObject::connect(&timer_, &QTimer::timeout, &ws.window, [this] { (void)Poll(); });
}

void ProgrammerSharing::Watch() {
  model_ = ws_.link->ModelCode();
  libFolder_ = ws_.state.Folders.LibFolder;
  timer_.start();
}

void ProgrammerSharing::LetGo() {
  if (!ws_.link) return;
  share_.LetGo(*ws_.link);
  // Not reachable from here until it is back.
  ws_.app.host->SetLinkStatus(false);
  Watch();
}

std::vector<int> ProgrammerSharing::ClaimFor(std::string_view borrower) {
  return ws_.link ? ws_.link->ClaimLentFor(borrower) : std::vector<int>{};
}

void ProgrammerSharing::LentTo(std::int64_t process) { share_.LentTo(process); }

void ProgrammerSharing::TakeBack() {
  if (!ws_.link) return;
  share_.TakeBack(*ws_.link);
  timer_.stop();
  // Shown as connected only if the link really holds the programmer after the attempt.
  if (ws_.link->HoldsProgrammer()) ws_.app.host->SetLinkStatus(true);
}

bool ProgrammerSharing::InUseGone() { return ws_.link && ws_.link->ProgrammerGone(); }

void ProgrammerSharing::FoundHeldAtStart(const std::string& holder) {
  if (!ws_.link) return;
  share_.FoundHeld();
  Watch();
  ws_.Prompt().Inform(Msg(S_Hint), ProgrammerInUseText(holder, ws_.link->OwnHolderName()));
}

bool ProgrammerSharing::Poll() {
  if (!ws_.link || ws_.gui.Closing()) {
    timer_.stop();
    return false;
  }
  const bool back = share_.Poll(*ws_.link);
  if (back) {
    ws_.app.host->SetLinkStatus(true);
    // Model 3 at the start of the watch and 5 now leaves a refresh pending; 3 and 3 does not.
    // Watching stays true while it is pending, so the timer keeps ticking until an open dialog has
    // closed.
    refreshPending_ = ws_.link->ModelCode() != model_;
  }
  if (refreshPending_ && !QApplication::activeModalWidget()) RefreshModel();
  if (!Watching()) timer_.stop();
  return back;
}

void ProgrammerSharing::RefreshModel() {
  // Cleared first, so that a timer tick during the selection does not start a second refresh.
  refreshPending_ = false;
  // Another model's catalogue: the chip is looked up again in the one that belongs.
  if (ws_.state.Folders.LibFolder != libFolder_ && ws_.chip) {
    (void)ws_.app.host->SelectChip(ws_.chip->Maker, ws_.chip->ChipName);
    return;
  }
  ws_.ModelChanged();
}

}  // namespace fb

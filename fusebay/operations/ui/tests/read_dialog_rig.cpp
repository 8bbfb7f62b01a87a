/*
 * Drives the real operation dialogs from a test: a handler for the coming modal dialog is set up,
 * the main window's command is run, and the caller's function acts on the dialog while that
 * command is still in progress. Other helpers prepare the simulated chip, buffer and algorithm
 * beforehand, or read the status history of a hint bar afterwards.
 */
#include "fusebay/operations/ui/tests/read_dialog_rig.h"

#include "base/messages.h"
#include "fusebay/buffer/ui/hex_edit_ctrl.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/mainwindow/ui/features/operation_commands.h"

namespace fb::testing {

bool ReadDialogRig::WithReadDialog(int tag, const std::function<void(TfrmRead&)>& act) {
  // Must exist before the command runs, since Run does not return until the modal dialog is
  // closed.
  auto answer = ModalAnswer::For<TfrmRead>([&](TfrmRead& d) { act(d); });
  // The main window's command: mode, remembered states, the first line, modal, states saved back.
  const OperationCommand command = tag == 66 ? OperationCommand::Blank
                                   : tag == 86 ? OperationCommand::Verify
                                               : OperationCommand::Read;
  EXPECT_TRUE(main().Operations().Run(command));
  // Exactly one showing counts: none, or a second one, gives false.
  return answer->answered() == 1;
}

bool ReadDialogRig::WithEraseDialog(const std::function<void(TfrmErase&)>& act) {
  auto answer = ModalAnswer::For<TfrmErase>([&](TfrmErase& d) { act(d); });
  EXPECT_TRUE(main().Operations().Run(OperationCommand::Erase));
  return answer->answered() == 1;
}

// Stays empty if the dialog never shows, which also fails the test.
std::vector<std::string> ReadDialogRig::ReadThroughTheWindow() {
  std::vector<std::string> lines;
  EXPECT_TRUE(WithReadDialog(82, [&](TfrmRead& d) {
    Named<QPushButton>(d, "BtnRead")->click();
    // Copied while the dialog still exists, before Button2 closes it.
    lines = Lines(*Named<THintBar>(d, "HintBar1"));
    Named<QPushButton>(d, "Button2")->click();
  }));
  return lines;
}

bool Succeeded(const std::vector<std::string>& lines) {
  // Only the prefix is compared, because the measured time after it varies.
  return !lines.empty() && lines.back().starts_with(CategoryLine(kCategorySuccess, Msg(S_Time)));
}

void ReadDialogRig::SocketWrite(int zone, std::uint32_t offset, const Bytes& bytes) {
  // The zone indexes directly, so it must be one the socket has.
  unit().UpdateState([&](sim::UnitState& s) { s.socket.zones[static_cast<std::size_t>(zone)].memory.Write(offset, bytes); });
}

void ReadDialogRig::SetBuffer(int zone, const Bytes& bytes) {
  EXPECT_TRUE(HexView(main()).Buffer().SetData(zone, 0, static_cast<std::uint32_t>(bytes.size()), bytes.data(), true));
}

void ReadDialogRig::Behave(const std::function<void(sim::Descriptor&)>& change) {
  sim::Descriptor d = Descriptor();
  change(d);
  // The changed descriptor is serialised first, then replaces the whole algorithm code in one
  // state update.
  const std::string code = sim::WriteDescriptor(d);
  unit().UpdateState([&](sim::UnitState& s) {
    s.algorithmCode.assign(code.begin(), code.end());
    s.algorithmPresent = true;
  });
}

std::vector<std::string> Lines(const THintBar& bar) {
  std::vector<std::string> out;
  const StatusLineModel& h = bar.History();
  for (std::size_t i = 0; i < h.Count(); ++i) out.push_back(h.At(i).text);
  return out;
}

std::string LastLine(const THintBar& bar) {
  const StatusLineModel& h = bar.History();
  // With three entries this is At(2); the count check keeps an empty history from wrapping to a
  // huge index.
  return h.Count() ? h.At(h.Count() - 1).text : std::string();
}

TColor LastColour(const THintBar& bar) {
  const StatusLineModel& h = bar.History();
  return h.Count() ? h.At(h.Count() - 1).colour : clDefault;
}

std::string FirstLine(const THintBar& bar) {
  const StatusLineModel& h = bar.History();
  return h.Count() ? h.At(0).text : std::string();
}

}  // namespace fb::testing

/*
 * Builds the setting in which tests drive the program dialog: a main window on a simulated
 * programmer, a chip in its socket and known bytes in its buffer. Start comes first, because the
 * other helpers take the chip description, the buffer and the unit from the running window.
 * WithProgramDialog then opens the dialog and hands it to the test's function, while the free
 * functions read its status lines, queue input to it or watch the link. Socket changes go through
 * UpdateState on the unit, and the pin count last seated is remembered for the next chip.
 */
#include "fusebay/operations/ui/tests/program_dialog_rig.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QThread>
#include <QWindow>
#include <cstdio>
#include <random>

#include "base/messages.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/tests/chip_rig.h"
#include "fusebay/operations/ui/dialog_timer.h"
#include "fusebay/operations/ui/frm_program_setup.h"
#include "platform/linkvane/sim_linkvane.h"
#include "sim/chip/chip_core.h"
#include "sim/chip/lpc900_chip.h"

namespace fb::testing {

// Both calls are static and so reach beyond this rig; making them here means no dialog of the test
// opens with real timers or with chip polls left from an earlier one.
ProgramRig::ProgramRig(std::vector<sim::UnitConfig> units) : rig(std::move(units)) {
  DialogTimer::SetManual(true);
  TfrmProgram::ResetChipPolls();
}

// Stops the window while holder and the other members still exist; holder, declared after rig, is
// destroyed before the simulator and locks it was built on.
ProgramRig::~ProgramRig() { rig.Stop(); }

// The chip must be selected first, since the blank chip is made from the selected chip's
// algorithm. InsertBlankChip seats with the remembered pin count, 0 on a first start, so Seat
// follows with the real one.
TfrmMain& ProgramRig::Start(const std::string& maker, const std::string& chip, int chipPins) {
  TfrmMain& w = rig.Start();
  EXPECT_EQ(w.SelectChip(maker, chip), 1) << chip;
  InsertBlankChip();
  Seat(chipPins);
  return w;
}

sim::Descriptor ProgramRig::Descriptor() { return DescriptorOf(main().Context(), main().pBasicInfo()->AlgorithmFile); }

void ProgramRig::InsertBlankChip() {
  const sim::SocketState chip = sim::BlankChipFor(Descriptor());
  unit().UpdateState([&](sim::UnitState& s) { s.socket = chip; });
  Seat(pins);
}

void ProgramRig::SeatFreshChip() {
  // Taken before the update, as a copy the lambda can pass on; the geometry call needs chipParams
  // from the unit's state and has to come before the seating.
  sim::Descriptor d = Descriptor();
  unit().UpdateState([&](sim::UnitState& s) {
    static_cast<void>(sim::Lpc900ChipGeometry(d, s.chipParams));
    sim::SeatBlankChip(s, d);
  });
}

void ProgramRig::RemoveChip() {
  // The member pins keeps its count, so a later InsertBlankChip seats the next chip properly.
  unit().UpdateState([](sim::UnitState& s) {
    s.socket = {};
    s.pins = sim::SocketPins{};
  });
}

std::vector<sim::UnitConfig> ProgramRig::UnitsFor(Away away) {
  // Gone needs a second unit to stay attached after unit 0 is unplugged; the empty list leaves the
  // rig its single default unit.
  return away == Away::Gone ? std::vector<sim::UnitConfig>(2) : std::vector<sim::UnitConfig>{};
}

void ProgramRig::GoAway(Away away) {
  if (away != Away::Held) {
    unit().Unplug();
    return;
  }
  auto vaultdesk = std::make_unique<linkvane::SimLinkvane>(rig.sim, rig.locks);
  vaultdesk->SetHolderName("vaultdesk");
  // The window lets go of the device first, or the other holder could not open it. Storing the
  // holder afterwards keeps the device taken after this method returns.
  main().pBasicComm()->ReleaseProgrammer();
  EXPECT_EQ(vaultdesk->OpenDevice(0), 1);
  holder = std::move(vaultdesk);
}

void ProgramRig::Seat(int chipPins) {
  pins = chipPins;
  unit().UpdateState([&](sim::UnitState& s) {
    s.pins = sim::SocketPins{};
    s.pins.chipPins = chipPins;
  });
}

Bytes ProgramRig::FillBuffer(unsigned seed) {
  CZoneBuffer& buffer = testing::HexView(main()).Buffer();
  const std::uint32_t size = buffer.GetZoneSizes(0);
  // The generator's sequence is fixed by the C++ standard, so one seed gives the same bytes on
  // every platform.
  std::mt19937 rng(seed);
  Bytes data(size);
  for (auto& b : data) b = static_cast<std::uint8_t>(rng());
  EXPECT_TRUE(buffer.SetData(0, 0, size, data.data(), true));
  return data;
}

Bytes ProgramRig::BufferZone(int zone) {
  auto span = testing::HexView(main()).Buffer().ZoneBytes(zone);
  return {span.begin(), span.end()};
}

Bytes ProgramRig::SocketZone(int zone, std::size_t size) {
  const sim::UnitState state = unit().State();
  Bytes out(size);
  state.socket.zones[static_cast<std::size_t>(zone)].memory.Read(0, out);
  return out;
}

bool ProgramRig::WithProgramDialog(const std::function<void(TfrmProgram&)>& act, bool automatic) {
  // The automatic mode asks for the operation list first: the list is kept as it is.
  std::unique_ptr<ModalAnswer> setup;
  if (automatic) setup = ModalAnswer::For<TfrmProgramSetup>([](TfrmProgramSetup& s) { s.reject(); });
  // The answer has to be waiting before the command runs, because the dialog is modal and the
  // command returns only once act has closed it.
  auto answer = ModalAnswer::For<TfrmProgram>([&](TfrmProgram& d) { act(d); });
  if (automatic)
    main().menuAutoProgramClick();
  else
    main().BtnProgramClick();
  return answer->answered() == 1;
}

std::string LastLine(const TfrmProgram& d) {
  const StatusLineModel& h = d.StatusLines();
  return h.Count() ? h.At(h.Count() - 1).text : std::string();
}

TColor LastColour(const TfrmProgram& d) {
  const StatusLineModel& h = d.StatusLines();
  return h.Count() ? h.At(h.Count() - 1).colour : clDefault;
}

std::string FirstLine(const TfrmProgram& d) {
  const StatusLineModel& h = d.StatusLines();
  return h.Count() ? h.At(0).text : std::string();
}

std::string ErrorLineStart(ErrorCode code) { return CategoryLine(kCategoryError, " " + Msg(ReporterMessage(code))); }

bool RunUntil(const std::function<bool()>& done) {
  QElapsedTimer bound;
  bound.start();
  // The condition is tested before events are pumped, so one that already holds returns true at
  // once.
  while (!done()) {
    if (bound.elapsed() > 180000) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return true;
}

std::function<void()> ClickPoster(QWidget& button) {
  const QPointF at(button.width() / 2.0, button.height() / 2.0);
  const QPointF global = button.mapToGlobal(at);
  // Positions are worked out beforehand, so the returned function touches no widget geometry and
  // only posts, which Qt allows from any thread. The button must outlive the function.
  return [target = &button, at, global] {
    for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
      QCoreApplication::postEvent(target, new QMouseEvent(type, at, global, Qt::LeftButton,
                                                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                          Qt::NoModifier));
  };
}

void QueueClick(QWidget& button) { ClickPoster(button)(); }

void QueueKeys(QWidget& window, const std::vector<Qt::Key>& keys) {
  // To the window, which hands each key to its focus, as it does the window system's.
  QWindow* handle = window.window()->windowHandle();
  ASSERT_NE(handle, nullptr) << "the window is not shown";
  for (const Qt::Key key : keys) {
    const QString text = key == Qt::Key_Space ? QStringLiteral(" ") : key == Qt::Key_Return ? QStringLiteral("\r") : QString();
    for (const QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
      QCoreApplication::postEvent(handle, new QKeyEvent(type, key, Qt::NoModifier, text));
  }
}

GuiTransfers::GuiTransfers(ProgramRig& r, std::function<void(int)> each) : rig_(r), each_(std::move(each)) {
  rig_.rig.link->beforeTransfer = [this] {
    // The thread is checked before the count, so count_ changes on the GUI thread alone and needs
    // no lock.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) return;
    ++count_;
    if (each_) each_(count_);
  };
}

// The hook captures this, so it must be gone before the object is.
GuiTransfers::~GuiTransfers() { rig_.rig.link->beforeTransfer = nullptr; }

std::string SaveShot(QWidget& widget, const std::string& name) {
  const std::string path = SaveFormShot(widget, name);
  EXPECT_FALSE(path.empty()) << name;
  return path;
}

std::string IntelHex(const Bytes& data) {
  std::string out;
  char line[80];
  for (std::size_t at = 0; at < data.size(); at += 16) {
    const std::size_t n = std::min<std::size_t>(16, data.size() - at);
    // The checksum makes all bytes of a record add up to 0 modulo 256. One byte 01 at address 0
    // sums to 1 + 0 + 0 + 1 = 2, which gives FE and the record :0100000001FE. Empty data yields
    // just the end record. Addresses have four digits, so data should stay within 64 KiB.
    unsigned sum = static_cast<unsigned>(n) + ((at >> 8) & 0xFF) + (at & 0xFF);
    std::snprintf(line, sizeof line, ":%02X%04X00", static_cast<unsigned>(n), static_cast<unsigned>(at));
    out += line;
    for (std::size_t i = 0; i < n; ++i) {
      std::snprintf(line, sizeof line, "%02X", data[at + i]);
      out += line;
      sum += data[at + i];
    }
    std::snprintf(line, sizeof line, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += line;
  }
  return out + ":00000001FF\n";
}

}  // namespace fb::testing

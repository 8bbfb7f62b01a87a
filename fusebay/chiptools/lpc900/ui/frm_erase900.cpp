/*
 * Runs the erase dialog: the user picks the whole chip, all but the ISP code, or a sector and
 * page, and the matching erase frames are sent. A press of Erase goes through GuardedRun to
 * RunErase, which checks the pins, sets the programmer's state and reports the outcome, while
 * EraseSelected powers the chip and sends the frames. The lists filled in FormCreate end with an
 * "all" item whose index equals the sector or page count, and EraseSelected tells the cases apart
 * by those indexes. The first line of the hint bar names the chosen operation and stays there
 * during a run.
 */
#include "fusebay/chiptools/lpc900/ui/frm_erase900.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "fusebay/chiptools/lpc900/lpc900_frames.h"
#include "base/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"

namespace fb {

TfrmErase900::TfrmErase900(const Lpc900DialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = false, .escapeDuringRun = true}, parent),
      host_(host) {
  setObjectName("frmErase900");
  setWindowTitle(tr("擦 除"));
  // FormCreate fills the lists and checks a radio button, so the controls must exist before it
  // runs.
  BuildControls();
  FormCreate();
}

QWidget* TfrmErase900::BuildChoices() {
  ui_.GroupBox1 = new QGroupBox(tr("选择"), this);
  ui_.GroupBox1->setObjectName("GroupBox1");
  // Radio buttons with the same parent exclude one another in Qt, so giving all three GroupBox1 as
  // parent is enough to keep one choice at a time.
  auto radio = [&](const QString& caption, const char* name) {
    auto* r = new QRadioButton(caption, ui_.GroupBox1);
    r->setObjectName(name);
    return r;
  };
  ui_.rbEraseAll = radio(tr("全部擦除"), "rbEraseAll");
  ui_.rbEraseNoISP = radio(tr("全部擦除 (但不包括ISP代码)"), "rbEraseNoISP");
  ui_.rbAppoint = radio(tr("擦除指定扇区和页"), "rbAppoint");
  ui_.cbSector = new QComboBox(ui_.GroupBox1);
  ui_.cbSector->setObjectName("cbSector");
  ui_.cbPage = new QComboBox(ui_.GroupBox1);
  ui_.cbPage->setObjectName("cbPage");
  auto* group = new QGridLayout(ui_.GroupBox1);
  group->addWidget(ui_.rbEraseAll, 0, 0, 1, 4);
  group->addWidget(ui_.rbEraseNoISP, 1, 0, 1, 4);
  group->addWidget(ui_.rbAppoint, 2, 0, 1, 4);
  group->addWidget(new QLabel(tr("扇区:"), ui_.GroupBox1), 3, 0);
  group->addWidget(ui_.cbSector, 3, 1);
  group->addWidget(new QLabel(tr("页:"), ui_.GroupBox1), 3, 2);
  group->addWidget(ui_.cbPage, 3, 3);
  return ui_.GroupBox1;
}

void TfrmErase900::BuildControls() {
  // BuildChoices is handed over as a callback and sets the radio buttons and lists in ui_. The
  // connections below use them, so they have to come after this call.
  const OperationForm form = BuildOperationForm({.look = FormLook::SoundBoxInRow,
                                                 .run = {"BtnErase", "擦 除"},
                                                 .exit = {"BtnCancel", "取 消"},
                                                 .progressBar = false,
                                                 .stillPicture = true},
                                                [this] { return FormContent{.widget = BuildChoices()}; });
  ui_.ckbSound = form.soundBox;
  ui_.ImageBeep = form.soundPicture;
  ui_.BtnErase = form.run;
  ui_.BtnCancel = form.exit;
  ui_.HintBar1 = form.hintBar;

  auto whole = [this] {
    ShowOperation();
    ui_.cbSector->setEnabled(false);
    ui_.cbPage->setEnabled(false);
  };
  // connect keeps its own copy of the local lambda. clicked does not fire for setChecked, so the
  // default choice made in FormCreate enables or disables nothing; FormShow does that.
  connect(ui_.rbEraseAll, &QRadioButton::clicked, this, whole);
  connect(ui_.rbEraseNoISP, &QRadioButton::clicked, this, whole);
  connect(ui_.rbAppoint, &QRadioButton::clicked, this, [this] {
    ShowOperation();
    ui_.cbSector->setEnabled(true);
    ui_.cbPage->setEnabled(true);
  });
  connect(ui_.BtnErase, &QPushButton::clicked, this, [this] { BtnEraseClick(); });
  connect(ui_.BtnCancel, &QPushButton::clicked, this, [this] { close(); });
}

TfrmErase900::~TfrmErase900() = default;

void TfrmErase900::FormCreate() {
  const Lpc900Geometry g = Lpc900Geometry::Of(*host_.chip);
  sectorCount_ = g.SectorCount();
  pagesPerSector_ = g.PagesPerSector();
  for (int i = 0; i < sectorCount_; ++i) ui_.cbSector->addItem(QStringLiteral("Sector %1").arg(i));
  // With 8 sectors this item has index 8. If the geometry gives no sectors and no pages, the two
  // "all" items are the only ones, both at index 0, and the selection amounts to a whole-chip
  // erase.
  ui_.cbSector->addItem(QStringLiteral("All Sectors"));
  ui_.cbSector->setCurrentIndex(0);
  for (int i = 0; i < pagesPerSector_; ++i) ui_.cbPage->addItem(QStringLiteral("Page %1").arg(i));
  ui_.cbPage->addItem(QStringLiteral("All Pages"));
  ui_.cbPage->setCurrentIndex(0);
  // On a chip with ISP code the choice that keeps this code is the default; elsewhere it is hidden
  // and the full erase is checked.
  if (g.HasIsp()) {
    ui_.rbEraseNoISP->show();
    ui_.rbEraseNoISP->setChecked(true);
  } else {
    ui_.rbEraseNoISP->hide();
    ui_.rbEraseAll->setChecked(true);
  }
}

void TfrmErase900::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

// Runs at each show, so results of an earlier run are cleared and the lists match the checked
// radio button again.
void TfrmErase900::FormShow() {
  ShowOperation();
  ui_.cbSector->setEnabled(ui_.rbAppoint->isChecked());
  ui_.cbPage->setEnabled(ui_.rbAppoint->isChecked());
  ui_.BtnErase->setFocus();
}

void TfrmErase900::ShowOperation() {
  // Clearing first makes the operation text the first line, the one ClearExceptFirst keeps when a
  // run starts.
  ui_.HintBar1->Clear();
  const char* what = ui_.rbAppoint->isChecked() ? "Erase Sectors/Pages" : ui_.rbEraseNoISP->isChecked() ? "Erase All(expect ISP)" : "Erase All";
  ui_.HintBar1->AddString(Msg(S_HintBar_Operation) + "|" + what);
}

// Powers the chip, sends the chosen erase and powers it off on success or cancel. When the erase
// itself fails the power is left as it is, and the caller deals with the error.
ErrorCode TfrmErase900::EraseSelected() {
  CBasicComm& comm = *host_.comm;
  if (ErrorCode r = comm.PowerOn(false, nullptr, 0)) {
    ShowErrorCode(*host_.app, comm, *ui_.HintBar1, r);
    return r;
  }
  // Nothing stops an erase once it is sent: Cancel (or Escape) pressed since the press of Erase
  // (the pin check, the power) is taken now, and the dialog closes without erasing.
  host_.app->Pump();
  if (ClosePending()) {
    static_cast<void>(comm.PowerOff(false));  // the stop is what is said
    return ec::UserCancel;
  }
  // The selection is read here and captured by value, so the code that may run on a worker touches
  // no widgets.
  std::function<ErrorCode()> erase;
  if (ui_.rbAppoint->isChecked()) {
    const int s = ui_.cbSector->currentIndex(), p = ui_.cbPage->currentIndex();
    // The double "all" must be tested first, or the next branch would take it. With 8 sectors of
    // 16 pages, (8, 16) is the whole chip, (8, 3) page 3 of every sector, (7, 16) sector 7, and
    // (7, 1) one page.
    if (s == sectorCount_ && p == pagesPerSector_) {
      erase = [&comm] { return Lpc900EraseAll(comm); };
    } else if (s == sectorCount_) {
      erase = [&comm, n = sectorCount_, p] {
        // Ends at the first page that fails; pages erased before it stay erased.
        for (int i = 0; i < n; ++i)
          if (ErrorCode r = Lpc900ErasePage(comm, i, p)) return r;
        // The explicit type is needed because both returns of the lambda must have the same type.
        return ErrorCode(ec::Ok);
      };
    } else if (p == pagesPerSector_) {
      erase = [&comm, s] { return Lpc900EraseSector(comm, s); };
    } else {
      erase = [&comm, s, p] { return Lpc900ErasePage(comm, s, p); };
    }
  } else if (ui_.rbEraseNoISP->isChecked()) {
    erase = [&comm] { return Lpc900EraseAllButIsp(comm); };
  } else {
    erase = [&comm] { return Lpc900EraseAll(comm); };
  }
  const ErrorCode r = host_.runOnWorker ? host_.runOnWorker(erase) : erase();
  if (r) return r;
  static_cast<void>(comm.PowerOff(false));  // the erase is what counts
  return ec::Ok;
}

void TfrmErase900::BtnEraseClick() {
  // A second press while a run is under way is dropped.
  if (Running()) return;
  // The pin check is part of the run: a close asked during it waits for the run, which then
  // erases nothing.
  GuardedRun([this] { RunErase(); });
}

void TfrmErase900::RunErase() {
  // A failed pin check returns before the button, the light or the power has been touched, so
  // nothing needs undoing.
  if (ErrorCode r = host_.comm->CheckPinContact()) {
    ShowPinCheckStop(*host_.app, *host_.comm, *ui_.HintBar1, r);
    return;
  }
  host_.app->state->PinCheckState.PinCheckIgnored = false;
  ui_.BtnErase->setEnabled(false);
  ui_.HintBar1->ClearExceptFirst();
  EroTimer.Stop();
  host_.app->host->SetProgrammerState(1);
  HintBarAddMessage(*ui_.HintBar1, kCategoryStatus, Msg(S_Erasing));
  // The time starts after the pin check, so it covers power-on, erase and power-off.
  const auto start = host_.app->clock->NowMs();
  const ErrorCode r = EraseSelected();
  // Directly after the call, before the result is looked at, so the button comes back for every
  // outcome.
  ui_.BtnErase->setEnabled(true);
  // A refusal turns the "erasing" line into the failure text; other errors are described by
  // ShowErrorCode.
  if (r == ec::FrameRefused) {
    HintBarEditMessage(*ui_.HintBar1, kCategoryStatus, Msg(S_EraseFailed));
    // A refused frame must not leave the chip powered nor the light busy.
    static_cast<void>(host_.comm->PowerOff(false));
    host_.app->host->SetProgrammerState(2);
  } else if (r) {
    ShowErrorCode(*host_.app, *host_.comm, *ui_.HintBar1, r);
  }
  if (r) {
    SoundErrorLater(r);
  } else {
    // Replaces the "erasing" status line instead of adding one. The elapsed time follows as its
    // own entry, for example 2045 ms as 2.045s.
    HintBarEditMessage(*ui_.HintBar1, kCategoryStatus, Msg(S_EraseSuccess));
    BeepSuccess(*host_.comm, *host_.app->host, ui_.ckbSound->isChecked());
    HintBarAddMessage(*ui_.HintBar1, kCategorySuccess, ElapsedText(static_cast<std::int64_t>(host_.app->clock->NowMs() - start)));
    host_.app->host->SetProgrammerState(0);
  }
}

}  // namespace fb

#include "moc_frm_erase900.cpp"

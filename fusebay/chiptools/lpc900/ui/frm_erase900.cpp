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
#include "fusebay/common/messages.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/link/basic_comm.h"
#include "fusebay/link/feedback.h"

namespace fb {

TfrmErase900::TfrmErase900(const Lpc900DialogHost& host, QWidget* parent)
    : TOperationDialog(host.comm, {.waitForRun = true, .cancelsRun = false, .escapeDuringRun = true}, parent),
      host_(host) {
  setObjectName("frmErase900");
  setWindowTitle(tr("擦 除"));
  BuildControls();
  FormCreate();
}

QWidget* TfrmErase900::BuildChoices() {
  GroupBox1 = new QGroupBox(tr("选择"), this);
  GroupBox1->setObjectName("GroupBox1");
  auto radio = [&](const QString& caption, const char* name) {
    auto* r = new QRadioButton(caption, GroupBox1);
    r->setObjectName(name);
    return r;
  };
  rbEraseAll = radio(tr("全部擦除"), "rbEraseAll");
  rbEraseNoISP = radio(tr("全部擦除 (但不包括ISP代码)"), "rbEraseNoISP");
  rbAppoint = radio(tr("擦除指定扇区和页"), "rbAppoint");
  cbSector = new QComboBox(GroupBox1);
  cbSector->setObjectName("cbSector");
  cbPage = new QComboBox(GroupBox1);
  cbPage->setObjectName("cbPage");
  auto* group = new QGridLayout(GroupBox1);
  group->addWidget(rbEraseAll, 0, 0, 1, 4);
  group->addWidget(rbEraseNoISP, 1, 0, 1, 4);
  group->addWidget(rbAppoint, 2, 0, 1, 4);
  group->addWidget(new QLabel(tr("扇区:"), GroupBox1), 3, 0);
  group->addWidget(cbSector, 3, 1);
  group->addWidget(new QLabel(tr("页:"), GroupBox1), 3, 2);
  group->addWidget(cbPage, 3, 3);
  return GroupBox1;
}

void TfrmErase900::BuildControls() {
  const OperationForm form = BuildOperationForm({.look = FormLook::SoundBoxInRow,
                                                 .run = {"BtnErase", "擦 除"},
                                                 .exit = {"BtnCancel", "取 消"},
                                                 .progressBar = false,
                                                 .stillPicture = true},
                                                [this] { return FormContent{.widget = BuildChoices()}; });
  ckbSound = form.soundBox;
  ImageBeep = form.soundPicture;
  BtnErase = form.run;
  BtnCancel = form.exit;
  HintBar1 = form.hintBar;

  auto whole = [this] {
    ShowOperation();
    cbSector->setEnabled(false);
    cbPage->setEnabled(false);
  };
  connect(rbEraseAll, &QRadioButton::clicked, this, whole);
  connect(rbEraseNoISP, &QRadioButton::clicked, this, whole);
  connect(rbAppoint, &QRadioButton::clicked, this, [this] {
    ShowOperation();
    cbSector->setEnabled(true);
    cbPage->setEnabled(true);
  });
  connect(BtnErase, &QPushButton::clicked, this, [this] { BtnEraseClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, [this] { close(); });
}

TfrmErase900::~TfrmErase900() = default;

void TfrmErase900::FormCreate() {
  const Lpc900Geometry g = Lpc900Geometry::Of(*host_.chip);
  SectorCount = g.SectorCount();
  PagesPerSector = g.PagesPerSector();
  for (int i = 0; i < SectorCount; ++i) cbSector->addItem(QStringLiteral("Sector %1").arg(i));
  cbSector->addItem(QStringLiteral("All Sectors"));
  cbSector->setCurrentIndex(0);
  for (int i = 0; i < PagesPerSector; ++i) cbPage->addItem(QStringLiteral("Page %1").arg(i));
  cbPage->addItem(QStringLiteral("All Pages"));
  cbPage->setCurrentIndex(0);
  if (g.HasIsp()) {
    rbEraseNoISP->show();
    rbEraseNoISP->setChecked(true);
  } else {
    rbEraseNoISP->hide();
    rbEraseAll->setChecked(true);
  }
}

void TfrmErase900::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  FormShow();
}

void TfrmErase900::FormShow() {
  ShowOperation();
  cbSector->setEnabled(rbAppoint->isChecked());
  cbPage->setEnabled(rbAppoint->isChecked());
  BtnErase->setFocus();
}

void TfrmErase900::ShowOperation() {
  HintBar1->Clear();
  const char* what = rbAppoint->isChecked() ? "Erase Sectors/Pages" : rbEraseNoISP->isChecked() ? "Erase All(expect ISP)" : "Erase All";
  HintBar1->AddString(Msg(S_HintBar_Operation) + "|" + what);
}

ErrorCode TfrmErase900::EraseSelected() {
  CBasicComm& comm = *host_.comm;
  if (ErrorCode r = comm.PowerOn(false, nullptr, 0)) {
    ShowErrorCode(*host_.app, comm, *HintBar1, r);
    return r;
  }
  std::function<ErrorCode()> erase;
  if (rbAppoint->isChecked()) {
    const int s = cbSector->currentIndex(), p = cbPage->currentIndex();
    if (s == SectorCount && p == PagesPerSector) {
      erase = [&comm] { return Lpc900EraseAll(comm); };
    } else if (s == SectorCount) {
      erase = [&comm, n = SectorCount, p] {
        for (int i = 0; i < n; ++i)
          if (ErrorCode r = Lpc900ErasePage(comm, i, p)) return r;
        return ErrorCode(ec::Ok);
      };
    } else if (p == PagesPerSector) {
      erase = [&comm, s] { return Lpc900EraseSector(comm, s); };
    } else {
      erase = [&comm, s, p] { return Lpc900ErasePage(comm, s, p); };
    }
  } else if (rbEraseNoISP->isChecked()) {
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
  if (Running()) return;
  if (host_.comm->CheckPinContact()) return;
  GuardedRun([this] { RunErase(); });
}

void TfrmErase900::RunErase() {
  host_.app->state->PinCheckState.PinCheckIgnored = false;
  BtnErase->setEnabled(false);
  HintBar1->ClearExceptFirst();
  EroTimer.Stop();
  host_.app->host->SetProgrammerState(1);
  HintBarAddMessage(*HintBar1, kCategoryStatus, Msg(S_Erasing));
  const auto start = host_.app->clock->NowMs();
  const ErrorCode r = EraseSelected();
  BtnErase->setEnabled(true);
  if (r == ec::FrameRefused) {
    HintBarEditMessage(*HintBar1, kCategoryStatus, Msg(S_EraseFailed));
    // A refused frame must not leave the chip powered nor the light busy.
    static_cast<void>(host_.comm->PowerOff(false));
    host_.app->host->SetProgrammerState(2);
  } else if (r) {
    ShowErrorCode(*host_.app, *host_.comm, *HintBar1, r);
  }
  if (r) {
    SoundErrorLater(r);
  } else {
    HintBarEditMessage(*HintBar1, kCategoryStatus, Msg(S_EraseSuccess));
    BeepSuccess(*host_.comm, *host_.app->host, ckbSound->isChecked());
    HintBarAddMessage(*HintBar1, kCategorySuccess, ElapsedText(static_cast<std::int64_t>(host_.app->clock->NowMs() - start)));
    host_.app->host->SetProgrammerState(0);
  }
}

}  // namespace fb

#include "moc_frm_erase900.cpp"

// A Ravelin built to the read and verify records as the plug-in interface first gave them (116
// bytes, 120 with a 64-bit pointer's alignment; the verify record 160, 168), before any host grew
// them: the records are its own here, not the host's header. Its dialog has the real one's bar,
// status line and button; each record lives alone on the heap, so that a byte read or written
// past it is seen (at once, under the address sanitizer). After each run the dialog's property
// "lines" holds its status line's history.

#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>
#include <cstdint>
#include <functional>
#include <memory>

#include "fusebay/common/sinks.h"
#include "fusebay/controls/ui/hint_bar.h"
#include "fusebay/controls/ui/pro_bar.h"

namespace {

struct FirstReadRecord {
  char IdText[64];
  std::int32_t IdMatched;
  std::uint8_t CodeCrc[4];
  std::uint8_t EepromCrc[3][4];
  std::int32_t Config[5];
  std::int32_t Success;
  std::int32_t Sound;
  fb::IProgress* ProgressBar;
};
static_assert(sizeof(FirstReadRecord) == (sizeof(void*) == 8 ? 120 : 116));

struct FirstVerifyRecord {
  std::uint8_t BufferCodeCrc[4];
  std::uint8_t BufferEepromCrc[3][4];
  std::int32_t BufferConfig[5];
  std::uint8_t Reserved[8];
  FirstReadRecord Device;
};
static_assert(sizeof(FirstVerifyRecord) == (sizeof(void*) == 8 ? 168 : 160));

using ReadCallback = void (*)(FirstReadRecord*);
using VerifyCallback = void (*)(FirstVerifyRecord*);

// run: fills a fresh record with the dialog's bar and returns its read part's result fields.
int ShowDialog(void* owner, const char* button, const std::function<const FirstReadRecord*(fb::IProgress*)>& run) {
  QDialog dialog(static_cast<QWidget*>(owner));
  dialog.setObjectName("frmFirstLayoutRavelin");
  auto* bar = new fb::TProBar(&dialog);
  bar->setObjectName("ProgressBar");
  auto* action = new QPushButton(button, &dialog);
  action->setObjectName(button);
  auto* line = new fb::THintBar(&dialog);
  line->setObjectName("HintBar1");
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(bar);
  column->addWidget(action);
  column->addWidget(line);
  QObject::connect(action, &QPushButton::clicked, &dialog, [&] {
    bar->SetMaxValue(10);
    bar->SetProgress(0);
    const FirstReadRecord* r = run(bar);
    line->AddString(r->Success ? "Success" : r->IdMatched ? "Error" : "ID Error", r->Success ? 0 : 255);
    QStringList lines;
    for (std::size_t i = 0; i < line->History().Count(); ++i)
      lines << QString::fromStdString(line->History().At(i).text);
    dialog.setProperty("lines", lines);
  });
  dialog.exec();
  return 2;
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int _RavelinRead(void* owner, ReadCallback callback) {
  std::unique_ptr<FirstReadRecord> record;
  return ShowDialog(owner, "btnRead", [&](fb::IProgress* bar) {
    record = std::make_unique<FirstReadRecord>();
    record->ProgressBar = bar;
    record->Sound = 1;
    if (callback) callback(record.get());
    return record.get();
  });
}

extern "C" __attribute__((visibility("default"))) int _RavelinVerify(void* owner, VerifyCallback callback) {
  std::unique_ptr<FirstVerifyRecord> record;
  return ShowDialog(owner, "Verify", [&](fb::IProgress* bar) {
    record = std::make_unique<FirstVerifyRecord>();
    record->Device.ProgressBar = bar;
    record->Device.Sound = 1;
    if (callback) callback(record.get());
    return &record->Device;
  });
}

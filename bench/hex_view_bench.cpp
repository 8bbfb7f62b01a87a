// The hex view painting one 1920 x 1080 page: a 1 KiB zone and a 256 MiB zone cost the same,
// since only the rows in view are drawn; and a typed byte, which repaints only its cells.
// Runs on the offscreen platform unless QT_QPA_PLATFORM says otherwise.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "fusebay/buffer/ui/hex_edit_ctrl.h"

namespace {

constexpr int kPageWidth = 1920, kPageHeight = 1080;

// The application and the views live until the process ends and are never destroyed: at exit Qt's
// own globals, first used while painting, go before any static of ours, and a widget destroyed
// after them crashes.
void EnsureApp() {
  static int argc = 1;
  static char name[] = "bench_hex_view";
  static char* argv[] = {name, nullptr};
  static QApplication* app = nullptr;
  if (app) return;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("QT_FONT_DPI", "96");
  app = new QApplication(argc, argv);
}

// Zone 0 of the given size full of random bytes, with a title, a serial-number section and a
// selection across the page; the other zones off. The viewport is exactly one page.
fb::THexEditCtrl& View(std::uint32_t size) {
  EnsureApp();
  static auto* views = new std::map<std::uint32_t, std::unique_ptr<fb::THexEditCtrl>>;
  auto& view = (*views)[size];
  if (view) return *view;
  view = std::make_unique<fb::THexEditCtrl>();
  fb::THexEditCtrl& ctrl = *view;
  fb::TZoneOption o;
  o.Size = size;
  o.AdrWidth = 8;
  ctrl.AssignZone(0, &o);
  fb::TZoneOption off;
  off.ZoneEnable = false;
  for (int z = 1; z < 4; ++z) ctrl.AssignZone(z, &off);
  ctrl.SetTitle(0, "代码区 Code");
  ctrl.SetMemo(0, {"memo"});
  std::vector<std::uint8_t> block(std::min<std::uint32_t>(size, 1u << 20));
  std::mt19937 rng(7);
  for (std::uint32_t at = 0; at < size; at += static_cast<std::uint32_t>(block.size())) {
    for (auto& b : block) b = static_cast<std::uint8_t>(rng());
    ctrl.SetData(0, at, static_cast<std::uint32_t>(block.size()), block.data(), fb::clBlack, true);
  }
  ctrl.AppendSolidSection(0, 0x40, 0x47, fb::clSilver, fb::clPurple);
  ctrl.Buffer().SetSelection({0, 0x105, fb::HS_Hex, 0}, {0, 0x2F0, fb::HS_Hex, 1});
  ctrl.Buffer().SetSelectClicked(true);
  ctrl.resize(kPageWidth + ctrl.verticalScrollBar()->sizeHint().width(), kPageHeight);
  ctrl.show();
  QApplication::processEvents();
  return ctrl;
}

void BM_PaintPage(benchmark::State& state) {
  fb::THexEditCtrl& ctrl = View(static_cast<std::uint32_t>(state.range(0)));
  QImage image(ctrl.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) ctrl.viewport()->render(&image);
  state.counters["rows"] = ctrl.Layout().VisibleRows();
  state.counters["width"] = ctrl.viewport()->width();
  state.counters["height"] = ctrl.viewport()->height();
}
BENCHMARK(BM_PaintPage)->Arg(1 << 10)->Arg(256 << 20)->Unit(benchmark::kMillisecond);

// Half-way down the big zone: the same page, far from its start.
void BM_PaintPageMiddle(benchmark::State& state) {
  fb::THexEditCtrl& ctrl = View(256 << 20);
  ctrl.MakeVisible(0, 128u << 20);
  QImage image(ctrl.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
  for (auto _ : state) ctrl.viewport()->render(&image);
  ctrl.MakeVisible(0, 0);
}
BENCHMARK(BM_PaintPageMiddle)->Unit(benchmark::kMillisecond);

// A typed digit and the repaint it causes (the caret is put back between digits directly).
void BM_TypeHexDigit(benchmark::State& state) {
  fb::THexEditCtrl& ctrl = View(256 << 20);
  ctrl.setFocus();
  ctrl.MakeVisible(0, 0x200);
  QApplication::processEvents();
  QKeyEvent digit(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, "a");
  const fb::tgCaret caret{0, 0x200, fb::HS_Hex, 0, true};
  for (auto _ : state) {
    ctrl.Buffer().SetCaret(caret);
    QApplication::sendEvent(&ctrl, &digit);
    QApplication::processEvents();
  }
  ctrl.UndoZero();
}
BENCHMARK(BM_TypeHexDigit)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// A chip read lands in the view as 2 KiB writes; each asks the view for a repaint.
void BM_SetDataThroughTheView(benchmark::State& state) {
  fb::THexEditCtrl& ctrl = View(256 << 20);
  std::vector<std::uint8_t> block(2048, 0x5A);
  std::uint32_t at = 0;
  for (auto _ : state) {
    ctrl.SetData(0, at, 2048, block.data(), fb::clBlack, false);
    at = (at + 2048) % (256u << 20);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2048);
}
BENCHMARK(BM_SetDataThroughTheView);

}  // namespace

/*
 * Shows a drawn ten-pin connector with a label beside each pin and the adapter's text below. The
 * constructor builds the fixed parts; showEvent writes the texts from the values SetConnector
 * stored, so SetConnector has to come before showing. Label numbers equal pin numbers, which
 * leaves index 0 of the label array unused.
 */
#include "fusebay/mainwindow/ui/fm_tiny_interface.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QShowEvent>
#include <string>

#include "fusebay/mainwindow/chip_display.h"
#include "fusebay/controls/ui/form_parts.h"

namespace fb {
namespace {

// The connector seen from the front: two rows of five pins in a keyed shroud.
QPixmap DrawConnector() {
  QPixmap pixmap(70, 150);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(QColor(60, 60, 60));
  p.drawRect(5, 5, 60, 140);
  p.setBrush(Qt::white);
  p.drawRect(0, 60, 8, 30);  // the key
  p.setBrush(QColor(212, 175, 55));
  // Pads are 12 pixels square, spaced 22 across and 25 down. The last one starts at (40, 118) and
  // ends at (52, 130), inside the shroud drawn above.
  for (int row = 0; row < 5; ++row)
    for (int col = 0; col < 2; ++col) p.drawRect(18 + col * 22, 18 + row * 25, 12, 12);
  return pixmap;
}

}  // namespace

TfmTinyInterface::TfmTinyInterface(QWidget* parent) : QDialog(parent) {
  SetupUi();
}

void TfmTinyInterface::SetupUi() {
  setObjectName("fmTinyInterface");
  setWindowTitle("Tinyvar");
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint & ~Qt::WindowMinMaxButtonsHint);
  setAutoFillBackground(true);
  QPalette page = palette();
  page.setColor(QPalette::Window, palette().color(QPalette::HighlightedText));
  setPalette(page);

  ui_.Image1 = new QLabel(this);
  ui_.Image1->setObjectName("Image1");
  ui_.Image1->setPixmap(DrawConnector());
  // Pin names and the adapter's name from the catalogue.
  for (int i = 1; i <= 11; ++i) ui_.Label[i] = NamedLabel(this, ("Label" + std::to_string(i)).c_str());
  ui_.Button1 = new QPushButton("OK", this);
  ui_.Button1->setObjectName("Button1");
  ui_.Button1->setDefault(true);
  connect(ui_.Button1, &QPushButton::clicked, this, &QDialog::accept);

  // Odd pins down the right column, even pins down the left, pin 9/10 at the top.
  auto* grid = new QGridLayout(this);
  grid->addWidget(ui_.Image1, 0, 1, 5, 1, Qt::AlignCenter);
  for (int row = 0; row < 5; ++row) {
    // Row 0 gives pin 9 with pin 10 on its left; row 4 gives pin 1 with pin 2.
    const int odd = 9 - 2 * row;
    grid->addWidget(ui_.Label[odd], row, 2, Qt::AlignLeft | Qt::AlignVCenter);
    grid->addWidget(ui_.Label[odd + 1], row, 0, Qt::AlignRight | Qt::AlignVCenter);
  }
  grid->addWidget(ui_.Label[11], 5, 0, 1, 3, Qt::AlignCenter);
  grid->addWidget(ui_.Button1, 6, 0, 1, 3, Qt::AlignCenter);
}

void TfmTinyInterface::showEvent(QShowEvent* event) {
  ui_.Label[11]->setText(QString::fromStdString(Adapter));
  const std::vector<std::string> pins = ConnectorPinLabels(static_cast<int>(InterfaceType));
  // Entry 0 names pin 1, hence the + 1. The list may hold ten entries at most: an eleventh would
  // overwrite the adapter text in Label[11], and a twelfth would lie past the array. A shorter
  // list leaves the remaining labels as they were.
  for (std::size_t i = 0; i < pins.size(); ++i) ui_.Label[i + 1]->setText(QString::fromStdString(pins[i]));
  QDialog::showEvent(event);
}

}  // namespace fb

#include "moc_fm_tiny_interface.cpp"

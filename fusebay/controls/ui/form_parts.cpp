#include "fusebay/controls/ui/form_parts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace fb {

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& caption) {
  auto* l = new QLabel(caption, parent);
  l->setObjectName(name);
  // Labels show chip, file and model names as they stand; none of ours is markup.
  l->setTextFormat(Qt::PlainText);
  return l;
}

QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  b->setAutoDefault(false);
  return b;
}

QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace fb

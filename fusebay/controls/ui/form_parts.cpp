/*
 * Builds the labels, buttons and button rows of the forms and puts keyboard mnemonics into
 * captions; a parent passed in owns the widget made for it.
 */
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

QString WithMnemonic(const QString& caption, char letter) {
  // Each "&&" pair is stepped over, so "A && B" counts as having no mnemonic, while "&Read" is
  // returned at index 0. The bound keeps caption[i + 1] in range, so a single "&" at the very end
  // is not taken for a mnemonic.
  for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != u'&') continue;
    if (caption[i + 1] != u'&') return caption;
    ++i;  // "&&" is an ampersand shown
  }
  const qsizetype at = caption.indexOf(QLatin1Char(letter), 0, Qt::CaseInsensitive);
  if (at >= 0) return caption.left(at) + u'&' + caption.mid(at);
  return caption + QStringLiteral("(&") + QChar::fromLatin1(letter).toUpper() + u')';
}

QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel) {
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(ok);
  row->addWidget(cancel);
  return row;
}

}  // namespace fb

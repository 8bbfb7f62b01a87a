/*
 * Gives the dialogs their read-only value fields and puts a run's result in them, so the wording
 * and the colours are the same in every row.
 */
#include "fusebay/chiptools/lpc900/ui/lpc900_host.h"

#include <QCoreApplication>

#include "fusebay/buffer/ui/another_edit.h"
#include "fusebay/common/colors.h"

namespace fb {

TAnotherEdit* Lpc900ValueField(QWidget* parent, const char* name, int minimumChars) {
  auto* e = new TAnotherEdit(parent);
  e->setObjectName(name);
  e->ReadOnly = true;
  // D stands for one character in the field's own font, so twelve need twelve D widths plus 8.
  e->setMinimumWidth(e->fontMetrics().horizontalAdvance(QString(minimumChars, 'D')) + 8);
  e->setMinimumHeight(e->fontMetrics().height() + 8);
  return e;
}

QString Lpc900ResultText(bool ok) { return ok ? QStringLiteral("Successful!") : QStringLiteral("Failed!"); }

void ShowLpc900Result(TAnotherEdit& field, bool ok) {
  field.SetFontColor(ok ? clBlack : clRed);
  field.SetText(Lpc900ResultText(ok));
}

}  // namespace fb

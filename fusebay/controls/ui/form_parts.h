#pragma once
// Small pieces the forms are built from, named as the remembered states and tests find them.

#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace fb {

// A label whose text is shown as it stands (plain text, never markup).
QLabel* NamedLabel(QWidget* parent, const char* name, const QString& caption = {});

// A push button that is not the dialog's default: Enter presses it while it has the focus (the
// programs' keyboard rule), never from a field.
QPushButton* NamedButton(QWidget* parent, const char* name, const QString& caption);

// The confirming and the cancelling button at the right of a row.
QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel);

}  // namespace fb

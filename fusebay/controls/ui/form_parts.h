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

// The caption with the mnemonic letter: before the letter's first place in a caption that holds
// it ("&Read"), else after the caption in brackets, as the Chinese captions carry theirs
// ("读 取(&R)"). A caption that has a mnemonic keeps it.
QString WithMnemonic(const QString& caption, char letter);

// The confirming and the cancelling button at the right of a row.
QHBoxLayout* ButtonRow(QPushButton* ok, QPushButton* cancel);

}  // namespace fb

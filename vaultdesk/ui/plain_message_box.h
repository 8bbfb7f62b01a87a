#pragma once
// Vaultdesk's message boxes. Their texts carry project and file names from media, containers and
// other programs, so they are shown as they stand, never as markup.

#include <QMessageBox>
#include <QString>

class QWidget;

namespace fb::vault {

// Shows the box modally, wide enough for its title bar; the button that closed it. details, when
// given, stand behind the box's details button.
QMessageBox::StandardButton ShowPlainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                             const QString& text,
                                             QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                             const QString& details = {},
                                             QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

}  // namespace fb::vault

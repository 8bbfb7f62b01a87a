#pragma once
// Qt's own texts (file dialog, standard buttons) follow the program's active language. Fusebay
// and Vaultdesk both use it.

namespace fb {

// Installs Qt's Chinese translation, or removes it for Qt's built-in English texts, and makes the
// language's locale the default one (numbers, sizes and dates). False when the translation could
// not be loaded (Qt stays English).
bool UseQtTranslations(bool chinese);

}  // namespace fb

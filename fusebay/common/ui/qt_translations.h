#pragma once
// Qt's own texts (file dialog, standard buttons) follow the program's active language.

namespace fb {

// Installs Qt's translation for a language mark (67 Chinese, 69 English, see LanguageCode()),
// replacing the one installed before. English and unknown marks use Qt's built-in texts.
// False when the language has a translation but it could not be loaded (Qt stays English).
bool UseQtTranslationsFor(int languageCode);

}  // namespace fb

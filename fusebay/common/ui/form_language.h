#pragma once
// The forms' language: the English catalogue of the forms' Chinese captions (a .qm file built by
// lrelease from the installation tree's source) installed or removed, and every window's captions
// re-set from it. A caption the program has changed since it was last translated counts as the
// new source, so texts the program writes (chip names, results, numbers) are never replaced by
// older ones; texts the catalogue lacks stay as they are.

#include <QString>
#include <filesystem>

class QWidget;

namespace fb {

// The context every form caption is looked up under.
inline constexpr const char* kFormContext = "Fusebay";

// English (69) installs the catalogue from qmFile, any other mark removes it. False when the file
// could not be loaded (the forms stay as they are). Forms are built with their Chinese captions
// (so a window knows them whatever the language) and shown in the active language; a caption the
// program sets after a window is shown takes FormText.
bool UseFormLanguage(int languageCode, const std::filesystem::path& qmFile);
bool FormLanguageInstalled();
// The caption for the active language.
QString FormText(const QString& chinese);

// A file-type entry "description (patterns)" with its description in the active language.
QString FormFilterText(const QString& filter);

// Re-sets the captions of a window and everything in it (controls, menus and their entries,
// group and dock titles, tabs, combo-box items, column headers, drawn captions, file types,
// tool tips, the window title); then the window and its children are told the language changed.
void RetranslateWindow(QWidget& window);
// Every top-level window; also makes windows shown later take the active language on showing.
void RetranslateOpenWindows();

}  // namespace fb

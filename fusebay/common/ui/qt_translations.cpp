#include "fusebay/common/ui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <memory>

namespace fb {

namespace {

std::unique_ptr<QTranslator>& InstalledQtTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}
}  // namespace

bool UseQtTranslations(bool chinese) {
  auto& installed = InstalledQtTranslator();
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  // Sizes, dates and file types in the file dialogs follow the program's language, not the system's.
  QLocale::setDefault(chinese ? QLocale(QLocale::Chinese, QLocale::China) : QLocale(QLocale::English, QLocale::UnitedStates));
  if (!chinese) return true;
  auto translator = std::make_unique<QTranslator>();
  // "qt_" pulls in qtbase and the other modules' files Debian ships beside it.
  if (!translator->load(QStringLiteral("qt_zh_CN"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    return false;
  QCoreApplication::installTranslator(translator.get());
  installed = std::move(translator);
  return true;
}

}  // namespace fb

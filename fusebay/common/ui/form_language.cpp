#include "fusebay/common/ui/form_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QTabWidget>
#include <QTranslator>
#include <memory>

namespace fb {
namespace {

constexpr int kEnglish = 69;

std::unique_ptr<QTranslator>& InstalledFormTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// One caption of an object under a key: remembered source and the text last set.
template <typename Get, typename Set>
void Retranslate(QObject& o, const char* key, Get get, Set set) {
  const QString now = get();
  const QByteArray sourceKey = QByteArray("fbSource_") + key, shownKey = QByteArray("fbShown_") + key;
  QString source = o.property(sourceKey).toString();
  if (source.isNull() || now != o.property(shownKey).toString()) source = now;  // new or changed by the program
  const QString shown = FormText(source);
  o.setProperty(sourceKey, source);
  o.setProperty(shownKey, shown);
  if (shown != now) set(shown);
}

void RetranslateAction(QAction& a) {
  if (a.isSeparator()) return;
  Retranslate(a, "text", [&] { return a.text(); }, [&](const QString& t) { a.setText(t); });
}

// Translates the windows shown while a catalogue is installed.
class ShowWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && (FormLanguageInstalled() || w->property("fbTranslated").toBool())) RetranslateWindow(*w);
    }
    return false;
  }
};

}  // namespace

bool UseFormLanguage(int languageCode, const std::filesystem::path& qmFile) {
  auto& installed = InstalledFormTranslator();
  if (languageCode == kEnglish) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(QString::fromStdString(qmFile.string()))) return false;
    if (installed) QCoreApplication::removeTranslator(installed.get());
    QCoreApplication::installTranslator(translator.get());
    installed = std::move(translator);
    return true;
  }
  if (installed) {
    QCoreApplication::removeTranslator(installed.get());
    installed.reset();
  }
  return true;
}

bool FormLanguageInstalled() { return InstalledFormTranslator() != nullptr; }

QString FormText(const QString& chinese) {
  if (chinese.isEmpty() || !InstalledFormTranslator()) return chinese;
  const QByteArray utf8 = chinese.toUtf8();
  const QString t = InstalledFormTranslator()->translate(kFormContext, utf8.constData());
  return t.isEmpty() ? chinese : t;
}

void RetranslateWindow(QWidget& window) {
  window.setProperty("fbTranslated", true);
  QList<QWidget*> widgets = window.findChildren<QWidget*>();
  widgets.prepend(&window);
  for (QWidget* w : widgets) {
    if (w->isWindow())
      Retranslate(*w, "title", [w] { return w->windowTitle(); }, [w](const QString& t) { w->setWindowTitle(t); });
    if (!w->toolTip().isEmpty())
      Retranslate(*w, "tip", [w] { return w->toolTip(); }, [w](const QString& t) { w->setToolTip(t); });
    if (auto* l = qobject_cast<QLabel*>(w))
      Retranslate(*l, "text", [l] { return l->text(); }, [l](const QString& t) { l->setText(t); });
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
      Retranslate(*b, "text", [b] { return b->text(); }, [b](const QString& t) { b->setText(t); });
    else if (auto* g = qobject_cast<QGroupBox*>(w))
      Retranslate(*g, "text", [g] { return g->title(); }, [g](const QString& t) { g->setTitle(t); });
    else if (auto* d = qobject_cast<QDockWidget*>(w))
      Retranslate(*d, "text", [d] { return d->windowTitle(); }, [d](const QString& t) { d->setWindowTitle(t); });
    else if (auto* m = qobject_cast<QMenu*>(w))
      Retranslate(*m, "text", [m] { return m->title(); }, [m](const QString& t) { m->setTitle(t); });
    else if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
      for (int i = 0; i < tabs->count(); ++i) {
        QWidget* page = tabs->widget(i);
        Retranslate(*page, "tab", [tabs, i] { return tabs->tabText(i); }, [tabs, i](const QString& t) { tabs->setTabText(i, t); });
      }
    } else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable()) {
      for (int i = 0; i < c->count(); ++i) {
        const QString source = c->itemData(i, Qt::UserRole + 77).toString();
        const QString now = c->itemText(i);
        const QString shown = c->itemData(i, Qt::UserRole + 78).toString();
        const QString src = source.isNull() || now != shown ? now : source;
        c->setItemData(i, src, Qt::UserRole + 77);
        c->setItemData(i, FormText(src), Qt::UserRole + 78);
        if (FormText(src) != now) c->setItemText(i, FormText(src));
      }
    }
    for (QAction* a : w->actions()) RetranslateAction(*a);
  }
  for (QAction* a : window.findChildren<QAction*>()) RetranslateAction(*a);
  QEvent change(QEvent::LanguageChange);
  QCoreApplication::sendEvent(&window, &change);
}

void RetranslateOpenWindows() {
  static ShowWatcher* watcher = [] {
    auto* w = new ShowWatcher;
    w->setParent(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(w);
    return w;
  }();
  (void)watcher;
  for (QWidget* w : QApplication::topLevelWidgets()) RetranslateWindow(*w);
}

}  // namespace fb

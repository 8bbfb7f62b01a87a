#include "fusebay/common/ui/form_language.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QEvent>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTranslator>
#include <QTreeWidget>
#include <memory>

namespace fb {
namespace {

constexpr int kEnglish = 69;
// Where an item keeps the source of its caption and the text last shown.
constexpr int kSourceRole = Qt::UserRole + 77;
constexpr int kShownRole = Qt::UserRole + 78;

std::unique_ptr<QTranslator>& InstalledFormTranslator() {
  static std::unique_ptr<QTranslator> translator;
  return translator;
}

// The source of a caption that now shows `now`: the remembered one, unless the program has set
// another text since (then that text is the new source).
QString SourceOf(const QString& now, const QVariant& source, const QVariant& shown) {
  const QString remembered = source.toString();
  return remembered.isNull() || now != shown.toString() ? now : remembered;
}

// One caption of an object under a key: remembered source and the text last set.
template <typename Get, typename Set>
void Retranslate(QObject& o, const char* key, Get get, Set set) {
  const QString now = get();
  const QByteArray sourceKey = QByteArray("fbSource_") + key, shownKey = QByteArray("fbShown_") + key;
  const QString source = SourceOf(now, o.property(sourceKey), o.property(shownKey));
  const QString shown = FormText(source);
  o.setProperty(sourceKey, source);
  o.setProperty(shownKey, shown);
  if (shown != now) set(shown);
}

// The same for a caption kept in an item (combo-box entry, column header), in two of its roles.
template <typename Get, typename Set, typename Data, typename SetData>
void RetranslateItem(Get get, Set set, Data data, SetData setData) {
  const QString now = get();
  const QString source = SourceOf(now, data(kSourceRole), data(kShownRole));
  const QString shown = FormText(source);
  setData(kSourceRole, source);
  setData(kShownRole, shown);
  if (shown != now) set(shown);
}

void RetranslateAction(QAction& a) {
  if (a.isSeparator()) return;
  Retranslate(a, "text", [&] { return a.text(); }, [&](const QString& t) { a.setText(t); });
}

void RetranslateHeader(QTreeWidgetItem& head) {
  for (int c = 0; c < head.columnCount(); ++c)
    RetranslateItem([&] { return head.text(c); }, [&](const QString& t) { head.setText(c, t); },
                    [&](int role) { return head.data(c, role); },
                    [&](int role, const QString& v) { head.setData(c, role, v); });
}

void RetranslateHeaders(QTableWidget& table) {
  auto each = [](QTableWidgetItem* item) {
    if (!item) return;
    RetranslateItem([item] { return item->text(); }, [item](const QString& t) { item->setText(t); },
                    [item](int role) { return item->data(role); },
                    [item](int role, const QString& v) { item->setData(role, v); });
  };
  for (int c = 0; c < table.columnCount(); ++c) each(table.horizontalHeaderItem(c));
  for (int r = 0; r < table.rowCount(); ++r) each(table.verticalHeaderItem(r));
}

void RetranslateCombo(QComboBox& c) {
  for (int i = 0; i < c.count(); ++i)
    RetranslateItem([&] { return c.itemText(i); }, [&](const QString& t) { c.setItemText(i, t); },
                    [&](int role) { return c.itemData(i, role); },
                    [&](int role, const QString& v) { c.setItemData(i, v, role); });
}

void RetranslateTabs(QTabBar& tabs) {
  for (int i = 0; i < tabs.count(); ++i)
    RetranslateItem([&] { return tabs.tabText(i); }, [&](const QString& t) { tabs.setTabText(i, t); },
                    [&](int role) { return tabs.tabData(i).toMap().value(QString::number(role)); },
                    [&](int role, const QString& v) {
                      QVariantMap kept = tabs.tabData(i).toMap();
                      kept.insert(QString::number(role), v);
                      tabs.setTabData(i, kept);
                    });
}

// The file types of a file dialog; the chosen one stays chosen.
void RetranslateFilters(QFileDialog& d) {
  const QStringList now = d.nameFilters();
  QStringList sources = d.property("fbSource_filters").toStringList();
  if (sources.size() != now.size() || now != d.property("fbShown_filters").toStringList()) sources = now;
  QStringList shown;
  for (const QString& f : sources) shown << FormFilterText(f);
  d.setProperty("fbSource_filters", sources);
  d.setProperty("fbShown_filters", shown);
  if (shown == now) return;
  const qsizetype chosen = now.indexOf(d.selectedNameFilter());
  d.setNameFilters(shown);
  if (chosen >= 0) d.selectNameFilter(shown[chosen]);
}

// Translates the windows shown while a catalogue is installed: once as they are shown, and again
// when their own showing is done (it may set captions of its own).
class ShowWatcher : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if ((event->type() == QEvent::Show || event->type() == QEvent::ShowToParent) && watched->isWidgetType()) {
      auto* w = static_cast<QWidget*>(watched);
      if (w->isWindow() && (FormLanguageInstalled() || w->property("fbTranslated").toBool())) {
        RetranslateWindow(*w);
        // The new captions size the window now, before its showing places it (a dialog centred
        // for its Chinese size would grow off centre, its hints naming a size it no longer has).
        if (event->type() == QEvent::Show && w->layout()) w->layout()->activate();
      }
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

QString FormFilterText(const QString& filter) {
  // The description ends where the last parenthesised pattern list begins.
  const qsizetype open = filter.endsWith(')') ? filter.lastIndexOf('(') : -1;
  QString description = open >= 0 ? filter.left(open) : filter;
  qsizetype end = description.size();
  while (end > 0 && description[end - 1] == ' ') --end;
  return FormText(description.left(end)) + filter.mid(end);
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
    // Self-drawn controls show their caption through a property of that name.
    if (w->metaObject()->indexOfProperty("Caption") >= 0)
      Retranslate(*w, "caption", [w] { return w->property("Caption").toString(); },
                  [w](const QString& t) { w->setProperty("Caption", t); });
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
    else if (auto* tabs = qobject_cast<QTabBar*>(w))
      RetranslateTabs(*tabs);
    else if (auto* c = qobject_cast<QComboBox*>(w); c && !c->isEditable())
      RetranslateCombo(*c);
    else if (auto* tree = qobject_cast<QTreeWidget*>(w); tree && tree->headerItem())
      RetranslateHeader(*tree->headerItem());
    else if (auto* table = qobject_cast<QTableWidget*>(w))
      RetranslateHeaders(*table);
    else if (auto* files = qobject_cast<QFileDialog*>(w))
      RetranslateFilters(*files);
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

/*
 * Measures, reads, photographs and drives Qt forms for widget tests. The wide-caption check shows
 * a form, replaces its captions with longer ones and compares the space each then needs with the
 * space it got, so NeedOf and SetCaption must know the same kinds of control. The language check
 * walks the visible widgets and passes their texts through HoldsChinese. ModalScript works from
 * timer events, which lets it act while the code under test is blocked inside a modal window.
 */
#include "fusebay/common/ui/testing/form_testing.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <functional>
#include <cstdlib>
#include <optional>

namespace fb::testing {
namespace {

QString Shown(const QString& caption) {
  QString s = caption;
  s.remove('&');
  return s;
}

QString WidenLine(const QString& line, const QFontMetrics& metrics) {
  const QString shown = Shown(line);
  if (shown.trimmed().isEmpty()) return line;
  // Half as wide again, rounded up: a line of 41 px gets the target (123 + 1) / 2 = 62 px.
  const int target = (metrics.horizontalAdvance(shown) * 3 + 1) / 2;
  QString wide = line;
  // The line's own characters are added in turn, so "Stop" grows to "StopSt" if its letters are
  // equally wide. They come from the text without ampersands, so no second mnemonic appears.
  for (int i = 0; metrics.horizontalAdvance(Shown(wide)) < target; ++i) wide += shown[i % shown.size()];
  return wide;
}

void Settle() {
  // One layout pass can post new requests for the parents, so a single round could leave sizes
  // half settled.
  for (int i = 0; i < 4; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
  }
}

bool InsideMenu(const QWidget& w) {
  for (const QWidget* p = &w; p; p = p->parentWidget())
    if (qobject_cast<const QMenu*>(p)) return true;
  return false;
}

// Shown as part of the form: visible there and not moved out of its parent's sight.
bool OnShow(const QWidget& w, const QWidget& form) {
  // Visibility is asked relative to the form, so a control on a hidden tab page is left out, while
  // one on a form not yet shown can still count.
  if (!w.isVisibleTo(&form) || InsideMenu(w)) return false;
  const QWidget* parent = w.parentWidget();
  return !parent || parent->rect().intersects(w.geometry());
}

// The width the control's text needs (with what the control draws beside it), and the width it
// has; nothing when the control shows no caption.
struct Need {
  int need = 0, have = 0;
  QString text;
};

std::optional<Need> NeedOf(QWidget& w) {
  if (auto* label = qobject_cast<QLabel*>(&w)) {
    if (label->text().isEmpty() || !label->pixmap().isNull()) return std::nullopt;
    // A wrapped label grows downwards, so here need and have are heights, not widths.
    if (label->wordWrap()) return Need{label->heightForWidth(label->width()), label->height(), label->text()};
    return Need{label->sizeHint().width(), label->width(), label->text()};
  }
  if (auto* group = qobject_cast<QGroupBox*>(&w)) {
    if (group->title().isEmpty()) return std::nullopt;
    return Need{group->minimumSizeHint().width(), group->width(), group->title()};
  }
  auto* button = qobject_cast<QAbstractButton*>(&w);
  if (!button || button->text().isEmpty()) return std::nullopt;
  if (qobject_cast<QPushButton*>(button)) {
    const QStyle* style = button->style();
    // Text, margins and frame on both sides: 60 px of text with a margin of 6 and a frame of 2
    // needs 60 + 12 + 4 = 76 px, and a 16 px icon makes it 96.
    int need = button->fontMetrics().horizontalAdvance(Shown(button->text())) +
               2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button) +
               2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
    if (!button->icon().isNull()) need += button->iconSize().width() + 4;
    return Need{need, button->width(), button->text()};
  }
  return Need{button->sizeHint().width(), button->width(), button->text()};
}

// The kinds here must match those NeedOf measures; a kind added only there would be measured with
// its old, narrow caption.
void SetCaption(QWidget& w, const QString& text) {
  if (auto* label = qobject_cast<QLabel*>(&w))
    label->setText(text);
  else if (auto* group = qobject_cast<QGroupBox*>(&w))
    group->setTitle(text);
  else if (auto* button = qobject_cast<QAbstractButton*>(&w))
    button->setText(text);
}

// The texts of a menu and of the menus under it, as the user opens them.
void MenuTexts(const QList<QAction*>& actions, const std::function<void(const QString&, const QString&)>& add) {
  for (QAction* a : actions) {
    // A hidden entry is skipped together with the menu under it.
    if (a->isSeparator() || !a->isVisible()) continue;
    add(a->objectName(), a->text());
    if (QMenu* sub = a->menu()) MenuTexts(sub->actions(), add);
  }
}

// The headers and cells of a list, a tree or a table (cells to a depth of two levels).
void ViewTexts(const QAbstractItemView& view, const std::function<void(const QString&)>& add) {
  const QAbstractItemModel* model = view.model();
  if (!model) return;
  const auto* table = qobject_cast<const QTableView*>(&view);
  const auto* tree = qobject_cast<const QTreeView*>(&view);
  const QHeaderView* head = table ? table->horizontalHeader() : tree ? tree->header() : nullptr;
  if (head && !head->isHidden())
    for (int c = 0; c < model->columnCount(); ++c) add(model->headerData(c, Qt::Horizontal).toString());
  // Top-level rows are depth 0 and their children depth 1, where the recursion stops. Children are
  // looked for under column 0 only, and at most 500 rows are read under each parent, so a huge
  // model cannot stall the test.
  std::function<void(const QModelIndex&, int)> cells = [&](const QModelIndex& parent, int depth) {
    for (int r = 0; r < model->rowCount(parent) && r < 500; ++r)
      for (int c = 0; c < model->columnCount(parent); ++c) {
        const QModelIndex at = model->index(r, c, parent);
        add(model->data(at).toString());
        if (depth < 1 && c == 0) cells(at, depth + 1);
      }
  };
  cells(QModelIndex(), 0);
}

}  // namespace

// Data texts are taken out in list order, so a longer one must stand before a shorter one it
// contains: with "芯片" first, "芯片说明" leaves "说明" and still counts as Chinese.
bool HoldsChinese(const QString& text, const QStringList& data) {
  QString rest = text;
  for (const QString& d : data)
    if (!d.isEmpty()) rest.remove(d);
  for (QChar c : rest) {
    const char16_t u = c.unicode();
    // The ranges also take in Chinese punctuation and full-width forms. Characters stored as
    // surrogate pairs lie outside them and are not counted.
    if ((u >= 0x3000 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF)) return true;
  }
  return false;
}

std::vector<std::string> ChineseTexts(QWidget& form, const QStringList& data) {
  std::vector<std::string> found;
  auto check = [&](const QWidget& w, const QString& what, const QString& text) {
    if (!HoldsChinese(text, data)) return;
    const QString name = w.objectName().isEmpty() ? QString("?") : w.objectName();
    found.push_back((name + " (" + w.metaObject()->className() + (what.isEmpty() ? "" : ", " + what) + "): " + text)
                        .toStdString());
  };
  // The form itself is read whether or not it is visible. Widgets inside menus are left out
  // because menu texts are read from the menu bar's actions, which works with the menus closed.
  std::vector<QWidget*> widgets = {&form};
  for (QWidget* w : form.findChildren<QWidget*>())
    if (w->isVisibleTo(&form) && !InsideMenu(*w)) widgets.push_back(w);
  for (QWidget* w : widgets) {
    if (w->isWindow()) check(*w, "title", w->windowTitle());
    // Controls that draw their own text have no Qt text getter for it; they are read through a
    // property of this name.
    if (w->metaObject()->indexOfProperty("Caption") >= 0) check(*w, "caption", w->property("Caption").toString());
    if (auto* l = qobject_cast<QLabel*>(w)) check(*w, {}, l->text());
    if (auto* b = qobject_cast<QAbstractButton*>(w)) check(*w, {}, b->text());
    if (auto* g = qobject_cast<QGroupBox*>(w)) check(*w, {}, g->title());
    if (auto* d = qobject_cast<QDockWidget*>(w)) check(*w, "title", d->windowTitle());
    if (auto* e = qobject_cast<QLineEdit*>(w)) check(*w, "hint", e->placeholderText());
    if (auto* t = qobject_cast<QTextEdit*>(w)) check(*w, {}, t->toPlainText());
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) check(*w, {}, t->toPlainText());
    if (auto* tabs = qobject_cast<QTabBar*>(w))
      for (int i = 0; i < tabs->count(); ++i)
        if (tabs->isTabVisible(i)) check(*w, "tab", tabs->tabText(i));
    // All items are read, not just the chosen one, since the user sees the others on opening the
    // list.
    if (auto* c = qobject_cast<QComboBox*>(w))
      for (int i = 0; i < c->count(); ++i) check(*w, "item", c->itemText(i));
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v && !qobject_cast<QComboBox*>(w->parentWidget()))
      ViewTexts(*v, [&](const QString& text) { check(*w, "list", text); });
    if (auto* bar = qobject_cast<QMenuBar*>(w))
      MenuTexts(bar->actions(), [&](const QString& name, const QString& text) {
        if (HoldsChinese(text, data)) found.push_back((name + " (menu): " + text).toStdString());
      });
  }
  return found;
}

// Each line is widened by itself: the line breaks stay, and a short line grows by half of its own
// width, not of the longest one's.
QString WidenedCaption(const QString& text, const QWidget& control) {
  QStringList lines = text.split('\n');
  for (QString& line : lines) line = WidenLine(line, control.fontMetrics());
  return lines.join('\n');
}

// Widens in one pass and measures in a second, because a new caption can move or resize its
// neighbours. A second call on the same form starts from the widened texts: 100 px becomes 150,
// then 225.
std::vector<std::string> WideCaptionFaults(QWidget& form) {
  // Shown first: some forms set their captions when they are shown.
  form.show();
  Settle();
  std::vector<QWidget*> controls = {&form};
  for (QWidget* w : form.findChildren<QWidget*>()) controls.push_back(w);
  // Hidden controls are widened too, but the second pass measures only those on show.
  for (QWidget* w : controls)
    if (std::optional<Need> n = NeedOf(*w)) SetCaption(*w, WidenedCaption(n->text, *w));
  Settle();

  std::vector<std::string> faults;
  for (QWidget* w : controls) {
    if (w != &form && !OnShow(*w, form)) continue;
    std::optional<Need> n = NeedOf(*w);
    // A text that needs exactly the space it has still fits.
    if (!n || n->need <= n->have) continue;
    faults.push_back(w->objectName().toStdString() + " (" + w->metaObject()->className() + ") \"" +
                     n->text.toStdString() + "\" needs " + std::to_string(n->need) + " px, has " +
                     std::to_string(n->have));
  }
  return faults;
}

::testing::AssertionResult CaptionsFitWhenWide(QWidget& form, const std::string& shot) {
  const std::vector<std::string> faults = WideCaptionFaults(form);
  // Saved after the check, which is what widens the captions, and before the result is known, so a
  // passing form leaves a picture as well.
  if (!shot.empty()) SaveFormShot(form, shot);
  if (faults.empty()) return ::testing::AssertionSuccess();
  ::testing::AssertionResult result = ::testing::AssertionFailure();
  result << form.objectName().toStdString() << " cuts wide captions:";
  for (const std::string& f : faults) result << "\n  " << f;
  return result;
}

std::string SaveWindowsShot(const std::vector<std::pair<QString, QPixmap>>& windows, const std::string& name) {
  QMdiArea area;
  int width = 0, height = 0;
  for (const auto& [title, picture] : windows) {
    auto* label = new QLabel;
    label->setPixmap(picture);
    QMdiSubWindow* sub = area.addSubWindow(label);
    sub->setWindowTitle(title);
    sub->adjustSize();
    // Windows stand edge to edge: widths of 300 and 200 px put them at 0 and 300 in an area 500 px
    // wide and as high as the tallest.
    sub->move(width, 0);
    width += sub->width();
    height = std::max(height, sub->height());
  }
  area.resize(width, height);
  area.show();
  QApplication::processEvents();
  return SaveFormShot(area, name);
}

std::string SaveFormShot(QWidget& widget, const std::string& name) {
  const char* folder = std::getenv("FB_TEST_OUTPUT");
  // A variable that is set but empty counts as not set.
  const QString dir = folder && *folder ? QString::fromLocal8Bit(folder) : QDir::currentPath();
  QDir().mkpath(dir);
  const QString path = dir + "/" + QString::fromStdString(name) + ".png";
  return widget.grab().save(path, "PNG") ? path.toStdString() : std::string();
}

// A zero timer fires on the next turn of whichever event loop is running, including the one a
// modal dialog starts inside exec().
void ModalScript::Arm() { QTimer::singleShot(0, &context_, [this] { Tick(); }); }

void ModalScript::Tick() {
  // With no step left the timer is not armed again. Steps must therefore be added before the event
  // loop first turns after construction; one added once the script has run out is never reached.
  if (next_ >= steps_.size()) return;
  // The next check is armed first: an act that runs a window modally keeps this one busy.
  Arm();
  QWidget* w = QApplication::activeModalWidget();
  // The window just acted on may stay up for some ticks; without this test the next step could act
  // on it again.
  if (!w || w == last_) return;
  if (!steps_[next_].matches(*w)) {
    // The first sight of a window counts 0, so it is closed on the 2001st tick after that. Another
    // stranger starts the count anew, and the step goes on waiting after the close.
    strangerTicks_ = w == stranger_ ? strangerTicks_ + 1 : 0;
    stranger_ = w;
    if (strangerTicks_ > 2000) {
      ADD_FAILURE() << "waiting for step " << next_ + 1 << ", closed " << w->objectName().toStdString() << " ("
                    << w->metaObject()->className() << ")";
      strangerTicks_ = 0;
      w->close();
    }
    return;
  }
  // Both last_ and next_ move on before the act runs. If the act opens a modal window, ticks
  // arrive inside it and must already see the following step, or this one would run twice.
  last_ = w;
  steps_[next_++].act(*w);
}

}  // namespace fb::testing

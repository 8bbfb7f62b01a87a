#pragma once
// Widget-test helpers for forms: controls found by their form names, and the wide-caption check
// that every form passes (English captions run about half as wide again as Chinese ones, and a
// language switch must not cut them).

#include <gtest/gtest.h>

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

class QWidget;

namespace fb::testing {

// A control under root by its form name; a missing one fails the test with an exception.
template <typename T>
T* Named(const QObject& root, const char* name) {
  if (T* control = root.findChild<T*>(QString::fromUtf8(name))) return control;
  throw std::logic_error(std::string("no control named ") + name + " of the expected kind");
}

// The text made half as wide again in the control's font, by repeating its own characters.
QString WidenedCaption(const QString& text, const QWidget& control);

// Gives every caption under form (labels, buttons, check boxes, radio buttons, group-box titles)
// a text half as wide again once the form is shown, and lets its layouts settle; then lists each such
// control, shown and within its parent, whose text no longer fits its box. The form keeps its wide
// captions.
std::vector<std::string> WideCaptionFaults(QWidget& form);

// The check as a test assertion; with a shot name the widened form is also saved as <shot>.png
// in the test output folder. A form joins with one line:
//   EXPECT_TRUE(testing::CaptionsFitWhenWide(dialog, "program-dialog-wide"));
::testing::AssertionResult CaptionsFitWhenWide(QWidget& form, const std::string& shot = {});

// Every text a user sees on the form that still holds a Chinese character once the forms are in
// English: window title, labels, buttons, group and dock titles, tabs, combo-box items, column
// headers and cells of lists, text panes, self-drawn captions and, for a main window, its menus.
// Each entry reads "name (class): text". A text made only of the given data texts (chip names,
// file names) with other characters around them is not counted.
std::vector<std::string> ChineseTexts(QWidget& form, const QStringList& data = {});
// Whether the text holds a Chinese (or full-width) character once the data texts are taken out.
bool HoldsChinese(const QString& text, const QStringList& data = {});

// Saves a picture of the widget as <name>.png in the test output folder ($FB_TEST_OUTPUT, else
// the working folder); the path, empty when it could not be written.
std::string SaveFormShot(QWidget& widget, const std::string& name);
// One picture of several windows side by side, each with its title drawn above it (a window on
// the offscreen platform has no frame of its own); saved as SaveFormShot does.
std::string SaveWindowsShot(const std::vector<std::pair<QString, QPixmap>>& windows, const std::string& name);

// Acts on the modal windows the code under test opens, one step each, in the order given: a step
// waits for a modal window of its kind other than the one the step before acted on, so that a
// window shown again after another one is a step of its own. A step whose act opens the next
// window modally (inside the act) is followed all the same. A modal window of another kind that
// stays up long while a step waits is named as a failure and closed, so that a window the code
// under test opens in the wrong place cannot hang the test.
class ModalScript {
 public:
  ModalScript() { Arm(); }
  template <typename T>
  ModalScript& Then(std::function<void(T&)> act) {
    steps_.push_back({[](QWidget& w) { return qobject_cast<T*>(&w) != nullptr; },
                      [act](QWidget& w) { act(*qobject_cast<T*>(&w)); }});
    return *this;
  }
  // The steps that have begun to act.
  std::size_t done() const { return next_; }

 private:
  struct Step {
    std::function<bool(QWidget&)> matches;
    std::function<void(QWidget&)> act;
  };
  void Arm();
  void Tick();

  QObject context_;  // pending checks go with the script
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  const QWidget* last_ = nullptr;
  const QWidget* stranger_ = nullptr;  // the modal window of another kind seen last
  int strangerTicks_ = 0;
};

}  // namespace fb::testing

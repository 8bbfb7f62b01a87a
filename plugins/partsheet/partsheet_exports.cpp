// The note library's two exports. Keys, makers and names arrive as GBK; notes are shown as plain
// text, never interpreted as markup.

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <string>

#include "fusebay/common/chip_plugins.h"
#include "base/paths.h"
#include "base/text.h"
#include "fusebay/common/ui/form_language.h"
#include "plugins/partsheet/device_notes.h"
#include "plugins/partsheet/frm_partsheet.h"

#define PARTSHEET_EXPORT extern "C" __attribute__((visibility("default")))

// The forms of the last notes shown (cleared when they close).
extern "C" {
__attribute__((visibility("default"))) fb::partsheet::TfrmPartsheet* _frmPartsheet = nullptr;
__attribute__((visibility("default"))) fb::partsheet::TfrmEmc78m* _frmEmc78m = nullptr;
}

namespace {

QPointer<QWidget> g_owner;

// GBK text for the screen; bytes that do not convert show as replacement characters.
QString FromGbk(std::string_view gbk) {
  std::string utf8;
  if (fb::GbkToUtf8(gbk, utf8)) return QString::fromStdString(utf8);
  QString out;
  for (char c : gbk) out += static_cast<unsigned char>(c) < 0x80 ? QChar(c) : QChar(QChar::ReplacementCharacter);
  return out;
}

// The note files' box title.
constexpr const char* kNoteTitle = "器件信息";

// Chinese text in the language the program shows: the host's English catalogue, where it is
// installed and holds the text (line ends aside), gives the English; any other text stays as it
// is written.
QString InProgramLanguage(const QString& chinese) {
  QString key = chinese;
  key.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  while (key.endsWith(u'\n')) key.chop(1);
  const QByteArray source = key.toUtf8();
  const QString shown = QCoreApplication::translate(fb::kFormContext, source.constData());
  return shown == key ? chinese : shown;
}

void ShowBox(const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, g_owner.data());
  box.setObjectName("PartsheetNote");
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

template <typename Form>
void ShowForm(Form*& exported) {
  Form form(g_owner.data());
  exported = &form;
  form.exec();
  exported = nullptr;
}

}  // namespace

PARTSHEET_EXPORT void Dev_InfoDlg(void* owner, const char* key) {
  g_owner = static_cast<QWidget*>(owner);
  if (!key) return;
  // The keys are ASCII: the GBK bytes compare as they are.
  auto note = fb::partsheet::FindBuiltInNote(key);
  if (!note) return;
  switch (note->kind) {
    case fb::partsheet::NoteKind::SocketPicture: ShowForm(_frmPartsheet); break;
    case fb::partsheet::NoteKind::AdapterPicture: ShowForm(_frmEmc78m); break;
    case fb::partsheet::NoteKind::Box:
      ShowBox(QString::fromStdString(note->title), QString::fromStdString(note->text));
      break;
  }
}

PARTSHEET_EXPORT void Dev_InfoMes(const char* maker, const char* chipName) {
  if (!maker || !chipName) return;
  const auto data = fb::ResolveBelow(fb::ProgramFolder(), "Data");
  if (!data) return;
  for (const std::string& note : fb::partsheet::FindNotes(*data, maker, chipName))
    ShowBox(InProgramLanguage(QString::fromUtf8(kNoteTitle)), InProgramLanguage(FromGbk(note)));
}

// The host's owner pointer type must match.
static_assert(std::is_same_v<decltype(&Dev_InfoDlg), fb::DevInfoDlgFn>);
static_assert(std::is_same_v<decltype(&Dev_InfoMes), fb::DevInfoMesFn>);

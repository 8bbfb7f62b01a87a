/*
 * Fills the about box and the update page from the dates of files on disk and from the contact
 * file, and passes web addresses to the desktop. Both dialogs read MakerContact once while they
 * are built, so a later change of the file shows in the next dialog. Links and the download button
 * go through OpenWebAddress, which checks the address before calling the replaceable hook.
 */
#include "fusebay/mainwindow/ui/frm_about.h"

#include <QDesktopServices>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/ini_file.h"
#include "fusebay/common/main_state.h"
#include "base/paths.h"
#include "fusebay/controls/ui/form_parts.h"
#include "fusebay/mainwindow/file_date.h"
#include "fusebay/mainwindow/small_dialogs.h"

namespace fb {
namespace {

// A relative path that ResolveBelow does not resolve becomes base / "missing", so callers have an
// ordinary path to ask a date for and need no branch of their own.
std::filesystem::path Below(const std::filesystem::path& base, const std::string& relative) {
  return ResolveBelow(base, relative).value_or(base / "missing");
}

}  // namespace

// Returned by reference: assigning to the result replaces the opener for the whole process. The
// static is built at the first call.
DesktopOpener& DesktopOpenerHook() {
  static DesktopOpener opener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
  return opener;
}

// The address is trimmed and parsed strictly, and the scheme is compared in lower case, so "HTTPS"
// passes while "file" or an address without a host gives false. The hook is tested before the call
// because calling an empty std::function throws.
bool OpenWebAddress(const QString& address) {
  const QUrl url(address.trimmed(), QUrl::StrictMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != "http" && scheme != "https") || url.host().isEmpty()) return false;
  return DesktopOpenerHook() && DesktopOpenerHook()(url);
}

// Without a readable file the four texts stay empty, the same result as a file whose entries are
// missing, so callers need to test for empty texts and nothing else.
MakerContact MakerContact::Read(const std::filesystem::path& programFolder) {
  IniFile ini;
  MakerContact c;
  if (!ini.Load(programFolder / "Contact.ini")) return c;
  c.email = ini.ReadText("Contact", "Email", "");
  c.phone = ini.ReadText("Contact", "Phone", "");
  c.web = ini.ReadText("Contact", "Web", "");
  c.download = ini.ReadText("Contact", "Download", "");
  return c;
}

TfrmAbout::TfrmAbout(const FoldersGroup& folders, const std::filesystem::path& programFolder,
                     const std::filesystem::path& programFile, const std::string& firmware, QWidget* parent)
    : QDialog(parent) {
  SetupUi(folders, programFolder, programFile, firmware);
}

void TfrmAbout::SetupUi(const FoldersGroup& folders, const std::filesystem::path& programFolder,
                         const std::filesystem::path& programFile, const std::string& firmware) {
  setObjectName("frmAbout");
  setWindowTitle(tr("关于"));
  auto* column = new QVBoxLayout(this);
  auto* header = new QWidget(this);
  header->setObjectName("Panel1");
  header->setAutoFillBackground(true);
  QPalette white = header->palette();
  white.setColor(QPalette::Window, Qt::white);
  header->setPalette(white);
  auto* headerRow = new QHBoxLayout(header);
  ui_.lblP3 = NamedLabel(header, "lblP3", {});
  QFont title = ui_.lblP3->font();
  title.setBold(true);
  title.setItalic(true);
  title.setPixelSize(18);
  ui_.lblP3->setFont(title);
  headerRow->addWidget(ui_.lblP3, 1);
  column->addWidget(header);

  auto* form = new QFormLayout;
  ui_.lblProgramVersion = NamedLabel(this, "lblProgramVersion", tr("未知"));
  ui_.lblDevice = NamedLabel(this, "lblDevice", tr("未知"));
  ui_.lblBin = NamedLabel(this, "lblBin", tr("未知"));
  ui_.lblFirmware = NamedLabel(this, "lblFirmware", QString::fromStdString(firmware));
  form->addRow(tr("主程序版本:"), ui_.lblProgramVersion);
  form->addRow(tr("芯片库版本:"), ui_.lblDevice);
  form->addRow(tr("算法库版本:"), ui_.lblBin);
  form->addRow(tr("固件版本:"), ui_.lblFirmware);

  const MakerContact maker = MakerContact::Read(programFolder);
  if (!maker.email.empty()) form->addRow(tr("电子邮箱:"), NamedLabel(this, "lblMail", QString::fromStdString(maker.email)));
  if (!maker.phone.empty()) form->addRow(tr("电话:"), NamedLabel(this, "lblPhone", QString::fromStdString(maker.phone)));
  // Kept as a member because eventFilter opens it long after the contact lines here are gone.
  web_ = QString::fromStdString(maker.web);
  // The label is created even without an address. It is then in no layout and would be drawn over
  // the dialog's corner, which is why the else branch hides it.
  ui_.lblWeb = NamedLabel(this, "lblWeb", web_);
  if (!web_.isEmpty()) {
    ui_.lblWeb->setStyleSheet("color: blue; text-decoration: underline");
    ui_.lblWeb->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so hovering and clicking are picked up in eventFilter.
    ui_.lblWeb->installEventFilter(this);
    form->addRow(tr("网址:"), ui_.lblWeb);
  } else {
    ui_.lblWeb->hide();
  }
  column->addLayout(form);
  auto* ok = new QPushButton("OK", this);
  ok->setObjectName("BtnOK");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(ok);
  column->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  ui_.lblBin->setText(QString::fromStdString(
      AlgorithmLibraryDate(Below(programFolder, folders.BinFolder)).value_or(tr("未知").toStdString())));
  // The folder and the file name are joined as plain text, so LibFolder has to end with its own
  // separator.
  ui_.lblDevice->setText(QString::fromStdString(
      GetFileDateText(Below(programFolder, folders.LibFolder + "Data.dvf"), FileDateKind::LastWrite, true)));
  // The version is the executable's last-write date as text with ".110" appended.
  ui_.lblProgramVersion->setText(QString::fromStdString(GetFileDateText(programFile, FileDateKind::LastWrite, true) + ".110"));
  ui_.lblP3->setText(QString::fromStdString(folders.ModelName + " Programmer"));
}

// Recolours the link while the pointer is over it and opens the address when a button is released.
// The events still go on to QDialog, so the label handles them as usual.
bool TfrmAbout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ui_.lblWeb) {
    if (event->type() == QEvent::Enter) ui_.lblWeb->setStyleSheet("color: red; text-decoration: underline");
    if (event->type() == QEvent::Leave) ui_.lblWeb->setStyleSheet("color: blue; text-decoration: underline");
    if (event->type() == QEvent::MouseButtonRelease) OpenWebAddress(web_);
  }
  return QDialog::eventFilter(watched, event);
}

TfrmAppUpgrade::TfrmAppUpgrade(const std::filesystem::path& programFolder, QWidget* parent) : QDialog(parent) {
  SetupUi(programFolder);
}

void TfrmAppUpgrade::SetupUi(const std::filesystem::path& programFolder) {
  setObjectName("frmAppUpgrade");
  setWindowTitle(tr("在线升级"));
  const MakerContact maker = MakerContact::Read(programFolder);
  download_ = QString::fromStdString(maker.download);
  auto* column = new QVBoxLayout(this);
  ui_.Label1 = NamedLabel(this, "Label1", {});
  ui_.Label1->setWordWrap(true);
  ui_.Label1->setFixedWidth(290);
  ui_.Label1->setText(maker.web.empty() ? tr("请从厂商网站手动下载最新版本的软件。")
                                    : tr("请从厂商网站 %1 手动下载最新版本的软件。").arg(QString::fromStdString(maker.web)));
  column->addWidget(ui_.Label1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  ui_.Button1 = new QPushButton(tr("点击直接下载"), this);
  ui_.Button1->setObjectName("Button1");
  // Without a download address the button stays visible but disabled, and the sentence above is
  // what the user has to go by.
  ui_.Button1->setEnabled(!download_.isEmpty());
  ui_.Button2 = new QPushButton(tr("关闭"), this);
  ui_.Button2->setObjectName("Button2");
  buttons->addWidget(ui_.Button1);
  buttons->addWidget(ui_.Button2);
  column->addLayout(buttons);
  // The page takes the height its sentence needs at that width, also when the sentence changes
  // with the language after the page was laid out.
  column->setSizeConstraint(QLayout::SetFixedSize);
  // The page closes whether or not the address could be opened; the result of OpenWebAddress is
  // not looked at.
  connect(ui_.Button1, &QPushButton::clicked, this, [this] {
    OpenWebAddress(download_);
    accept();
  });
  connect(ui_.Button2, &QPushButton::clicked, this, &QDialog::reject);
}

}  // namespace fb

#include "moc_frm_about.cpp"

#pragma once
// The about box (the dates that serve as the program's, the catalogue's and the algorithm
// library's versions, and the maker's contact lines) and the software-update page. The program
// makes no network access of its own: addresses go to the desktop's opener, http(s) only.

#include <QDialog>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <string>

class QLabel;
class QPushButton;

namespace fb {

struct FoldersGroup;

// Hands an address to the desktop (QDesktopServices by default); tests replace it.
using DesktopOpener = std::function<bool(const QUrl&)>;
DesktopOpener& DesktopOpenerHook();
// Opens a web address through the hook; anything but http(s) is refused.
bool OpenWebAddress(const QString& address);

// The maker's lines, from "Contact.ini" in the program folder (section "Contact": Email, Phone,
// Web, Download). The file ships empty: a missing line is hidden, a missing address disables its
// link or button.
struct MakerContact {
  std::string email, phone, web, download;
  static MakerContact Read(const std::filesystem::path& programFolder);
};

class TfrmAbout : public QDialog {
  Q_OBJECT

 public:
  // programFile is the executable whose date is the program's version; firmware the attached
  // programmer's versions (FirmwareVersionsText), empty when unknown.
  TfrmAbout(const FoldersGroup& folders, const std::filesystem::path& programFolder,
            const std::filesystem::path& programFile, const std::string& firmware = {},
            QWidget* parent = nullptr);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void SetupUi(const FoldersGroup& folders, const std::filesystem::path& programFolder,
               const std::filesystem::path& programFile, const std::string& firmware);
  struct Widgets {
    QLabel *lblP3 = nullptr, *lblProgramVersion = nullptr, *lblDevice = nullptr, *lblBin = nullptr,
           *lblFirmware = nullptr, *lblWeb = nullptr;
  };
  Widgets ui_;
  QString web_;
};

class TfrmAppUpgrade : public QDialog {
  Q_OBJECT

 public:
  TfrmAppUpgrade(const std::filesystem::path& programFolder, QWidget* parent = nullptr);

 private:
  void SetupUi(const std::filesystem::path& programFolder);
  struct Widgets {
    QLabel* Label1 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr;
  };
  Widgets ui_;
  QString download_;
};

}  // namespace fb

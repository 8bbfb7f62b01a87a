#include "platform/setform/ui/frm_setform.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>

#include "platform/setform/setform.h"

namespace fb::setform {
namespace {

QString Hex(std::uint64_t value, int digits) {
  return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0')).toUpper();
}

// Items longer than 8 bytes are edited as their bytes, blank-separated.
QString BytesText(const CfgItem& item, const std::vector<std::uint8_t>& image) {
  QStringList bytes;
  for (int i = 0; i < item.length; ++i) bytes << Hex(image[static_cast<std::size_t>(item.address + i)], 2);
  return bytes.join(' ');
}

}  // namespace

TfrmSetform::TfrmSetform(CSetform& setform, std::vector<std::uint8_t> image, bool editable, bool byFields,
                         QWidget* parent)
    : QDialog(parent), setform_(setform), image_(std::move(image)) {
  SetupUi(editable, byFields);
}

void TfrmSetform::SetupUi(bool editable, bool byFields) {
  setObjectName("frmSetform");
  Build(editable, byFields);
  ShowValues();
}

bool TfrmSetform::English() const { return setform_.Language() == kLanguageEnglish; }

void TfrmSetform::Build(bool editable, bool byFields) {
  const CfgForm& form = *setform_.Form();
  const bool en = English();
  setWindowTitle(!form.title.empty() ? QString::fromStdString(form.title)
                                     : en ? QStringLiteral("Configuration") : QStringLiteral("芯片配置"));
  auto* column = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName("sbItems");
  scroll->setWidgetResizable(true);
  auto* page = new QWidget(scroll);
  auto* items = new QVBoxLayout(page);
  const auto* hexDigits = new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f ]*"), this);

  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const CfgItem& item = form.items[i];
    auto* box = new QGroupBox(QString::fromStdString(item.caption), page);
    box->setObjectName(QStringLiteral("gbItem%1").arg(i));
    auto* rows = new QFormLayout(box);
    auto addEdit = [&](int field, const QString& label, const QString& name) {
      Editor e{static_cast<int>(i), field, nullptr, new QLineEdit(box)};
      e.edit->setObjectName(name);
      e.edit->setValidator(hexDigits);
      e.edit->setEnabled(editable);
      // A secret shows only while it is typed.
      if (item.ValueHidden()) e.edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
      connect(e.edit, &QLineEdit::editingFinished, this, [this, e] { TakeEditor(e); });
      rows->addRow(label, e.edit);
      editors_.push_back(e);
    };
    if (!byFields || item.fields.empty()) {
      addEdit(-1, en ? QStringLiteral("Value (hex)") : QStringLiteral("数值 (十六进制)"), QStringLiteral("edItem%1").arg(i));
    } else {
      for (std::size_t f = 0; f < item.fields.size(); ++f) {
        const CfgField& field = item.fields[f];
        const QString label = QString::fromStdString(field.caption);
        const QString name = QStringLiteral("Field%1_%2").arg(i).arg(f);
        if (field.choices.empty()) {
          addEdit(static_cast<int>(f), label, "ed" + name);
          continue;
        }
        Editor e{static_cast<int>(i), static_cast<int>(f), new QComboBox(box), nullptr};
        e.combo->setObjectName("cmb" + name);
        e.combo->setEnabled(editable);
        for (const CfgChoice& c : field.choices) e.combo->addItem(QString::fromStdString(c.text), QVariant::fromValue(c.value));
        connect(e.combo, &QComboBox::currentIndexChanged, this, [this, e] { TakeEditor(e); });
        rows->addRow(label, e.combo);
        editors_.push_back(e);
      }
    }
    items->addWidget(box);
  }
  if (form.items.empty()) {
    auto* none = new QLabel(en ? QStringLiteral("This chip has no configuration items.") : QStringLiteral("该芯片没有配置项。"), page);
    none->setObjectName("lblNoItems");
    items->addWidget(none);
  }
  items->addStretch(1);
  scroll->setWidget(page);
  column->addWidget(scroll, 1);

  auto& plugins = setform_.Plugins();
  if (!plugins.empty()) {
    auto* row = new QHBoxLayout;
    for (std::size_t p = 0; p < plugins.size(); ++p) {
      auto* b = new QPushButton(QString::fromStdString(plugins[p].title), this);
      b->setObjectName(QStringLiteral("btnPlugin%1").arg(p));
      b->setToolTip(QString::fromStdString(plugins[p].description));
      b->setAutoDefault(false);
      b->setEnabled(editable);
      connect(b, &QPushButton::clicked, this, [this, p] { PluginClick(static_cast<int>(p)); });
      row->addWidget(b);
      ui_.PluginButtons.push_back(b);
    }
    row->addStretch(1);
    column->addLayout(row);
  }
  ui_.lblStatus = new QLabel(this);
  ui_.lblStatus->setObjectName("lblStatus");
  ui_.lblStatus->setWordWrap(true);
  column->addWidget(ui_.lblStatus);

  auto* buttons = new QHBoxLayout;
  ui_.BtnDefaults = new QPushButton(en ? QStringLiteral("Defaults") : QStringLiteral("默认值"), this);
  ui_.BtnDefaults->setObjectName("BtnDefaults");
  ui_.BtnDefaults->setAutoDefault(false);
  ui_.BtnDefaults->setEnabled(editable);
  ui_.BtnOK = new QPushButton(en ? QStringLiteral("OK") : QStringLiteral("确 定"), this);
  ui_.BtnOK->setObjectName("BtnOK");
  ui_.BtnOK->setVisible(editable);
  ui_.BtnCancel = new QPushButton(editable ? (en ? QStringLiteral("Cancel") : QStringLiteral("取 消"))
                                       : (en ? QStringLiteral("Close") : QStringLiteral("关 闭")),
                              this);
  ui_.BtnCancel->setObjectName("BtnCancel");
  ui_.BtnCancel->setAutoDefault(false);
  connect(ui_.BtnDefaults, &QPushButton::clicked, this, &TfrmSetform::BtnDefaultsClick);
  connect(ui_.BtnOK, &QPushButton::clicked, this, [this] {
    // A hexadecimal field still being typed counts.
    for (const Editor& e : editors_)
      if (e.edit) TakeEditor(e);
    accept();
  });
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ui_.BtnDefaults);
  buttons->addStretch(1);
  buttons->addWidget(ui_.BtnOK);
  buttons->addWidget(ui_.BtnCancel);
  column->addLayout(buttons);
  resize(460, std::min(560, 160 + 90 * static_cast<int>(form.items.size())));
}

void TfrmSetform::ShowValues() {
  const CfgForm& form = *setform_.Form();
  updating_ = true;
  for (const Editor& e : editors_) {
    const CfgItem& item = form.items[static_cast<std::size_t>(e.item)];
    if (e.field < 0) {
      e.edit->setText(item.length > 8 ? BytesText(item, image_) : Hex(ItemValue(item, image_), item.length * 2));
      continue;
    }
    const CfgField& field = item.fields[static_cast<std::size_t>(e.field)];
    const std::uint32_t v = FieldValue(item, field, image_);
    if (e.edit) {
      e.edit->setText(Hex(v, (field.width + 3) / 4));
      continue;
    }
    // A value the file does not name is shown as its number, as the last entry.
    int at = e.combo->findData(QVariant::fromValue(v));
    if (at < 0) {
      if (e.combo->count() > static_cast<int>(field.choices.size())) e.combo->removeItem(e.combo->count() - 1);
      e.combo->addItem("0x" + Hex(v, (field.width + 3) / 4), QVariant::fromValue(v));
      at = e.combo->count() - 1;
    }
    e.combo->setCurrentIndex(at);
  }
  updating_ = false;
}

void TfrmSetform::TakeEditor(const Editor& e) {
  if (updating_) return;
  const CfgItem& item = setform_.Form()->items[static_cast<std::size_t>(e.item)];
  if (e.combo) {
    SetFieldValue(item, item.fields[static_cast<std::size_t>(e.field)], image_, e.combo->currentData().toUInt());
    return;
  }
  const QString text = e.edit->text().simplified();
  bool ok = false;
  if (e.field >= 0) {
    const CfgField& field = item.fields[static_cast<std::size_t>(e.field)];
    const qulonglong v = text.toULongLong(&ok, 16);
    if (ok && v <= field.Mask()) SetFieldValue(item, field, image_, static_cast<std::uint32_t>(v));
  } else if (item.length > 8) {
    const QStringList bytes = text.split(' ', Qt::SkipEmptyParts);
    ok = bytes.size() == item.length;
    std::vector<std::uint8_t> parsed;
    for (const QString& b : bytes) {
      bool byteOk = false;
      const uint v = b.toUInt(&byteOk, 16);
      ok = ok && byteOk && v <= 0xFF;
      parsed.push_back(static_cast<std::uint8_t>(v));
    }
    if (ok) std::copy(parsed.begin(), parsed.end(), image_.begin() + item.address);
  } else {
    const qulonglong v = QString(text).remove(' ').toULongLong(&ok, 16);
    const int bits = item.length * 8;
    if (ok && (bits >= 64 || v < (qulonglong{1} << bits))) SetItemValue(item, image_, v);
  }
  // What does not fit is not taken: the field shows the value again.
  ShowValues();
}

void TfrmSetform::ReplaceImage(const std::vector<std::uint8_t>& image) {
  image_ = image;
  ShowValues();
}

void TfrmSetform::BtnDefaultsClick() {
  image_ = setform_.Form()->defaults;
  ShowValues();
}

void TfrmSetform::PluginClick(int index) {
  const bool en = English();
  QString text;
  switch (setform_.RunPlugin(static_cast<std::size_t>(index))) {
    case PluginRun::Stored: text = en ? "The plug-in's data went to the buffer." : "插件数据已写入缓冲区。"; break;
    case PluginRun::Cancelled: text = en ? "Cancelled." : "已取消。"; break;
    case PluginRun::BadStyle: text = en ? "The plug-in names no usable buffer range; nothing was transferred." : "插件给出的缓冲区范围无效，未传送数据。"; break;
    case PluginRun::NoBlock: text = en ? "The buffer has no such range; nothing was transferred." : "缓冲区没有该范围，未传送数据。"; break;
    case PluginRun::NotStored: text = en ? "The buffer refused the data (it is read-only)." : "缓冲区拒绝写入（只读）。"; break;
    case PluginRun::NoPlugin: text = en ? "The plug-in is not available." : "插件不可用。"; break;
  }
  ui_.lblStatus->setText(text);
}

}  // namespace fb::setform

#include "moc_frm_setform.cpp"

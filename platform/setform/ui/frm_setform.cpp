/*
 * Builds the dialog for a chip's configuration from the loaded form and keeps its controls and its
 * own image copy in step. Each control has an entry in editors_, and the index of that entry ties
 * its signal to TakeEditor and to refused_. A change goes from the control into image_ and from
 * there back to the controls through ShowValues, with updating_ stopping the echo. A text that
 * cannot be taken leaves image_ alone, marks its editor as refused and holds OK back until it is
 * mended or Defaults drops it.
 */
#include "platform/setform/ui/frm_setform.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "platform/setform/item_text.h"
#include "platform/setform/setform.h"

namespace fb::setform {
namespace {

// A lower limit, not a fixed width: FitItems goes wider when the items need it.
constexpr int kFormWidth = 460;
constexpr int kWindowFrame = 40;

}  // namespace

// The image is taken by value and moved in, so edits stay in the dialog until its owner reads
// Image(). The layer is held by reference and must outlive the dialog, with its form kept loaded.
TfrmSetform::TfrmSetform(CSetform& setform, std::vector<std::uint8_t> image, bool editable, bool byFields,
                         QWidget* parent)
    : QDialog(parent), setform_(setform), image_(std::move(image)) {
  SetupUi(editable, byFields);
}

void TfrmSetform::SetupUi(bool editable, bool byFields) {
  setObjectName("frmSetform");
  // Build fills editors_, which ShowValues walks, so the order matters.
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
  // One validator serves all the line edits. It also accepts an empty text, so leaving an emptied
  // field still signals editingFinished and the text gets its refusal. Length and range are left
  // to the take functions.
  const auto* hexDigits = new QRegularExpressionValidator(QRegularExpression("[0-9A-Fa-f ]*"), this);

  for (std::size_t i = 0; i < form.items.size(); ++i) {
    const CfgItem& item = form.items[i];
    auto* box = new QGroupBox(QString::fromStdString(item.caption), page);
    box->setObjectName(QStringLiteral("gbItem%1").arg(i));
    auto* rows = new QFormLayout(box);
    // Adds a line edit for a field, or for the whole item when field is -1. The object names carry
    // the item and field index, and the form's tests find the controls by them.
    auto addEdit = [&](int field, const QString& label, const QString& name) {
      Editor e{static_cast<int>(i), field, nullptr, new QLineEdit(box)};
      e.edit->setObjectName(name);
      e.edit->setValidator(hexDigits);
      e.edit->setEnabled(editable);
      // A secret shows only while it is typed.
      if (item.ValueHidden()) e.edit->setEchoMode(QLineEdit::PasswordEchoOnEdit);
      // The size before push_back is the index this editor is about to get. It is captured by
      // value, and entries are not removed later, so it stays right.
      connect(e.edit, &QLineEdit::editingFinished, this, [this, k = editors_.size()] { TakeEditor(k); });
      rows->addRow(label, e.edit);
      editors_.push_back(e);
    };
    // An item without fields gets a whole-item edit even when the form shows fields, as it would
    // otherwise have no control.
    if (!byFields || item.fields.empty()) {
      const QString label = item.IsByteString() ? (en ? QStringLiteral("Bytes (hex)") : QStringLiteral("字节 (十六进制)"))
                                                : (en ? QStringLiteral("Value (hex)") : QStringLiteral("数值 (十六进制)"));
      addEdit(-1, label, QStringLiteral("edItem%1").arg(i));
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
        // The value travels with its entry, so reading and finding go by value and not by place in
        // the list.
        for (const CfgChoice& c : field.choices) e.combo->addItem(QString::fromStdString(c.text), QVariant::fromValue(c.value));
        // Connected after the list is filled: the first entry added makes the current index
        // change, and TakeEditor would then look up an editor not yet in editors_.
        connect(e.combo, &QComboBox::currentIndexChanged, this, [this, k = editors_.size()] { TakeEditor(k); });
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
  // Takes up spare height, so that a few items stay together at the top.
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
      // Buttons in a dialog are auto-default unless told otherwise, and Enter could then run a
      // plug-in.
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
  // On a read-only form the button is hidden but still created, so ui_.BtnOK stays valid and the
  // connection below needs no check.
  ui_.BtnOK->setVisible(editable);
  // Enter in a field applies the form; on Defaults or Cancel it presses that button.
  ui_.BtnOK->setDefault(editable);
  ui_.BtnCancel = new QPushButton(editable ? (en ? QStringLiteral("Cancel") : QStringLiteral("取 消"))
                                       : (en ? QStringLiteral("Close") : QStringLiteral("关 闭")),
                              this);
  ui_.BtnCancel->setObjectName("BtnCancel");
  ui_.BtnCancel->setAutoDefault(false);
  connect(ui_.BtnDefaults, &QPushButton::clicked, this, &TfrmSetform::BtnDefaultsClick);
  connect(ui_.BtnOK, &QPushButton::clicked, this, &TfrmSetform::BtnOKClick);
  connect(ui_.BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  buttons->addWidget(ui_.BtnDefaults);
  buttons->addStretch(1);
  buttons->addWidget(ui_.BtnOK);
  buttons->addWidget(ui_.BtnCancel);
  column->addLayout(buttons);
  // Measures the finished layout, so it has to come after the last widget is added.
  FitItems(*scroll, *page);
}

void TfrmSetform::FitItems(QScrollArea& scroll, QWidget& page) {
  // The items never scroll sideways; up and down only where the screen is too short for them all,
  // the buttons staying in reach.
  const int frame = 2 * scroll.frameWidth();
  const int bar = scroll.verticalScrollBar()->sizeHint().width();
  // Room for the vertical bar is reserved even when it is not shown; otherwise its appearing would
  // narrow the page and force sideways scrolling.
  scroll.setMinimumWidth(page.minimumSizeHint().width() + frame + bar);
  const QSize content = page.sizeHint();
  // The height of all that is not the scroll area: status line, buttons, spacing and margins.
  const int rest = layout()->sizeHint().height() - scroll.sizeHint().height();
  // The form opens over its parent, so the parent's screen sets the limit.
  const QWidget* over = parentWidget() ? parentWidget() : this;
  const QScreen* screen = over->screen();
  // A window manager's title bar and borders take some of the screen.
  const int room = screen ? screen->availableGeometry().height() - kWindowFrame : content.height() + rest + frame;
  // With content 900, frame 2, rest 120 and a usable screen height of 768, the form wants 1022 but
  // has room for 728, so it gets 728 and the items scroll. The layout's minimum height wins over a
  // smaller screen.
  resize(std::max(kFormWidth, content.width() + frame + bar + layout()->contentsMargins().left() +
                                  layout()->contentsMargins().right()),
         std::max(minimumSizeHint().height(), std::min(content.height() + frame + rest, room)));
}

void TfrmSetform::ShowValues() {
  const CfgForm& form = *setform_.Form();
  // Filling a list or moving its index signals a change, which would call TakeEditor and from
  // there this method again.
  updating_ = true;
  for (std::size_t k = 0; k < editors_.size(); ++k) {
    const Editor& e = editors_[k];
    // A refused text stays for the user to mend.
    if (refused_.count(k)) continue;
    const CfgItem& item = form.items[static_cast<std::size_t>(e.item)];
    if (e.field < 0) {
      e.edit->setText(QString::fromStdString(ItemEditText(item, image_)));
      continue;
    }
    const CfgField& field = item.fields[static_cast<std::size_t>(e.field)];
    if (e.edit) {
      e.edit->setText(QString::fromStdString(FieldEditText(item, field, image_)));
      continue;
    }
    // A value the file does not name is shown as its number, as the last entry.
    const std::uint32_t v = FieldValue(item, field, image_);
    int at = e.combo->findData(QVariant::fromValue(v));
    if (at < 0) {
      // More entries than choices means an unnamed value was added earlier. It is removed first,
      // so there is at most one: with two choices, 0x3 at index 2 gives way to 0x2 at the same
      // index.
      if (e.combo->count() > static_cast<int>(field.choices.size())) e.combo->removeItem(e.combo->count() - 1);
      e.combo->addItem("0x" + QString::fromStdString(FieldEditText(item, field, image_)), QVariant::fromValue(v));
      at = e.combo->count() - 1;
    }
    e.combo->setCurrentIndex(at);
  }
  updating_ = false;
}

// Returns true while ShowValues is filling the controls, as nothing was typed then. With show
// false the image changes but the other controls keep their texts, which BtnOKClick relies on.
bool TfrmSetform::TakeEditor(std::size_t k, bool show) {
  if (updating_) return true;
  const Editor& e = editors_[k];
  const CfgItem& item = setform_.Form()->items[static_cast<std::size_t>(e.item)];
  if (e.combo) {
    // A list is not refused: its entries come from the file's choices or from a value the image
    // held.
    SetFieldValue(item, item.fields[static_cast<std::size_t>(e.field)], image_, e.combo->currentData().toUInt());
    if (show) ShowValues();
    return true;
  }
  const std::string text = e.edit->text().toStdString();
  const bool taken = e.field >= 0 ? TakeFieldText(item, item.fields[static_cast<std::size_t>(e.field)], text, image_)
                                  : TakeItemText(item, text, image_);
  if (!taken) {
    refused_.insert(k);
    ui_.lblStatus->setText(RefusalText(e));
    return false;
  }
  // The status line is cleared only when this editor had been refused and was the last one. An
  // ordinary edit therefore does not wipe other messages, such as a plug-in's result.
  if (refused_.erase(k) && refused_.empty()) ui_.lblStatus->clear();
  // Items may share bytes: every control shows the new image.
  if (show) ShowValues();
  return true;
}

// The limits come from the form: the mask for a field, the length for an item. A 24-byte string
// asks for 48 digits, a 4-byte number for at most 8.
QString TfrmSetform::RefusalText(const Editor& e) const {
  const CfgItem& item = setform_.Form()->items[static_cast<std::size_t>(e.item)];
  const bool en = English();
  QString name = QString::fromStdString(item.caption);
  if (e.field >= 0) {
    const CfgField& field = item.fields[static_cast<std::size_t>(e.field)];
    name += " / " + QString::fromStdString(field.caption);
    const QString max = QString::number(field.Mask(), 16).toUpper();
    return en ? QStringLiteral("%1: not taken. Type a hexadecimal number from 0 to %2.").arg(name, max)
              : QStringLiteral("%1：未采用。请输入 0 到 %2 之间的十六进制数。").arg(name, max);
  }
  if (item.IsByteString())
    return en ? QStringLiteral("%1: not taken. Type %2 bytes as %3 hexadecimal digits, with or without blanks "
                               "between the bytes.")
                    .arg(name)
                    .arg(item.length)
                    .arg(item.length * 2)
              : QStringLiteral("%1：未采用。请输入 %2 个字节，即 %3 位十六进制数字，字节之间可加空格。")
                    .arg(name)
                    .arg(item.length)
                    .arg(item.length * 2);
  return en ? QStringLiteral("%1: not taken. Type a hexadecimal number of at most %2 digits.").arg(name).arg(item.length * 2)
            : QStringLiteral("%1：未采用。请输入不超过 %2 位的十六进制数。").arg(name).arg(item.length * 2);
}

void TfrmSetform::BtnOKClick() {
  // A text still being typed counts; a refused one keeps the form open.
  for (std::size_t k = 0; k < editors_.size(); ++k)
    if (editors_[k].edit) TakeEditor(k, false);
  ShowValues();
  if (!refused_.empty()) {
    // The set is ordered, so its first entry is the uppermost refused editor. Lists never enter
    // it, so edit is not null here.
    ui_.lblStatus->setText(RefusalText(editors_[*refused_.begin()]));
    editors_[*refused_.begin()].edit->setFocus();
    return;
  }
  accept();
}

void TfrmSetform::ReplaceImage(const std::vector<std::uint8_t>& image) {
  // Unlike Defaults, this keeps refusals: a refused text stays in its field while the others
  // follow the new image.
  image_ = image;
  ShowValues();
}

void TfrmSetform::BtnDefaultsClick() {
  image_ = setform_.Form()->defaults;
  // Comes before ShowValues, which skips refused editors and would leave their texts standing. The
  // layer's own image is untouched until OK.
  ForgetRefusals();
  ShowValues();
}

void TfrmSetform::ForgetRefusals() {
  // With nothing refused, the status line may hold another message, which is kept.
  if (refused_.empty()) return;
  refused_.clear();
  ui_.lblStatus->clear();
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
  // This may overwrite a refusal message, but refused_ is unchanged, so OK still holds the form
  // open and says it again.
  ui_.lblStatus->setText(text);
}

}  // namespace fb::setform

#include "moc_frm_setform.cpp"

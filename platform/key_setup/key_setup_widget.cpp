/*
 * A form for choosing how the radio is keyed: a combo box picks the way and a stacked widget shows
 * its page. method() turns the page's fields into a text such as "cat:MODEL:DEVICE:SPEED" and
 * leaves the checking to parseKeyMethod, while setMethod() fills the fields back from a KeyMethod.
 * Combo items carry a Way as their data, and page indexes follow combo indexes, except for DTR,
 * which shows the serial page. The model list is refilled from findRadioModels on every search
 * edit, keeping the chosen model selected while it is still listed.
 */
#include "platform/key_setup/key_setup_widget.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "keying/radio_models.h"

namespace kal {

namespace {

// These values are stored as combo item data; with Ways::HamlibOnly, kCat sits at combo index 0,
// so the data, not the index, tells the ways apart.
enum Way { kRts, kDtr, kCat, kRigctld };

constexpr int kSpeeds[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};

}  // namespace

KeySetupWidget::KeySetupWidget(Ways ways, QWidget* parent) : QWidget(parent), ways_(ways) {
  way_ = new QComboBox(this);
  way_->setObjectName("keyWay");
  pages_ = new QStackedWidget(this);

  // Serial port line.
  auto* serial = new QWidget;
  auto* serialForm = new QFormLayout(serial);
  serialPort_ = new QLineEdit(QStringLiteral("/dev/ttyUSB0"));
  serialPort_->setObjectName("serialPort");
  serialPort_->setToolTip(tr("A device path, e.g. /dev/ttyUSB0, or a number N for COM N (/dev/ttyS(N-1))"));
  serialForm->addRow(tr("Port:"), serialPort_);

  // CAT through hamlib.
  auto* cat = new QWidget;
  auto* catForm = new QFormLayout(cat);
  search_ = new QLineEdit;
  search_->setObjectName("modelSearch");
  search_->setPlaceholderText(tr("Search, e.g. icom 7300"));
  search_->setClearButtonEnabled(true);
  models_ = new QListWidget;
  models_->setObjectName("models");
  models_->setMinimumHeight(120);
  catDevice_ = new QLineEdit(QStringLiteral("/dev/ttyUSB0"));
  catDevice_->setObjectName("catDevice");
  catSpeed_ = new QComboBox;
  catSpeed_->setObjectName("catSpeed");
  // Data 0 stands for no speed: method() then adds no speed field.
  catSpeed_->addItem(tr("the radio's default"), 0);
  for (int speed : kSpeeds) catSpeed_->addItem(QString::number(speed), speed);
  catForm->addRow(tr("Radio:"), search_);
  catForm->addRow(models_);
  catForm->addRow(tr("Device:"), catDevice_);
  catForm->addRow(tr("Speed:"), catSpeed_);
  connect(search_, &QLineEdit::textChanged, this, &KeySetupWidget::filterModels);

  // rigctld.
  auto* daemon = new QWidget;
  auto* daemonForm = new QFormLayout(daemon);
  host_ = new QLineEdit(QStringLiteral("localhost"));
  host_->setObjectName("rigctldHost");
  port_ = new QSpinBox;
  port_->setObjectName("rigctldPort");
  port_->setRange(1, 65535);
  port_->setValue(kRigctldDefaultPort);
  daemonForm->addRow(tr("Host:"), host_);
  daemonForm->addRow(tr("Port:"), port_);

  if (ways_ == Ways::All) {
    way_->addItem(tr("Serial port RTS"), kRts);
    way_->addItem(tr("Serial port DTR"), kDtr);
    pages_->addWidget(serial);
    // A placeholder keeps page index equal to combo index: RTS 0, DTR 1 (never shown), CAT 2,
    // rigctld 3.
    pages_->addWidget(new QWidget);  // DTR shares the serial page; see below
  } else {
    // Here CAT is combo index 0 and page 0, and rigctld is index 1 and page 1.
    serial->setParent(this);  // kept for setMethod(), never shown
    serial->hide();
  }
  way_->addItem(tr("CAT (hamlib)"), kCat);
  pages_->addWidget(cat);
  way_->addItem(tr("rigctld (network)"), kRigctld);
  pages_->addWidget(daemon);
  connect(way_, &QComboBox::currentIndexChanged, this, [this](int index) {
    // Both serial lines use the one page.
    const int way = way_->itemData(index).toInt();
    // With All, the DTR item is at index 1, and it is sent to page 0, the serial page.
    pages_->setCurrentIndex(way == kDtr ? 0 : index);
  });

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* wayRow = new QFormLayout;
  wayRow->addRow(tr("Key by:"), way_);
  layout->addLayout(wayRow);
  layout->addWidget(pages_);
  // An empty query lists every model from the start.
  filterModels(QString());
}

void KeySetupWidget::filterModels(const QString& query) {
  // Read before clear(), which deletes the items and with them the current item.
  const int selected = selectedModel();
  models_->clear();
  for (const RadioModel& model : findRadioModels(query.toStdString())) {
    auto* item = new QListWidgetItem(QString::fromStdString(model.label()), models_);
    item->setData(Qt::UserRole, model.number);
    if (model.number == selected) models_->setCurrentItem(item);
  }
  // A search that leaves exactly one model selects it, so no extra click is needed.
  if (!models_->currentItem() && models_->count() == 1) models_->setCurrentRow(0);
}

int KeySetupWidget::selectedModel() const {
  const QListWidgetItem* item = models_->currentItem();
  // 0 means nothing is selected; method() reports that as a missing radio model.
  return item ? item->data(Qt::UserRole).toInt() : 0;
}

std::optional<KeyMethod> KeySetupWidget::method(QString* error) const {
  QString text;
  switch (way_->currentData().toInt()) {
    case kRts: text = "rts:" + serialPort_->text().trimmed(); break;
    case kDtr: text = "dtr:" + serialPort_->text().trimmed(); break;
    case kCat: {
      const int model = selectedModel();
      if (model == 0) {
        if (error) *error = tr("Choose the radio model from the list");
        return std::nullopt;
      }
      text = QString("cat:%1:%2").arg(model).arg(catDevice_->text().trimmed());
      // With the default entry chosen (data 0), the text ends after the device.
      if (const int speed = catSpeed_->currentData().toInt(); speed > 0) text += ":" + QString::number(speed);
      break;
    }
    case kRigctld: text = QString("rigctld:%1:%2").arg(host_->text().trimmed()).arg(port_->value()); break;
  }
  std::string reason;
  // parseKeyMethod decides whether the text is valid; its reason becomes the caller's error.
  auto method = parseKeyMethod(text.toStdString(), &reason);
  if (!method && error) *error = QString::fromStdString(reason);
  return method;
}

void KeySetupWidget::setMethod(const KeyMethod& method) {
  int way = kCat;
  switch (method.kind) {
    case KeyMethod::Kind::Rts:
      way = kRts;
      serialPort_->setText(QString::fromStdString(method.port));
      break;
    case KeyMethod::Kind::Dtr:
      way = kDtr;
      serialPort_->setText(QString::fromStdString(method.port));
      break;
    case KeyMethod::Kind::Cat: {
      way = kCat;
      catDevice_->setText(QString::fromStdString(method.port));
      // A speed not in the list, such as one from a saved setting, is added as a new item and
      // selected.
      const int speedIndex = catSpeed_->findData(method.speed);
      if (speedIndex >= 0) {
        catSpeed_->setCurrentIndex(speedIndex);
      } else {
        catSpeed_->addItem(QString::number(method.speed), method.speed);
        catSpeed_->setCurrentIndex(catSpeed_->count() - 1);
      }
      // Clearing the search refills the list with every model when the search held text, so the
      // saved model's row can be found.
      search_->clear();
      for (int row = 0; row < models_->count(); ++row)
        if (models_->item(row)->data(Qt::UserRole).toInt() == method.model) models_->setCurrentRow(row);
      break;
    }
    case KeyMethod::Kind::Rigctld: {
      way = kRigctld;
      // The port field holds "host:port"; the last colon splits it, so "::1:4532" gives host "::1"
      // and port 4532.
      const auto colon = method.port.rfind(':');
      host_->setText(QString::fromStdString(method.port.substr(0, colon)));
      port_->setValue(std::stoi(method.port.substr(colon + 1)));
      break;
    }
  }
  // A way the combo box does not offer gives -1 here, and the current choice stays.
  const int index = way_->findData(way);
  if (index >= 0) way_->setCurrentIndex(index);
}

}  // namespace kal

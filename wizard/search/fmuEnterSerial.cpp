/*
 * A wizard step that writes the register's serial number once. OnShow reads the number from the
 * register through the wizard's driver and, when one is there, shows it read-only. The event
 * filter limits typing in the edit to digits and the label separator, and on Enter cuts a scanned
 * label down to its third field. Next checks the typed value, rereads the register and writes only
 * if the register is still empty, then picks the next page by X5Mode. Each register read or write
 * disconnects the driver when it ends, whether it returns or throws.
 */
#include "wizard/search/fmuEnterSerial.h"

#include "common/RunHandler.h"
#include "platform/LedgraErrors.h"
#include "wizard/frame/untController.h"
#include "wizard/frame/untWizardDriver.h"
#include "wizard/search/untStepControls.h"

#include "ui_fmuEnterSerial.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScopeGuard>

namespace {
const QChar kLabelSeparator = QLatin1Char(';');

// True for an empty string too, so callers that need a number must test isEmpty first, as Next
// does.
bool AllDigits(const QString& text) {
    for (QChar ch : text)
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9'))
            return false;
    return true;
}
} // namespace

// A number counts as present when any character is not '0', so an empty string and "0000" both
// read as absent.
bool SerialNumberPresent(const QString& serial) {
    for (QChar ch : serial)
        if (ch != QLatin1Char('0'))
            return true;
    return false;
}

// Example: "A;B;123;C" gives "123", while text with fewer than three fields, such as "A;B" or
// "123", comes back whole.
QString SerialFromLabel(const QString& text) {
    const QStringList parts = text.split(kLabelSeparator);
    return parts.size() > 2 ? parts[2] : text;
}

TfmEnterSerial::TfmEnterSerial(QWidget* parent)
    : TParamPage(parent), ui(std::make_unique<Ui::TfmEnterSerial>()) {
    ui->setupUi(this);
    ui->edtSerial->installEventFilter(this);
    ui->lblSerialEntered->hide();
}

TfmEnterSerial::~TfmEnterSerial() = default;

bool TfmEnterSerial::ReadSerialPresent() {
    TLedgra& d = WizardDriver();
    auto endConnection = qScopeGuard([&d] { d.Disconnect(); });
    CheckResult(d.ReadSerialNumber());
    return SerialNumberPresent(d.SerialNumber());
}

void TfmEnterSerial::OnShow() {
    // A disabled edit means the last showing found a number in the register, so the text in the
    // edit came from that register.
    const bool wasRegisterNumber = !ui->edtSerial->isEnabled();
    FHasSerial = false; // until the register says otherwise
    FHasSerial = ReadSerialPresent();
    ui->lblSerialEntered->setVisible(FHasSerial);
    if (FHasSerial) {
        ui->edtSerial->setText(WizardDriver().SerialNumber());
    } else if (wasRegisterNumber) {
        // The number of the register shown before is not this one's.
        ui->edtSerial->clear();
    }
    SetEditEnabled(ui->edtSerial, !FHasSerial);
}

bool TfmEnterSerial::eventFilter(QObject* watched, QEvent* event) {
    if (watched != ui->edtSerial || event->type() != QEvent::KeyPress)
        return TParamPage::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    // Enter is consumed whether or not the text was a label.
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // A scanner types the whole label and Enter: keep its number.
        const QString text = ui->edtSerial->text();
        if (text.split(kLabelSeparator).size() > 2) {
            ui->edtSerial->setText(SerialFromLabel(text));
            ui->edtSerial->end(false);
        }
        return true;
    }
    if (key->key() == Qt::Key_Backspace)
        return false;
    // Typed characters: digits, and the label separator so that a scanner
    // typing a whole label reaches the Enter rule above; editing and
    // clipboard keys pass.
    const QString text = key->text();
    // Example: "5" passes, "a" is blocked, and ";" passes because removing it leaves an empty,
    // all-digit string; keys with no printable text, such as arrows, pass.
    if (!text.isEmpty() && text[0].isPrint())
        return !AllDigits(QString(text).remove(kLabelSeparator));
    return false;
}

void TfmEnterSerial::Next() {
    const QString text = ui->edtSerial->text();
    if (!FHasSerial && !text.isEmpty()) {
        const QString value = SerialFromLabel(text);
        // The number is written once and for all: never a label's remains.
        if (value.isEmpty() || !AllDigits(value))
            throw EError(QString::fromUtf8("Заводской номер должен состоять только из цифр!"));
        TLedgra& d = WizardDriver();
        auto endConnection = qScopeGuard([&d] { d.Disconnect(); });
        CheckResult(d.ReadSerialNumber());
        // The register is read again rather than trusting FHasSerial, so a number written since
        // OnShow is not overwritten.
        if (!SerialNumberPresent(d.SerialNumber())) {
            // The value is stored on the driver first, then the call without arguments is made and
            // its result checked.
            d.SetSerialNumber(value);
            CheckResult(d.SetSerialNumber());
            QMessageBox::information(
                this, ProgramCaption(),
                QString::fromUtf8("Заводской номер успешно введен!\r\nПерезагрузите устройство"));
        } else {
            QMessageBox::critical(this, ProgramCaption(),
                                  QString::fromUtf8("Заводской номер уже введен!\r\n") +
                                      d.SerialNumber());
        }
    }
    // Also reached when nothing was written: with a number already present or an empty edit, the
    // step only moves on.
    Controller().SetNextPage(Controller().X5Mode ? "TfmKKTParamsX5" : "TfmSelectClientType");
}

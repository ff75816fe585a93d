/*
 * Holds helpers shared by the service pages: warning questions, the tax inspector's confirmation,
 * integer parsing with a named error, input filtering, authorisation key parsing and the SD card's
 * size rules. No helper keeps state between calls.
 */
#include "pages/service/untService.h"

#include "driver/DeviceFacts.h"
#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpressionValidator>

namespace Service {

namespace {
bool Ask(QWidget* parent, const QString& text, QMessageBox::StandardButtons buttons,
         QMessageBox::StandardButton defaultButton, QMessageBox::StandardButton yes) {
    QMessageBox box(QMessageBox::Warning, Tr("Внимание!"), text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // Any button other than the yes button, or closing the box, returns false.
    return box.exec() == yes;
}
} // namespace

bool AskOkCancel(QWidget* parent, const QString& text) {
    return Ask(parent, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Cancel,
               QMessageBox::Ok);
}

bool AskYesNo(QWidget* parent, const QString& text, bool defaultNo) {
    return Ask(parent, text, QMessageBox::Yes | QMessageBox::No,
               defaultNo ? QMessageBox::No : QMessageBox::Yes, QMessageBox::Yes);
}

bool ConfirmNI(QWidget* parent, TDriver& d) {
    // A matching tax password that was already entered skips the question.
    if (d.EnteredTaxPassword() == d.Password())
        return true;
    return AskYesNo(parent,
                    Tr("Будет введен пароль налогового инспектора (%d)\r\nВ случае ошибки "
                       "принтер будет заблокирован до ввода правильного пароля.\r\nПродолжить?")
                        .replace(QLatin1String("%d"), QString::number(d.Password())),
                    false);
}

int FieldInt(const QString& text, const QString& fieldName) {
    bool ok = false;
    // Surrounding blanks are trimmed, and the rest must be a decimal int. " 42 " gives 42, while
    // "", "4.2" or a value beyond int's range raise the error.
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw EError(Text(TText::BadFieldValue) + QLatin1String(" \"") + fieldName +
                     QLatin1Char('"'));
    return value;
}

void SetDigitsOnly(QLineEdit* edit) {
    // Typed or pasted, only digits and the full stop get in.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edit));
}

bool IsFNCompatibleToFFD12(const QString& version) {
    return version.contains(QLatin1String("fn 1.2")) || version.contains(QLatin1String("fn_v_1_2"));
}

std::optional<QByteArray> ParseAuthKey(const QString& text) {
    constexpr int kKeyBytes = 16;
    QString hex = text;
    hex.remove(QLatin1Char(' '));
    // Only spaces are removed, and exactly 32 hex characters must remain. Spaced pairs pass in any
    // spacing; a tab makes the key fail.
    if (hex.size() != 2 * kKeyBytes)
        return std::nullopt;
    for (QChar ch : hex)
        if (!ch.isDigit() &&
            !(ch.toLower() >= QLatin1Char('a') && ch.toLower() <= QLatin1Char('f')))
            return std::nullopt;
    return QByteArray::fromHex(hex.toLatin1());
}

bool ValidSDFileSize(int fileType, qint64 size) {
    return size >= (fileType == Ledgra::SDFileType::Loader ? Ledgra::kSDLoaderMinSize
                                                           : Ledgra::kSDFirmwareMinSize);
}

bool NeedsClosingBlock(bool versionD3, int fileType, qint64 size) {
    // A loader gets the closing block only on non-D.3 versions and only when it is longer than its
    // least size. Firmware gets it on any version when it is longer than its least size. A file of
    // exactly the least size never gets one.
    return (!versionD3 && fileType == Ledgra::SDFileType::Loader &&
            size > Ledgra::kSDLoaderMinSize) ||
           (fileType == Ledgra::SDFileType::Firmware && size > Ledgra::kSDFirmwareMinSize);
}

} // namespace Service

#pragma once
// What the service pages share: their questions, the integer fields, the
// digits-only edits, the authorisation key's check and the rules of the SD
// card's files.

#include <QByteArray>
#include <QString>
#include <optional>

class QLineEdit;
class QWidget;
class TDriver;

namespace Service {

// A warning with OK and Cancel, Cancel the default, caption "Внимание!":
// true on OK.
bool AskOkCancel(QWidget* parent, const QString& text);
// A warning with Yes and No, caption "Внимание!": true on Yes.
bool AskYesNo(QWidget* parent, const QString& text, bool defaultNo);

// The tax inspector's confirmation before a driver action of the tax pages:
// no question when the password entered last is the driver's password.
bool ConfirmNI(QWidget* parent, TDriver& d);

// A field's decimal integer; raises the "Некорректное значение в поле" error
// with the field's name otherwise.
int FieldInt(const QString& text, const QString& fieldName);

// The edit takes only the digits, backspace, tab and the full stop.
void SetDigitsOnly(QLineEdit* edit);

// Whether a fiscal storage's version text names the format 1.2.
bool IsFNCompatibleToFFD12(const QString& version);

// The authorisation key: 16 bytes of hexadecimal text, blanks allowed;
// nullopt for anything else.
std::optional<QByteArray> ParseAuthKey(const QString& text);

// The SD card's files: the least size of each type, and whether a file ends
// with the closing empty block.
bool ValidSDFileSize(int fileType, qint64 size);
bool NeedsClosingBlock(bool versionD3, int fileType, qint64 size);

} // namespace Service

/*
 * Helpers shared by the registration steps: the missing-field error, a modal OK/Cancel box, and
 * ".txt" file dialogs built on one QFileDialog helper.
 */
#include "wizard/registration/untRegSteps.h"

#include "platform/LedgraErrors.h"

#include <QFileDialog>

// The error is thrown, so a caller stops at the first missing field; field is taken as UTF-8.
void RequireValue(bool present, const char* field) {
    if (!present)
        throw EError(QString::fromUtf8("Введите значение \"%1\"!").arg(QString::fromUtf8(field)));
}

bool AskOkCancel(QWidget* parent, const QString& caption, const QString& text,
                 QMessageBox::Icon icon, bool cancelDefault) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok | QMessageBox::Cancel, parent);
    // cancelDefault picks the button that Enter presses.
    box.setDefaultButton(cancelDefault ? QMessageBox::Cancel : QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

namespace {
// In save mode the dialog adds a ".txt" suffix and preselects fileName; in open mode only an
// existing file is accepted. A rejected dialog, or one with no selection, returns no value;
// otherwise the first selected path is returned.
std::optional<QString> AskTxt(QWidget* parent, const QString& objectName, const QString& fileName,
                              QFileDialog::AcceptMode mode) {
    QFileDialog dlg(parent, QString(), QString(), QStringLiteral("*.txt"));
    dlg.setObjectName(objectName);
    dlg.setAcceptMode(mode);
    if (mode == QFileDialog::AcceptSave) {
        dlg.setDefaultSuffix(QStringLiteral("txt"));
        dlg.selectFile(fileName);
    } else {
        dlg.setFileMode(QFileDialog::ExistingFile);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().constFirst();
}
} // namespace

std::optional<QString> AskSaveTxt(QWidget* parent, const QString& objectName,
                                  const QString& fileName) {
    return AskTxt(parent, objectName, fileName, QFileDialog::AcceptSave);
}

std::optional<QString> AskOpenTxt(QWidget* parent, const QString& objectName) {
    return AskTxt(parent, objectName, QString(), QFileDialog::AcceptOpen);
}

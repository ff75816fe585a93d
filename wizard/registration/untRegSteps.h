#pragma once
// What the registration steps share: the required-field error, the OK/Cancel
// question and the file dialogs of the X5 steps and the report.

#include <QMessageBox>
#include <QString>
#include <optional>

class QWidget;

// "Введите значение "<field>"!" unless present.
void RequireValue(bool present, const char* field);

// An OK/Cancel question; true for OK. Cancel is the default when asked.
bool AskOkCancel(QWidget* parent, const QString& caption, const QString& text,
                 QMessageBox::Icon icon, bool cancelDefault);

// A save dialog for ".txt" files that asks before overwriting; the chosen
// path, nothing when cancelled.
std::optional<QString> AskSaveTxt(QWidget* parent, const QString& objectName,
                                  const QString& fileName);
// An open dialog for ".txt" files.
std::optional<QString> AskOpenTxt(QWidget* parent, const QString& objectName);

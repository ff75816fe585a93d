#include "shell/untFileFolders.h"

#include "shell/untSettings.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
QString Key(const QString& purpose) {
    return QStringLiteral("Folders/") + purpose;
}
} // namespace

QString StartFolder(const QString& purpose) {
    const QString last = OpenSettings()->value(Key(purpose)).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return documents.isEmpty() ? QDir::homePath() : documents;
}

void RememberFolder(const QString& purpose, const QString& fileName) {
    if (fileName.isEmpty())
        return;
    OpenSettings()->setValue(Key(purpose), QFileInfo(fileName).absolutePath());
}

QString ExecFileDialog(QFileDialog& dialog, const QString& purpose, const QString& current) {
    const QFileInfo named(current);
    const bool ownFolder = !current.isEmpty() && named.isAbsolute() && named.dir().exists();
    dialog.setDirectory(ownFolder ? named.absolutePath() : StartFolder(purpose));
    if (!current.isEmpty())
        dialog.selectFile(named.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString file = dialog.selectedFiles().constFirst();
    RememberFolder(purpose, file);
    return file;
}

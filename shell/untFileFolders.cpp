/*
 * Keeps, for each purpose, the folder of the file last chosen in a dialog under the settings key
 * "Folders/<purpose>". ExecFileDialog prefers the folder of a file already named, else
 * StartFolder, which falls back to DocumentsFolder; after an accepted choice RememberFolder stores
 * that file's folder for the next dialog of the same purpose.
 */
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
    // A remembered folder that was deleted or renamed since is passed over, so the dialog never
    // starts in a path that is gone.
    if (!last.isEmpty() && QFileInfo(last).isDir())
        return last;
    return DocumentsFolder();
}

QString DocumentsFolder() {
    // A dialog told to open a folder that does not exist opens the current
    // one (the program's, when started from its folder): the home folder is
    // the next best.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void RememberFolder(const QString& purpose, const QString& fileName) {
    if (fileName.isEmpty())
        return;
    OpenSettings()->setValue(Key(purpose), QFileInfo(fileName).absolutePath());
}

QString ExecFileDialog(QFileDialog& dialog, const QString& purpose, const QString& current) {
    const QFileInfo named(current);
    // E.g. "/data/a.bin" with /data present opens in /data; a bare "a.bin" uses the purpose's
    // start folder but still selects "a.bin".
    const bool ownFolder = !current.isEmpty() && named.isAbsolute() && named.dir().exists();
    dialog.setDirectory(ownFolder ? named.absolutePath() : StartFolder(purpose));
    if (!current.isEmpty())
        dialog.selectFile(named.fileName());
    // Cancelling, or accepting with nothing selected, returns empty and leaves the remembered
    // folder unchanged.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    const QString file = dialog.selectedFiles().constFirst();
    RememberFolder(purpose, file);
    return file;
}

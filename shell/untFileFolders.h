#pragma once
// The folder a file dialog of the test bench starts in: the folder of the
// file last chosen for the same purpose, kept in the settings, else the
// user's documents folder (the program's own folder is not writable once
// installed).

#include <QString>

class QFileDialog;

// The start folder for a purpose ("Font", "FullStatus", ...).
QString StartFolder(const QString& purpose);
// The user's documents folder, or the home folder when there is none.
QString DocumentsFolder();
// Remembers the folder of a file chosen for a purpose.
void RememberFolder(const QString& purpose, const QString& fileName);
// Opens the dialog in the purpose's start folder, or in the folder of
// `current` (a file named before) when it has one that exists, with
// `current`'s name selected; remembers the folder of the file chosen. The
// chosen file, or empty when cancelled.
QString ExecFileDialog(QFileDialog& dialog, const QString& purpose,
                       const QString& current = QString());

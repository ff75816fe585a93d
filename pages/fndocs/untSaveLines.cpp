/*
 * Saves an editor's text to a file as UTF-8 lines and replaces the target only when QSaveFile
 * commits; any failed open, short write or failed commit throws one file error.
 */
#include "pages/fndocs/untSaveLines.h"

#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"

#include <QPlainTextEdit>
#include <QSaveFile>

void SaveMemoLines(const QPlainTextEdit* memo, const QString& fileName) {
    QByteArray data;
    // Splitting and then adding a newline ends every piece with one: "a\nb" becomes "a\nb\n", and
    // an empty editor gives a single newline.
    for (const QString& line : memo->toPlainText().split(QLatin1Char('\n')))
        data += line.toUtf8() + '\n';
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EError(Text(TText::FileOpenError, fileName));
}

/*
 * Gives the text pages their shared memo work: lines are read as an editor counts them, kept to a
 * length, loaded from and saved to UTF-8 files chosen in the shared file dialogs, and printed one
 * at a time through the driver. LoadMemo turns every kind of line break into '\n', and SaveMemo
 * writes MemoLines back with a '\n' after each, so a saved memo loads again as the same lines. The
 * three table functions only build strings and touch neither the driver nor any widget.
 */
#include "pages/printing/untTextPrint.h"

#include "driver/untDriver.h"
#include "driver/untTexts.h"
#include "platform/LedgraErrors.h"
#include "platform/Translation.h"
#include "shell/untFileFolders.h"
#include "shell/untPages.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QSaveFile>

namespace TextPrint {

namespace {

// One dialog serves both directions: save picks the object name and accept mode, and only the open
// dialog insists on an existing file; the purpose goes on to ExecFileDialog.
QString AskFile(QWidget* parent, const QString& purpose, bool save) {
    QFileDialog dialog(parent);
    dialog.setObjectName(save ? QStringLiteral("dlgSave") : QStringLiteral("dlgOpen"));
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    if (!save)
        dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters({Tr("Текстовые файлы (*.txt)"), Tr("Все файлы (*.*)")});
    return ExecFileDialog(dialog, purpose);
}

// Zero-padded lower-case hex of the given width: Hex(48, 2) gives "30", Hex(0x0530, 4) gives
// "0530".
QString Hex(int value, int digits) {
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

} // namespace

QStringList MemoLines(const QPlainTextEdit* memo) {
    QString text = memo->toPlainText();
    if (text.isEmpty())
        return {};
    // Chopping one final '\n' keeps split from adding an empty last line: "a\nb\n" gives two
    // lines, while "a\n\n" still gives "a" and an empty line.
    if (text.endsWith(QLatin1Char('\n')))
        text.chop(1);
    return text.split(QLatin1Char('\n'));
}

void LimitLength(QPlainTextEdit* memo, int maxLength) {
    QObject::connect(memo, &QPlainTextEdit::textChanged, memo, [memo, maxLength] {
        const QString text = memo->toPlainText();
        if (text.size() <= maxLength)
            return;
        // The caret stays where the typing was, at most at the new end.
        const int at = qMin(memo->textCursor().position(), maxLength);
        // setPlainText moves the caret and fires textChanged again; the text is then within
        // maxLength, so that second call returns at once.
        memo->setPlainText(text.left(maxLength));
        QTextCursor c = memo->textCursor();
        c.setPosition(at);
        memo->setTextCursor(c);
    });
}

QString AskOpenFile(QWidget* parent, const QString& purpose) {
    return AskFile(parent, purpose, false);
}

QString AskSaveFile(QWidget* parent, const QString& purpose) {
    return AskFile(parent, purpose, true);
}

void LoadMemo(QPlainTextEdit* memo, const QString& fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EError(Text(TText::FileOpenError, fileName) + QLatin1Char('\n') + file.errorString());
    // Windows pairs are replaced before lone '\r', so "\r\n" becomes one '\n', not two.
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    memo->setPlainText(text);
}

void SaveMemo(const QPlainTextEdit* memo, const QString& fileName) {
    QString text;
    for (const QString& line : MemoLines(memo))
        text += line + QLatin1Char('\n');
    QSaveFile file(fileName);
    // QSaveFile replaces the target only on commit, so a failed open, write or commit leaves the
    // old file as it was; each failure raises the same FileOpenError text.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw EError(Text(TText::FileOpenError, fileName) + QLatin1Char('\n') + file.errorString());
}

void PrintLines(TPage& page, const QStringList& lines, const bool& stop) {
    TDriver& d = Driver();
    for (const QString& line : lines) {
        // stop is read through the reference before each line, so a click handled inside
        // processEvents can set it; the loop ends before the next line, not inside one.
        if (stop)
            break;
        d.SetStringForPrinting(line);
        page.Check(d.PrintStringWithFont());
        QCoreApplication::processEvents();
    }
}

QStringList CodePageLines() {
    QStringList lines;
    for (int row = 0; row < 16; ++row) {
        QString chars;
        for (int code = row * 16; code < row * 16 + 16; ++code)
            chars += QChar(code);
        lines << QStringLiteral("0x%1 %2").arg(Hex(row * 16, 2), chars);
    }
    return lines;
}

QStringList DeviceCodePageLines() {
    QStringList lines;
    for (int row = 0; row < 32; ++row) {
        QString refs;
        // Row 3, for example, gives "0x18 &#24;&#25;&#26;&#27;&#28;&#29;&#30;&#31;".
        for (int code = row * 8; code < row * 8 + 8; ++code)
            refs += QStringLiteral("&#%1;").arg(code);
        lines << QStringLiteral("0x%1 %2").arg(Hex(row * 8, 2), refs);
    }
    return lines;
}

QStringList ArmenianLines() {
    constexpr int kFirst = 0x0530, kCount = 96, kPerLine = 8;
    QStringList lines;
    // Twelve lines, starting at 0x0530, 0x0538 and so on up to 0x0588.
    for (int first = kFirst; first < kFirst + kCount; first += kPerLine) {
        QString line = QStringLiteral("0x%1: ").arg(Hex(first, 4).toUpper());
        for (int code = first; code < first + kPerLine; ++code)
            line += QChar(code);
        lines << line;
    }
    return lines;
}

} // namespace TextPrint

/*
 * Keeps the GS character out of the editor's text by showing it as a "<0x1D>" mark when typed or
 * pasted, and turns the mark back into GS when the code is read out. MarkingCode::Put hands the
 * code to one of the driver's two code properties.
 */
#include "pages/marking/untMarkingCodeEdit.h"

#include "driver/untDriver.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QRegularExpression>

namespace {
constexpr QChar kGS(0x1D);
} // namespace

TMarkingCodeEdit::TMarkingCodeEdit(QWidget* parent) : QPlainTextEdit(parent) {}

QString TMarkingCodeEdit::GSMark() {
    return QStringLiteral("<0x1D>");
}

QString TMarkingCodeEdit::ShowGS(QString text) {
    return text.replace(kGS, GSMark());
}

QString TMarkingCodeEdit::WithoutLineBreaks(QString text) {
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    text.remove(QChar::ParagraphSeparator);
    text.remove(QChar::LineSeparator);
    return text;
}

QString TMarkingCodeEdit::CodeText(const QString& text) {
    // Static, so the pattern is compiled only once; case-insensitive, so a hand-typed "<0x1d>"
    // also counts.
    static const QRegularExpression mark(QStringLiteral("<0x1D>"),
                                         QRegularExpression::CaseInsensitiveOption);
    return WithoutLineBreaks(text).replace(mark, QString(kGS));
}

void TMarkingCodeEdit::keyPressEvent(QKeyEvent* event) {
    const bool ctrlBracket =
        event->key() == Qt::Key_BracketRight && (event->modifiers() & Qt::ControlModifier);
    // Both the Ctrl+] chord and any key whose text is the GS character insert the mark instead of
    // the raw character.
    if (ctrlBracket || event->text() == QString(kGS)) {
        insertPlainText(GSMark());
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TMarkingCodeEdit::insertFromMimeData(const QMimeData* source) {
    // Only the pasted text changes; the clipboard keeps its GS characters.
    if (source && source->hasText()) {
        insertPlainText(ShowGS(source->text()));
        return;
    }
    // Non-text data, or a null source, goes to the base class unchanged.
    QPlainTextEdit::insertFromMimeData(source);
}

namespace MarkingCode {

void Put(TDriver& d, const QString& code, bool hex) {
    if (hex) {
        d.SetBarCode(QString());
        d.SetBarcodeHex(code);
    } else {
        d.SetBarcodeHex(QString());
        d.SetBarCode(code);
    }
}

} // namespace MarkingCode

#pragma once
// The code field of the marking page: it never holds the raw group
// separator (GS, 1Dh). Typing it (Ctrl+]) inserts "<0x1D>"; pasted text has
// each GS written so, while the clipboard keeps what it held.

#include <QPlainTextEdit>

class TDriver;

class TMarkingCodeEdit : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit TMarkingCodeEdit(QWidget* parent = nullptr);

    // How the field shows a GS.
    static QString GSMark();
    // The text with every GS written as "<0x1D>".
    static QString ShowGS(QString text);
    // The code the field's text stands for: without line breaks, every
    // "<0x1D>" (in any letter case) the GS character again.
    static QString CodeText(const QString& text);
    // The text without line breaks.
    static QString WithoutLineBreaks(QString text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};

namespace MarkingCode {
// The code to the driver: BarcodeHex with "HEX", else BarCode; the other one
// is emptied, so that the register never takes a code left from before.
void Put(TDriver& d, const QString& code, bool hex);
} // namespace MarkingCode

#pragma once
// Steps the graphics printing pages share: the cut, the full-width bar as a
// line or as graphics, the error question of the loading loops, a pause that
// keeps the window alive, the hex text of a block of bytes, and the data file
// of the 2D code pages.

#include <QByteArray>
#include <QString>

class QLineEdit;
class QWidget;
class TPage;

namespace GraphicsSteps {

// The five ribbon check boxes of a page (chbUseReceiptRibbon, ...
// chbUseSlipCheck) into the driver, in that order.
void SetRibbons(QWidget& page);
// Feeds ten lines and cuts; a failure ends the handler.
void Cut(TPage& page);
// A bar the printer's width wide, ten dot lines tall, printed as a line.
void FullWidthBarLine(TPage& page);
// The same bar loaded into graphics lines 1..10 and drawn.
void FullWidthBarGraphics(TPage& page);
// "Error %d: %s" of the driver's last result, then "Continue?": true on Yes.
bool ContinueExecution(QWidget* parent);
// Waits ms milliseconds while the window's events run.
void Pause(int ms);
// Every byte as two upper-case hex digits and a blank, the last one included.
QString BlockHex(const QByteArray& bytes);
// The bytes of a string property that carries bytes, one character a byte.
inline QString Latin1(const QByteArray& bytes) {
    return QString::fromLatin1(bytes);
}

// The largest data file of a 2D code: all that "Длина данных:" can give.
inline constexpr qint64 kMaxCodeFileBytes = 65535;
// Reads a 2D code's data file whole into data, bytes unchanged, and shows its
// length in status. A file that cannot be read or is larger than
// kMaxCodeFileBytes raises an error and leaves data as it was.
void OpenCodeFile(const QString& fileName, QByteArray& data, QLineEdit& status);
// "Открыть файл": the file chosen in a dialog, opened as above.
void ChooseCodeFile(QWidget* parent, QByteArray& data, QLineEdit& status);

} // namespace GraphicsSteps
